// Qt message boxes and the input box, captioned "Calvetta".
#include "app/fMsgQt.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

bool HasDisplay() {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

namespace {

// A box belongs to the window the user is working in: the modal one when there is one, else the active one.
QWidget* BoxOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

// The window manager stacks a window that stays on top above every other, also above a box whose owner does not:
// such a box would open hidden behind a report or tool window, and the program would look frozen. A box shown
// while any window of the program stays on top stays on top itself.
void KeepAboveWindowsOnTop(QWidget& box) {
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != &box && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            return;
        }
}

}  // namespace

int TQtMessageUI::ShowBox(const QString& text, int layout, int kind) {
    QMessageBox box(BoxOwner());
    KeepAboveWindowsOnTop(box);
    box.setWindowTitle(QStringLiteral("Calvetta"));
    box.setText(text);
    switch (kind) {
        case mkWarning: box.setIcon(QMessageBox::Warning); break;
        case mkError: box.setIcon(QMessageBox::Critical); break;
        case mkInformation: box.setIcon(QMessageBox::Information); break;
        case mkQuestion: box.setIcon(QMessageBox::Question); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct Map {
        int bit;
        QMessageBox::StandardButton button;
        int result;
    };
    static const Map maps[] = {
        {mbYes, QMessageBox::Yes, idYes},
        {mbNo, QMessageBox::No, idNo},
        {mbOK, QMessageBox::Ok, idOK},
        {mbRetry, QMessageBox::Retry, idRetry},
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
    TInputBox box(BoxOwner(), caption, prompt, value);
    KeepAboveWindowsOnTop(box);
    if (box.exec() != QDialog::Accepted) return false;
    value = box.Value();
    return true;
}

TInputBox::TInputBox(QWidget* owner, const QString& caption, const QString& prompt, const QString& value)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(caption);
    QFont f(QStringLiteral("굴림"));
    f.setPointSize(9);
    setFont(f);
    PromptLabel = new QLabel(prompt, this);
    PromptLabel->setGeometry(8, 10, 241, 12);
    Edit = new QLineEdit(value, this);
    Edit->setGeometry(8, 32, 243, 20);
    Edit->selectAll();
    OkButton = new QPushButton(QStringLiteral("확인"), this);
    OkButton->setGeometry(58, 63, 75, 25);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("취소"), this);
    CancelButton->setGeometry(147, 63, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    FitToPrompt();
    if (owner) move(owner->geometry().center() - rect().center());
}

QString TInputBox::Value() const { return Edit->text(); }

void TInputBox::FitToPrompt() {
    const int content = ContentWidth(QFontMetrics(PromptLabel->font()).horizontalAdvance(PromptLabel->text()));
    // The label's height follows the font so a large system font never clips the prompt.
    const int labelHeight = qMax(12, QFontMetrics(PromptLabel->font()).height());
    PromptLabel->setGeometry(8, 10, content, labelHeight);
    Edit->setGeometry(8, qMax(32, 10 + labelHeight + 6), content, qMax(20, Edit->sizeHint().height()));
    const int buttonTop = Edit->geometry().bottom() + 11;
    const int buttonHeight = qMax(25, OkButton->sizeHint().height());
    // Client width: the content plus 8 pixels on either side (the frame is the window manager's).
    const int width = content + 16;
    const int centre = width / 2;
    OkButton->setGeometry(centre - 8 - 75, buttonTop, 75, buttonHeight);
    CancelButton->setGeometry(centre + 8, buttonTop, 75, buttonHeight);
    setFixedSize(width, qMax(98, buttonTop + buttonHeight + 10));
}
