// Qt implementation of the message and input boxes.
#pragma once

#include "app/fMsg.h"

class TQtMessageUI : public IMessageUI {
public:
    int ShowBox(const QString& text, int layout, int kind) override;
    bool Prompt(const QString& caption, const QString& prompt, QString& value) override;
};

// True when boxes can be shown: a display exists and the platform is not "offscreen".
bool HasDisplay();
