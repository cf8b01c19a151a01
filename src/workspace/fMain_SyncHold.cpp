// Press-and-hold spotting: one key per caption. Its press stamps the caption's sync, its release the clearing sync
// (the caret then stands at the next caption, as after F3); auto-repeat in between does nothing. Each stamp takes
// the moment of its own key event. Only while the setting is on does the key belong to spotting; otherwise it stays
// with whatever else uses it (by default the Ctrl+F2 macro slot).
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include "app/Env.h"
#include "app/KeyText.h"
#include "workspace/InputMoment.h"
#include "workspace/MainSync.h"
#include "workspace/fMain.h"

namespace {

class THoldSpot : public QObject {
public:
    THoldSpot(TFormMain* form, TFormMainSync* sync) : QObject(form), fForm(form), fSync(sync) {
        // Installed after the moment watcher, so it runs before it: it notes the moment itself.
        TInputMoment::Instance();
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type type = e->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
        if (!InForm(watched)) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (fHeldKey != 0 && key->key() == fHeldKey) {
            // The held key, with or without the modifiers it was pressed with (they may be let go first).
            if (type == QEvent::ShortcutOverride) {
                e->accept();
                return true;
            }
            if (type == QEvent::KeyRelease) {
                if (!key->isAutoRepeat()) {
                    fHeldKey = 0;
                    TInputMoment::Instance().Note(e);
                    fSync->HoldRelease();
                }
                return true;
            }
            if (key->isAutoRepeat()) return true;
            // A fresh press: the last release went elsewhere (a message box had the keyboard).
            fHeldKey = 0;
        }
        if (!Matches(key)) return false;
        if (type == QEvent::ShortcutOverride) {
            // Keeps the key from the window's short cuts (the macro slot of the same key) while spotting is on.
            e->accept();
            return true;
        }
        if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
            fHeldKey = key->key();
            TInputMoment::Instance().Note(e);
            fSync->HoldPress();
        }
        return true;
    }

private:
    bool InForm(QObject* watched) const {
        if (auto* w = qobject_cast<QWidget*>(watched)) return w->window() == fForm;
        if (auto* win = qobject_cast<QWindow*>(watched)) return win == fForm->windowHandle();
        return false;
    }
    bool Matches(const QKeyEvent* key) const {
        if (!MyEnv || !MyEnv->IniFile || !MyEnv->IniFile->ReadBool(cfg::HOLD_SPOT)) return false;
        const uint16_t code = KeyTextToShortCut(MyEnv->IniFile->Read(cfg::ONHOLDSPOT));
        const Qt::KeyboardModifiers mods =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier);
        return code != 0 && KeyCombinationToShortCut(QKeyCombination(mods, Qt::Key(key->key()))) == code;
    }

    TFormMain* fForm;
    TFormMainSync* fSync;
    int fHeldKey = 0;
};

}  // namespace

void TFormMainSync::InstallHoldSpot() { new THoldSpot(fForm, this); }

void TFormMainSync::HoldPress() {
    fLastListRow = -1;
    Stamp(false);
    fHoldRow = OnListPage() ? fLastListRow : -1;
}

void TFormMainSync::HoldRelease() {
    if (OnListPage() && fHoldRow >= 0 && fHoldRow < MyStrGrid.RowCount()) ShowRow(fHoldRow);
    fHoldRow = -1;
    Stamp(true);
}
