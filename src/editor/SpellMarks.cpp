// Spelling marks of a text view: which lines wait for their check, and the indicator over their misspelt words.
#include "editor/SpellMarks.h"

#include <time.h>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "editor/SciEdit.h"

namespace {

// Byte length in UTF-8 of the UTF-16 units [from, to) of s.
int32_t Utf8Bytes(const QString& s, int from, int to) {
    // A UTF-16 unit below 0x80 counts 1 byte, below 0x800 counts 2, a surrogate pair 4 together,
    // and any other unit, a lone surrogate included, 3; "é" is 2 bytes, "가" 3.
    int32_t bytes = 0;
    for (int i = from; i < to; ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < to && QChar::isLowSurrogate(s[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

// Processor time of the calling thread: what the checking costs, whatever else the machine runs.
qint64 ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds of the thread's CPU clock fold into one nanosecond count.
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

TSpellMarks::TSpellMarks(TSciEdit* edit) : QObject(edit), fEdit(edit) {
    // The indicator is a squiggle drawn under the text.
    edit->DirectCall(QsciScintillaBase::SCI_INDICSETSTYLE, kIndicator, QsciScintillaBase::INDIC_SQUIGGLE);
    edit->DirectCall(QsciScintillaBase::SCI_INDICSETFORE, kIndicator, 0x0000E0);  // red (0x00BBGGRR)
    edit->DirectCall(QsciScintillaBase::SCI_INDICSETUNDER, kIndicator, 1);
    connect(edit, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int modificationType, const char*, int, int linesAdded, int, int, int, int, int) {
                Modified(position, modificationType, linesAdded);
            });
    // Whole-text loads send no modification notices, so they restart the check from the first
    // line.
    connect(edit, &TSciEdit::TextLoaded, this, [this] { RecheckAll(); });
}

TSpellMarks::~TSpellMarks() = default;

void TSpellMarks::SetChecker(ISpellLines* checker) {
    // Removing the checker drops all line states and marks; setting one rechecks every line.
    fChecker = checker;
    if (!fChecker) {
        fStates.clear();
        fDirty.clear();
        fFirstDirty = 0;
        ClearAll();
        return;
    }
    RecheckAll();
}

void TSpellMarks::ResetLines() {
    const int lines = fEdit ? fEdit->GetLineCount() : 0;
    // Every line starts with state 0 and waits for its check.
    fStates.assign(size_t(lines), 0);
    fDirty.assign(size_t(lines), 1);
    fFirstDirty = 0;
}

void TSpellMarks::RecheckAll() {
    if (!fChecker || !fEdit) return;
    ResetLines();
    Schedule();
}

void TSpellMarks::ClearAll() {
    if (!fEdit) return;
    fEdit->DirectCall(QsciScintillaBase::SCI_SETINDICATORCURRENT, kIndicator);
    fEdit->DirectCall(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0, fEdit->GetLength());
}

void TSpellMarks::Modified(int position, int modificationType, int linesAdded) {
    // Only inserts and deletes are followed; other notices are ignored.
    if (!fChecker ||
        !(modificationType & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT)))
        return;
    const int line = fEdit->LineFromPosition(position);
    const int count = int(fStates.size());
    // fStates and fDirty hold one entry per component line; the old count plus linesAdded must
    // equal the new count, or the entries no longer match the text.
    if (line >= count || count + linesAdded != fEdit->GetLineCount()) {
        // The lines were changed without a notice this part saw: start over.
        RecheckAll();
        return;
    }
    if (linesAdded > 0) {
        fStates.insert(fStates.begin() + line + 1, size_t(linesAdded), 0);
        fDirty.insert(fDirty.begin() + line + 1, size_t(linesAdded), 1);
    } else if (linesAdded < 0) {
        // Removal is clamped to the entries after line.
        const int removed = std::min(-linesAdded, count - line - 1);
        fStates.erase(fStates.begin() + line + 1, fStates.begin() + line + 1 + removed);
        fDirty.erase(fDirty.begin() + line + 1, fDirty.begin() + line + 1 + removed);
    }
    // The edited line is always rechecked, and the scan moves back to it if it had passed.
    fDirty[size_t(line)] = 1;
    fFirstDirty = std::min(fFirstDirty, line);
    Schedule();
}

void TSpellMarks::Schedule() {
    // fScheduled keeps at most one timer queued.
    if (fScheduled || !Pending()) return;
    fScheduled = true;
    // Indicators may not change inside the component's modification notice; the slice also lets the key that made
    // the change be painted first.
    QTimer::singleShot(0, this, [this] {
        fScheduled = false;
        Slice(qint64(fBudgetMs) * 1000000);
    });
}

void TSpellMarks::Flush() {
    fScheduled = false;
    // The elapsed time never reaches the largest budget, so every waiting line is checked before
    // this returns.
    Slice(std::numeric_limits<qint64>::max());
}

void TSpellMarks::Slice(qint64 budgetNs) {
    if (!fChecker || !fEdit) return;
    // The wall-clock timer ends the slice; the thread's CPU time only feeds fCheckNs and
    // fLongestSliceNs.
    QElapsedTimer timer;
    timer.start();
    const qint64 cpu = ThreadCpuNs();
    const int lines = int(fDirty.size());
    while (fFirstDirty < lines && !fDirty[size_t(fFirstDirty)]) ++fFirstDirty;
    while (fFirstDirty < lines) {
        // At least one line is checked per slice, since the budget is tested after the check.
        CheckLine(fFirstDirty);
        ++fFirstDirty;
        while (fFirstDirty < lines && !fDirty[size_t(fFirstDirty)]) ++fFirstDirty;
        if (timer.nsecsElapsed() >= budgetNs) break;
    }
    const qint64 spent = ThreadCpuNs() - cpu;
    fCheckNs += spent;
    fLongestSliceNs = std::max(fLongestSliceNs, spent);
    // While work remains another slice is queued; otherwise Settled is emitted.
    if (Pending())
        Schedule();
    else
        emit Settled();
}

void TSpellMarks::CheckLine(int line) {
    fDirty[size_t(line)] = 0;
    // With its line end: the checker sees the text as it is, and a word never runs into the next line.
    const int32_t start = fEdit->PositionFromLine(line);
    const int32_t end = line + 1 < fEdit->GetLineCount() ? fEdit->PositionFromLine(line + 1) : fEdit->GetLength();
    const QString text = QString::fromUtf8(fEdit->GetTextRange(start, end));
    // The checker reads the state carried in from the line before and leaves in it the state for
    // the next line.
    uint64_t state = fStates[size_t(line)];
    fSpans.clear();
    fChecker->CheckLine(text, state, fSpans);
    fEdit->DirectCall(QsciScintillaBase::SCI_SETINDICATORCURRENT, kIndicator);
    // Old marks over the whole line go first, so words now spelled right lose theirs.
    if (end > start) fEdit->DirectCall(QsciScintillaBase::SCI_INDICATORCLEARRANGE, start, end - start);
    // Spans come in order; the byte position is carried from one to the next.
    int at = 0;
    int32_t byte = start;
    for (const TSpellSpan& s : fSpans) {
        // Spans that overlap an earlier one, are empty, or run past the text are skipped.
        if (s.Start < at || s.Length <= 0 || s.Start + s.Length > text.size()) continue;
        // Example: in "héllo wrold" a span at 6 of length 5 starts 7 bytes into the line, since
        // "é" takes 2, and is 5 bytes long.
        byte += Utf8Bytes(text, at, s.Start);
        const int32_t length = Utf8Bytes(text, s.Start, s.Start + s.Length);
        // Lang + 1 keeps 0 for unmarked text; WordAt subtracts the 1 again.
        fEdit->DirectCall(QsciScintillaBase::SCI_SETINDICATORVALUE, s.Lang + 1);
        fEdit->DirectCall(QsciScintillaBase::SCI_INDICATORFILLRANGE, byte, length);
        byte += length;
        at = s.Start + s.Length;
    }
    const size_t next = size_t(line) + 1;
    // A changed outgoing state makes the next line dirty, so the change runs down line by line
    // until a state comes out as before.
    if (next < fStates.size() && fStates[next] != state) {
        fStates[next] = state;
        fDirty[next] = 1;
    }
}

bool TSpellMarks::WordAt(int32_t pos, int32_t& start, int32_t& end, int& lang) const {
    if (!fEdit || !fChecker) return false;
    const int32_t value = fEdit->DirectCall(QsciScintillaBase::SCI_INDICATORVALUEAT, kIndicator, pos);
    // A value of 0 means the byte carries no mark.
    if (value == 0) return false;
    start = fEdit->DirectCall(QsciScintillaBase::SCI_INDICATORSTART, kIndicator, pos);
    end = fEdit->DirectCall(QsciScintillaBase::SCI_INDICATOREND, kIndicator, pos);
    lang = value - 1;
    return end > start;
}

void TSpellMarks::RecheckMarked() {
    if (!fChecker || !fEdit) return;
    // Only the line where each mark starts is queued again.
    for (const auto& [start, end] : Ranges()) {
        const int line = fEdit->LineFromPosition(start);
        if (line < int(fDirty.size())) {
            fDirty[size_t(line)] = 1;
            fFirstDirty = std::min(fFirstDirty, line);
        }
    }
    Schedule();
}

QVector<QPair<int32_t, int32_t>> TSpellMarks::Ranges() const {
    QVector<QPair<int32_t, int32_t>> out;
    if (!fEdit) return out;
    const int32_t length = fEdit->GetLength();
    int32_t pos = 0;
    while (pos < length) {
        // Runs of equal indicator value are walked by their ends; marked runs are kept, and an end
        // that does not advance stops the loop.
        const int32_t end = fEdit->DirectCall(QsciScintillaBase::SCI_INDICATOREND, kIndicator, pos);
        if (fEdit->DirectCall(QsciScintillaBase::SCI_INDICATORVALUEAT, kIndicator, pos) != 0) out.append({pos, end});
        if (end <= pos) break;
        pos = end;
    }
    return out;
}
