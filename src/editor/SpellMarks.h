// Spelling marks of a text view: misspelt words carry an indicator of the component, kept up to date as the text
// changes. The checking itself is the caller's (ISpellLines); this part decides which lines to check and when.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <cstdint>
#include <vector>

class TSciEdit;

// One misspelt word of a text: UTF-16 offsets into it, and the dictionary it was checked against (0 and up).
struct TSpellSpan {
    int Start = 0;
    int Length = 0;
    int Lang = 0;
};

// The checker of source text, line by line. State carries what one line leaves for the next (inside the head, a
// comment, a tag; the class of the paragraph); it is the checker's own, 0 at the start of a text.
class ISpellLines {
public:
    virtual ~ISpellLines() = default;
    // Line: one line of the text with its line end; Out gets its words in order.
    virtual void CheckLine(const QString& line, uint64_t& state, QVector<TSpellSpan>& out) = 0;
};

class TSpellMarks : public QObject {
    Q_OBJECT
public:
    // The view's indicator for misspelt words; no other feature of the program draws with it.
    static constexpr int kIndicator = 8;

    explicit TSpellMarks(TSciEdit* edit);
    ~TSpellMarks() override;

    // Null: no marks. A new checker checks the whole text again in the background.
    void SetChecker(ISpellLines* checker);
    ISpellLines* Checker() const { return fChecker; }
    // Every line again (a whole-text load, a word added to the dictionary, another language for a class); the
    // marks stay until their lines are checked.
    void RecheckAll();
    // Only the lines that carry marks (words were accepted: nothing can have become wrong).
    void RecheckMarked();
    // Lines still waiting for their check.
    bool Pending() const { return fFirstDirty < int(fDirty.size()); }
    // Checks every waiting line now (tests, and a view that must be complete before it is read).
    void Flush();

    // The marked word at a byte position of the view: its byte range and its dictionary. False when none.
    bool WordAt(int32_t pos, int32_t& start, int32_t& end, int& lang) const;
    // Byte ranges of the marked words, in order (tests, the check of one view against another).
    QVector<QPair<int32_t, int32_t>> Ranges() const;

    // Longest time a slice of background checking may hold the GUI thread, in ms.
    void SetSliceBudget(int ms) { fBudgetMs = ms; }
    // Processor time the GUI thread spent checking since the last reset, and the longest single slice (benchmarks).
    qint64 CheckNs() const { return fCheckNs; }
    qint64 LongestSliceNs() const { return fLongestSliceNs; }
    void ResetTimes() { fCheckNs = fLongestSliceNs = 0; }

signals:
    // Every waiting line has been checked.
    void Settled();

private:
    void Modified(int position, int modificationType, int linesAdded);
    void Schedule();
    void Slice(qint64 budgetNs);
    void CheckLine(int line);
    void ClearAll();
    void ResetLines();

    QPointer<TSciEdit> fEdit;
    ISpellLines* fChecker = nullptr;
    // Per line: the checker's state at its start, and whether its marks are out of date. Lines before fFirstDirty
    // are all up to date, so their states are right.
    std::vector<uint64_t> fStates;
    std::vector<uint8_t> fDirty;
    int fFirstDirty = 0;
    bool fScheduled = false;
    int fBudgetMs = 4;
    qint64 fCheckNs = 0;
    qint64 fLongestSliceNs = 0;
    QVector<TSpellSpan> fSpans;  // one line's words, kept to spare allocations
};
