// The list window scripts show: lines as numbered rows, modal, editable, saved to a file from its context menu.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QTableWidget;

class TFormMemo : public QDialog {
    Q_OBJECT
public:
    // One row per line: "#" its position from 1, the value the line itself. The window deletes itself once closed.
    explicit TFormMemo(const QStringList& lines, QWidget* owner = nullptr);

    // The values as they now stand in the grid (edits included), in row order.
    QStringList Values() const;
    // The save dialog; false when cancelled. Unset: the platform's file dialog, starting in the program folder.
    std::function<bool(QString& fileName)> OnAskSaveName;
    // "파일로 저장": the values, one line each ended by CR LF, in code page 949, written atomically. A value that
    // code page cannot hold refuses the save with a message; nothing is written then.
    void N1Click();

    QTableWidget* ValueListEditor1;
    QMenu* PopupMenu1;
    QAction* N1;

private:
    bool AskSaveName(QString& fileName);
};

// Shows the lines in a new list window and returns when the user has closed it.
void ShowListWindow(const QStringList& lines, QWidget* owner = nullptr);
