// The find window of the sync list: rows whose sync or text cell matches, and how many do.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class IStrGrid;
class TRegExpr;

// The whole-cell pattern of a search text. A plain text is escaped (every character PCRE gives a meaning
// outside a class, "^" and "$" included), so it matches itself; the user's pattern stands in a group of its own,
// so an alternation stays inside the anchors. The last group is the cell's text after the match. Whole words: the
// text stands at the start of the cell or after a character that is not an ASCII letter or digit, and at the
// end or before such a character.
QString GridFindPattern(const QString& text, bool regExpr, bool wholeWord);
// How often a cell counts: while the pattern matches, one more, then on with the text after the match (the last
// group). The remaining text must shrink for the loop to go on, so a pattern that matches the empty text
// counts a cell once.
int GridCountMatches(TRegExpr& re, const QString& cell);

// The list the window searches: its cells, its current row, and making a row current as a click does.
struct TGridFindTarget {
    IStrGrid* Grid = nullptr;
    std::function<int()> CurrentRow;
    std::function<void(int row)> SelectRow;
};

class TGridFindReplaceDialog : public QDialog {
public:
    // The one window: made over the main window when missing, then shown. Closing destroys it.
    static TGridFindReplaceDialog* Open(QWidget* mainForm, TGridFindTarget target);
    static TGridFindReplaceDialog* Instance();
    ~TGridFindReplaceDialog() override;

    int FoundCount() const { return FFoundCnt; }
    QString Status() const;

    void Find();
    void CountAll();

    QLineEdit* edFindText;
    QPushButton* BtnFind;
    QPushButton* BtnCountAll;
    QPushButton* BtnCancel;
    QCheckBox* ckCase;
    QCheckBox* ckWord;
    QCheckBox* ckRegExpr;
    QRadioButton* radioUP;
    QRadioButton* radioDOWN;
    QRadioButton* radioSYNC;
    QRadioButton* radioTEXT;
    QLabel* PnlStatus;

private:
    explicit TGridFindReplaceDialog(QWidget* mainForm);
    // Compiles the pattern of the options into FRegFind; false (after the warning) for an empty text.
    bool BuildPattern();
    bool Matches(int row);
    int Column() const;
    void NotFound();

    TGridFindTarget fTarget;
    std::unique_ptr<TRegExpr> FRegFind;
    int FFoundCnt = 0;
};
