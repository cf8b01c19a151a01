// Qt dialogs behind the script built-ins that ask for folders and files.
#include "app/VelHostQt.h"

#include <QApplication>
#include <QFileDialog>

#include "tools/fListWindow.h"
#include "workspace/fConvertOption.h"

// Parts are taken two at a time, and a trailing name with no pattern is dropped. For example,
// "Text|*.txt;*.smi|All|*" gives "Text (*.txt *.smi);;All (*)".
QString VelFilterToQt(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i],
                                             QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return out.join(QStringLiteral(";;"));
}

QString TQtVelHost::SelectDirectory(const QString& caption) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption);
}

QStringList TQtVelHost::SelectFiles(const QString& title, const QString& filter, bool multi) {
    QWidget* parent = QApplication::activeWindow();
    if (multi) return QFileDialog::getOpenFileNames(parent, title, QString(), VelFilterToQt(filter));
    const QString file = QFileDialog::getOpenFileName(parent, title, QString(), VelFilterToQt(filter));
    // A cancelled single choice comes back as an empty string; it becomes an empty list rather
    // than a list holding one empty name.
    return file.isEmpty() ? QStringList() : QStringList{file};
}

void TQtVelHost::ShowList(const QStringList& lines) { ShowListWindow(lines); }

bool TQtVelHost::SelectHeaderClass(const QStringList& classes, QString& chosen) {
    // Frame rate and SRT are switched off so only the class choice counts; on cancel, chosen is
    // left untouched.
    TFormConvertOption dialog(QApplication::activeWindow(), classes);
    dialog.EnableFrameRate(false);
    dialog.EnableSRT(false);
    if (dialog.exec() != QDialog::Accepted) return false;
    chosen = dialog.ClassName();
    return true;
}

void TQtVelHost::ProcessEvents() { QCoreApplication::processEvents(); }

// True once Qt has begun shutting the application down.
bool TQtVelHost::IsTerminating() { return QCoreApplication::closingDown(); }
