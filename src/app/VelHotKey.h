// Hot-key capture control: a read-only field that shows a short cut and records the keys pressed.
#pragma once

#include <QKeySequence>
#include <QLineEdit>
#include <cstdint>

// The one conversion between stored short-cut codes and the key sequences of actions.
// 0 gives an empty sequence; a sequence whose first key has no short-cut code gives 0.
QKeySequence ShortCutToKeySequence(uint16_t shortCut);
uint16_t KeySequenceToShortCut(const QKeySequence& sequence);

// Modifier combinations a capture field may refuse (bit values).
enum THKModifier : uint8_t {
    hcNone = 1,
    hcShift = 2,
    hcCtrl = 4,
    hcAlt = 8,
    hcShiftCtrl = 16,
    hcShiftAlt = 32,
    hcCtrlAlt = 64,
    hcShiftCtrlAlt = 128,
};

class TVelHotKey : public QLineEdit {
    Q_OBJECT
public:
    explicit TVelHotKey(QWidget* parent = nullptr);

    // The short cut of the shown text; "없음" gives 0.
    uint16_t HotKey() const;
    // Shows the key text, or "없음" for 0, with the caret at the end.
    void SetHotKey(uint16_t shortCut);
    uint8_t InvalidKeys() const { return fInvalidKeys; }
    void SetInvalidKeys(uint8_t keys) { fInvalidKeys = keys; }

    // What a press of virtual key Vk records with the given modifiers held: Backspace, Tab and
    // Escape clear it; Shift, Ctrl or Alt alone record that key; any other key takes at most one
    // modifier combination that is held and allowed, tried as Shift+Ctrl, Ctrl, Alt, Shift.
    static uint16_t CaptureShortCut(uint8_t vk, bool shift, bool ctrl, bool alt, uint8_t invalidKeys);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    uint8_t fInvalidKeys = hcNone | hcShift;
};
