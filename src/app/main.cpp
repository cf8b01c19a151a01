// Program entry: builds the environment, picks the run mode and hands over to it.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calvetta"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Calvetta"));
    w.show();
    return app.exec();
}
