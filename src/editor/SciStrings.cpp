// TSciStrings: the line-list view of a TSciEdit's text.
#include <QBuffer>
#include <QIODevice>

#include "document/Errors.h"
#include "editor/SciEdit.h"

namespace {

// Every line these methods add carries CR LF, whatever line-end mode the component is in.
const QByteArray kCrLf("\r\n");

}  // namespace

int TSciStrings::Count() const {
    const int lines = Memo->GetLineCount();
    if (lines <= 0) return 0;
    // The component counts an empty line after a final line end; the list does not.
    const int last = lines - 1;
    // Example: "a\r\nb\r\n" gives three component lines, the third starting and ending at the same
    // byte, so the list has two; an empty text gives one empty component line and a count of 0.
    if (Memo->GetLineEndPosition(last) == Memo->PositionFromLine(last)) return lines - 1;
    return lines;
}

QString TSciStrings::Get(int i) const {
    // The component reads a negative line as the caret's line; the list has no such line.
    if (i < 0 || i >= Memo->GetLineCount()) return {};
    const int32_t start = Memo->PositionFromLine(i);
    const int32_t end = Memo->GetLineEndPosition(i);
    // The line end position stops before the line end, so the range holds only the line's own
    // bytes; an empty line gives an empty string.
    if (start < 0 || end - start <= 0) return {};
    return QString::fromUtf8(Memo->GetTextRange(start, end));
}

void TSciStrings::Put(int i, const QString& s) {
    if (i < 0 || i >= Memo->GetLineCount()) return;
    const int32_t start = Memo->PositionFromLine(i);
    if (start < 0) return;
    // The target covers only the line's content, so ReplaceTarget keeps its line end; line ends
    // inside s split it into more lines.
    Memo->SetTargetStart(start);
    Memo->SetTargetEnd(Memo->GetLineEndPosition(i));
    Memo->ReplaceTarget(s);
}

void TSciStrings::Insert(int i, const QString& s) {
    if (i < 0) return;
    // Only indexes up to the component's line count are looked up; larger ones reach the path
    // below with p = -1.
    const int32_t p = i <= Memo->GetLineCount() ? Memo->PositionFromLine(i) : -1;
    const QByteArray line = s.toUtf8();
    if (p >= 0) {
        const int32_t length = Memo->GetLength();
        QByteArray bytes;
        // Example: text "a" with Insert(1, "b") finds p at the end with last byte 'a' and writes
        // "\r\nb"; with text "a\r\n" the last byte is a line end, so "b\r\n" is written, giving
        // "a\r\nb\r\n".
        if (p == length && length > 0) {
            // Past a last line that has no line end: the new line must not be glued onto it.
            const QByteArray lastChar = Memo->GetTextRange(length - 1, length);
            if (lastChar != "\n" && lastChar != "\r") {
                bytes = kCrLf + line;
                Memo->DirectCallPtr(QsciScintillaBase::SCI_INSERTTEXT, p, bytes.constData());
                return;
            }
        }
        bytes = line + kCrLf;
        Memo->DirectCallPtr(QsciScintillaBase::SCI_INSERTTEXT, p, bytes.constData());
        return;
    }
    // With p = -1 the line goes after the end of line i-1, prefixed by CR LF; nothing is inserted
    // when that line is empty or not found.
    const int prev = i - 1;
    if (prev > Memo->GetLineCount()) return;
    const int32_t prevStart = Memo->PositionFromLine(prev);
    if (prevStart < 0) return;
    const int32_t prevEnd = Memo->GetLineEndPosition(prev);
    if (prevEnd == prevStart) return;
    const QByteArray bytes = kCrLf + line;
    Memo->DirectCallPtr(QsciScintillaBase::SCI_INSERTTEXT, prevEnd, bytes.constData());
}

void TSciStrings::Delete(int i) {
    if (i < 0 || i >= Memo->GetLineCount()) return;
    const int32_t start = Memo->PositionFromLine(i);
    if (start < 0) return;
    // The line goes with its line end: up to the next line's start or, failing that, over its
    // length including the line end; deleting the last line leaves the line end before it.
    int32_t next = i + 1 <= Memo->GetLineCount() ? Memo->PositionFromLine(i + 1) : -1;
    if (next < 0) next = start + Memo->LineLength(i);
    if (next > start) Memo->DirectCall(QsciScintillaBase::SCI_DELETERANGE, start, next - start);
}

void TSciStrings::Clear() { Memo->ClearAll(); }

QString TSciStrings::Text() const { return Memo->GetTextStr(); }

void TSciStrings::SetText(const QString& text) { Memo->SetTextStr(text); }

void TSciStrings::Assign(const QStringList& lines) {
    // Painting is held off while one SetTextStr call replaces the text; {"a", "b"} becomes
    // "a\r\nb\r\n", which Count reads back as 2 lines.
    BeginUpdate();
    QString text;
    for (const QString& s : lines) {
        text += s;
        text += QLatin1String("\r\n");
    }
    Memo->SetTextStr(text);
    EndUpdate();
}

QStringList TSciStrings::ToStringList() const {
    QStringList result;
    const int n = Count();
    result.reserve(n);
    for (int i = 0; i < n; ++i) result.append(Get(i));
    return result;
}

void TSciStrings::SaveToStream(QIODevice* stream) const { Memo->SaveToStream(stream); }

void TSciStrings::SaveToStream(QIODevice* stream, TTextEncoding encoding) const {
    if (!stream) return;
    stream->write(EncodeText(Memo->GetTextStr(), encoding));
}

void TSciStrings::SaveToFile(const QString& fileName, TTextEncoding encoding) const {
    WriteFileAtomic(fileName, EncodeText(Memo->GetTextStr(), encoding));
}

void TSciStrings::BeginUpdate() {
    // Only the outermost BeginUpdate/EndUpdate pair switches painting; nested calls just count.
    if (fUpdateCount++ == 0) Memo->setUpdatesEnabled(false);
}

void TSciStrings::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored; the last one repaints the viewport
    // once.
    if (fUpdateCount == 0) return;
    if (--fUpdateCount == 0) {
        Memo->setUpdatesEnabled(true);
        Memo->viewport()->update();
    }
}
