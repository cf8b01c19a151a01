// TSciEdit: every raw-text view of the program, over the Scintilla editing component, text in and out as UTF-8.
#pragma once

#include <Qsci/qsciscintillabase.h>
#include <QByteArray>
#include <QKeyCombination>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/SciLexerStyle.h"
#include "document/SAMIEditor.h"
#include "document/TextFile.h"

class QIODevice;
class QMenu;
class TSciEdit;

// System colours the editor uses (0xFF000000 plus the system colour index); they follow the application palette
// once the GUI has installed its resolver (InstallQtPlatform).
constexpr int32_t clEditWindow = static_cast<int32_t>(0xFF000005);
constexpr int32_t clEditWindowText = static_cast<int32_t>(0xFF000008);
constexpr int32_t clEditHighlight = static_cast<int32_t>(0xFF00000D);
constexpr int32_t clEditHighlightText = static_cast<int32_t>(0xFF00000E);

// Messages the component understands but its headers do not name.
constexpr unsigned SCI_SETKEYSUNICODE_MSG = 2521;

enum class TBorderStyle { bsNone, bsSingle };
// Values as the component's line-end modes.
enum class TEOLStyle { eolCRLF = 0, eolCR = 1, eolLF = 2 };
enum TIndentationOption : uint8_t { KeepIndent = 1, TabIndents = 2, BackSpaceUnIndents = 4, IndentationGuides = 8 };
using TIndentation = uint8_t;  // TIndentationOption bits

using TSciNotifyEvent = std::function<void(TSciEdit* Sender)>;
// The fields of the component's modification notice, passed on unchanged (text may be empty).
using TSciModifiedEvent =
    std::function<void(TSciEdit* Sender, int position, int modificationType, const QByteArray& text, int length,
                       int linesAdded, int line, int foldLevelNow, int foldLevelPrev)>;

// The text of one TSciEdit as a list of lines (0-based). Changes through it are ordinary, undoable edits.
class TSciStrings {
public:
    explicit TSciStrings(TSciEdit* memo) : Memo(memo) {}

    // Lines of the text; a text ending in a line end has no empty last entry, an empty text has none.
    int Count() const;
    // Line i without its line end; empty outside the text.
    QString Get(int i) const;
    QString operator[](int i) const { return Get(i); }
    // Replaces line i (its line end stays); nothing outside the text.
    void Put(int i, const QString& s);
    void Insert(int i, const QString& s);
    void Add(const QString& s) { Insert(Count(), s); }
    void Delete(int i);
    void Clear();
    QString Text() const;
    void SetText(const QString& text);
    // Replaces the text with the lines, each followed by CR LF.
    void Assign(const QStringList& lines);
    QStringList ToStringList() const;
    // UTF-8 without byte-order mark; marks the save point (as TSciEdit::SaveToStream).
    void SaveToStream(QIODevice* stream) const;
    // The whole text in the encoding with its byte-order mark; the save point is left alone.
    void SaveToStream(QIODevice* stream, TTextEncoding encoding) const;
    void SaveToFile(const QString& fileName, TTextEncoding encoding = TTextEncoding::encDefault) const;
    void BeginUpdate();
    void EndUpdate();

private:
    TSciEdit* Memo;
    int fUpdateCount = 0;
};

class TSciEdit : public QsciScintillaBase, public ISAMIEditor {
    Q_OBJECT
public:
    explicit TSciEdit(QWidget* parent = nullptr);
    ~TSciEdit() override;

    // Sends one component message; every operation below goes through here.
    int32_t DirectCall(unsigned Message, uintptr_t WParam = 0, intptr_t LParam = 0) const;
    int32_t DirectCallPtr(unsigned Message, uintptr_t WParam, const void* LParam) const;

    // --- Text of the program in and out (UTF-16 here, UTF-8 in the component) ---
    // Replace the whole text, empty the undo history, mark the save point, caret at the start.
    void LoadFromString(const QString& Text);
    void LoadFromStrings(const QStringList* Strings);
    void LoadFromStrings(const QStringList& Strings) { LoadFromStrings(&Strings); }
    // Writes the text as UTF-8 without byte-order mark and marks the save point; an empty text writes
    // nothing and leaves the save point as it was.
    void SaveToStream(QIODevice* Stream);
    QString GetTextStr() const;
    // An ordinary, undoable edit.
    void SetTextStr(const QString& AText);
    void AddText(const QString& AText);
    QByteArray GetTextBytes() const;

