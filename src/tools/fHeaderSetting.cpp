// The header and class settings window: classes of the template file, their heads, the P rule's controls, preview.
#include "tools/fHeaderSetting.h"

#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Env.h"
#include "app/SpellSettings.h"
#include "app/fMsg.h"
#include "app/fMsgQt.h"
#include "document/ColorTable.h"
#include "document/SAMIStyle.h"
#include "document/SpellCheck.h"
#include "document/StrList.h"
#include "document/uTimeCode.h"

namespace {

// Each list item carries its head lines and the name last accepted. ClassRenamed restores that
// name when it refuses an edit, and Classes writes that name rather than the shown text.
constexpr int kLinesRole = Qt::UserRole;     // the class's head lines
constexpr int kNameRole = Qt::UserRole + 1;  // the name as last accepted

// ReadSections matches these markers ignoring case; HeaderTemplateText writes them as spelled
// here.
const QLatin1String kStartClass("=START_CLASS:");
const QLatin1String kEndClass("=END_CLASS");

QStringList SplitLines(const QString& text) {
    TStrList l;
    l.SetText(text);
    return l.ToStringList();
}

// The template's sections in file order, each with its own lines. A name read by prefix (as the importers do)
// would give a section "KR" the lines of a "KRCC" before it, and writing the file back would lose them.
QList<QPair<QString, QStringList>> ReadSections(const QStringList& lines) {
    QList<QPair<QString, QStringList>> sections;
    bool in = false;
    for (const QString& line : lines) {
        // A start line opens a new section named by the rest of the line. This happens even inside
        // an unclosed section, so a missing end marker only ends the earlier section early.
        // Duplicate names stay as separate sections.
        if (line.startsWith(kStartClass, Qt::CaseInsensitive)) {
            sections.append({line.mid(kStartClass.size()), {}});
            in = true;
        } else if (in && line.startsWith(kEndClass, Qt::CaseInsensitive)) {
            in = false;
        } else if (in) {
            // Lines between an end marker and the next start marker belong to no section and are
            // dropped.
            sections.last().second.append(line);
        }
    }
    return sections;
}

// The int packs red in the low byte, green in the next, blue in the third: 0x0000FF gives (255, 0,
// 0).
QColor QColorOf(int32_t color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

// A colour's text for the colour field: its name without "cl" when it has one, else "#RRGGBB".
QString ColorFieldText(const QColor& c) {
    // Packs the channels the same way QColorOf unpacks them.
    const int32_t value = c.red() | (c.green() << 8) | (c.blue() << 16);
    QString ident;
    // When ColorToIdent names the value and that name starts with "cl", the field gets the rest of
    // it. Otherwise (18, 52, 171) gives "#1234AB", toUpper raising only the hex letters.
    if (ColorToIdent(value, ident) && ident.startsWith(QLatin1String("cl"), Qt::CaseInsensitive)) return ident.mid(2);
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Only EConvertError falls back; any other exception from conv passes to the caller.
int LengthOr(const QString& text, int (*conv)(const QString&), int fallback) {
    try {
        return conv(text);
    } catch (const EConvertError&) {
        return fallback;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Template file and style block

QString HeaderTemplateText(const QList<QPair<QString, QStringList>>& classes) {
    // {"KR", {"a"}} gives "=START_CLASS:KR\r\na\r\n=END_CLASS\r\n"; ReadSections reads this back
    // into the same list when names and lines hold no line break.
    QString out;
    for (const auto& [name, lines] : classes) {
        out += kStartClass + name + QStringLiteral("\r\n");
        for (const QString& l : lines) out += l + QStringLiteral("\r\n");
        out += kEndClass + QStringLiteral("\r\n");
    }
    return out;
}

// format is in and out: the caller's copy records the UTF-8 switch, so later writes start from it.
void WriteHeaderTemplate(const QString& fileName, const QList<QPair<QString, QStringList>>& classes,
                         TTextFormat& format) {
    const QString text = HeaderTemplateText(classes);
    QByteArray bytes;
    try {
        bytes = EncodeText(text, format);
    } catch (const EEncodingError&) {
        // A class holds a character code page 949 has no code for: the file keeps it in UTF-8 (read back by
        // its mark) rather than losing it.
        format = TTextFormat{TTextEncoding::encUtf8, false};
        bytes = EncodeText(text, format);
    }
    WriteFileAtomic(fileName, bytes);
}

// Names are compared ignoring case: base "NEW" with "NEW" and "new2" taken gives "NEW3". The loop
// ends because the list is finite.
QString UniqueClassName(const QStringList& names, const QString& base) {
    auto taken = [&names](const QString& n) { return names.contains(n, Qt::CaseInsensitive); };
    if (!taken(base)) return base;
    for (int i = 2;; ++i)
        if (!taken(base + QString::number(i))) return base + QString::number(i);
}

// For "<STYLE type=x>abc</STYLE>" the tag is at 0 and its ">" at 13, so blockStart is 14 and
// closeAt is 17, the "<" of the closing tag. A missing tag, ">" or closing tag returns false and
// leaves both outputs untouched.
bool FindStyleBlock(const QString& text, qsizetype& blockStart, qsizetype& closeAt) {
    const qsizetype tag = text.indexOf(QLatin1String("<Style"), 0, Qt::CaseInsensitive);
    const qsizetype gt = tag < 0 ? -1 : text.indexOf(QLatin1Char('>'), tag);
    if (gt < 0) return false;
    const qsizetype close = text.indexOf(QLatin1String("</Style"), gt + 1, Qt::CaseInsensitive);
    if (close < 0) return false;
    blockStart = gt + 1;
    closeAt = close;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// The window

TFormHeaderSetting::TFormHeaderSetting(QWidget* parent, THeaderSettingKind kind, const QStringList& head)
    : QDialog(parent), FSettingKind(kind) {
    setWindowTitle(QStringLiteral("SAMI 헤더 설정"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The controls must exist first: LoadClasses fills LvClasses, disables its buttons, and
    // ShowItem then reads every field through MemoToControls.
    BuildControls();
    LoadClasses(head);
}

// Built in the order the keyboard visits them: the classes, the style groups, the head text, the preview,
// OK and Cancel.
void TFormHeaderSetting::BuildControls() {
    auto* root = new QHBoxLayout(this);
    root->addLayout(BuildClassColumn());

    // Right: font and margin groups, the head text, the preview, OK and Cancel.
    auto* right = new QVBoxLayout();
    right->addLayout(BuildStyleGroups());

    MemoHeader = new QPlainTextEdit(this);
    MemoHeader->setObjectName(QStringLiteral("MemoHeader"));
    MemoHeader->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab types into the head text instead of moving focus.
    MemoHeader->setTabChangesFocus(false);
    MemoHeader->setMinimumSize(420, 220);
    // eventFilter reparses the head into the controls each time the memo loses focus.
    MemoHeader->installEventFilter(this);
    right->addWidget(MemoHeader, 1);
    right->addWidget(BuildPreview());

    auto* okRow = new QHBoxLayout();
    okRow->addStretch(1);
    BtnOK = new QPushButton(QStringLiteral("확 인"), this);
    BtnCancel = new QPushButton(QStringLiteral("취 소"), this);
    BtnOK->setDefault(true);
    okRow->addWidget(BtnOK);
    okRow->addWidget(BtnCancel);
    right->addLayout(okRow);
    root->addLayout(right, 1);
    // Connected only once every widget they touch has been built.
    ConnectControls();
}

// The classes and their buttons.
QLayout* TFormHeaderSetting::BuildClassColumn() {
    auto* left = new QVBoxLayout();
    LvClasses = new QListWidget(this);
    LvClasses->setObjectName(QStringLiteral("LvClasses"));
    LvClasses->setMaximumWidth(150);
    auto* caption = new QLabel(QStringLiteral("클래스"), this);
    left->addWidget(caption);
    left->addWidget(LvClasses, 1);
    auto* buttons = new QHBoxLayout();
    auto tool = [this, buttons](const QString& text, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(hint);
        buttons->addWidget(b);
        return b;
    };
    sBtnNew = tool(QStringLiteral("+"), QStringLiteral("신규 클래스 추가"));
    sBtnDel = tool(QStringLiteral("-"), QStringLiteral("선택 클래스 삭제"));
    sBtnDown = tool(QStringLiteral("↓"), QStringLiteral("선택 클래스 아래로"));
    sBtnUp = tool(QStringLiteral("↑"), QStringLiteral("선택 클래스 위로"));
    buttons->addStretch(1);
    left->addLayout(buttons);
    return left;
}

// The font and margin groups.
QLayout* TFormHeaderSetting::BuildStyleGroups() {
    auto* groups = new QHBoxLayout();
    auto* fontBox = new QGroupBox(QStringLiteral(" 폰트 설정 "), this);
    auto* fontGrid = new QGridLayout(fontBox);
    // A maxLength of 0 leaves the field without a limit.
    auto field = [this](const QString& text, int maxLength) {
        auto* e = new QLineEdit(text, this);
        if (maxLength > 0) e->setMaxLength(maxLength);
        return e;
    };
    edFontName = field(QStringLiteral("Arial"), 0);
    edFontSize = field(QStringLiteral("20"), 2);
    edColor = field(QStringLiteral("White"), 0);
    edSubFont = field(QStringLiteral("Sans-serif"), 0);
    cmbWeight = new QComboBox(this);
    // Bold must stay at index 0 and Normal at 1: MemoToControls picks by index, and RefreshPreview
    // checks the text "Normal".
    cmbWeight->addItems({QStringLiteral("Bold"), QStringLiteral("Normal")});
    cmbAlign = new QComboBox(this);
    // These texts are what ControlsToMemo writes to text-align and what MemoToControls and
    // RefreshPreview compare against.
    cmbAlign->addItems({QStringLiteral("Center"), QStringLiteral("Left"), QStringLiteral("Right")});
    BtnSetFont = new QPushButton(QStringLiteral("폰트 설정"), this);
    fontGrid->addWidget(new QLabel(QStringLiteral("글꼴"), fontBox), 0, 0);
    fontGrid->addWidget(edFontName, 0, 1);
    fontGrid->addWidget(new QLabel(QStringLiteral("크기"), fontBox), 0, 2);
    fontGrid->addWidget(edFontSize, 0, 3);
    fontGrid->addWidget(new QLabel(QStringLiteral("색상"), fontBox), 1, 0);
    fontGrid->addWidget(edColor, 1, 1);
    fontGrid->addWidget(new QLabel(QStringLiteral("예비"), fontBox), 1, 2);
    fontGrid->addWidget(edSubFont, 1, 3);
    fontGrid->addWidget(new QLabel(QStringLiteral("스타일"), fontBox), 2, 0);
    fontGrid->addWidget(cmbWeight, 2, 1);
    fontGrid->addWidget(new QLabel(QStringLiteral("정렬"), fontBox), 2, 2);
    fontGrid->addWidget(cmbAlign, 2, 3);
    fontGrid->addWidget(BtnSetFont, 3, 0, 1, 4);
    edFontSize->setMaximumWidth(48);
    groups->addWidget(fontBox, 3);

    auto* marginBox = new QGroupBox(QStringLiteral(" 여백 설정 (pt)  "), this);
    auto* marginGrid = new QGridLayout(marginBox);
    edMarginLeft = field(QStringLiteral("2"), 3);
    edMarginRight = field(QStringLiteral("2"), 3);
    edMarginTop = field(QStringLiteral("1"), 3);
    edMarginBottom = field(QStringLiteral("1"), 3);
    const struct {
        const char* Label;
        QLineEdit* Edit;
    } margins[] = {{"좌측", edMarginLeft}, {"우측", edMarginRight}, {"위", edMarginTop}, {"아래", edMarginBottom}};
    for (int i = 0; i < 4; ++i) {
        marginGrid->addWidget(new QLabel(QString::fromUtf8(margins[i].Label), marginBox), i, 0);
        margins[i].Edit->setMaximumWidth(48);
        marginGrid->addWidget(margins[i].Edit, i, 1);
    }
    groups->addWidget(marginBox, 1);
    groups->addLayout(BuildSpellGroup());
    return groups;
}

// The spelling language of a class.
QLayout* TFormHeaderSetting::BuildSpellGroup() {
    auto* column = new QVBoxLayout();
    auto* box = new QGroupBox(QStringLiteral(" 맞춤법 사전 "), this);
    auto* grid = new QGridLayout(box);
    cmbSpellClass = new QComboBox(box);
    cmbSpellClass->setObjectName(QStringLiteral("cmbSpellClass"));
    cmbSpellLang = new QComboBox(box);
    cmbSpellLang->setObjectName(QStringLiteral("cmbSpellLang"));
    // The first entry carries empty data; ShowSpellChoice selects index 0 whenever a class has no
    // stored language.
    cmbSpellLang->addItem(QStringLiteral("자동"), QString());
    for (const QString& d : TSpellCheck::Instance().Dictionaries()) cmbSpellLang->addItem(d, d);
    grid->addWidget(new QLabel(QStringLiteral("클래스"), box), 0, 0);
    grid->addWidget(cmbSpellClass, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("사전"), box), 1, 0);
    grid->addWidget(cmbSpellLang, 1, 1);
    column->addWidget(box);
    column->addStretch(1);
    // Choices are stored and looked up under upper-case class names; they reach the settings file
    // only in Confirm.
    if (MyEnv && MyEnv->IniFile) fSpellChoices = SpellClassChoices(*MyEnv->IniFile);
    connect(cmbSpellClass, &QComboBox::currentIndexChanged, this, [this] { ShowSpellChoice(); });
    connect(cmbSpellLang, &QComboBox::currentIndexChanged, this, [this] {
        // fSpellShowing stops ShowSpellChoice's own index changes from being recorded as the
        // user's choice; with no class listed nothing is stored.
        if (fSpellShowing || cmbSpellClass->currentIndex() < 0) return;
        // Picking the first entry stores an empty language rather than removing the class's entry.
        fSpellChoices.insert(cmbSpellClass->currentText().toUpper(), cmbSpellLang->currentData().toString());
    });
    return column;
}

void TFormHeaderSetting::RefreshSpellClasses() {
    TSAMIStyle sheet;
    // Only selectors that start with "." and have more than one character become classes, unique
    // regardless of case and in sheet order: ".KRCC" gives "KRCC", "P" is skipped.
    sheet.SetStyleFind(MemoHeader->toPlainText());
    QStringList classes;
    for (int i = 0; i < sheet.Count(); ++i) {
        const QString sel = sheet.Selector(i).trimmed();
        if (sel.size() > 1 && sel.startsWith(QLatin1Char('.')) && !classes.contains(sel.mid(1), Qt::CaseInsensitive))
            classes << sel.mid(1);
    }
    // The class shown before is kept when still present (matched ignoring case); otherwise the
    // first class, or none.
    const QString chosen = cmbSpellClass->currentText();
    {
        // Signals are blocked while the list is rebuilt, so ShowSpellChoice runs once at the end
        // rather than for each change.
        const QSignalBlocker block(cmbSpellClass);
        cmbSpellClass->clear();
        cmbSpellClass->addItems(classes);
        const int at = cmbSpellClass->findText(chosen, Qt::MatchFixedString);
        cmbSpellClass->setCurrentIndex(at >= 0 ? at : (classes.isEmpty() ? -1 : 0));
    }
    ShowSpellChoice();
}

void TFormHeaderSetting::ShowSpellChoice() {
    fSpellShowing = true;
    const QString lang = fSpellChoices.value(cmbSpellClass->currentText().toUpper());
    // An empty stored language maps to the first entry.
    int at = lang.isEmpty() ? 0 : cmbSpellLang->findData(lang);
    if (at < 0) {
        // A language the settings name without a dictionary installed for it: shown as it is.
        cmbSpellLang->addItem(lang, lang);
        at = cmbSpellLang->count() - 1;
    }
    cmbSpellLang->setCurrentIndex(at);
    // With no class listed the language box is disabled, so no choice can be stored without a
    // class.
    cmbSpellLang->setEnabled(cmbSpellClass->count() > 0);
    fSpellShowing = false;
}

QWidget* TFormHeaderSetting::BuildPreview() {
    // The preview: the sample text inside four black margin panels.
    auto* preview = new QFrame(this);
    preview->setStyleSheet(QStringLiteral("background: black;"));
    // The top and bottom panels span all three columns, with the left and right ones beside the
    // sample; RefreshPreview sizes them from the margin fields.
    auto* grid = new QGridLayout(preview);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto panel = [preview]() {
        auto* p = new QFrame(preview);
        p->setStyleSheet(QStringLiteral("background: black;"));
        return p;
    };
    PnlMarginTop = panel();
    PnlMarginBottom = panel();
    PnlMarginLeft = panel();
    PnlMarginRight = panel();
    MemoSample = new QTextEdit(preview);
    MemoSample->setObjectName(QStringLiteral("MemoSample"));
    MemoSample->setReadOnly(true);
    MemoSample->setFrameShape(QFrame::NoFrame);
    MemoSample->setStyleSheet(QStringLiteral("background: black;"));
    MemoSample->setPlainText(QStringLiteral("자막 테스트 입니다\nTest Caption Text"));
    MemoSample->setMinimumHeight(80);
    grid->addWidget(PnlMarginTop, 0, 0, 1, 3);
    grid->addWidget(PnlMarginLeft, 1, 0);
    grid->addWidget(MemoSample, 1, 1);
    grid->addWidget(PnlMarginRight, 1, 2);
    grid->addWidget(PnlMarginBottom, 2, 0, 1, 3);
    return preview;
}

void TFormHeaderSetting::ConnectControls() {
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        // A failed template write keeps the window open.
        if (Confirm()) accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(sBtnNew, &QToolButton::clicked, this, [this] { NewClass(); });
    connect(sBtnDel, &QToolButton::clicked, this, [this] { DeleteClass(); });
    connect(sBtnDown, &QToolButton::clicked, this, [this] { MoveClass(false); });
    connect(sBtnUp, &QToolButton::clicked, this, [this] { MoveClass(true); });
    connect(BtnSetFont, &QPushButton::clicked, this, [this] { FontDialog(); });
    connect(LvClasses, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current, QListWidgetItem* previous) { CurrentClassChanged(current, previous); });
    // QListWidget emits itemChanged for any data change, not only a rename, which is why
    // ClassRenamed checks fRenaming and the name.
    connect(LvClasses, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { ClassRenamed(item); });
    for (QLineEdit* e :
         {edFontName, edFontSize, edColor, edSubFont, edMarginLeft, edMarginRight, edMarginTop, edMarginBottom})
        connect(e, &QLineEdit::editingFinished, this, [this] {
            // FCanChange is false while MemoToControls or FontDialog fill the fields, so filling
            // them does not rewrite the memo.
            if (FCanChange) ControlsToMemo();
        });
    for (QComboBox* c : {cmbWeight, cmbAlign})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (FCanChange) ControlsToMemo();
        });
}

void TFormHeaderSetting::LoadClasses(const QStringList& head) {
    // Blocked so that adding items and picking row 0 do not fire the rename and selection
    // handlers; ShowItem is called directly instead.
    const QSignalBlocker block(LvClasses);
    auto add = [this](const QString& name, const QStringList& lines) {
        auto* item = new QListWidgetItem(name, LvClasses);
        item->setData(kLinesRole, lines);
        item->setData(kNameRole, name);
        // Only template classes can be renamed in place; the single current-head item cannot.
        if (FSettingKind == THeaderSettingKind::hskDefault) item->setFlags(item->flags() | Qt::ItemIsEditable);
    };
    if (FSettingKind == THeaderSettingKind::hskCurrent) {
        add(QStringLiteral("Current"), head);
        for (QToolButton* b : {sBtnNew, sBtnDel, sBtnDown, sBtnUp}) b->setEnabled(false);
    } else if (MyEnv) {
        // ReadTextFile records the file's format in fTemplateFormat, which WriteHeaderTemplate
        // uses when the file is written back.
        const QStringList lines = SplitLines(ReadTextFile(MyEnv->HeaderFileName, &fTemplateFormat));
        fTemplateFormat.Lossless = true;
        const auto sections = ReadSections(lines);
        // A section with no lines gets the default head.
        for (const auto& [name, section] : sections) add(name, section.isEmpty() ? DefaultHeader(QString()) : section);
        // An empty or section-less template still offers one class; without MyEnv the template
        // list stays empty.
        if (sections.isEmpty()) add(QStringLiteral("ENCC"), DefaultHeader(QString()));
    }
    if (LvClasses->count() > 0) {
        LvClasses->setCurrentRow(0);
        ShowItem(LvClasses->item(0));
    }
}

// An empty memo gives one empty line.
QStringList TFormHeaderSetting::MemoLines() const { return MemoHeader->toPlainText().split(QLatin1Char('\n')); }

void TFormHeaderSetting::StoreMemo(QListWidgetItem* item) {
    if (item) item->setData(kLinesRole, MemoLines());
}

void TFormHeaderSetting::ShowItem(QListWidgetItem* item) {
    if (!item) return;
    MemoHeader->setPlainText(item->data(kLinesRole).toStringList().join(QLatin1Char('\n')));
    MemoToControls();
}

// The edits of the class being left are saved into its item before the next class fills the memo.
void TFormHeaderSetting::CurrentClassChanged(QListWidgetItem* current, QListWidgetItem* previous) {
    StoreMemo(previous);
    ShowItem(current);
}

QList<QPair<QString, QStringList>> TFormHeaderSetting::Classes() const {
    QList<QPair<QString, QStringList>> out;
    for (int i = 0; i < LvClasses->count(); ++i) {
        QListWidgetItem* item = LvClasses->item(i);
        // The current item's lines come from the memo, which may hold edits not yet stored.
        out.append({item->data(kNameRole).toString(),
                    item == LvClasses->currentItem() ? MemoLines() : item->data(kLinesRole).toStringList()});
    }
    return out;
}

void TFormHeaderSetting::ClassRenamed(QListWidgetItem* item) {
    // fRenaming is set while this class changes items itself.
    if (fRenaming || !item) return;
    const QString old = item->data(kNameRole).toString();
    const QString name = item->text();
    // Data changes other than the name arrive with the same text and stop here; a change of case
    // alone passes on.
    if (name == old) return;
    QString refusal;
    if (name.isEmpty()) {
        refusal = QStringLiteral("한문자 이상을 작성하세요.");
    } else {
        // Other names are compared ignoring case; the item being renamed is skipped, so "KR" may
        // become "kr".
        for (int i = 0; i < LvClasses->count(); ++i)
            if (LvClasses->item(i) != item &&
                LvClasses->item(i)->data(kNameRole).toString().compare(name, Qt::CaseInsensitive) == 0)
                refusal = QStringLiteral("동일한 명칭이 존재합니다. 변경될 수 없습니다.");
    }
    // setData and setText emit itemChanged again, so the flag keeps that from coming back here.
    fRenaming = true;
    if (refusal.isEmpty())
        item->setData(kNameRole, name);
    else
        item->setText(old);
    fRenaming = false;
    if (!refusal.isEmpty()) ShowMessageBox(refusal, mbOK, mkInformation);
}

void TFormHeaderSetting::NewClass() {
    QStringList names;
    // Names come from the accepted-name role, so a rename still being typed is not counted.
    for (int i = 0; i < LvClasses->count(); ++i) names << LvClasses->item(i)->data(kNameRole).toString();
    const QString name = UniqueClassName(names, QStringLiteral("NEW"));
    // Adding the item and setting its data emit itemChanged, which ClassRenamed must not handle.
    fRenaming = true;
    auto* item = new QListWidgetItem(name, LvClasses);
    item->setData(kLinesRole, DefaultHeader(QStringLiteral("제목을 적어 주세요.")));
    item->setData(kNameRole, name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    fRenaming = false;
    // Making it current stores the old class's memo and shows the new default head; editItem then
    // opens the name for typing, checked by ClassRenamed.
    LvClasses->setCurrentItem(item);
    LvClasses->editItem(item);
}

void TFormHeaderSetting::DeleteClass() {
    QListWidgetItem* item = LvClasses->currentItem();
    if (!item) {
        ShowMessageBox(QStringLiteral("선택된 클래스가 없습니다"), mbOK, mkInformation);
        return;
    }
    // At least one class must remain.
    if (LvClasses->count() == 1) {
        ShowMessageBox(QStringLiteral("최소한 1개의 정의된 클래스는 존재해야 합니다"), mbOK, mkInformation);
        return;
    }
    const int row = LvClasses->row(item);
    {
        // The memo belongs to the item going away: it is not stored anywhere.
        const QSignalBlocker block(LvClasses);
        delete LvClasses->takeItem(row);
        // The next row becomes current, or the new last one: deleting row 2 of 3 selects row 1.
        LvClasses->setCurrentRow(std::min(row, LvClasses->count() - 1));
    }
    // Signals were blocked, so the new current class is shown here.
    ShowItem(LvClasses->currentItem());
}

void TFormHeaderSetting::MoveClass(bool up) {
    QListWidgetItem* item = LvClasses->currentItem();
    if (!item) {
        ShowMessageBox(QStringLiteral("선택된 클래스가 없습니다"), mbOK, mkInformation);
        return;
    }
    const int row = LvClasses->row(item);
    const int to = up ? row - 1 : row + 1;
    // At either end nothing moves.
    if (to < 0 || to >= LvClasses->count()) return;
    // Signals are blocked while the item moves, so the memo is stored here; the same item stays
    // current, so the memo needs no reload.
    StoreMemo(item);
    const QSignalBlocker block(LvClasses);
    LvClasses->takeItem(row);
    LvClasses->insertItem(to, item);
    LvClasses->setCurrentItem(item);
}

bool TFormHeaderSetting::Confirm() {
    StoreMemo(LvClasses->currentItem());
    // Spelling choices are written for both kinds and before the template, even if the template
    // write then fails.
    if (MyEnv && MyEnv->IniFile)
        for (auto it = fSpellChoices.constBegin(); it != fSpellChoices.constEnd(); ++it)
            StoreSpellClassChoice(*MyEnv->IniFile, it.key(), it.value());
    if (FSettingKind == THeaderSettingKind::hskCurrent) {
        QString text = MemoHeader->toPlainText();
        qsizetype end = text.size();
        while (end > 0 && text[end - 1].isSpace()) --end;
        text.truncate(end);
        fResult = text.split(QLatin1Char('\n'));
        return true;
    }
    // Without MyEnv there is no template file, and the window still accepts.
    if (!MyEnv) return true;
    try {
        WriteHeaderTemplate(MyEnv->HeaderFileName, Classes(), fTemplateFormat);
    } catch (const ECalvettaError& e) {
        // The window stays open after the message.
        ShowMessageBox(e.Message, mbOK, mkError);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Memo and controls

void TFormHeaderSetting::MemoToControls() {
    // The spelling classes are refreshed even when the head has no style block.
    RefreshSpellClasses();
    const QString text = MemoHeader->toPlainText();
    qsizetype block = 0, close = 0;
    // Without a style block or a P rule every control keeps its value.
    if (!FindStyleBlock(text, block, close)) return;
    TSAMIStyle sheet;
    sheet.SetStyleFind(text);
    const TSAMIStyleItem* p = sheet.Find(QStringLiteral("P"));
    if (!p) return;
    // Stops the combo boxes' index changes from writing the controls straight back into the memo.
    FCanChange = false;
    QString v;
    const struct {
        const char* Name;
        QLineEdit* Edit;
    } margins[] = {{"margin-left", edMarginLeft},
                   {"margin-right", edMarginRight},
                   {"margin-top", edMarginTop},
                   {"margin-bottom", edMarginBottom}};
    for (const auto& m : margins)
        if (p->Get(QString::fromLatin1(m.Name), v))
            m.Edit->setText(QString::number(LengthOr(v, CssLengthToPoints, m.Edit->text().toInt())));
    // Replaced only when it differs other than in case, so the field keeps its own spelling.
    if (p->Get(QStringLiteral("color"), v) && v.compare(edColor->text(), Qt::CaseInsensitive) != 0) edColor->setText(v);
    if (p->Get(QStringLiteral("text-align"), v)) {
        // Matched ignoring case against the combo's texts; an unknown value leaves the choice
        // unchanged.
        const int i = cmbAlign->findText(v.trimmed(), Qt::MatchFixedString);
        if (i >= 0) cmbAlign->setCurrentIndex(i);
    }
    if (p->Get(QStringLiteral("font-size"), v))
        edFontSize->setText(QString::number(LengthOr(v, CssLengthToPoints, edFontSize->text().toInt())));
    TStrList families;
    // The first family goes to the font name; the rest, as CSS text, go to the substitute field.
    if (p->GetValues(QStringLiteral("font-family"), families) > 0) {
        edFontName->setText(families[0]);
        families.Delete(0);
        edSubFont->setText(families.CssValueText());
    }
    if (p->Get(QStringLiteral("font-weight"), v)) {
        bool ok = false;
        const int weight = v.trimmed().toInt(&ok);
        // "bold" or a number of 700 or more counts as bold: "700" gives Bold, "600" gives Normal,
        // and any other word gives Normal.
        const bool bold = v.trimmed().compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0 || (ok && weight >= 700);
        cmbWeight->setCurrentIndex(bold ? 0 : 1);
    }
    FCanChange = true;
    RefreshPreview();
}

void TFormHeaderSetting::ControlsToMemo() {
    const QString text = MemoHeader->toPlainText();
    qsizetype block = 0, close = 0;
    // Only a head with a style block and a P rule is changed.
    if (!FindStyleBlock(text, block, close)) return;
    TSAMIStyle sheet;
    sheet.SetStyleFind(text);
    if (!sheet.Exists(QStringLiteral("P"))) return;
    const QString P = QStringLiteral("P");
    const QString pt = QStringLiteral("pt");
    // Fields are written as typed with "pt" added, so "2" becomes "2pt".
    sheet.SetValue(P, QStringLiteral("margin-left"), edMarginLeft->text() + pt);
    sheet.SetValue(P, QStringLiteral("margin-right"), edMarginRight->text() + pt);
    sheet.SetValue(P, QStringLiteral("margin-top"), edMarginTop->text() + pt);
    sheet.SetValue(P, QStringLiteral("margin-bottom"), edMarginBottom->text() + pt);
    sheet.SetValue(P, QStringLiteral("color"), edColor->text());
    sheet.SetValue(P, QStringLiteral("text-align"), cmbAlign->currentText());
    sheet.SetValue(P, QStringLiteral("font-size"), edFontSize->text() + pt);
    TStrList families, sub;
    families.Add(edFontName->text());
    sub.SetCssValueText(edSubFont->text());
    // The font name leads the family list, followed by each substitute.
    for (int i = 0; i < sub.Count(); ++i) families.Add(sub[i]);
    sheet.SetValue(P, QStringLiteral("font-family"), families.CssValueText());
    sheet.SetValue(P, QStringLiteral("font-weight"), cmbWeight->currentText());
    QString rules = sheet.Text();
    // The sheet's text uses CRLF, and the memo works in "\n".
    rules.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Everything up to the block's ">" is kept. The whole block is replaced by the rules between
    // comment markers, and the text from the closing tag on is kept with its surrounding
    // whitespace trimmed.
    const QString out =
        text.left(block) + QStringLiteral("\n<!--\n") + rules + QStringLiteral("\n-->\n") + text.mid(close).trimmed();
    MemoHeader->setPlainText(out);
    // setPlainText leaves the cursor at the end, so it is moved back to the start.
    QTextCursor c = MemoHeader->textCursor();
    c.movePosition(QTextCursor::Start);
    MemoHeader->setTextCursor(c);
    RefreshPreview();
}

void TFormHeaderSetting::RefreshPreview() {
    QFont font(edFontName->text());
    bool ok = false;
    const int size = edFontSize->text().trimmed().toInt(&ok);
    // A size that is no number leaves the sample at the size it has.
    font.setPointSize(ok && size > 0 ? size : std::max(1, MemoSample->font().pointSize()));
    // Any weight but Normal shows bold.
    font.setBold(cmbWeight->currentText() != QLatin1String("Normal"));
    MemoSample->setFont(font);
    const QColor colour = QColorOf(ProcessColorTable().ToColor(edColor->text()));
    QPalette pal = MemoSample->palette();
    pal.setColor(QPalette::Text, colour);
    pal.setColor(QPalette::Base, Qt::black);
    MemoSample->setPalette(pal);
    // A widget's stylesheet wins over its palette, so the colour is repeated in the stylesheet.
    MemoSample->setStyleSheet(QStringLiteral("background: black; color: %1;").arg(colour.name()));
    const QString align = cmbAlign->currentText();
    const Qt::Alignment a = align == QLatin1String("Left")    ? Qt::AlignLeft
                            : align == QLatin1String("Right") ? Qt::AlignRight
                                                              : Qt::AlignHCenter;
    MemoSample->document()->setDefaultTextOption(QTextOption(a));
    MemoSample->setPlainText(MemoSample->toPlainText());
    // A margin that cannot be read, or is negative, gives a 0 px panel.
    auto px = [](QLineEdit* e) { return std::max(0, LengthOr(e->text(), CssLengthToPixels, 0)); };
    PnlMarginLeft->setFixedWidth(px(edMarginLeft));
    PnlMarginRight->setFixedWidth(px(edMarginRight));
    PnlMarginTop->setFixedHeight(px(edMarginTop));
    PnlMarginBottom->setFixedHeight(px(edMarginBottom));
}

void TFormHeaderSetting::FontDialog() {
    QFont font(edFontName->text());
    bool ok = false;
    const int size = edFontSize->text().trimmed().toInt(&ok);
    if (ok && size > 0) font.setPointSize(size);
    QColor colour = QColorOf(ProcessColorTable().ToColor(edColor->text()));
    bool chosen = false;
    // The OnAskFont hook comes first; without it the dialogs open only when HasDisplay is true,
    // and otherwise nothing changes.
    if (OnAskFont) {
        chosen = OnAskFont(font, colour);
    } else if (HasDisplay()) {
        font = QFontDialog::getFont(&chosen, font, this);
        // The colour is asked only after a font is accepted; cancelling it keeps the old colour.
        if (chosen) {
            const QColor c = QColorDialog::getColor(colour, this);
            if (c.isValid()) colour = c;
        }
    }
    if (!chosen) return;
    // The fields are filled without triggering ControlsToMemo, which then runs once; the weight
    // combo is left as it was.
    FCanChange = false;
    edFontName->setText(font.family());
    edFontSize->setText(QString::number(font.pointSize()));
    edColor->setText(ColorFieldText(colour));
    FCanChange = true;
    ControlsToMemo();
}

bool TFormHeaderSetting::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on after the reparse.
    if (watched == MemoHeader && event->type() == QEvent::FocusOut) MemoToControls();
    return QDialog::eventFilter(watched, event);
}
