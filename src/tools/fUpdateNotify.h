// The new-version notice: a small window in the bottom right corner of the screen that stays while
// the user is away, then fades out and closes itself.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>

class TFormUpdateNotify : public QWidget {
    Q_OBJECT
public:
    // fields: the split answer line; 1 is the version, 2 the build stamp, 3 the link.
    explicit TFormUpdateNotify(const QStringList& fields, QWidget* parent = nullptr);

    // Milliseconds since the user's last keyboard or mouse input; -1 when that cannot be told.
    std::function<qint64()> IdleMs;
    // Opens the link; by default with the desktop's handler.
    std::function<void(const QUrl&)> OpenUrl;

    // One tick of the countdown timer (the timer calls it; tests may too).
    void CountdownTick();
    int Count() const { return fCount; }
    int Interval() const { return Countdown.interval(); }
    // The link when it may be opened (http or https), else empty.
    QString Link() const { return fLink; }
    QLabel* VersionLabel() const { return lblVersion; }
    QLabel* LinkLabel() const { return lblLink; }
    // Fits the link to the label: whole, or its first characters and "...".
    static QString FitLink(const QString& link, const QFontMetrics& metrics, int width);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* lblVersion = nullptr;
    QLabel* lblLink = nullptr;
    QWidget* Lamp = nullptr;
    QTimer LampTimer;
    QTimer Countdown;
    QString fLink;
    int fCount = 0;
    bool fLampOn = true;
};

// Milliseconds since the last input the program can see: X11's own idle counter when there is one,
// else the program's own keyboard and mouse events (Wayland, no display).
qint64 UserIdleMs();
// Creates the notice in the bottom right corner of the work area and shows it without activating it.
TFormUpdateNotify* ShowUpdateNotify(const QStringList& fields);