    // --- Selection and caret (byte offsets into the UTF-8 text) ---
    int32_t SelStart() const { return GetSelectionStart(); }
    void SetSelStart(int32_t Value) { SetSelectionStart(Value); }
    int32_t GetSelLength() const { return GetSelectionEnd() - GetSelectionStart(); }
    void SetSelLength(int32_t Value) { SetSelectionEnd(GetSelectionStart() + Value); }
    QString GetSelText() const;
    void SetSelText(const QString& Value);
    int32_t GetCurrentLineNumber() const { return LineFromPosition(GetCurrentPos()); }
    // Bytes of the line without its line end; -1 is the caret's line.
    int32_t GetLineLength(int32_t line) const;

    // --- Target search and replace ---
    int32_t SearchInTarget(const QString& AText);
    int32_t SearchInTarget(int32_t length, const char* text) { return DirectCallPtr(SCI_SEARCHINTARGET, length, text); }
    int32_t ReplaceTarget(const QString& AText);
    int32_t ReplaceTarget(int32_t length, const char* text) { return DirectCallPtr(SCI_REPLACETARGET, length, text); }
    int32_t ReplaceTargetRE(const QString& AText);
    int32_t ReplaceTargetRE(int32_t length, const char* text) {
        return DirectCallPtr(SCI_REPLACETARGETRE, length, text);
    }

    // --- What the document reads from and writes into a text view ---
    // The whole text as UTF-8; marks the save point like SaveToStream(Stream).
    QByteArray SaveToStream() override;
    bool Modified() const override { return GetModified(); }
    void LoadLines(const TStrList& lines) override;

    // --- State ---
    bool GetModified() const;
    // false marks the save point; true is only remembered, the component cannot be made modified.
    void SetModified(bool Value) override;
    bool CanUndo() const { return GetCanUndo(); }

    // --- Properties ---
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    int32_t CodePage() const { return GetCodePage(); }
    void SetCodePage(int32_t Value) { DirectCall(SCI_SETCODEPAGE, Value); }
    TEOLStyle EOLStyle() const { return static_cast<TEOLStyle>(GetEOLMode()); }
    // Also converts every line end already in the text.
    void SetEOLStyle(TEOLStyle Value);
    TIndentation Indentation() const;
    void SetIndentation(TIndentation Value);
    int32_t IndentWidth() const { return DirectCall(SCI_GETINDENT); }
    void SetIndentWidth(int32_t Value) { DirectCall(SCI_SETINDENT, Value); }
    int32_t TabWidth() const { return DirectCall(SCI_GETTABWIDTH); }
    void SetTabWidth(int32_t Value) { DirectCall(SCI_SETTABWIDTH, Value); }
    bool UseTabs() const { return DirectCall(SCI_GETUSETABS) != 0; }
    void SetUseTabs(bool Value) { DirectCall(SCI_SETUSETABS, Value ? 1 : 0); }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    TSciStrings& Lines() { return *FLines; }
    const TSciStrings& Lines() const { return *FLines; }
    void SetLines(const QStringList& lines) { FLines->Assign(lines); }
    // Not owned; the environment keeps the descriptions for the whole run.
    const TSciLexerStyle* LexerStyle() const { return FSciLexerStyle; }
    // Resets every style to the default style, then applies the description (none: plain default style).
    void SetLexerStyle(const TSciLexerStyle* Value);
    // Platform colours of the text (the font's colour) and of the background: the base under every style.
    int32_t FontColor() const { return FFontColor; }
    void SetFontColor(int32_t Value);
    int32_t Color() const { return FColor; }
    void SetColor(int32_t Value);
    int32_t FontCharSet() const { return FFontCharSet; }
    void SetFontCharSet(int32_t Value);
    // Shown on a context-menu request after the control takes the focus; none gives the component's own menu.
    void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }
    QMenu* PopupMenu() const { return FPopupMenu; }

    // --- Keys ---
    // Takes a key out of the component's own key map: the view then leaves it to the window's commands and,
    // when no command owns it, does nothing with it. Keys the component never maps are ignored.
    void ReleaseKey(QKeyCombination key);
    // The component's key definition (key code plus modifier bits shifted by 16) of a Qt key; 0 for a key that
    // never reaches the component's key map (function keys, keys outside ASCII).
    static int32_t ComponentKey(QKeyCombination key);
    // Line end of a line as the text has it there (the line before when it has none, else the line-end mode's):
    // text inserted by commands keeps the line ends of the file it goes into.
    QString LineBreakAt(int32_t line) const;

    // --- Events (one listener each) ---
    TSciNotifyEvent OnSavePointReached;
    TSciNotifyEvent OnSavePointLeft;
    TSciModifiedEvent OnSciModified;

