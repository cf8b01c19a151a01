// The headless script host: dialogs answer on standard error and take their cancel answer; lists go to standard
// output.
#include "script/VelHost.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

void Say(const QString& text) {
    std::fprintf(stderr, "Calvetta: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

class THeadlessVelHost : public IVelHost {
public:
    QString SelectDirectory(const QString& caption) override {
        Say(caption);
        return QString();
    }
    QStringList SelectFiles(const QString& title, const QString&, bool) override {
        Say(title);
        return {};
    }
    // The rows are the script's output, not a question: they go to standard output, where they can be piped.
    void ShowList(const QStringList& lines) override {
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray row = QString::number(i + 1).toUtf8() + ": " + lines[i].toUtf8() + '\n';
            std::fwrite(row.constData(), 1, size_t(row.size()), stdout);
        }
        std::fflush(stdout);
    }
    void ProcessEvents() override {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    }
    bool IsTerminating() override { return QCoreApplication::closingDown(); }
};

THeadlessVelHost gHeadlessHost;
IVelHost* gHost = nullptr;

}  // namespace

bool IVelHost::SelectHeaderClass(const QStringList& classes, QString& chosen) {
    chosen = classes.value(0);
    Say(QStringLiteral("no dialog for the header class choice; the first class (%1) is taken").arg(chosen));
    return true;
}

void SetDefaultVelHost(IVelHost* host) { gHost = host; }
IVelHost* DefaultVelHost() { return gHost ? gHost : &gHeadlessHost; }
IVelHost* HeadlessVelHost() { return &gHeadlessHost; }
