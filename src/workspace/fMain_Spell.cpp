// Spelling in the main window's views: marks, context-menu items, the toggle, and when checking runs.
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QSyntaxHighlighter>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>

#include "app/Env.h"
#include "app/Settings.h"
#include "app/fMsg.h"
#include "document/SpellCheck.h"
#include "editor/SciEdit.h"
#include "workspace/ListEditPanel.h"
#include "workspace/MainSpell.h"
#include "workspace/MainSync.h"
#include "workspace/SyncListModel.h"
#include "workspace/fMain.h"

namespace {

constexpr int kTextColumn = 3;
constexpr int kClassColumn = 1;
const QColor kSquiggleColor(220, 0, 0);

// The list shows a cell's line breaks as blanks: where a cell offset stands in the shown text.
int ShownOffset(const QString& cell, int offset) {
    // Each "\r\n" that lies wholly before the offset becomes one blank in the shown text, so the
    // offset drops by one per pair; a lone "\n" keeps its length. For the cell "ab\r\ncd" and
    // offset 5 (the 'd'), the pair at 2 counts, giving 4, and 'd' sits at index 4 of "ab cd".
    int shown = offset;
    for (int i = cell.indexOf(QLatin1String("\r\n")); i >= 0 && i + 1 < offset;
         i = cell.indexOf(QLatin1String("\r\n"), i + 2))
        --shown;
    return shown;
}

// "\r\n" is replaced before a lone "\n", so a pair yields one blank and not two; ShownOffset
// depends on exactly this.
QString ShownText(const QString& cell) {
    return QString(cell)
        .replace(QLatin1String("\r\n"), QLatin1String(" "))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// The setting SPELL_CHECK; without settings (no environment) checking is on.
bool SettingOn() { return !(MyEnv && MyEnv->IniFile) || MyEnv->IniFile->ReadBool(cfg::SPELL_CHECK); }
// Writes only when the stored value differs, so an unchanged toggle leaves the settings file
// alone.
void StoreSetting(bool on) {
    if (MyEnv && MyEnv->IniFile && MyEnv->IniFile->ReadBool(cfg::SPELL_CHECK) != on)
        MyEnv->IniFile->WriteBool(cfg::SPELL_CHECK, on);
}

void DrawSquiggle(QPainter* p, int x0, int x1, int y) {
    QPolygon wave;
    // A point every 2 pixels, alternating between y+2 and y: x0=10, x1=15 gives (10,y+2), (12,y),
    // (14,y+2).
    for (int x = x0, i = 0; x <= x1; x += 2, ++i) wave << QPoint(x, y + ((i & 1) ? 0 : 2));
    // A word narrower than 2 pixels yields a single point, so the end point is added to give the
    // polyline a segment to draw.
    if (wave.size() < 2) wave << QPoint(x1, y);
    p->setPen(QPen(kSquiggleColor, 1));
    p->drawPolyline(wave);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The checker of the text view's lines: the engine's scanner of the document's languages.

class TFormMainSpell::TLineChecker : public ISpellLines {
public:
    TLineChecker(TFormMainSpell* owner, TSpellLanguages languages) : fOwner(owner), fScanner(std::move(languages)) {}
    // The state passed in is the scanner state at the end of the previous line and is replaced
    // with the state at the end of this one, so a line's marks can depend on the lines above it.
    // fMisses is a reused buffer, cleared on each call.
    void CheckLine(const QString& line, uint64_t& state, QVector<TSpellSpan>& out) override {
        fMisses.clear();
        // Language names from the scanner become small indices through LangIndex, which is the
        // form TSpellSpan carries.
        state = fScanner.Scan(line, 0, line.size(), TSpellState(state), &fMisses);
        for (const TSpellMiss& m : fMisses) out.append({int(m.Start), int(m.Length), fOwner->LangIndex(m.Lang)});
    }
    TSpellScanner& Scanner() { return fScanner; }

private:
    TFormMainSpell* fOwner;
    TSpellScanner fScanner;
    std::vector<TSpellMiss> fMisses;
};

// ---------------------------------------------------------------------------------------------------------------
// The list's text column: the text as the list draws it, a squiggle under each misspelt word.

class TFormMainSpell::TCellDelegate : public QStyledItemDelegate {
public:
    TCellDelegate(TFormMainSpell* owner, QObject* parent) : QStyledItemDelegate(parent), fOwner(owner) {}

    // The base delegate paints the cell first, and the squiggles are drawn over it; nothing extra
    // is drawn while checking is inactive or the cell has no misspelt word.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (!fOwner->Active()) return;
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString cell = CellText(index);
        const QVector<TSpellSpan> spans = fOwner->CaptionSpans(cell, ClassOf(index));
        if (spans.isEmpty()) return;
        const QRect text = TextRect(opt);
        const QFontMetrics& fm = opt.fontMetrics;
        const QString shown = ShownText(cell);
        // One pixel below the baseline of the vertically centred text, but never lower than 2
        // pixels above the cell's bottom, because the wave reaches y+2.
        const int y = std::min(text.top() + (text.height() - fm.height()) / 2 + fm.ascent() + 1, opt.rect.bottom() - 2);
        painter->save();
        painter->setClipRect(text);
        for (const TSpellSpan& s : spans) {
            // Spans are offsets into the raw cell, while the list draws the shown text, so both
            // ends are mapped before they are measured.
            const int from = ShownOffset(cell, s.Start), to = ShownOffset(cell, s.Start + s.Length);
            const int x0 = text.left() + fm.horizontalAdvance(shown.left(from));
            const int x1 = text.left() + fm.horizontalAdvance(shown.left(to));
            // Drawing stops at the first span that starts past the right edge; spans after it are
            // not drawn.
            if (x0 > text.right()) break;
            DrawSquiggle(painter, x0, x1, y);
        }
        painter->restore();
    }

    // The misspelt word of the cell under a point of the viewport.
    bool SpanAt(const QTableView* view, const QModelIndex& index, const QPoint& point, TSpellSpan& found) const {
        // The option is built as the view would build it for painting, so the word boundaries
        // computed here match the squiggles that paint draws.
        QStyleOptionViewItem opt;
        opt.initFrom(view);
        opt.rect = view->visualRect(index);
        opt.font = view->font();
        opt.fontMetrics = view->fontMetrics();
        initStyleOption(&opt, index);
        const QString cell = CellText(index);
        const QString shown = ShownText(cell);
        const QRect text = TextRect(opt);
        for (const TSpellSpan& s : fOwner->CaptionSpans(cell, ClassOf(index))) {
            const int x0 = text.left() + opt.fontMetrics.horizontalAdvance(shown.left(ShownOffset(cell, s.Start)));
            const int x1 =
                text.left() + opt.fontMetrics.horizontalAdvance(shown.left(ShownOffset(cell, s.Start + s.Length)));
            // Only the horizontal position is tested, and the interval is half-open: a point at x1
            // belongs to the next word.
            if (point.x() >= x0 && point.x() < x1) {
                found = s;
                return true;
            }
        }
        return false;
    }

    // The edit-role text is the raw cell, line breaks included, which is what span offsets refer
    // to.
    static QString CellText(const QModelIndex& index) { return index.model()->data(index, Qt::EditRole).toString(); }
    static QString ClassOf(const QModelIndex& index) {
        return index.model()->data(index.siblingAtColumn(kClassColumn), Qt::EditRole).toString();
    }

private:
    // Where the style draws an item's text (the item rectangle less its text margins).
    static QRect TextRect(const QStyleOptionViewItem& opt) {
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        // paint and SpanAt both measure from this rectangle, so marks and mouse hits line up.
        return r.adjusted(margin, 0, -margin, 0);
    }

    TFormMainSpell* fOwner;
};

// ---------------------------------------------------------------------------------------------------------------
// The edit panel's text box: each line of the caption checked in the class the panel shows.

class TFormMainSpell::THighlighter : public QSyntaxHighlighter {
public:
    THighlighter(TFormMainSpell* owner, QPlainTextEdit* box, QComboBox* classBox)
        : QSyntaxHighlighter(box->document()), fOwner(owner), fClassBox(classBox) {}
    // With no entry selected the class name is empty, and text is checked under that empty class.
    QString ClassName() const { return fClassBox->currentIndex() >= 0 ? fClassBox->currentText() : QString(); }

protected:
    // Each block is checked on its own through CaptionSpans, so the panel shares the list's cache
    // and carries no state from line to line.
    void highlightBlock(const QString& text) override {
        if (!fOwner->Active()) return;
        QTextCharFormat mark;
        mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        mark.setUnderlineColor(kSquiggleColor);
        for (const TSpellSpan& s : fOwner->CaptionSpans(text, ClassName())) setFormat(s.Start, s.Length, mark);
    }

private:
    TFormMainSpell* fOwner;
    QComboBox* fClassBox;
};

// ---------------------------------------------------------------------------------------------------------------

TFormMainSpell::TFormMainSpell(TFormMain* form) : QObject(form), fForm(form) {}

TFormMainSpell::~TFormMainSpell() {
    // The views outlive this part while the window goes: nothing of theirs may call back here.
    if (fMarks) fMarks->SetChecker(nullptr);
    if (fDelegate) fForm->UI().sgBodyList->setItemDelegateForColumn(kTextColumn, nullptr);
    if (fHighlighter) fHighlighter->setDocument(nullptr);
}

// The new handler calls the previous one first, so whoever set OnDocumentChanged before keeps
// being notified.
void TFormMain::InstallSpelling() {
    fSpell = std::make_unique<TFormMainSpell>(this);
    fSpell->Install();
    // A document with other classes checks in other languages.
    OnDocumentChanged = [this, previous = std::move(OnDocumentChanged)] {
        if (previous) previous();
        if (fSpell) fSpell->DocumentChanged();
    };
}

void TFormMainSpell::Install() {
    // The setting is read before the action is created so the toggle starts checked to match it.
    fOn = SettingOn();
    TCommandRegistry& reg = fForm->Commands();
    QAction* toggle = reg.Add(
        {"ActSpellCheck", "맞춤법 검사(&K)", "Shift+F7", "맞춤법 검사 켜기/끄기 (Shift+F7)", 0, cfCheckable}, [this] {
            // The handler takes the action's checked state rather than flipping fOn, so the action
            // and the part cannot drift apart.
            if (QAction* a = fForm->Commands().Action(QStringLiteral("ActSpellCheck"))) SetOn(a->isChecked());
        });
    if (toggle) toggle->setChecked(fOn);

    TSciEdit* edit = fForm->CaptionEdit();
    fMarks = new TSpellMarks(edit);
    connect(edit, &TSciEdit::PopupAboutToShow, this, [this](QMenu* menu, int32_t pos) { TextMenu(menu, pos); });

    QTableView* list = fForm->UI().sgBodyList;
    fDelegate = new TCellDelegate(this, list);
    list->setItemDelegateForColumn(kTextColumn, fDelegate);
    // The mouse's menu request comes to the viewport, the keyboard's to the list itself.
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
    // When the list has no child menu by this name, the list gets no spelling items.
    if (auto* menu = list->findChild<QMenu*>(QStringLiteral("ListPopup")))
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { ListMenu(menu); });

    TListEditPanel* panel = fForm->Sync().EditPanel();
    fHighlighter = new THighlighter(this, panel->edEditText, panel->cbEditLang);
    // Marks depend on the class, so choosing another class redraws the panel's text.
    connect(panel->cbEditLang, &QComboBox::currentIndexChanged, this, [this] { fHighlighter->rehighlight(); });
    // The box's menu is built by PanelMenu instead of Qt's default handling.
    panel->edEditText->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel->edEditText, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { PanelMenu(p); });

