// TSciEdit: set-up, UTF-8 text transfers, selection, search, state, colouring and notices.
#include "editor/SciEdit.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFont>
#include <QIODevice>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "document/ColorTable.h"
#include "document/StrList.h"
#include "editor/VelLexer.h"

namespace {

// GetCodePage is compared with this value to decide whether TCodePageGuard switches to 0 and back.
constexpr int32_t kUtf8CodePage = 65001;
constexpr int32_t kDefaultStyle = 32;  // STYLE_DEFAULT
// SaveToStream reads the text in pieces of this many bytes; its buffer has one more byte for the
// terminator that SCI_GETTEXTRANGE writes.
constexpr int kTransferPiece = 8192;
// When a description's Lexer() equals this value, fVelLexing is set and RestyleVelLines styles the
// text line by line.
constexpr int32_t kVelLexer = 999;  // what the script colouring description asks for; no lexer of the component

// Switches a UTF-8 code page to 0 while bytes move in or out in bulk, and back afterwards.
class TCodePageGuard {
public:
    // fSwitched records whether the code page was UTF-8, so the destructor restores it only in
    // that case; any other code page is never touched.
    explicit TCodePageGuard(TSciEdit* edit) : fEdit(edit), fSwitched(edit->GetCodePage() == kUtf8CodePage) {
        if (fSwitched) fEdit->SetCodePage(0);
    }
    ~TCodePageGuard() {
        if (fSwitched) fEdit->SetCodePage(kUtf8CodePage);
    }

private:
    TSciEdit* fEdit;
    bool fSwitched;
};

}  // namespace

// Order matters here: the code page and line-end style are set before any text exists, and
// ApplyFont followed by ApplyColor fills the default style before any description is applied.
TSciEdit::TSciEdit(QWidget* parent)
    : QsciScintillaBase(parent),
      FLines(std::make_unique<TSciStrings>(this)),
      FFontColor(clEditWindowText),
      FColor(clEditWindow) {
    resize(185, 89);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    // Key input arrives as Qt text; the component must not translate it again.
    DirectCall(SCI_SETKEYSUNICODE_MSG, 0);
    // Every window of the program edits UTF-8 with CR LF line ends, tabs indenting, no fixed indent.
    SetCodePage(kUtf8CodePage);
    SetEOLStyle(TEOLStyle::eolCRLF);
    SetIndentation(TabIndents);
    SetIndentWidth(0);
    SetTabWidth(8);
    SetUseTabs(true);
    // Routes the initial FModified through SetModified, which marks a save point when it is false.
    SetModified(FModified);
    ApplyFont();
    ApplyColor();

    // The component's save-point signals are forwarded only to callbacks that are set.
    connect(this, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, [this] {
        if (OnSavePointReached) OnSavePointReached(this);
    });
    connect(this, &QsciScintillaBase::SCN_SAVEPOINTLEFT, this, [this] {
        if (OnSavePointLeft) OnSavePointLeft(this);
    });
    // The last two notice arguments are dropped; HandleModified restyles first and then calls
    // OnSciModified.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int modificationType, const char* text, int length, int linesAdded, int line,
                   int foldLevelNow, int foldLevelPrev, int, int) {
                HandleModified(position, modificationType, text, length, linesAdded, line, foldLevelNow, foldLevelPrev);
            });
}

TSciEdit::~TSciEdit() = default;

// The component's result is narrowed to 32 bits.
int32_t TSciEdit::DirectCall(unsigned Message, uintptr_t WParam, intptr_t LParam) const {
    return static_cast<int32_t>(SendScintilla(Message, static_cast<unsigned long>(WParam), static_cast<long>(LParam)));
}

int32_t TSciEdit::DirectCallPtr(unsigned Message, uintptr_t WParam, const void* LParam) const {
    return static_cast<int32_t>(SendScintilla(Message, static_cast<unsigned long>(WParam), const_cast<void*>(LParam)));
}

