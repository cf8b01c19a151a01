/*
 * Shows a small, always-on-top notice of a new version that does not take the focus: the version
 * and build stamp, a blinking lamp and, when the answer's link is an http or https address, a
 * clickable link shortened to fit. How long the user has been idle is taken from two sources: the
 * program's own input, seen through an event filter on the application, and X11's screen saver
 * idle time from libraries loaded at run time. The countdown waits in one-second ticks until the
 * user has been active within the last tick. It then switches to 100 ms ticks, fades the window
 * from tick 21 and closes it after tick 70. Because the window deletes itself on close, each
 * notice is a single use, created and placed by ShowUpdateNotify.
 */
#include "tools/fUpdateNotify.h"

#include <dlfcn.h>

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#if __has_include(<QtGui/qguiapplication_platform.h>)
#include <QtGui/qguiapplication_platform.h>
#endif

namespace {

// The program's own input events, for displays that do not tell other programs' input (Wayland).
class TInputWatch : public QObject {
public:
    // Restarted by each counted input event, so elapsed() is the milliseconds since the last one,
    // or since the watch was created when there has been none.
    QElapsedTimer Last;
    TInputWatch() { Last.start(); }

protected:
    // Only presses, moves, wheel turns and the start of a touch count as input. The event always
    // goes on to its receiver, because the base filter returns false.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::TouchBegin: Last.restart(); break;
            default: break;
        }
        return QObject::eventFilter(watched, event);
    }
};

TInputWatch* InputWatch() {
    // Built once, on the first call. It is parented to the application so that it dies with it,
    // and installed as an application-wide filter. When no application exists yet it is never
    // installed, and Last only counts from creation.
    static TInputWatch* watch = [] {
        auto* w = new TInputWatch;
        if (qApp) {
            w->setParent(qApp);
            qApp->installEventFilter(w);
        }
        return w;
    }();
    return watch;
}

// X11's screen saver extension, loaded when present (no build dependency on it).
qint64 X11IdleMs() {
#if __has_include(<QtGui/qguiapplication_platform.h>) && QT_CONFIG(xcb)
    // -1 unless Qt runs on X11 with an open display; the caller then falls back to the program's
    // own input.
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) return -1;
    // Mirrors the layout of the screen saver extension's info record, so that its idle field can
    // be read without the extension's header.
    struct TXssInfo {
        unsigned long window;
        int state, kind;
        unsigned long tilOrSince, idle, eventMask;
    };
    using TAlloc = TXssInfo* (*)();
    using TQuery = int (*)(void*, unsigned long, TXssInfo*);
    using TRoot = unsigned long (*)(void*);
    using TFree = int (*)(void*);
    // Each library is opened once and kept open for the life of the process. When either one is
    // missing, every call returns -1.
    static void* xss = dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
    static void* x11lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!xss || !x11lib) return -1;
    static auto alloc = reinterpret_cast<TAlloc>(dlsym(xss, "XScreenSaverAllocInfo"));
    static auto query = reinterpret_cast<TQuery>(dlsym(xss, "XScreenSaverQueryInfo"));
    static auto root = reinterpret_cast<TRoot>(dlsym(x11lib, "XDefaultRootWindow"));
    static auto xfree = reinterpret_cast<TFree>(dlsym(x11lib, "XFree"));
    if (!alloc || !query || !root || !xfree) return -1;
    TXssInfo* info = alloc();
    if (!info) return -1;
    qint64 idle = -1;
    // Queried for the display's default root window; idle is in milliseconds. A failed query
    // leaves -1. The record is freed with XFree whether the query succeeded or not.
    if (query(x11->display(), root(x11->display()), info)) idle = qint64(info->idle);
    xfree(info);
    return idle;
#else
    return -1;
#endif
}

}  // namespace

qint64 UserIdleMs() {
    const qint64 own = InputWatch()->Last.elapsed();
    const qint64 system = X11IdleMs();
    // The smaller value wins, so input seen by either source counts. For example, X11 reporting
    // 40000 ms while the program got a key 300 ms ago gives 300.
    return system >= 0 ? std::min(system, own) : own;
}