    TSpellCheck& engine = TSpellCheck::Instance();
    // Loaded brings a Refresh that was waiting for dictionaries back to finish its work.
    connect(&engine, &TSpellCheck::Loaded, this, [this] { Refresh(); });
    connect(&engine, &TSpellCheck::WordsChanged, this, [this] { WordsChanged(); });
    // Refresh runs last because it uses fMarks, the list and fHighlighter, all created above.
    Refresh();
}

void TFormMainSpell::SetOn(bool on) {
    fOn = on;
    StoreSetting(on);
    // setChecked emits toggled, not triggered, so updating the action here does not run the
    // toggle's handler again.
    if (QAction* a = fForm->Commands().Action(QStringLiteral("ActSpellCheck")); a && a->isChecked() != on)
        a->setChecked(on);
    Refresh();
}

void TFormMainSpell::ApplySettings() {
    // Reacts to a setting changed elsewhere; when nothing changed it still refreshes, since
    // languages may have changed.
    if (SettingOn() != fOn)
        SetOn(!fOn);
    else
        Refresh();
}

void TFormMainSpell::DocumentChanged() { Refresh(); }

void TFormMainSpell::Refresh() {
    TSpellCheck& engine = TSpellCheck::Instance();
    if (!fOn || !engine.Available()) {
        DropChecker();
        return;
    }
    TSpellLanguages languages = TSpellLanguages::FromDocument(fForm->Document());
    // The key names the default language and each class's language, for example "*=en;A=de;B="
    // when class B has none, so an unchanged key means an unchanged checker.
    QString key = QStringLiteral("*=") + languages.Default();
    QStringList needed;
    if (!languages.Default().isEmpty()) needed << languages.Default();
    for (const QString& c : languages.Classes()) {
        const QString lang = languages.OfClass(c);
        key += QLatin1Char(';') + c + QLatin1Char('=') + lang;
        // needed lists each non-empty language once.
        if (!lang.isEmpty() && !needed.contains(lang)) needed << lang;
    }
    // The GUI thread never waits for a dictionary: checking starts once every one the document needs is open.
    for (const QString& lang : needed)
        if (!engine.Ready(lang)) {
            // Loading is requested only once per key, so repeated refreshes while dictionaries
            // open do not start it again.
            if (fLoadingKey != key) {
                fLoadingKey = key;
                engine.StartLoading(needed);
            }
            // The marks of other languages would be wrong meanwhile.
            DropChecker();
            return;
        }
    QStringList without;
    for (const QString& c : languages.ClassesWithoutDictionary())
        if (!fToldWithout.contains(c)) {
            fToldWithout.insert(c);
            without << c;
        }
    if (!without.isEmpty())
        fForm->statusBar()->showMessage(
            QStringLiteral("%1 사전이 없어 맞춤법 검사를 하지 않습니다.").arg(without.join(QStringLiteral(", "))),
            8000);
    // A checker built for the same key is kept, so its marks are not checked again.
    if (fChecker && key == fLanguageKey) return;
    fLanguageKey = key;
    fChecker = std::make_unique<TLineChecker>(this, std::move(languages));
    fMarks->SetChecker(fChecker.get());
    Invalidate();
}