intptr_t TSciEdit::ColorRGB(int32_t color) { return ColorToRGB(color); }

// ---------------------------------------------------------------------------------------------------------------
// Text in and out

void TSciEdit::LoadFromString(const QString& Text) {
    const QByteArray bytes = Text.toUtf8();
    // No modification notices for a whole-text load: listeners would see every byte of a large file.
    const int32_t mask = GetModEventMask();
    // The old mask is restored further on only when it was nonzero; a zero mask needs no
    // restoring.
    SetModEventMask(0);
    // A load replaces what a read-only view shows; only the user is kept from editing it.
    const bool readOnly = DirectCall(SCI_GETREADONLY) != 0;
    // The component refuses ClearAll and SetText while read-only, so the flag is lifted for the
    // load and set again right after it. FReadOnly is not changed.
    if (readOnly) DirectCall(SCI_SETREADONLY, 0);
    {
        // The history is emptied afterwards anyway; not recording the old and new text into it first
        // keeps a load of a large document from copying it twice more.
        TCodePageGuard guard(this);
        DirectCall(SCI_SETUNDOCOLLECTION, 0);
        ClearAll();
        SetText(bytes.constData());
        DirectCall(SCI_SETUNDOCOLLECTION, 1);
    }
    if (readOnly) DirectCall(SCI_SETREADONLY, 1);
    // After the load the text counts as unmodified and cannot be undone back to the previous text.
    EmptyUndoBuffer();
    SetSavePoint();
    GotoPos(0);
    if (mask != 0) SetModEventMask(mask);
    if (fVelLexing) RestyleVelLines(0, GetLineCount() - 1);  // the load sent no notices to restyle by
    // Emitted only after the notice mask, the save point and the styles are back in place.
    emit TextLoaded();
}

// Every string, the last one included, is followed by CR LF. For example {"ab","c"} reserves
// 2+2+1+2 = 7 characters and loads "ab\r\nc\r\n". A null list loads nothing; an empty list loads
// an empty text.
void TSciEdit::LoadFromStrings(const QStringList* Strings) {
    if (!Strings) return;
    QString text;
    qsizetype size = 0;
    for (const QString& s : *Strings) size += s.size() + 2;
    text.reserve(size);
    for (const QString& s : *Strings) {
        text += s;
        text += QLatin1String("\r\n");
    }
    LoadFromString(text);
}

// A null stream does nothing. The text is written in pieces: a length of 20000 gives [0,8192),
// [8192,16384) and [16384,20000), the last piece being 3616 bytes. An empty document returns
// before SetSavePoint, and the guard still restores the code page.
void TSciEdit::SaveToStream(QIODevice* Stream) {
    if (!Stream) return;
    {
        TCodePageGuard guard(this);
        const int32_t length = GetLength();
        if (length == 0) return;
        char buffer[kTransferPiece + 1];
        for (int32_t offset = 0; offset < length; offset += kTransferPiece) {
            const int32_t end = std::min(length, offset + kTransferPiece);
            SendScintilla(SCI_GETTEXTRANGE, static_cast<long>(offset), static_cast<long>(end), buffer);
            Stream->write(buffer, end - offset);
        }
    }
    SetSavePoint();
}

// Writes the same bytes into memory and has the same effect on the save point.
QByteArray TSciEdit::SaveToStream() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(&buffer);
    return bytes;
}

void TSciEdit::LoadLines(const TStrList& lines) {
    const QStringList list = lines.ToStringList();
    LoadFromStrings(&list);
}

// start is clamped to 0..length and end to start..length. With a length of 10, (-3, 50) gives
// 0..10 and (7, 2) gives an empty result. The extra byte takes the terminator the component
// writes, and chop removes it.
QByteArray TSciEdit::GetTextRange(int32_t start, int32_t end) const {
    const int32_t length = GetLength();
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    if (end == start) return {};
    QByteArray bytes(end - start + 1, '\0');
    SendScintilla(SCI_GETTEXTRANGE, static_cast<long>(start), static_cast<long>(end), bytes.data());
    bytes.chop(1);
    return bytes;
}

