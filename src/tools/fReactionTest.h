// TFormReactionTest: measures how late the user presses F2 after hearing a click, and offers the start-stamp
// adjustment that cancels it.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TClickTrack;

// Median and quartiles of the measured delays (ms); Count 0 when there were none.
struct TReactionStats {
    int Count = 0;
    double Median = 0, Q1 = 0, Q3 = 0;
};
TReactionStats ReactionStats(std::vector<double> delaysMs);

// The click a press at positionNs answers: the latest click at or before it, if the press came within a second of
// it; -1 otherwise (a press before the first click, or one long after).
int ClickForPress(const std::vector<int64_t>& clicksNs, int64_t positionNs);

class TFormReactionTest : public QDialog {
    Q_OBJECT
public:
    // target: the field "적용" writes the offered value into; nothing else is touched.
    explicit TFormReactionTest(QLineEdit* target, QWidget* parent = nullptr);
    ~TFormReactionTest() override;

    // What a run plays; tests shorten the track and play into a clocked fake sink.
    int ClickCount = 20;
    uint32_t Seed = 0;  // 0: a new seed each run
    QString SinkDescription;
    QString DeviceSink = QStringLiteral("autoaudiosink");  // the element factory of the sound device

    // A run is trusted when at least 3 of 4 clicks were answered and the middle half of the delays lies within
    // this many ms: wider, the presses follow no click and the median means nothing.
    static constexpr int kMaxSpreadMs = 150;

    // Starts a run (the "시작" button).
    void StartTest();
    // Takes a press at the steady-clock moment eventNs (ns).
    void Press(int64_t eventNs);
    // The offered value (ms) once a run has finished with enough presses.
    bool HasOffer() const { return fHasOffer; }
    int Offer() const { return fOffer; }
    const std::vector<int64_t>& Clicks() const;
    const TClickTrack* Track() const { return fTrack.get(); }

    QLabel *LblHelp, *LblProgress, *LblResult;
    QPushButton *BtnStart, *BtnApply, *BtnCancel;

signals:
    void Finished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void Poll();
    void Finish();

    QLineEdit* fTarget;
    std::unique_ptr<TClickTrack> fTrack;
    QTimer* fPoll;
    std::vector<double> fDelaysMs;
    std::vector<bool> fAnswered;
    bool fHasOffer = false;
    int fOffer = 0;
};