void TFormMainSpell::DropChecker() {
    // Without a checker there is nothing to detach or repaint.
    if (!fChecker) return;
    // The marks are detached before the checker they point to is destroyed.
    fMarks->SetChecker(nullptr);
    fChecker.reset();
    fLanguageKey.clear();
    Invalidate();
}

void TFormMainSpell::Invalidate() {
    // Cached spans came from the checker and word lists that were in effect, so they are dropped
    // whenever either changes.
    fCellCache.clear();
    fForm->UI().sgBodyList->viewport()->update();
    if (fHighlighter) fHighlighter->rehighlight();
}

void TFormMainSpell::WordsChanged() {
    // Only words already marked are checked again in the text view, since adding or ignoring a
    // word can only remove marks.
    if (!fChecker) return;
    fMarks->RecheckMarked();
    Invalidate();
}

// Indices are handed out in first-seen order and never removed: "en", "de", "en" give 0, 1, 0.
int TFormMainSpell::LangIndex(const QString& lang) {
    int i = fLangs.indexOf(lang);
    if (i < 0) {
        i = int(fLangs.size());
        fLangs << lang;
    }
    return i;
}

QVector<TSpellSpan> TFormMainSpell::CaptionSpans(const QString& text, const QString& className) {
    // Empty text and the absence of a checker both give no spans and leave the cache untouched.
    if (!fChecker || text.isEmpty()) return {};
    // The class is part of the key because the same text can be checked in different languages
    // under different classes.
    const QString key = className + QLatin1Char('\n') + text;
    const auto found = fCellCache.constFind(key);
    if (found != fCellCache.constEnd()) return *found;
    // Only what is on screen is asked for; the cache spares the dictionary the repaints of a scrolled list.
    if (fCellCache.size() > 4096) fCellCache.clear();
    QVector<TSpellSpan> spans;
    for (const TSpellMiss& m : fChecker->Scanner().CheckParagraph(text, className))
        spans.append({int(m.Start), int(m.Length), LangIndex(m.Lang)});
    fCellCache.insert(key, spans);
    return spans;
}

