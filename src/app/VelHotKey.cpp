// Hot-key capture control.
#include "app/VelHotKey.h"

#include <QKeyEvent>

#include "app/KeyText.h"

namespace {
// Shown for code 0, and read back as 0 by HotKey.
const QString kNone = QStringLiteral("없음");
}

QKeySequence ShortCutToKeySequence(uint16_t shortCut) {
    const QKeyCombination key = ShortCutToKeyCombination(shortCut);
    // An unknown key or an all-zero combination gives an empty sequence, so code 0 stays
    // unassigned.
    return key.key() == Qt::Key_unknown || key.toCombined() == 0 ? QKeySequence() : QKeySequence(key);
}

uint16_t KeySequenceToShortCut(const QKeySequence& sequence) {
    // Only the first key of a multi-key sequence is kept.
    return sequence.isEmpty() ? 0 : KeyCombinationToShortCut(sequence[0]);
}

TVelHotKey::TVelHotKey(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(121, 25);
    SetHotKey(0);
}

uint16_t TVelHotKey::HotKey() const { return text() == kNone ? 0 : KeyTextToShortCut(text()); }

void TVelHotKey::SetHotKey(uint16_t shortCut) {
    const QString t = shortCut ? ShortCutToKeyText(shortCut) : QString();
    setText(t.isEmpty() ? kNone : t);
    setCursorPosition(text().size());
}

uint16_t TVelHotKey::CaptureShortCut(uint8_t vk, bool shift, bool ctrl, bool alt, uint8_t invalidKeys) {
    if (vk == vkBack || vk == vkTab || vk == vkEscape) return 0;
    if (vk == vkShift || vk == vkControl || vk == vkMenu) return vk;
    // invalidKeys is a mask of THKModifier bits, and a combination is allowed when its bit is
    // clear. hcNone is never consulted, so with no allowed combination the bare key is recorded.
    // With the default hcNone|hcShift, Shift+A records plain A, while Shift+Ctrl+A records
    // Shift+Ctrl+A.
    const auto allowed = [invalidKeys](uint8_t combination) { return (invalidKeys & combination) == 0; };
    uint16_t code = vk;
    if (shift && ctrl && allowed(hcShiftCtrl))
        code |= scShift | scCtrl;
    else if (ctrl && allowed(hcCtrl))
        code |= scCtrl;
    else if (alt && allowed(hcAlt))
        code |= scAlt;
    else if (shift && allowed(hcShift))
        code |= scShift;
    return code;
}

bool TVelHotKey::event(QEvent* e) {
    // Tab is a key to record here, not a move to the next control.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // Returning true keeps the base class from using the key for focus movement. Tab then
            // reaches CaptureShortCut and clears the field.
            keyPressEvent(k);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TVelHotKey::keyPressEvent(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers();
    // A key with no virtual-key code (0) is ignored and the shown short cut stays. The keypad flag
    // is passed so the conversion can tell keypad keys apart.
    const uint8_t vk = QtKeyToVirtualKey(static_cast<Qt::Key>(e->key()), mods.testFlag(Qt::KeypadModifier));
    if (vk)
        SetHotKey(CaptureShortCut(vk, mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::ControlModifier),
                                  mods.testFlag(Qt::AltModifier), fInvalidKeys));
    e->accept();  // the field itself never changes by typing
}
