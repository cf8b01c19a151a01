// TCaptionFollower: the paced loop that finds the caption of the playback position and books it on the overlay.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class TCaptionText;
class ICaptionSource;

// A timer whose pacing runs on a high-priority thread of its own and whose ticks run on the GUI thread.
// The next wait is the interval less the time the last tick took.
class TThreadTimer : public QObject {
    Q_OBJECT
public:
    explicit TThreadTimer(QObject* parent = nullptr);
    ~TThreadTimer() override;
    void SetInterval(int ms);
    int Interval() const { return fInterval; }
    void Start();
    void Stop();  // from the GUI thread; no tick runs after it returns
    bool IsActive() const { return fActive; }
    std::function<void()> OnTimer;

private:
    struct TShared;
    std::shared_ptr<TShared> fShared;
    int fInterval = 50;
    bool fActive = false;
};

class TCaptionFollower : public QObject {
    Q_OBJECT
public:
    TCaptionFollower(ICaptionSource* source, TCaptionText* caption, QObject* parent = nullptr);

    // Position in ms of the playback (Default when it cannot be read); language index; active media.
    std::function<int(int Default)> CurrentSync;
    std::function<int()> LanguageIndex;
    std::function<bool()> MediaActive;
    // Ratio of media time to wall time, for the booking delay (1.0 normal).
    std::function<double()> Rate;
    std::function<void(const QString& line, int minLevel)> Log;  // written when the log level is above minLevel
    std::function<int()> LogLevel;

    void SetInterval(int ms) { fTimer.SetInterval(ms); }
    void Start() { fTimer.Start(); }
    void Stop() { fTimer.Stop(); }
    bool IsActive() const { return fTimer.IsActive(); }

    int FSyncMargin = 120;  // look-ahead in ms
    int FSmiOutSync = -1;   // sync value of the caption on screen

    // One tick (also called directly by tests).
    void Tick();
    // The source changed under the caption on screen: one tick now, whatever was found before. A caption found with
    // the start and the text of the one drawn last is not drawn again (that would paint the picture once more between
    // two frames); the counter follows either way.
    void Recheck();

signals:
    // LblCaptionPos text after a caption change.
    void CaptionPosChanged(const QString& text);

private:
    bool fRecheck = false;
    int fDrawnSync = -1;
    QString fDrawnText;
    ICaptionSource* fSource;
    QPointer<TCaptionText> fCaption;
    TThreadTimer fTimer;
};