signals:
    // After a whole-text load, which sends no modification notices.
    void TextLoaded();
    // The context menu is about to show: listeners may add items for the text at Position (bytes; the character
    // under the mouse, or the caret for the keyboard's menu key).
    void PopupAboutToShow(QMenu* menu, int32_t position);

public:

    // --- Component messages the program uses, one method each ---
    int32_t GetLength() const { return DirectCall(SCI_GETLENGTH); }
    int32_t GetTextLength() const { return DirectCall(SCI_GETTEXTLENGTH); }
    void ClearAll() { DirectCall(SCI_CLEARALL); }
    void AddTextB(int32_t length, const char* text) { DirectCallPtr(SCI_ADDTEXT, length, text); }
    int32_t GetTextB(int32_t BuffSize, char* Buffer) const { return DirectCallPtr(SCI_GETTEXT, BuffSize, Buffer); }
    void SetText(const char* Buffer) { DirectCallPtr(SCI_SETTEXT, 0, Buffer); }
    // Bytes [start, end) of the text.
    QByteArray GetTextRange(int32_t start, int32_t end) const;
    int32_t GetSelTextBuf(char* Buffer) const { return DirectCallPtr(SCI_GETSELTEXT, 0, Buffer); }
    int32_t GetCurrentPos() const { return DirectCall(SCI_GETCURRENTPOS); }
    void GotoPos(int32_t pos) { DirectCall(SCI_GOTOPOS, pos); }
    void SetSel(int32_t start, int32_t end) { DirectCall(SCI_SETSEL, start, end); }
    void SetSelectionStart(int32_t pos) { DirectCall(SCI_SETSELECTIONSTART, pos); }
    void SetSelectionEnd(int32_t pos) { DirectCall(SCI_SETSELECTIONEND, pos); }
    int32_t GetSelectionStart() const { return DirectCall(SCI_GETSELECTIONSTART); }
    int32_t GetSelectionEnd() const { return DirectCall(SCI_GETSELECTIONEND); }
    void ReplaceSel(const char* text) { DirectCallPtr(SCI_REPLACESEL, 0, text); }
    void SelectAll() { DirectCall(SCI_SELECTALL); }
    int32_t LineFromPosition(int32_t pos) const { return DirectCall(SCI_LINEFROMPOSITION, pos); }
    int32_t PositionFromLine(int32_t line) const { return DirectCall(SCI_POSITIONFROMLINE, line); }
    int32_t GetLineEndPosition(int32_t line) const { return DirectCall(SCI_GETLINEENDPOSITION, line); }
    int32_t LineLength(int32_t line) const { return DirectCall(SCI_LINELENGTH, line); }
    int32_t GetLineCount() const { return DirectCall(SCI_GETLINECOUNT); }
    int32_t PointYFromPosition(int32_t pos) const { return DirectCall(SCI_POINTYFROMPOSITION, 0, pos); }
    void LineScroll(int32_t columns, int32_t lines) { DirectCall(SCI_LINESCROLL, columns, lines); }
    void ScrollCaret() { DirectCall(SCI_SCROLLCARET); }
    void LineDelete() { DirectCall(SCI_LINEDELETE); }
    void SetTargetStart(int32_t pos) { DirectCall(SCI_SETTARGETSTART, pos); }
    int32_t GetTargetStart() const { return DirectCall(SCI_GETTARGETSTART); }
    void SetTargetEnd(int32_t pos) { DirectCall(SCI_SETTARGETEND, pos); }
    int32_t GetTargetEnd() const { return DirectCall(SCI_GETTARGETEND); }
    void SetSearchFlags(int32_t flags) { DirectCall(SCI_SETSEARCHFLAGS, flags); }
    int32_t GetSearchFlags() const { return DirectCall(SCI_GETSEARCHFLAGS); }
    bool GetModify() const { return DirectCall(SCI_GETMODIFY) != 0; }
    void SetSavePoint() { DirectCall(SCI_SETSAVEPOINT); }
    void EmptyUndoBuffer() { DirectCall(SCI_EMPTYUNDOBUFFER); }
    bool GetCanUndo() const { return DirectCall(SCI_CANUNDO) != 0; }
    bool GetCanRedo() const { return DirectCall(SCI_CANREDO) != 0; }
    bool GetCanPaste() const { return DirectCall(SCI_CANPASTE) != 0; }
    void Undo() { DirectCall(SCI_UNDO); }
    void Redo() { DirectCall(SCI_REDO); }
    void CutToClipboard() { DirectCall(SCI_CUT); }
    void CopyToClipboard() { DirectCall(SCI_COPY); }
    void PasteFromClipboard() { DirectCall(SCI_PASTE); }
    void ClearSelection() { DirectCall(SCI_CLEAR); }
    int32_t GetModEventMask() const { return DirectCall(SCI_GETMODEVENTMASK); }
    void SetModEventMask(int32_t mask) { DirectCall(SCI_SETMODEVENTMASK, mask); }
    int32_t GetCodePage() const { return DirectCall(SCI_GETCODEPAGE); }
    int32_t GetEOLMode() const { return DirectCall(SCI_GETEOLMODE); }
    void SetEOLMode(int32_t mode) { DirectCall(SCI_SETEOLMODE, mode); }
    void ConvertEOLs(int32_t mode) { DirectCall(SCI_CONVERTEOLS, mode); }
    void SetLexer(int32_t lexer) { DirectCall(SCI_SETLEXER, lexer); }
    int32_t GetLexer() const { return DirectCall(SCI_GETLEXER); }
    void SetStyleBits(int32_t bits) { DirectCall(SCI_SETSTYLEBITS, bits); }
    void SetKeyWords(int32_t set, const QString& words);
    void Colourise(int32_t start, int32_t end) { DirectCall(SCI_COLOURISE, start, end); }
    int32_t GetStyleAt(int32_t pos) const { return DirectCall(SCI_GETSTYLEAT, pos); }
    void StyleClearAll() { DirectCall(SCI_STYLECLEARALL); }
    // Colours here are platform colours; they reach the component as RGB.
    void StyleSetFore(int32_t style, int32_t color) { DirectCall(SCI_STYLESETFORE, style, ColorRGB(color)); }
    void StyleSetBack(int32_t style, int32_t color) { DirectCall(SCI_STYLESETBACK, style, ColorRGB(color)); }
    void StyleSetBold(int32_t style, bool on) { DirectCall(SCI_STYLESETBOLD, style, on ? 1 : 0); }
    void StyleSetItalic(int32_t style, bool on) { DirectCall(SCI_STYLESETITALIC, style, on ? 1 : 0); }
    void StyleSetUnderline(int32_t style, bool on) { DirectCall(SCI_STYLESETUNDERLINE, style, on ? 1 : 0); }
    void StyleSetSize(int32_t style, int32_t points) { DirectCall(SCI_STYLESETSIZE, style, points); }
    void StyleSetFont(int32_t style, const QString& face);
    void StyleSetCharacterSet(int32_t style, int32_t charSet) { DirectCall(SCI_STYLESETCHARACTERSET, style, charSet); }
    void StyleSetCase(int32_t style, int32_t mode) { DirectCall(SCI_STYLESETCASE, style, mode); }
    void StyleSetVisible(int32_t style, bool on) { DirectCall(SCI_STYLESETVISIBLE, style, on ? 1 : 0); }
    void StyleSetChangeable(int32_t style, bool on) { DirectCall(SCI_STYLESETCHANGEABLE, style, on ? 1 : 0); }
    void StyleSetHotSpot(int32_t style, bool on) { DirectCall(SCI_STYLESETHOTSPOT, style, on ? 1 : 0); }
    void StyleSetEOLFilled(int32_t style, bool on) { DirectCall(SCI_STYLESETEOLFILLED, style, on ? 1 : 0); }
    int32_t StyleGetFore(int32_t style) const { return DirectCall(SCI_STYLEGETFORE, style); }
    int32_t StyleGetBack(int32_t style) const { return DirectCall(SCI_STYLEGETBACK, style); }
    bool StyleGetBold(int32_t style) const { return DirectCall(SCI_STYLEGETBOLD, style) != 0; }
    bool StyleGetItalic(int32_t style) const { return DirectCall(SCI_STYLEGETITALIC, style) != 0; }
    bool StyleGetUnderline(int32_t style) const { return DirectCall(SCI_STYLEGETUNDERLINE, style) != 0; }
    int32_t StyleGetSize(int32_t style) const { return DirectCall(SCI_STYLEGETSIZE, style); }
    QString StyleGetFont(int32_t style) const;
    int32_t StyleGetCharacterSet(int32_t style) const { return DirectCall(SCI_STYLEGETCHARACTERSET, style); }
    void SetMarginLeft(int32_t pixels) { DirectCall(SCI_SETMARGINLEFT, 0, pixels); }
    int32_t GetMarginLeft() const { return DirectCall(SCI_GETMARGINLEFT); }
    void SetMarginRight(int32_t pixels) { DirectCall(SCI_SETMARGINRIGHT, 0, pixels); }
    int32_t GetMarginRight() const { return DirectCall(SCI_GETMARGINRIGHT); }
    void SetMarginWidthN(int32_t margin, int32_t pixels) { DirectCall(SCI_SETMARGINWIDTHN, margin, pixels); }
    int32_t GetMarginWidthN(int32_t margin) const { return DirectCall(SCI_GETMARGINWIDTHN, margin); }
    void SetCaretFore(int32_t color) { DirectCall(SCI_SETCARETFORE, ColorRGB(color)); }
    void SetCaretPeriod(int32_t ms) { DirectCall(SCI_SETCARETPERIOD, ms); }
    int32_t GetCaretPeriod() const { return DirectCall(SCI_GETCARETPERIOD); }
    void SetCaretWidth(int32_t pixels) { DirectCall(SCI_SETCARETWIDTH, pixels); }
    int32_t GetCaretWidth() const { return DirectCall(SCI_GETCARETWIDTH); }
    void SetSelFore(bool use, int32_t color) { DirectCall(SCI_SETSELFORE, use ? 1 : 0, ColorRGB(color)); }
    void SetSelBack(bool use, int32_t color) { DirectCall(SCI_SETSELBACK, use ? 1 : 0, ColorRGB(color)); }
    void HideSelection(bool hide) { DirectCall(SCI_HIDESELECTION, hide ? 1 : 0); }
    void SetWrapMode(int32_t mode) { DirectCall(SCI_SETWRAPMODE, mode); }
    int32_t GetWrapMode() const { return DirectCall(SCI_GETWRAPMODE); }
    void SetEdgeMode(int32_t mode) { DirectCall(SCI_SETEDGEMODE, mode); }
    int32_t GetEdgeMode() const { return DirectCall(SCI_GETEDGEMODE); }
    void SetEdgeColumn(int32_t column) { DirectCall(SCI_SETEDGECOLUMN, column); }
    int32_t GetEdgeColumn() const { return DirectCall(SCI_GETEDGECOLUMN); }
    void SetEdgeColour(int32_t color) { DirectCall(SCI_SETEDGECOLOUR, ColorRGB(color)); }
    int32_t GetEdgeColour() const { return DirectCall(SCI_GETEDGECOLOUR); }

protected:
    void changeEvent(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // 0x00BBGGRR of a platform colour (ColorToRGB of the colour names).
    static intptr_t ColorRGB(int32_t color);
    void ApplyFont();
    void ApplyColor();
    void ApplyLexerStyle();
    void HandleModified(int position, int modificationType, const char* text, int length, int linesAdded, int line,
                        int foldLevelNow, int foldLevelPrev);
    // Script text has no lexer in the component (its description asks for lexer 999): the view styles the
    // lines itself, those an edit touched after the edit's notice has returned.
    void RestyleVelLines(int32_t from, int32_t to);
    void QueueVelRestyle(int32_t from, int32_t to);

    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    bool FReadOnly = false;
    bool FModified = false;
    bool FKeepIndent = false;
    const TSciLexerStyle* FSciLexerStyle = nullptr;
    std::unique_ptr<TSciStrings> FLines;
    int32_t FFontColor;
    int32_t FColor;
    int32_t FFontCharSet = HANGEUL_CHARSET;
    QMenu* FPopupMenu = nullptr;
    bool fVelLexing = false;
    QSet<QByteArray> fVelKeywords;
    int32_t fRestyleFrom = -1;  // lines waiting for their styles, -1 for none
    int32_t fRestyleTo = -1;
};