// ---------------------------------------------------------------------------------------------------------------
// Context menus

void TFormMainSpell::ClearMenuItems() {
    // QPointer turns into null once a menu has deleted its own children, such as the panel menu
    // deleted on close, and deleting null does nothing. Clearing first keeps reused menus from
    // piling up items.
    for (const QPointer<QAction>& a : fMenuItems) delete a.data();
    fMenuItems.clear();
}

void TFormMainSpell::AddWordItems(QMenu* menu, QAction* before, const QString& word, int lang,
                                  const std::function<void(const QString&)>& replace) {
    auto add = [&](QAction* a) {
        menu->insertAction(before, a);
        fMenuItems << a;
        return a;
    };
    // The order of items is at most 8 suggestions or a disabled placeholder, then add to
    // dictionary, ignore, and a separator, all placed before the menu's first action.
    const QStringList suggestions = TSpellCheck::Instance().Suggest(word, LanguageOf(lang), 8);
    for (const QString& s : suggestions) {
        QAction* a = add(new QAction(s, menu));
        connect(a, &QAction::triggered, this, [replace, s] { replace(s); });
    }
    if (suggestions.isEmpty()) add(new QAction(QStringLiteral("(추천 단어 없음)"), menu))->setEnabled(false);
    QAction* addWord = add(new QAction(QStringLiteral("사전에 추가"), menu));
    connect(addWord, &QAction::triggered, this, [word] {
        // A failed write is reported in a message box rather than passed on through the menu's
        // signal.
        try {
            TSpellCheck::Instance().AddUserWord(word);
        } catch (const std::exception& e) {
            ShowMessageBox(QStringLiteral("단어를 사전 파일에 쓰지 못했습니다.\n%1").arg(QString::fromUtf8(e.what())),
                           mbOK, mkError);
        }
    });
    QAction* ignore = add(new QAction(QStringLiteral("무시"), menu));
    connect(ignore, &QAction::triggered, this, [word] { TSpellCheck::Instance().Ignore(word); });
    QAction* separator = new QAction(menu);
    separator->setSeparator(true);
    add(separator);
}

