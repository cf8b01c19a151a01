// Press-and-hold spotting: one key per caption. Its press stamps the caption's sync, its release the clearing sync
// (the caret then stands at the next caption, as after F3); auto-repeat in between does nothing. Each stamp takes
// the moment of its own key event. Only while the setting is on does the key belong to spotting; otherwise it stays
// with whatever else uses it (by default the Ctrl+F2 macro slot).
#include <QCoreApplication>
#include <QKeyEvent>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "app/Env.h"
#include "app/KeyText.h"
#include "editor/SciEdit.h"
#include "media/PlayerControl.h"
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
        fReleaseTimer.setSingleShot(true);
        fReleaseTimer.setInterval(kRepeatWaitMs);
        connect(&fReleaseTimer, &QTimer::timeout, this, [this] { FinishRelease(); });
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
                if (!key->isAutoRepeat() && !fReleasePending) {
                    // X sends each repeat as a release and a press with one time stamp, and the release is not
                    // always marked as a repeat: the key counts as up only when no such press follows.
                    TInputMoment& moment = TInputMoment::Instance();
                    moment.Note(e);
                    fReleasePending = true;
                    fReleaseStamp = key->timestamp();
                    fReleaseNs = moment.CurrentNs();
                    fReleaseTimer.start();
                }
                return true;
            }
            if (key->isAutoRepeat() || (fReleasePending && fReleaseStamp != 0 && key->timestamp() == fReleaseStamp)) {
                fReleasePending = false;
                fReleaseTimer.stop();
                return true;
            }
            // A fresh press: the key was let go before it, or its release went elsewhere (a message box had the
            // keyboard).
            FinishRelease();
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
    // A repeat's press follows its release at once; a key still up after this long was let go.
    static constexpr int kRepeatWaitMs = 100;

    void FinishRelease() {
        if (!fReleasePending) return;
        fReleasePending = false;
        fReleaseTimer.stop();
        fHeldKey = 0;
        // The clearing sync takes the moment of the release, not of this later handling.
        TInputMoment::Instance().Resume(fReleaseNs);
        fSync->HoldRelease();
    }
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
    QTimer fReleaseTimer;
    bool fReleasePending = false;
    quint64 fReleaseStamp = 0;
    qint64 fReleaseNs = -1;
};

}  // namespace

void TFormMainSync::InstallHoldSpot() { new THoldSpot(fForm, this); }

bool TFormMainSync::CaptionAhead() const {
    if (OnListPage()) {
        for (int r = std::max(0, MyStrGrid.Row()); r < MyStrGrid.RowCount(); ++r)
            if (!IsClearingRow(MyStrGrid.Cell(0, r), MyStrGrid.Cell(3, r))) return true;
        return false;
    }
    TSciEdit* e = fForm->CaptionEdit();
    const int32_t caret = e->GetSelectionStart();
    const int line = e->LineFromPosition(caret);
    const TLineSource lines{e->GetLineCount(), [e](int i) { return e->Lines().Get(i); }};
    return HasCaptionAhead(lines, line, caret == e->GetLineEndPosition(line));
}

void TFormMainSync::HoldPress() {
    fHoldRow = -1;
    // Past the last caption a stamp would land around the closing tags; the release then writes nothing either.
    fHoldRefused = fPlayer->IsActive() && !CaptionAhead();
    if (fHoldRefused) {
        fForm->statusBar()->showMessage(QStringLiteral("더 이상 싱크를 넣을 자막이 없습니다."), 5000);
        return;
    }
    fLastListRow = -1;
    Stamp(false);
    fHoldRow = OnListPage() ? fLastListRow : -1;
}

void TFormMainSync::HoldRelease() {
    if (fHoldRefused) {
        fHoldRefused = false;
        return;
    }
    if (OnListPage() && fHoldRow >= 0 && fHoldRow < MyStrGrid.RowCount()) ShowRow(fHoldRow);
    fHoldRow = -1;
    Stamp(true);
}
