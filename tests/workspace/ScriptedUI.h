// Message boxes for tests: answers given by the test, texts remembered.
#pragma once

#include <QList>
#include <QStringList>

#include "app/fMsg.h"

class TScriptedUI : public IMessageUI {
public:
    QStringList Texts;
    QList<int> Answers;         // taken in order; the box's default when none is left
    QStringList PromptAnswers;  // taken in order; cancelled when none is left
    int ShowBox(const QString& text, int layout, int) override {
        Texts.append(text);
        return Answers.isEmpty() ? DefaultAnswer(layout) : Answers.takeFirst();
    }
    bool Prompt(const QString&, const QString&, QString& value) override {
        if (PromptAnswers.isEmpty()) return false;
        value = PromptAnswers.takeFirst();
        return true;
    }
};