void TFormMainSpell::TextMenu(QMenu* menu, int32_t position) {
    ClearMenuItems();
    int32_t start = 0, end = 0;
    int lang = 0;
    // Positions are offsets in the editor's bytes; a point that is not on a marked word adds no
    // items.
    if (!fChecker || !fMarks->WordAt(position, start, end, lang)) return;
    TSciEdit* edit = fForm->CaptionEdit();
    const QByteArray bytes = edit->GetTextRange(start, end);
    QAction* first = menu->actions().value(0);
    AddWordItems(menu, first, QString::fromUtf8(bytes), lang, [edit, start, end, bytes](const QString& by) {
        // The replacement runs only if the word's range still holds the same bytes as when the
        // menu opened.
        if (edit->GetTextRange(start, end) != bytes) return;
        // One replacement of the target: one step of the view's undo history.
        edit->SetTargetStart(start);
        edit->SetTargetEnd(end);
        edit->ReplaceTarget(by);
    });
}

// Records where and how the list's menu was requested, then lets the event go on, since the menu
// itself is shown elsewhere.
bool TFormMainSpell::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu &&
        (watched == fForm->UI().sgBodyList->viewport() || watched == fForm->UI().sgBodyList)) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        const QTableView* list = fForm->UI().sgBodyList;
        if (e->reason() == QContextMenuEvent::Mouse) {
            fMenuPoint = e->pos();
            fMenuRow = list->indexAt(e->pos()).row();
        } else {
            // A point of (-1, -1) tells ListMenu that the keyboard opened the menu.
            fMenuPoint = QPoint(-1, -1);
            fMenuRow = list->currentIndex().row();
        }
    }
    return QObject::eventFilter(watched, event);
}

