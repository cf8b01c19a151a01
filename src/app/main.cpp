// Program entry: builds the environment, picks the run mode and hands over to it.
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>

#include "script/VelRun.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calvetta"));
    const QStringList args = QApplication::arguments().mid(1);
    if (!args.isEmpty() && QFileInfo(args.first()).suffix().compare(QLatin1String("vel"), Qt::CaseInsensitive) == 0)
        return RunScriptFile(args.first(), args.mid(1));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Calvetta"));
    w.show();
    return app.exec();
}
