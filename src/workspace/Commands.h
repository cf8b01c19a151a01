// The command registry: every named command of a window as one QAction, declared in tables, found by name.
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QWidget;

enum TCommandFlag : uint8_t {
    cfCheckable = 1,  // a check item (the handler reads isChecked after the toggle)
};

// One row of a command table. Texts are UTF-8 and used as they stand.
struct TCommandInfo {
    const char* Name;             // "ActSmiOpen": the name scripts, macros and menus use
    const char* Caption;          // menu text with its mnemonic, "자막열기(&J)..."
    const char* ShortCut;         // Qt portable key text ("Shift+Ctrl+S"); "" for none
    const char* Hint;             // status and tool tip; "" for none
    int RemapIndex = 0;           // 1..12: follows the environment's ShortCutN; 0: the short cut above is fixed
    uint8_t Flags = 0;            // TCommandFlag bits
    const char* Group = nullptr;  // check items sharing a group name exclude each other
};

// A menu as data: command names in order, "-" for a separator, Sub for a submenu.
// Names not registered (yet) are left out, and so are separators that would lead, trail or double.
struct TMenuEntry {
    const char* Name = nullptr;
    const struct TMenuDef* Sub = nullptr;
};
struct TMenuDef {
    const char* Caption;
    std::vector<TMenuEntry> Items;
};

class TCommandRegistry : public QObject {
    Q_OBJECT
public:
    // Actions are added to Owner, so their short cuts work wherever the focus is inside that window.
    explicit TCommandRegistry(QWidget* owner);
    ~TCommandRegistry() override;

    // Creates the action of one command; Handler runs when it is triggered. A second command of the same
    // name replaces nothing: the first stays and nullptr comes back.
    QAction* Add(const TCommandInfo& info, std::function<void()> handler);
    // nullptr for an unknown name. Names are compared without regard to case.
    QAction* Action(const QString& name) const;
    bool Contains(const QString& name) const { return Action(name) != nullptr; }
    // Runs the command as if chosen from its menu; false when it is unknown or disabled.
    bool Execute(const QString& name);
    // Registered names in registration order.
    QStringList Names() const;

    // The form's own short cut of every command that follows ShortCutN.
    QKeySequence DefaultShortCut(const QString& name) const;
    // Gives every command that follows ShortCutN (index 1..12) this key; an empty key removes it.
    void SetRemapShortCut(int index, const QKeySequence& key);
    // Back to the short cuts of the tables.
    void ResetRemapShortCuts();

    // Builds a menu (and its submenus) from a description; a menu left empty is not added.
    QMenu* AddMenu(QMenuBar* bar, const TMenuDef& def);
    // Fills an existing menu (context menus).
    void FillMenu(QMenu* menu, const std::vector<TMenuEntry>& items);

private:
    struct TEntry {
        TCommandInfo Info;
        QAction* Action;
        QKeySequence Default;
    };
    QWidget* fOwner;
    std::vector<TEntry> fEntries;
    QHash<QString, int> fIndex;  // upper-case name to entry
    QHash<QString, QActionGroup*> fGroups;
};
