// The script editor window: one tab per script, the language's function tree with help texts, runs with the
// script's log in a message list, a jump from an error row to its line, find and replace.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>

#include "app/RunMode.h"
#include "tools/VelSyntaxTree.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TColorBox;
class TSciEdit;
class TVelScript;

// One script's editor: a borderless form holding the text view.
class TScriptEditor : public QWidget {
public:
    explicit TScriptEditor(QWidget* parent = nullptr);
    TSciEdit* Editor;
};

// A tab of the window: the editor and the file it belongs to (empty for a new script).
class TEditorTabSheet : public QWidget {
public:
    explicit TEditorTabSheet(QWidget* parent = nullptr);
    QString FileName;
    TScriptEditor* Form;
};

class TFormVelEditor : public QMainWindow {
    Q_OBJECT
public:
    // The window of the process, if one is open (there is at most one).
    static TFormVelEditor* Instance();
    // Owner: the window whose close closes this one first (the main window); none in the editor run mode.
    explicit TFormVelEditor(QWidget* owner = nullptr);
    ~TFormVelEditor() override;

    // --- Commands ---
    void ActNewDocExecute();
    void ActOpenDocExecute();
    // False when nothing was written (no tab, the dialog cancelled, the file could not be written).
    bool ActSaveDocExecute();
    // False when the tab stays (no tab, the question cancelled, its save did not happen).
    bool ActCloseDocExecute();
    void ActExecuteExecute();
    // Ends the running script at its next statement.
    void ActStopExecute();
    void ActFindReplaceExecute();

    // Opens a file in a tab (or activates the tab that has it); false when it could not be read.
    bool OpenFile(const QString& fileName);
    // Files dropped on the window: the first one only, opened when it is a script.
    void AcceptFiles(const QStringList& fileNames);
    // The editor run mode's arguments after "-E": each existing ".vel" file is opened, in order.
    void OpenArguments(const QStringList& args);
    // Index of the tab whose file is exactly this name, or -1.
    int GetPageIndex(const QString& fileName) const;
    // The save question for the active tab; true when it may close.
    bool EditCloseQuery();
    // One row of the message list (the log handler of the window's runs).
    void DebugMessage(const QString& msg);
    // The double click on a message row: to the line the row names in the active editor.
    void JumpToMessage(const QString& row);
    // The double click on a tree node: its call text into the active editor.
    void InsertFunction(QTreeWidgetItem* item);

    int TabCount() const;
    TEditorTabSheet* ActiveTab() const;
    TEditorTabSheet* Tab(int index) const;
    TSciEdit* ActiveEditor() const;
    QString TabCaption(int index) const;
    bool Running() const { return fScript != nullptr; }
    const TVelSyntaxTree& SyntaxTree() const { return fSyntax; }
    // The folder new scripts are saved in: the program's "Scripts" folder, or "Scripts" in the per-user
    // settings folder when the program's cannot be written (an installed copy). Both end in "/".
    static QString WritableScriptFolder(const QString& progPath, const QString& perUserPath);

    // What the window asks the user; tests answer them. False when cancelled.
    std::function<bool(const QString& start, QString& fileName)> OnAskOpenName;
    std::function<bool(const QString& start, QString& fileName)> OnAskSaveName;
    // Gives a run its "$Calvetta" bridge (the main window sets it; the editor run mode has none).
    std::function<void(TVelScript& script)> OnPrepareScript;

    // Controls, by their roles.
    QToolBar* ToolBar;
    QAction* ActNewDoc;
    QAction* ActOpenDoc;
    QAction* ActSaveDoc;
    QAction* ActCloseDoc;
    QAction* ActExecute;
    QAction* ActStop;
    QAction* ActFindReplace;
    QFontComboBox* cbFont;
    QComboBox* cmbFontSize;
    TColorBox* cbBackColor;
    QWidget* Panel3;  // right: the function tree
    QWidget* Panel4;  // bottom: messages and help
    QSplitter* SplitRight;
    QSplitter* SplitBottom;
    QTreeWidget* TreeView1;
    QTabWidget* PageControl1;
    QTabWidget* PageControl2;
    QListWidget* ListView1;
    QCheckBox* ckError;
    QCheckBox* ckWarning;
    QCheckBox* ckInfo;
    QCheckBox* ckDebug;
    QPlainTextEdit* Memo1;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildUI();
    void BuildToolBar();
    void BuildEditorTabs();
    void BuildFunctionPanel();
    void BuildMessagePanel();
    void ReadSyntaxFile();
    void FillTree();
    TEditorTabSheet* AddTab();
    void PrepareEditor(TSciEdit* editor, const QString& styleName);
    void TabChanged();
    void UpdateCaret(TSciEdit* editor);
    void ApplyToEditors();
    void ShowHelp(QTreeWidgetItem* item);
    void WriteSettings();
    bool AskOpenName(const QString& start, QString& name);
    bool AskSaveName(const QString& start, QString& name);

    QPointer<QWidget> fOwner;
    TVelSyntaxTree fSyntax;
    TVelScript* fScript = nullptr;  // the running script
    bool fClosePending = false;     // a close asked for during a run, carried out after it
    bool fOwnerClosePending = false;
    bool fShownOnce = false;
    QString fOpenFolder;  // the open dialog's folder, kept from one use to the next
};