QByteArray TSciEdit::GetTextBytes() const { return GetTextRange(0, GetLength()); }

// The document's bytes are UTF-8, so they are decoded as such.
QString TSciEdit::GetTextStr() const { return QString::fromUtf8(GetTextBytes()); }

void TSciEdit::SetTextStr(const QString& AText) { SetText(AText.toUtf8().constData()); }

void TSciEdit::AddText(const QString& AText) {
    const QByteArray bytes = AText.toUtf8();
    AddTextB(static_cast<int32_t>(bytes.size()), bytes.constData());
}

// ---------------------------------------------------------------------------------------------------------------
// Selection, lines, search

QString TSciEdit::GetSelText() const {
    // An empty selection returns at once without asking the component.
    if (GetSelectionEnd() == GetSelectionStart()) return {};
    // The component reports the room it needs, terminator included.
    const int32_t room = DirectCallPtr(SCI_GETSELTEXT, 0, nullptr);
    if (room <= 0) return {};
    QByteArray bytes(room + 1, '\0');
    GetSelTextBuf(bytes.data());
    // qstrnlen stops at the first NUL, so neither the terminator nor the spare byte reaches the
    // string.
    return QString::fromUtf8(bytes.constData(), qstrnlen(bytes.constData(), bytes.size()));
}

void TSciEdit::SetSelText(const QString& Value) { ReplaceSel(Value.toUtf8().constData()); }

// -1 stands for the caret's line, and a line outside the document gives 0. The result counts bytes
// and leaves out the line-end characters.
int32_t TSciEdit::GetLineLength(int32_t line) const {
    if (line == -1) line = GetCurrentLineNumber();
    if (line < 0 || line >= GetLineCount()) return 0;
    return GetLineEndPosition(line) - PositionFromLine(line);
}

// The QString overloads hand over the UTF-8 byte count, so the lengths are bytes, not characters.
int32_t TSciEdit::SearchInTarget(const QString& AText) {
    const QByteArray bytes = AText.toUtf8();
    return SearchInTarget(static_cast<int32_t>(bytes.size()), bytes.constData());
}

int32_t TSciEdit::ReplaceTarget(const QString& AText) {
    const QByteArray bytes = AText.toUtf8();
    return ReplaceTarget(static_cast<int32_t>(bytes.size()), bytes.constData());
}

int32_t TSciEdit::ReplaceTargetRE(const QString& AText) {
    const QByteArray bytes = AText.toUtf8();
    return ReplaceTargetRE(static_cast<int32_t>(bytes.size()), bytes.constData());
}

// ---------------------------------------------------------------------------------------------------------------
// State and properties

bool TSciEdit::GetModified() const { return GetModify(); }

// false marks the save point. true only stores FModified; GetModified still reads the component's
// own flag.
void TSciEdit::SetModified(bool Value) {
    FModified = Value;
    if (!Value) SetSavePoint();
}

