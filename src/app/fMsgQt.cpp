// Qt message boxes captioned "Calvetta".
#include "app/fMsgQt.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

bool HasDisplay() {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

int TQtMessageUI::ShowBox(const QString& text, int layout, int kind) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("Calvetta"));
    box.setText(text);
    switch (kind) {
    case mkWarning: box.setIcon(QMessageBox::Warning); break;
    case mkError: box.setIcon(QMessageBox::Critical); break;
    case mkInformation: box.setIcon(QMessageBox::Information); break;
    case mkQuestion: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct Map { int bit; QMessageBox::StandardButton button; int result; };
    static const Map maps[] = {
        {mbYes, QMessageBox::Yes, idYes},       {mbNo, QMessageBox::No, idNo},
        {mbOK, QMessageBox::Ok, idOK},          {mbRetry, QMessageBox::Retry, idRetry},
        {mbCancel, QMessageBox::Cancel, idCancel},
    };
    QMessageBox::StandardButtons buttons;
    for (const Map& m : maps)
        if (layout & m.bit) buttons |= m.button;
    box.setStandardButtons(buttons);
    const int escape = (layout & mbCancel) ? idCancel : (layout == (mbYes | mbNo) ? idNo : idOK);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Map& m : maps)
        if (pressed == m.button) return m.result;
    return escape;
}

bool TQtMessageUI::Prompt(const QString& caption, const QString& prompt, QString& value) {
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok) value = text;
    return ok;
}
