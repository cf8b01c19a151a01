// Qt side of the platform layer: message boxes, palette colours and termination signals.
#include "app/QtPlatform.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QPalette>
#include <QScreen>
#include <QSocketNotifier>
#include <QTranslator>
#include <algorithm>
#include <csignal>
#include <memory>

#include "app/VelHostQt.h"
#include "app/fMsgQt.h"
#include "document/ColorTable.h"

namespace {

// A namespace-scope object that lives until the program ends, so the pointer SetMessageUI keeps
// stays valid.
TQtMessageUI gQtUI;
// Element 0 is written by the signal handler and element 1 is read in the event loop. Both stay -1
// until CloseWindowsOnTerminate creates the pair.
int gSignalFd[2] = {-1, -1};

// A handler may only make async-signal-safe calls, and Qt calls are not among them. It therefore
// writes one byte, and the closing runs later in the event loop when the notifier fires. The byte
// count is not checked.
void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalFd[0], &c, 1);
}

// Indices missing from the table give -1. A found colour is packed red in the low byte, then
// green, then blue, so pure red (255,0,0) gives 0x0000FF. Two pairs of indices share a role: 13
// and 29 give Highlight, 4 and 30 give Window.
int32_t PaletteColor(int index) {
    struct Map {
        int Index;
        QPalette::ColorGroup Group;
        QPalette::ColorRole Role;
    };
    static const Map maps[] = {
        {4, QPalette::Active, QPalette::Window},       {5, QPalette::Active, QPalette::Base},
        {7, QPalette::Active, QPalette::WindowText},   {8, QPalette::Active, QPalette::Text},
        {13, QPalette::Active, QPalette::Highlight},   {14, QPalette::Active, QPalette::HighlightedText},
        {15, QPalette::Active, QPalette::Button},      {16, QPalette::Active, QPalette::Dark},
        {17, QPalette::Disabled, QPalette::Text},      {18, QPalette::Active, QPalette::ButtonText},
        {20, QPalette::Active, QPalette::Light},       {21, QPalette::Active, QPalette::Shadow},
        {22, QPalette::Active, QPalette::Midlight},    {23, QPalette::Active, QPalette::ToolTipText},
        {24, QPalette::Active, QPalette::ToolTipBase}, {26, QPalette::Active, QPalette::Link},
        {29, QPalette::Active, QPalette::Highlight},   {30, QPalette::Active, QPalette::Window},
    };
    for (const Map& m : maps)
        if (m.Index == index) {
            const QColor c = QApplication::palette().color(m.Group, m.Role);
            return c.red() | (c.green() << 8) | (c.blue() << 16);
        }
    return -1;
}

}  // namespace

// Message boxes and the script host are replaced only when there is a display. The colour resolver
// is installed in every case. The host is a function-local static, so the pointer handed over
// outlives the call.
void InstallQtPlatform() {
    if (HasDisplay()) {
        SetMessageUI(&gQtUI);
        static TQtVelHost velHost;
        SetDefaultVelHost(&velHost);
    }
    SetSystemColorResolver(PaletteColor);
    // The Windows Korean fixed-width faces that reports, lists and the script view ask for by name: without a
    // stand-in Qt picks a proportional face and the padded columns of a check report no longer line up.
    for (const char* face : {"굴림체", "돋움체", "바탕체", "궁서체"})
        QFont::insertSubstitutions(QString::fromUtf8(face), {QStringLiteral("NanumGothicCoding"),
                                                              QStringLiteral("Noto Sans Mono CJK KR"),
                                                              QStringLiteral("DejaVu Sans Mono")});
}

// If the socket pair cannot be made, no handler is installed and the signals keep their default
// action. The notifier is connected before any handler exists, so no byte can arrive without a
// reader. SA_RESTART makes system calls that a signal interrupts restart rather than fail.
void CloseWindowsOnTerminate() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalFd) != 0) return;
    auto* notifier = new QSocketNotifier(gSignalFd[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char c = 0;
        // Reading the byte empties the socket, so the notifier does not fire again for the same
        // signal.
        [[maybe_unused]] const ssize_t n = ::read(gSignalFd[1], &c, 1);
        QApplication::closeAllWindows();
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

// The unique_ptr deletes the translator when loading or installing fails. On success it is
// released, because the application is already its parent and owns it; the returned pointer does
// not own it.
QTranslator* InstallKoreanQtTexts() {
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ko"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator.release();
}

// Shrinking comes first so that the clamp's lower bound never exceeds its upper bound; right() and
// bottom() are inclusive, hence the +1. Example: client (0,0) 800x600 with frame margins 4,30,4,4
// gives an outer rectangle at (-4,-30), 808x634. Within 1920x1040 it is clamped to (0,0), and the
// client returned is (4,30), 800x600.
QRect FitOnScreen(const QRect& client, const QMargins& frame, const QRect& available) {
    QRect outer = client.marginsAdded(frame);
    outer.setWidth(std::min(outer.width(), available.width()));
    outer.setHeight(std::min(outer.height(), available.height()));
    outer.moveLeft(std::clamp(outer.left(), available.left(), available.right() + 1 - outer.width()));
    outer.moveTop(std::clamp(outer.top(), available.top(), available.bottom() + 1 - outer.height()));
    return outer.marginsRemoved(frame);
}

// Without a visible `like`, the frame margins are zero. When no screen exists at all, the
// rectangle is used unfitted. move() positions the frame, so the frame's top-left margin is taken
// off the client corner.
void PlaceOnScreen(QWidget* window, const QPoint& framePos, const QSize& clientSize, const QWidget* like) {
    QMargins frame;
    if (like && like->isVisible()) {
        const QRect outer = like->window()->frameGeometry(), inner = like->window()->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    QScreen* screen = QGuiApplication::screenAt(framePos);
    if (!screen) screen = QGuiApplication::primaryScreen();
    QRect client(framePos + QPoint(frame.left(), frame.top()), clientSize);
    if (screen) client = FitOnScreen(client, frame, screen->availableGeometry());
    window->resize(client.size());
    window->move(client.topLeft() - QPoint(frame.left(), frame.top()));
}
