// The main window's formatting buttons, caption style boxes, header insertion, header and class settings, and the
// editor's colouring switch.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "app/Env.h"
#include "app/fMsg.h"
#include "app/fMsgQt.h"
#include "document/ColorTable.h"
#include "document/Errors.h"
#include "editor/SciEdit.h"
#include "tools/fHeaderSetting.h"
#include "workspace/FormatText.h"
#include "workspace/HistoryGrid.h"
#include "workspace/ListEditPanel.h"
#include "workspace/MainSync.h"
#include "workspace/SyncListModel.h"
#include "workspace/fConvertOption.h"
#include "workspace/fMain.h"

namespace {

constexpr int kTextPage = 0;
constexpr int kListPage = 1;

const char kHeaderExists[] = "이미 헤더가 존재합니다. 재설정 기능을 사용하세요";

// Sets the wait cursor for as long as the object lives. The cursor is restored on every way out of
// the scope, including the early returns in ActClassAddAllExecute.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// One formatting button. Kind goes to FormatSelection. Text is Latin-1 and serves as the icon
// letter, the action text and the panel button's object name suffix. Hint is UTF-8 and becomes the
// tooltip.
struct TFormatButton {
    TFormatKind Kind;
    const char* Text;
    const char* Hint;
};

// The order here is the order of the buttons in both the tool bar and the list panel's tool row.
const TFormatButton kFormatButtons[] = {
    {TFormatKind::fkBold, "B", "굵게표시"},   {TFormatKind::fkUnderline, "U", "밑줄효과"},
    {TFormatKind::fkItalic, "I", "기울임꼴"}, {TFormatKind::fkStrikeOut, "S", "취소선"},
    {TFormatKind::fkColor, "A", "글꼴색깔"},
};

// The button's letter drawn the way the tag shows text; the colour button's letter stands on a red bar.
QIcon FormatIcon(TFormatKind kind, const QString& text, const QFont& base) {
    // The 16 by 16 size matches the icon size the tool bar is given in InstallFormatting.
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    QFont f = base;
    f.setPixelSize(12);
    f.setBold(kind == TFormatKind::fkBold);
    f.setItalic(kind == TFormatKind::fkItalic);
    f.setUnderline(kind == TFormatKind::fkUnderline);
    f.setStrikeOut(kind == TFormatKind::fkStrikeOut);
    p.setFont(f);
    p.setPen(Qt::black);
    // The colour button's letter is confined to the top 13 pixels, so the red bar drawn over rows
    // 13 to 15 does not cover it.
    p.drawText(QRect(0, 0, 16, kind == TFormatKind::fkColor ? 13 : 16), Qt::AlignCenter, text);
    if (kind == TFormatKind::fkColor) p.fillRect(QRect(2, 13, 12, 3), Qt::red);
    return QIcon(pix);
}

// Colours are packed as 0x00BBGGRR, with red in the low byte. For example, 0x0000FF unpacks to
// (255, 0, 0), which is red. ColorValueOf is the inverse, and it drops the alpha channel.
QColor QColorOf(int32_t color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }
int32_t ColorValueOf(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// A string is blank when every character is at or below 0x20, which covers spaces and control
// characters. An empty string counts as blank.
bool IsBlank(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() > 0x20) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Buttons and boxes

void TFormMain::InstallFormatting() {
    // The text page's tool bar above the editor, and the same buttons in the list's edit panel.
    auto* bar = new QToolBar(ui.tsRawText);
    bar->setObjectName(QStringLiteral("FormatToolBar"));
    bar->setIconSize(QSize(16, 16));
    // Inserting at index 0 puts the bar above the editor. If the page's layout is not a
    // QVBoxLayout, the bar stays parented to the page but is not placed in a layout.
    if (auto* layout = qobject_cast<QVBoxLayout*>(ui.tsRawText->layout())) layout->insertWidget(0, bar);
    // The list panel exists only when fSync does. Without it, only the text page's tool bar gets
    // the buttons.
    TListEditPanel* panel = fSync ? fSync->EditPanel() : nullptr;
    for (const TFormatButton& b : kFormatButtons) {
        // The icon is built once and shared by the tool bar action and the panel button.
        const QIcon icon = FormatIcon(b.Kind, QString::fromLatin1(b.Text), font());
        QAction* a = bar->addAction(icon, QString::fromLatin1(b.Text));
        a->setToolTip(QString::fromUtf8(b.Hint));
        // The kind is captured by value, so each lambda keeps its own button's kind after the loop
        // moves on.
        connect(a, &QAction::triggered, this, [this, kind = b.Kind] { FormatSelection(kind); });
        if (panel) {
            auto* t = new QToolButton(panel);
            t->setIcon(icon);
            t->setToolTip(QString::fromUtf8(b.Hint));
            t->setAutoRaise(true);
            // NoFocus keeps a click from taking focus away from the text box whose selection is
            // being formatted.
            t->setFocusPolicy(Qt::NoFocus);
            t->setObjectName(QStringLiteral("btnFormat") + QString::fromLatin1(b.Text));
            connect(t, &QToolButton::clicked, this, [this, kind = b.Kind] { FormatSelection(kind); });
            panel->AddToToolRow(t);
        }
    }
    // "H" inserts a header, "HS" edits the current one.
    bar->addSeparator();
    for (const auto& [name, label] : {std::pair{"ActHeadering", "H"}, std::pair{"ActCurrentHeaderSetting", "HS"}}) {
        // Actions are looked up by name in fCommands, and a name with no action is skipped. The
        // panel button uses setDefaultAction, so it shares the action's trigger, enabled state and
        // icon text.
        QAction* a = fCommands->Action(QLatin1String(name));
        if (!a) continue;
        a->setIconText(QLatin1String(label));
        bar->addAction(a);
        if (panel) {
            auto* t = new QToolButton(panel);
            t->setDefaultAction(a);
            t->setAutoRaise(true);
            t->setFocusPolicy(Qt::NoFocus);
            panel->AddToToolRow(t);
        }
    }

    // The colour box offers the standard and extended colours by name before the custom colours of the settings.
    for (const char* ident : {"clBlack", "clMaroon", "clGreen",      "clOlive",   "clNavy",   "clPurple", "clTeal",
                              "clGray",  "clSilver", "clRed",        "clLime",    "clYellow", "clBlue",   "clFuchsia",
                              "clAqua",  "clWhite",  "clMoneyGreen", "clSkyBlue", "clCream",  "clMedGray"}) {
        int32_t color = 0;
        // A name that IdentToColor cannot resolve adds no entry. The item's label skips the first
        // two characters, so "clMaroon" shows as "Maroon". The packed colour value is stored as
        // the item data.
        if (!IdentToColor(QLatin1String(ident), color)) continue;
        QPixmap swatch(12, 12);
        swatch.fill(QColorOf(color));
        ui.cbCaptionColor->addItem(QIcon(swatch), QLatin1String(ident + 2), color);
    }

    // The caption style boxes: what the user picks, not what the window shows of a document.
    connect(ui.cbCaptionFont, &QComboBox::activated, this,
            [this] { CaptionStyleChanged(QStringLiteral("font-family"), ui.cbCaptionFont->currentText()); });
    // The size box's text gets "pt" appended, so "12" is sent as "12pt".
    connect(ui.cbCaptionSize, &QComboBox::activated, this, [this] {
        CaptionStyleChanged(QStringLiteral("font-size"), ui.cbCaptionSize->currentText() + QStringLiteral("pt"));
    });
    // Only the weight box's bold entry maps to "bold". Every other entry sends "normal".
    connect(ui.cbCaptionWeight, &QComboBox::activated, this, [this] {
        CaptionStyleChanged(QStringLiteral("font-weight"), ui.cbCaptionWeight->currentText() == QStringLiteral("굵게")
                                                               ? QStringLiteral("bold")
                                                               : QStringLiteral("normal"));
    });
    // The item data is the packed value stored when the box was filled. ProcessColorTable turns it
    // into the HTML colour text that goes into the style.
    connect(ui.cbCaptionColor, &QComboBox::activated, this, [this] {
        CaptionStyleChanged(QStringLiteral("color"),
                            ProcessColorTable().ToHtml(ui.cbCaptionColor->currentData().toInt()));
    });

    // The action starts checked when there is no environment or ini file. Otherwise it is checked
    // when SYNTAX_COLOR is non-zero.
    if (QAction* a = fCommands->Action(QStringLiteral("ActSyntaxColorOn")))
        a->setChecked(!MyEnv || !MyEnv->IniFile || MyEnv->IniFile->ReadInteger(cfg::SYNTAX_COLOR) != 0);
}

// A missing action counts as unchecked, which turns colouring off. The editor's style is then
// reloaded under the "SAMI" or "null" style name.
void TFormMain::ActSyntaxColorOnExecute() {
    QAction* a = fCommands->Action(QStringLiteral("ActSyntaxColorOn"));
    fSyntaxColor = a && a->isChecked();
    if (MyEnv)
        MyEnv->LoadEditStyle(ui.CaptionEdit, fSyntaxColor ? QStringLiteral("SAMI") : QStringLiteral("null"), false);
}

// ---------------------------------------------------------------------------------------------------------------
// Tags around the selection

void TFormMain::FormatSelection(TFormatKind kind) {
    // Stays empty for every kind except fkColor, and FormatTags receives it either way.
    QString colorText;
    if (kind == TFormatKind::fkColor) {
        QColor colour;
        bool chosen = false;
        // The OnAskColor hook takes precedence over the dialog. With neither a hook nor a display,
        // chosen stays false and the call does nothing.
        if (OnAskColor) {
            chosen = OnAskColor(colour);
        } else if (HasDisplay()) {
            if (MyEnv) {
                QList<QPair<QString, int32_t>> custom;
                MyEnv->LoadCustomColorCombo(custom);
                // Copies the settings' custom colours into the dialog's custom slots. The loop is
                // bounded by both the settings' count and the dialog's count.
                for (int i = 0; i < custom.size() && i < QColorDialog::customCount(); ++i)
                    QColorDialog::setCustomColor(i, QColorOf(custom[i].second));
            }
            // The dialog starts at white. Cancelling returns an invalid colour, which leaves
            // chosen false.
            colour = QColorDialog::getColor(Qt::white, this);
            chosen = colour.isValid();
        }
        if (!chosen) return;
        colorText = ProcessColorTable().ToHtml(ColorValueOf(colour));
    }
    const TTagPair tags = FormatTags(kind, colorText);

    if (ui.PageControl1->currentIndex() == kTextPage) {
        TSciEdit* e = ui.CaptionEdit;
        // A read-only editor ignores formatting entirely. The text is not changed and the modified
        // flag is not set.
        if (e->ReadOnly()) return;
        const QString sel = e->GetSelText();
        if (kind == TFormatKind::fkColor) {
            // Only colour is refused when the selection spans two or more sync tags. The other
            // kinds wrap any selection.
            const int syncs = CountSyncTags(sel);
            if (syncs >= 2) {
                ShowMessageBox(QStringLiteral("[%1] 개 싱크를 연속해서 선택하셨습니다. 작업할 수 없습니다.").arg(syncs),
                               mbOK, mkInformation);
                return;
            }
        }
        // With nothing selected, only the opening tag is inserted at the caret, so the user types
        // after it.
        e->SetSelText(sel.isEmpty() ? tags.Open : tags.Open + sel + tags.Close);
        SetDataModified(true, TModifiedOf::moEdit);
        return;
    }

    // On the list page fSync is used without a null check.
    TListEditPanel* panel = fSync->EditPanel();
    QList<int> rows;
    for (const QModelIndex& i : ui.sgBodyList->selectionModel()->selectedRows()) rows.append(i.row());
    // Sorting makes the rows get processed top-down, and the undo job records them in ascending
    // order.
    std::sort(rows.begin(), rows.end());
    // Zero or one selected row edits the panel's text box instead of the grid.
    if (rows.size() <= 1) {
        // One row: the text box gets the tags through the clipboard; the row changes when it is applied.
        QPlainTextEdit* box = panel->edEditText;
        // QTextCursor::selectedText marks paragraph breaks with U+2029. Replacing them with '\n'
        // means the tags wrap text with ordinary line ends.
        const QString sel = box->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
        // Pasting replaces the selection in the box and keeps it in the box's own undo history. As
        // a side effect, the clipboard's previous contents are lost.
        QApplication::clipboard()->setText(sel.isEmpty() ? tags.Open : tags.Open + sel + tags.Close);
        box->paste();
        return;
    }
    if (AskQuestion(
            QStringLiteral("[%1] 개 행을 연속해서 선택하셨습니다.\r\n선택된 각각에 적용하시겠습니까?").arg(rows.size()),
            mbOK | mbCancel) != idOK)
        return;
    // What was typed into the text box goes into its row first, or showing the rows afterwards would drop it.
    fSync->CommitPanel();
    TStrGrid& grid = fSync->Grid();
    auto job = std::make_unique<TGridUndoJob>(TListAction::laMODIFY);
    for (const int r : rows) {
        // Rows the grid reports as not captionable are left alone. Column 3 is the caption text
        // cell.
        if (!grid.IsCaptionable(r)) continue;
        const QString old = grid.Cell(3, r);
        // The old text is recorded before the overwrite so that undo can restore it.
        job->Add(r, 3, old);
        grid.SetCell(3, r, tags.Open + old + tags.Close);
    }
    // If no selected row could take a caption, no history entry is made and the document is not
    // marked modified.
    if (job->Count() == 0) return;
    fSync->History().Put(std::move(job));
    SetDataModified(true, TModifiedOf::moList);
    // The text box shows the current row as it is now; left as it was it would write the old text back.
    fSync->RefreshPanel(grid.Row());
}

// ---------------------------------------------------------------------------------------------------------------
// The head of the active view

bool TFormMain::CollectHeaderLines(TStrList& lines, int32_t& headerEnd) {
    // Both outputs are reset, so a false return leaves lines empty and headerEnd at 0.
    lines.Clear();
    headerEnd = 0;
    // On the list page the head comes from SAMI.Head, and headerEnd stays 0 because nothing on
    // that page uses it.
    if (ui.PageControl1->currentIndex() == kListPage) {
        const THeaderSpan span = FindHeadSpan(SAMI.Head.Count(), [this](int i) { return SAMI.Head[i]; });
        if (!span.Found) return false;
        for (int i = span.First; i < span.End; ++i) lines.Add(SAMI.Head[i]);
        return true;
    }
    TSciEdit* e = ui.CaptionEdit;
    const int count = e->Lines().Count();
    const THeaderSpan span = FindTextHeadSpan(count, [e](int i) { return e->Lines().Get(i); });
    if (!span.Found) return false;
    for (int i = span.First; i < span.End; ++i) lines.Add(e->Lines().Get(i));
    // The start of the line after the head, whatever line end the text uses.
    headerEnd = span.End < e->GetLineCount() ? e->PositionFromLine(span.End) : e->GetLength();
    return true;
}

// Expects SAMI.Head to hold the new head and headerEnd to come from CollectHeaderLines on the text
// page. Everything from position 0 up to headerEnd is replaced.
void TFormMain::ReplaceEditorHeader(int32_t headerEnd) {
    TSciEdit* e = ui.CaptionEdit;
    // The head is sent as UTF-8 because ReplaceTarget takes a byte length, not a character count.
    const QByteArray head = SAMI.Head.Text().toUtf8();
    // A view made read-only while it follows the playback still takes the head the user set.
    const bool readOnly = e->DirectCall(QsciScintillaBase::SCI_GETREADONLY) != 0;
    if (readOnly) e->DirectCall(QsciScintillaBase::SCI_SETREADONLY, 0);
    // The replacement is one undo action, so a single undo brings back the old head.
    e->DirectCall(QsciScintillaBase::SCI_BEGINUNDOACTION);
    e->SetTargetStart(0);
    e->SetTargetEnd(headerEnd);
    e->ReplaceTarget(int32_t(head.size()), head.constData());
    e->DirectCall(QsciScintillaBase::SCI_ENDUNDOACTION);
    if (readOnly) e->DirectCall(QsciScintillaBase::SCI_SETREADONLY, 1);
    SetDataModified(true, TModifiedOf::moEdit);
}

// Collects the head of the active view, loads it into the document, changes the one property, then
// writes it back on the text page. When no head is found, nothing changes, but OnDocumentChanged
// still fires.
void TFormMain::CaptionStyleChanged(const QString& property, const QString& value) {
    TStrList lines;
    int32_t end = 0;
    try {
        if (CollectHeaderLines(lines, end)) {
            SAMI.ChangeHeader(lines);
            SAMI.ChangeHeaderValue(property, value);
            if (ui.PageControl1->currentIndex() == kTextPage)
                ReplaceEditorHeader(end);
            else
                // The head lives only in the document on this page: unmarked, closing would drop it unasked.
                SetDataModified(true, TModifiedOf::moSAMI);
        }
    } catch (const ECalvettaError& e) {
        // An error leaves the view as it was, and the document-changed notice below still follows.
        ShowMessageBox(e.Message, mbOK, mkError);
    }
    if (OnDocumentChanged) OnDocumentChanged();
}

// ---------------------------------------------------------------------------------------------------------------
// Header insertion

bool TFormMain::AskHeaderClass(QString& className) {
    // The OnAskHeaderClass hook takes precedence over the option window.
    if (OnAskHeaderClass) return OnAskHeaderClass(className);
    // The class is chosen in the conversion option window, with its frame rate and SRT choices off.
    TConvertOptions options;
    if (!AskConvertOption(false, false, options)) return false;
    // Of the chosen options, only the class name is used.
    className = options.ClassName;
    return true;
}

// Refuses when a head is already present, with a different check for each page. Then it asks for a
// class, loads the header and puts it in front of the document.
void TFormMain::ActHeaderingExecute() {
    const bool onList = ui.PageControl1->currentIndex() == kListPage;
    TSciEdit* e = ui.CaptionEdit;
    if (onList) {
        // On the list page the check runs HeaderHasSAMI over the document's head lines.
        if (HeaderHasSAMI(SAMI.Head.ToStringList())) {
            ShowMessageBox(QString::fromUtf8(kHeaderExists), mbOK, mkInformation);
            return;
        }
    } else {
        // The first line that holds anything: a blank line in front of a head must not earn it a second one.
        const int count = e->Lines().Count();
        // For example, the lines "", " ", "<SAMI>" give first = 2, so the insertion is refused.
        int first = 0;
        while (first < count && IsBlank(e->Lines().Get(first))) ++first;
        // The tag may appear anywhere on that line, in any letter case.
        if (first < count && e->Lines().Get(first).contains(QLatin1String("<SAMI>"), Qt::CaseInsensitive)) {
            ShowMessageBox(QString::fromUtf8(kHeaderExists), mbOK, mkInformation);
            return;
        }
    }
    QString className;
    if (!AskHeaderClass(className)) return;
    QStringList header;
    try {
        // The environment builds the header from the class name. Without an environment,
        // DefaultHeader is used and the chosen class plays no part.
        if (MyEnv)
            MyEnv->LoadHeader(className, QString(), header);
        else
            header = DefaultHeader(QString());
    } catch (const ECalvettaError& err) {
        ShowMessageBox(err.Message, mbOK, mkError);
        return;
    }

    if (onList) {
        // The head is replaced as a whole. Any missing closing lines are added to the tail, the
        // head is parsed, and the document is marked filled.
        SAMI.Head.Clear();
        for (const QString& l : header) SAMI.Head.Add(l);
        AddMissingClosingLines(SAMI.Tail);
        SAMI.ParseHeader();
        SAMI.fFilled = true;
        UIChangeFromSAMIHeader();
        SetDataModified(true, TModifiedOf::moList);
        UpdateHeaderLabel();
        if (OnDocumentChanged) OnDocumentChanged();
        return;
    }

    // The missing closing text is worked out from the editor's text before the head is added.
    const QString closing = MissingClosingText(e->GetTextStr());
    // The closing tags and the head go in as one undo action, so a single undo removes both.
    e->DirectCall(QsciScintillaBase::SCI_BEGINUNDOACTION);
    if (!closing.isEmpty()) {
        // After the last line that holds anything; blank lines after it stay after the closing tags.
        int last = e->Lines().Count() - 1;
        while (last >= 0 && IsBlank(e->Lines().Get(last))) --last;
        // The position is the end of the last non-blank line, or 0 if every line is blank.
        // Inserting here before the head goes in at 0 keeps this position valid.
        const int32_t at = last >= 0 ? e->GetLineEndPosition(last) : 0;
        const QByteArray bytes = closing.toUtf8();
        e->DirectCallPtr(QsciScintillaBase::SCI_INSERTTEXT, at, bytes.constData());
    }
    // Every header line ends with CRLF, the last one too, so the old first line stays on its own
    // line.
    const QByteArray head = (header.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    e->DirectCallPtr(QsciScintillaBase::SCI_INSERTTEXT, 0, head.constData());
    e->DirectCall(QsciScintillaBase::SCI_ENDUNDOACTION);
    // The caret moves to the first line after the inserted head, which is line header.size().
    e->GotoPos(e->PositionFromLine(int32_t(header.size())));
    try {
        // Reads the editor's new text back into the document. An error is only reported, and the
        // view is still marked modified.
        SetSAMI(e, QString(), 0);
    } catch (const ECalvettaError& err) {
        ShowMessageBox(err.Message, mbOK, mkError);
    }
    SetDataModified(true, TModifiedOf::moEdit);
    UIChangeFromSAMIHeader();
    UpdateHeaderLabel();
}

// ---------------------------------------------------------------------------------------------------------------
// Header and class settings

int TFormMain::RunHeaderSetting(TFormHeaderSetting& window) {
    // The OnRunHeaderSetting hook returns a result in place of running the window.
    if (OnRunHeaderSetting) return OnRunHeaderSetting(window);
    // Without a display nobody could close the window: it counts as cancelled.
    return HasDisplay() ? window.exec() : int(QDialog::Rejected);
}

void TFormMain::ActHeaderSettingExecute() {
    try {
        TFormHeaderSetting window(this, THeaderSettingKind::hskDefault);
        // The default-header window saves its own settings, so its result is not checked.
        RunHeaderSetting(window);
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    }
}

void TFormMain::ActCurrentHeaderSettingExecute() {
    TStrList lines;
    int32_t end = 0;
    // Without a head in the active view, only a message is shown.
    if (!CollectHeaderLines(lines, end)) {
        ShowMessageBox(QStringLiteral("현재 헤더정보가 없습니다"), mbOK, mkInformation);
        return;
    }
    TFormHeaderSetting window(this, THeaderSettingKind::hskCurrent, lines.ToStringList());
    // Any result other than Accepted leaves the document and the view unchanged.
    if (RunHeaderSetting(window) != QDialog::Accepted) return;
    TStrList head;
    for (const QString& l : window.Result()) head.Add(l);
    try {
        SAMI.ChangeHeader(head);
        // On the list page only the document changes. On the text page the editor head is
        // rewritten up to the end found before the window opened.
        if (ui.PageControl1->currentIndex() == kTextPage) ReplaceEditorHeader(end);
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
        return;
    }
    SetDataModified(true, TModifiedOf::moSAMI);
    UIChangeFromSAMIHeader();
    UpdateHeaderLabel();
    StatusBarCaptionChange();
    if (OnDocumentChanged) OnDocumentChanged();
}

// Asks for a class, commits the active view into the document, adds the class across the body,
// then rebuilds whichever view was active.
void TFormMain::ActClassAddAllExecute() {
    QString className;
    if (!AskHeaderClass(className)) return;
    TBusyCursor busy;
    // The page is read before committing, so the rebuild below targets the view the user was on.
    const int page = ui.PageControl1->currentIndex();
    // If the view cannot be committed, the command stops with the document unchanged.
    if (!CommitActiveView()) return;
    if (!SAMI.Filled() || SAMI.BODY.Count() == 0) {
        ShowMessageBox(QStringLiteral("수정할 자막이 없네요..."), mbOK, mkInformation);
        return;
    }
    QString refusal;
    bool done = false;
    try {
        // ClassAddAll can refuse by returning false with a reason. An exception's message goes
        // down the same path as that reason.
        done = SAMI.ClassAddAll(className, &refusal);
    } catch (const ECalvettaError& e) {
        refusal = e.Message;
    }
    if (!done) {
        // A refusal with no reason ends the command silently.
        if (!refusal.isEmpty()) ShowMessageBox(refusal, mbOK, mkInformation);
        return;
    }
    SetDataModified(true, TModifiedOf::moSAMI);
    UIChangeFromSAMIHeader();
    if (page == kListPage) {
        RefillListKeepingRow();
        SetDataModified(true, TModifiedOf::moList);
    } else {
        TSciEdit* e = ui.CaptionEdit;
        const int line = e->GetCurrentLineNumber();
        WriteDocumentToEditor();
        e->GotoPos(e->PositionFromLine(std::min(line, e->GetLineCount() - 1)));
        SetDataModified(true, TModifiedOf::moEdit);
    }
    StatusBarCaptionChange();
    if (OnDocumentChanged) OnDocumentChanged();
}