// The same value returns early, so the frame is set only on a real change.
void TSciEdit::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    // The frame is drawn by the scroll area; changing it keeps the text, undo history and save point.
    setFrameShape(Value == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

// The mode governs line ends typed later, and ConvertEOLs rewrites those already in the text to
// match.
void TSciEdit::SetEOLStyle(TEOLStyle Value) {
    SetEOLMode(static_cast<int32_t>(Value));
    ConvertEOLs(static_cast<int32_t>(Value));
}

// KeepIndent exists only in FKeepIndent; the other three flags are read back from the component on
// every call.
TIndentation TSciEdit::Indentation() const {
    TIndentation result = FKeepIndent ? KeepIndent : 0;
    if (DirectCall(SCI_GETTABINDENTS)) result |= TabIndents;
    if (DirectCall(SCI_GETBACKSPACEUNINDENTS)) result |= BackSpaceUnIndents;
    if (DirectCall(SCI_GETINDENTATIONGUIDES)) result |= IndentationGuides;
    return result;
}

void TSciEdit::SetIndentation(TIndentation Value) {
    FKeepIndent = (Value & KeepIndent) != 0;
    DirectCall(SCI_SETTABINDENTS, (Value & TabIndents) ? 1 : 0);
    DirectCall(SCI_SETBACKSPACEUNINDENTS, (Value & BackSpaceUnIndents) ? 1 : 0);
    DirectCall(SCI_SETINDENTATIONGUIDES, (Value & IndentationGuides) ? 1 : 0);
}

// The comparison uses FReadOnly, not the component. LoadFromString toggles the component directly
// and leaves FReadOnly unchanged.
void TSciEdit::SetReadOnly(bool Value) {
    if (Value == FReadOnly) return;
    FReadOnly = Value;
    DirectCall(SCI_SETREADONLY, Value ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Font, colour and colouring

void TSciEdit::SetKeyWords(int32_t set, const QString& words) {
    // The lexer compares keywords with the document's bytes, which are UTF-8.
    DirectCallPtr(SCI_SETKEYWORDS, set, words.toUtf8().constData());
}

void TSciEdit::StyleSetFont(int32_t style, const QString& face) {
    // The Qt port reads face names as UTF-8, so Hangul names such as "굴림" reach fontconfig intact.
    DirectCallPtr(SCI_STYLESETFONT, style, face.toUtf8().constData());
}

// The name is read into a zeroed buffer and decoded up to the first NUL.
QString TSciEdit::StyleGetFont(int32_t style) const {
    char buffer[256] = {};
    DirectCallPtr(SCI_STYLEGETFONT, style, buffer);
    return QString::fromUtf8(buffer);
}

// Each of these setters stores its value and reapplies the default style, so the change reaches
// every style.
void TSciEdit::SetFontColor(int32_t Value) {
    FFontColor = Value;
    ApplyFont();
}

void TSciEdit::SetColor(int32_t Value) {
    FColor = Value;
    ApplyColor();
}

void TSciEdit::SetFontCharSet(int32_t Value) {
    FFontCharSet = Value;
    ApplyFont();
}

// The widget font goes into the default style. A pixel-sized font reports -1 for both pointSize
// and pointSizeF, and then 10 points are used. StyleClearAll copies the default style to all
// styles, so the description is applied again afterwards, or its own settings would be lost.
void TSciEdit::ApplyFont() {
    const QFont f = font();
    StyleSetFont(kDefaultStyle, f.family());
    int points = f.pointSize();
    if (points <= 0) points = qRound(f.pointSizeF() > 0 ? f.pointSizeF() : 10.0);
    StyleSetSize(kDefaultStyle, points);
    StyleSetCharacterSet(kDefaultStyle, FFontCharSet);
    StyleSetItalic(kDefaultStyle, f.italic());
    StyleSetBold(kDefaultStyle, f.bold());
    StyleSetUnderline(kDefaultStyle, f.underline());
    StyleSetFore(kDefaultStyle, FFontColor);
    StyleClearAll();
    ApplyLexerStyle();
}

void TSciEdit::ApplyColor() {
    StyleSetBack(kDefaultStyle, FColor);
    StyleClearAll();
    ApplyLexerStyle();
}

// A null description leaves every style equal to the default style and turns the line-by-line
// restyling off.
void TSciEdit::SetLexerStyle(const TSciLexerStyle* Value) {
    FSciLexerStyle = Value;
    StyleClearAll();
    ApplyLexerStyle();
}

// fVelLexing is cleared first, so a null description also stops RestyleVelLines. Keyword set 0 of
// a script description is also parsed into fVelKeywords for RestyleVelLines.
void TSciEdit::ApplyLexerStyle() {
    const TSciLexerStyle* ls = FSciLexerStyle;
    fVelLexing = false;
    if (!ls) return;
    SetLexer(ls->Lexer());
    fVelLexing = ls->Lexer() == kVelLexer;
    fVelKeywords.clear();
    SetStyleBits(ls->StyleBits());
    // Each list is walked by its own count: a description may have keywords without styles or the reverse.
    for (int i = 0; i < ls->KeywordsCount(); ++i) {
        const TSciKeywordsItem* k = ls->Keywords(i);
        SetKeyWords(k->Number, k->Keywords);
        if (fVelLexing && k->Number == 0) fVelKeywords = VelKeywordSet(k->Keywords.toUtf8());
    }
    for (int i = 0; i < ls->StylesCount(); ++i) {
        const TSciStyleItem* s = ls->Style(i);
        const int32_t n = s->Number;
        // Character set, font, size and colours are applied only when the item sets them;
        // otherwise the default copied by StyleClearAll remains.
        if (s->CharSet != -1) StyleSetCharacterSet(n, s->CharSet);
        if (!s->FontName.isEmpty()) StyleSetFont(n, s->FontName);
        if (s->FontSize > 0) StyleSetSize(n, s->FontSize);
        if (s->ForeColor != clNotSet) StyleSetFore(n, s->ForeColor);
        if (s->BackColor != clNotSet) StyleSetBack(n, s->BackColor);
        // Bold, italic, underline and the flags below are always applied, so an item without
        // fsBold clears a bold inherited from the default style.
        StyleSetBold(n, (s->FontStyles & fsBold) != 0);
        StyleSetItalic(n, (s->FontStyles & fsItalic) != 0);
        StyleSetUnderline(n, (s->FontStyles & fsUnderline) != 0);
        StyleSetCase(n, s->CharCase);
        StyleSetVisible(n, s->Visible);
        StyleSetChangeable(n, s->Changeable);
        StyleSetHotSpot(n, s->Hotspot);
        StyleSetEOLFilled(n, s->EOLFilled);
    }
    // Colourise(0, -1) asks the component to style the whole document.
    Colourise(0, -1);
    if (fVelLexing) RestyleVelLines(0, GetLineCount() - 1);
}

// to is clamped to the last line and from to 0. For a line "ab\r\n" at 0, start is 0, end is 2 and
// next is 4: the line's bytes get the styles from VelLineStyles, and the two line-end bytes get
// vsDefault. On the last line next equals end, so nothing extra is styled.
void TSciEdit::RestyleVelLines(int32_t from, int32_t to) {
    to = std::min(to, GetLineCount() - 1);
    for (int32_t line = std::max(from, 0); line <= to; ++line) {
        const int32_t start = PositionFromLine(line);
        const int32_t end = GetLineEndPosition(line);
        const int32_t next = line + 1 < GetLineCount() ? PositionFromLine(line + 1) : end;
        const QByteArray styles = VelLineStyles(GetTextRange(start, end), fVelKeywords);
        DirectCall(SCI_STARTSTYLING, start, 0xFF);
        DirectCallPtr(SCI_SETSTYLINGEX, styles.size(), styles.constData());
        if (next > end) DirectCall(SCI_SETSTYLING, next - end, vsDefault);
    }
}

// A value of -1 in fRestyleFrom, as the timer sets it, means nothing is queued. Requests made
// before the timer fires are merged into one range: 5..max followed by 2..max gives 2..max, with a
// single timer.
void TSciEdit::QueueVelRestyle(int32_t from, int32_t to) {
    const bool queued = fRestyleFrom >= 0;
    fRestyleFrom = queued ? std::min(fRestyleFrom, from) : from;
    fRestyleTo = queued ? std::max(fRestyleTo, to) : to;
    if (queued) return;
    // Styles may not change inside the component's modification notice.
    QTimer::singleShot(0, this, [this] {
        // The range is copied and reset before restyling, so a request made meanwhile starts a new
        // timer.
        const int32_t from = fRestyleFrom, to = fRestyleTo;
        fRestyleFrom = fRestyleTo = -1;
        // Checked again because the description may have changed before the timer fired.
        if (fVelLexing) RestyleVelLines(from, to);
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Qt events and component notices

void TSciEdit::changeEvent(QEvent* e) {
    // The base handler runs first. A font change reapplies the default style, and with it the
    // description.
    QsciScintillaBase::changeEvent(e);
    if (e->type() == QEvent::FontChange) ApplyFont();
}

// Focus is taken before anything else. A mouse request uses the character close to the click; when
// there is none (-1), or for the keyboard, the caret position is used. Listeners of
// PopupAboutToShow can adjust the menu before it opens. Without a menu the base handler runs.
void TSciEdit::contextMenuEvent(QContextMenuEvent* e) {
    setFocus(Qt::PopupFocusReason);
    if (FPopupMenu) {
        const int32_t position =
            e->reason() == QContextMenuEvent::Mouse
                ? DirectCall(SCI_CHARPOSITIONFROMPOINTCLOSE, uintptr_t(e->pos().x()), e->pos().y())
                : GetCurrentPos();
        emit PopupAboutToShow(FPopupMenu, position < 0 ? GetCurrentPos() : position);
        FPopupMenu->popup(e->globalPos());
        e->accept();
        return;
    }
    QsciScintillaBase::contextMenuEvent(e);
}

// ---------------------------------------------------------------------------------------------------------------
// Keys and line ends

int32_t TSciEdit::ComponentKey(QKeyCombination key) {
    // Qt modifiers become the component's modifier bits. The key code goes in the low 16 bits and
    // the modifiers above them, as SCI_CLEARCMDKEY takes them. The result is 0 when commandKey
    // gives 0.
    int mods = 0;
    const Qt::KeyboardModifiers m = key.keyboardModifiers();
    if (m & Qt::ShiftModifier) mods |= SCMOD_SHIFT;
    if (m & Qt::ControlModifier) mods |= SCMOD_CTRL;
    if (m & Qt::AltModifier) mods |= SCMOD_ALT;
    if (m & Qt::MetaModifier) mods |= SCMOD_META;
    // The same translation the component's key handler makes, so a released key is exactly the one pressed.
    const int code = commandKey(int(key.key()), mods);
    return code == 0 ? 0 : code | (mods << 16);
}

void TSciEdit::ReleaseKey(QKeyCombination key) {
    // A key that translates to 0 is ignored.
    if (const int32_t definition = ComponentKey(key)) DirectCall(SCI_CLEARCMDKEY, uintptr_t(definition));
}

QString TSciEdit::LineBreakAt(int32_t line) const {
    const int32_t lines = GetLineCount();
    for (int32_t l = std::clamp(line, 0, std::max(0, lines - 1)); l >= 0; --l) {
        if (l + 1 >= lines) continue;  // the last line has no line end
        const QByteArray bytes = GetTextRange(GetLineEndPosition(l), PositionFromLine(l + 1));
        if (!bytes.isEmpty()) return QString::fromLatin1(bytes);
    }
    const int32_t mode = GetEOLMode();
    return mode == int32_t(TEOLStyle::eolCR)   ? QStringLiteral("\r")
           : mode == int32_t(TEOLStyle::eolLF) ? QStringLiteral("\n")
                                               : QStringLiteral("\r\n");
}

void TSciEdit::HandleModified(int position, int modificationType, const char* text, int length, int linesAdded,
                              int line, int foldLevelNow, int foldLevelPrev) {
    // Edits move the lines after them: everything from the first changed line on gets its styles again.
    if (fVelLexing && (modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)))
        QueueVelRestyle(LineFromPosition(position), std::numeric_limits<int32_t>::max());
    if (!OnSciModified) return;
    // The callback gets a copy of the notice text; a null text gives an empty array.
    const QByteArray bytes = text ? QByteArray(text, length) : QByteArray();
    OnSciModified(this, position, modificationType, bytes, length, linesAdded, line, foldLevelNow, foldLevelPrev);
}