TFormUpdateNotify::TFormUpdateNotify(const QStringList& fields, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // Creating the watch here makes sure the filter is installed before the first countdown tick
    // asks for idle time.
    InputWatch();  // watching starts now at the latest
    setAttribute(Qt::WA_DeleteOnClose);
    // Shown without activation, so the window the user is typing in keeps the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing the main window ends the program even while the notice is still up.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(326, 90);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Takes the tooltip colours of the current palette, so the notice matches the platform's
    // tooltips.
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);
    setWindowOpacity(1.0);

    auto* band = new QLabel(QStringLiteral("Calvetta 새 버전으로 업데이트 되었습니다."), this);
    band->setTextFormat(Qt::PlainText);
    band->setGeometry(0, 0, 326, 32);
    band->setIndent(8);
    band->setAutoFillBackground(true);
    QPalette bandPal = band->palette();
    bandPal.setColor(QPalette::Window, QColor(64, 64, 64));
    bandPal.setColor(QPalette::WindowText, Qt::white);
    band->setPalette(bandPal);
    QFont bold = band->font();
    bold.setBold(true);
    band->setFont(bold);

    Lamp = new QWidget(this);
    Lamp->setGeometry(10, 46, 12, 12);
    Lamp->setAutoFillBackground(true);
    LampTimer.setInterval(500);
    connect(&LampTimer, &QTimer::timeout, this, [this] {
        fLampOn = !fLampOn;
        QPalette p = Lamp->palette();
        p.setColor(QPalette::Window, fLampOn ? QColor(0, 200, 0) : QColor(0, 80, 0));
        Lamp->setPalette(p);
    });
    QPalette lampPal = Lamp->palette();
    lampPal.setColor(QPalette::Window, QColor(0, 200, 0));
    Lamp->setPalette(lampPal);

    // value() gives an empty string for a missing index. A short answer line therefore shows
    // "Version " with nothing after it, and no link.
    const QString version = fields.value(1), stamp = fields.value(2), link = fields.value(3);
    lblVersion = new QLabel(this);
    lblVersion->setTextFormat(Qt::PlainText);
    lblVersion->setGeometry(32, 40, 286, 22);
    lblVersion->setText(QStringLiteral("Version ") + version + QLatin1Char(' ') + stamp);

    lblLink = new QLabel(this);
    lblLink->setTextFormat(Qt::PlainText);  // the server's text is never markup
    lblLink->setGeometry(32, 62, 286, 22);
    // Only a web address is offered: the answer comes from the network.
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        fLink = link;
    if (!fLink.isEmpty()) {
        QFont f = lblLink->font();
        f.setUnderline(true);
        lblLink->setFont(f);
        QPalette lp = lblLink->palette();
        lp.setColor(QPalette::WindowText, Qt::blue);
        lblLink->setPalette(lp);
        lblLink->setCursor(Qt::PointingHandCursor);
        // Shortened to the label's inner width, which comes from its fixed 286-pixel geometry.
        lblLink->setText(FitLink(fLink, QFontMetrics(f), lblLink->contentsRect().width()));
        // The <qt> wrapper makes Qt show the tooltip as rich text, where the full address wraps.
        // Escaping keeps characters such as & and < literal.
        lblLink->setToolTip(QStringLiteral("<qt>") + fLink.toHtmlEscaped() + QStringLiteral("</qt>"));
    }

    // Defaults only; tests replace these after construction to control idle time and to catch
    // opened links.
    IdleMs = [] { return UserIdleMs(); };
    OpenUrl = [](const QUrl& u) { QDesktopServices::openUrl(u); };
    Countdown.setInterval(1000);
    connect(&Countdown, &QTimer::timeout, this, &TFormUpdateNotify::CountdownTick);
}

QString TFormUpdateNotify::FitLink(const QString& link, const QFontMetrics& metrics, int width) {
    // The whole link is kept only when it is strictly narrower than the width. Otherwise prefixes
    // are tried from size - 3 characters down to one, each followed by "...". For a 40-character
    // link, 37 characters come first. The first prefix that fits is returned, else the first
    // character with "...".
    if (metrics.horizontalAdvance(link) < width) return link;
    QString text = link.left(1) + QStringLiteral("...");
    for (int n = link.size() - 3; n >= 1; --n) {
        const QString candidate = link.left(n) + QStringLiteral("...");
        if (metrics.horizontalAdvance(candidate) < width) return candidate;
    }
    return text;
}

void TFormUpdateNotify::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    LampTimer.start();
    // The lamp restarts on each show. The countdown starts only once, so showing the window again
    // does not reset a running countdown.
    if (!Countdown.isActive()) Countdown.start();
}

void TFormUpdateNotify::CountdownTick() {
    // Phase one: fCount stays 0 and ticks come each second until the user is seen to be active.
    if (fCount == 0) {
        const qint64 idle = IdleMs ? IdleMs() : -1;
        // An idle time that cannot be told counts as away.
        if (idle >= 0 && idle < Countdown.interval()) {
            fCount = 1;
            Countdown.setInterval(100);
        }
        return;
    }
    ++fCount;
    // Count 71 is reached 7 s after the switch; the window closes, and WA_DeleteOnClose deletes
    // it.
    if (fCount > 70) {
        Countdown.stop();
        close();
        return;
    }
    // Full opacity until tick 20, then 4/255 less per tick. Tick 30 gives (255 - 40) / 255, about
    // 0.84. Tick 70, the last one shown, gives 55/255, about 0.22.
    if (fCount >= 21) setWindowOpacity((255 - 4 * (fCount - 20)) / 255.0);
}

void TFormUpdateNotify::mousePressEvent(QMouseEvent* event) {
    // Only a left click inside the link label opens anything, and only when a checked link exists
    // and a handler is set.
    if (event->button() == Qt::LeftButton && !fLink.isEmpty() &&
        lblLink->geometry().contains(event->position().toPoint()) && OpenUrl)
        OpenUrl(QUrl(fLink, QUrl::StrictMode));
    QWidget::mousePressEvent(event);
}

TFormUpdateNotify* ShowUpdateNotify(const QStringList& fields) {
    auto* form = new TFormUpdateNotify(fields);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // right() and bottom() are inclusive, hence the + 1. The window's last pixel lands on the
        // work area's last pixel, clear of a panel at the bottom or right.
        form->move(area.right() - form->width() + 1, area.bottom() - form->height() + 1);
    }
    form->show();
    return form;
}