void TFormMainSpell::ListMenu(QMenu* menu) {
    ClearMenuItems();
    const int row = fMenuRow;
    // The recorded row is used up here, so a menu opened without a recorded request gets no
    // spelling items.
    fMenuRow = -1;
    if (!fChecker || row < 0) return;
    const QTableView* list = fForm->UI().sgBodyList;
    const QModelIndex index = list->model()->index(row, kTextColumn);
    TSpellSpan span;
    if (fMenuPoint.x() >= 0) {
        // A mouse menu gets items only when the click falls on a misspelt word.
        if (!fDelegate->SpanAt(list, index, fMenuPoint, span)) return;
    } else {
        // From the keyboard: the row's first misspelt word.
        const QVector<TSpellSpan> spans = CaptionSpans(TCellDelegate::CellText(index), TCellDelegate::ClassOf(index));
        if (spans.isEmpty()) return;
        span = spans.first();
    }
    // Span offsets are raw cell offsets, so the word is cut from the raw cell, not from the shown
    // text.
    const QString word = TCellDelegate::CellText(index).mid(span.Start, span.Length);
    AddWordItems(menu, menu->actions().value(0), word, span.Lang,
                 [this, row, span, word](const QString& by) { ReplaceInRow(row, span, word, by); });
}

void TFormMainSpell::ReplaceInRow(int row, const TSpellSpan& span, const QString& word, const QString& by) {
    TFormMainSync& sync = fForm->Sync();
    const QString cell = sync.Grid().Cell(kTextColumn, row);
    // The cell is read again, and nothing is replaced if the word is no longer at the span.
    if (cell.mid(span.Start, span.Length) != word) return;
    // Through the edit panel and its apply: one step of the list's history, as an edit by hand.
    sync.Grid().SetRow(row);
    sync.RefreshPanel(row);
    sync.EditPanel()->SetText(QString(cell).replace(span.Start, span.Length, by));
    sync.Apply(true);
}

void TFormMainSpell::PanelMenu(const QPoint& pos) {
    QPlainTextEdit* box = fForm->Sync().EditPanel()->edEditText;
    QMenu* menu = box->createStandardContextMenu(pos);
    // The menu is built for each request and deleted when it closes, which the QPointer list in
    // ClearMenuItems allows for.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("PanelPopup"));
    ClearMenuItems();
    const QTextCursor at = box->cursorForPosition(pos);
    const QTextBlock block = at.block();
    const int p = at.positionInBlock();
    if (fChecker)
        for (const TSpellSpan& s : CaptionSpans(block.text(), fHighlighter->ClassName())) {
            // The end is inclusive, so a click just after a word still counts: with Start 4 and
            // Length 3, p from 4 to 7 matches.
            if (p < s.Start || p > s.Start + s.Length) continue;
            const QString word = block.text().mid(s.Start, s.Length);
            // An absolute document position, because the replacement cursor works on the whole
            // document and not on the block.
            const int from = block.position() + s.Start;
            AddWordItems(menu, menu->actions().value(0), word, s.Lang, [box, from, s, word](const QString& by) {
                QTextCursor c(box->document());
                c.setPosition(from);
                c.setPosition(from + s.Length, QTextCursor::KeepAnchor);
                // Nothing is replaced if the text at that position has changed since the menu
                // opened.
                if (c.selectedText() != word) return;
                c.insertText(by);  // one step of the box's own undo
            });
            // Only the first word under the point gets items.
            break;
        }
    menu->popup(box->viewport()->mapToGlobal(pos));
}
