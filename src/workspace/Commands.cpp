// The command registry: actions from tables, look-up by name, remappable short cuts, menus from data.
#include "workspace/Commands.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

TCommandRegistry::TCommandRegistry(QWidget* owner) : QObject(owner), fOwner(owner) {}

TCommandRegistry::~TCommandRegistry() = default;

QAction* TCommandRegistry::Add(const TCommandInfo& info, std::function<void()> handler) {
    const QString name = QString::fromUtf8(info.Name);
    const QString key = name.toUpper();
    if (name.isEmpty() || fIndex.contains(key)) return nullptr;
    auto* action = new QAction(QString::fromUtf8(info.Caption), fOwner);
    action->setObjectName(name);
    const QKeySequence shortCut =
        QKeySequence::fromString(QString::fromUtf8(info.ShortCut), QKeySequence::PortableText);
    action->setShortcut(shortCut);
    // Window-wide: the editor, the list and the video all pass unhandled short cuts up to the window.
    action->setShortcutContext(Qt::WindowShortcut);
    if (info.Hint && *info.Hint) {
        action->setStatusTip(QString::fromUtf8(info.Hint));
        action->setToolTip(QString::fromUtf8(info.Hint));
    }
    if (info.Flags & cfCheckable) action->setCheckable(true);
    if (info.Group) {
        const QString group = QString::fromUtf8(info.Group);
        QActionGroup*& g = fGroups[group];
        if (!g) {
            g = new QActionGroup(this);
            g->setExclusive(true);
        }
        action->setCheckable(true);
        g->addAction(action);
    }
    // The handler is moved into the lambda, so each trigger of the action calls it; with no
    // handler the action only changes its check state, if it is checkable.
    if (handler) connect(action, &QAction::triggered, this, [h = std::move(handler)] { h(); });
    if (fOwner) fOwner->addAction(action);
    // The new entry's index is the vector's size before the push; entries are never removed here,
    // so the stored indices stay valid.
    fIndex.insert(key, static_cast<int>(fEntries.size()));
    fEntries.push_back({info, action, shortCut});
    return action;
}

QAction* TCommandRegistry::Action(const QString& name) const {
    const auto it = fIndex.constFind(name.toUpper());
    return it == fIndex.constEnd() ? nullptr : fEntries[*it].Action;
}

// An unknown name or a disabled action gives false without triggering anything.
bool TCommandRegistry::Execute(const QString& name) {
    QAction* action = Action(name);
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    return true;
}

QStringList TCommandRegistry::Names() const {
    QStringList names;
    names.reserve(static_cast<qsizetype>(fEntries.size()));
    for (const TEntry& e : fEntries) names.append(QString::fromUtf8(e.Info.Name));
    return names;
}

QKeySequence TCommandRegistry::DefaultShortCut(const QString& name) const {
    const auto it = fIndex.constFind(name.toUpper());
    return it == fIndex.constEnd() ? QKeySequence() : fEntries[*it].Default;
}

// Index zero or below never matches, so those entries are left alone; every entry sharing the
// index gets the same key.
void TCommandRegistry::SetRemapShortCut(int index, const QKeySequence& key) {
    if (index <= 0) return;
    for (TEntry& e : fEntries)
        if (e.Info.RemapIndex == index) e.Action->setShortcut(key);
}

// Only entries with a remap index are reset, each to the short cut parsed from its table when it
// was added.
void TCommandRegistry::ResetRemapShortCuts() {
    for (TEntry& e : fEntries)
        if (e.Info.RemapIndex > 0) e.Action->setShortcut(e.Default);
}

// A "-" only sets a pending flag; the separator is added just before the next item that is really
// placed, and only when the menu already has actions. So "-", A, "-", "-", unknown name, B gives
// A, one separator, B, with no leading or doubled separators.
void TCommandRegistry::FillMenu(QMenu* menu, const std::vector<TMenuEntry>& items) {
    bool pendingSeparator = false;
    for (const TMenuEntry& item : items) {
        QAction* added = nullptr;
        if (item.Sub) {
            auto* sub = new QMenu(QString::fromUtf8(item.Sub->Caption), menu);
            FillMenu(sub, item.Sub->Items);
            // A submenu left empty (all its names unknown) is deleted and skipped, and the pending
            // separator stays for the next real item.
            if (sub->actions().isEmpty()) {
                delete sub;
                continue;
            }
            if (pendingSeparator && !menu->actions().isEmpty()) menu->addSeparator();
            added = menu->addMenu(sub);
        } else if (item.Name && QLatin1String(item.Name) == QLatin1String("-")) {
            pendingSeparator = true;
            continue;
        } else if (QAction* action = item.Name ? Action(QString::fromUtf8(item.Name)) : nullptr) {
            if (pendingSeparator && !menu->actions().isEmpty()) menu->addSeparator();
            menu->addAction(action);
            added = action;
        }
        if (added) pendingSeparator = false;
    }
}

// Returns nullptr, and adds nothing to the bar, when none of the definition's items produced an
// action.
QMenu* TCommandRegistry::AddMenu(QMenuBar* bar, const TMenuDef& def) {
    auto* menu = new QMenu(QString::fromUtf8(def.Caption), bar);
    FillMenu(menu, def.Items);
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    bar->addMenu(menu);
    return menu;
}
