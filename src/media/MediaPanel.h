// TMediaPanel: the video area with the caption strip, the seek slider, the status strip and the volume row.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <QWidget>

class TVideoWindow;
class TCaptionWindow;
class QVBoxLayout;

// The position slider (seconds); it gives the keyboard focus on to the video area.
class TSeekSlider : public QSlider {
    Q_OBJECT
public:
    explicit TSeekSlider(QWidget* parent = nullptr);
    QWidget* FocusTarget = nullptr;
    bool Dragging() const { return isSliderDown(); }

protected:
    void focusInEvent(QFocusEvent* event) override;
};

class TMediaPanel : public QWidget {
    Q_OBJECT
public:
    explicit TMediaPanel(QWidget* parent = nullptr);

    // Docks the caption strip at the top or the bottom of the video area.
    void DockAlterWindow(bool top);
    bool AlterWindowAtTop() const { return fAlterTop; }

    QWidget* pnlMovieView;
    TVideoWindow* VideoWindow;
    TCaptionWindow* AlterCaptionWindow;
    TSeekSlider* DSTrackBar1;
    QLabel* LblPlayStatus;
    QLabel* LblVolume;
    QLabel* LblCaptionPos;
    QLabel* LblCurrTime;
    QLabel* LblDuration;
    QLineEdit* edSyncPosition;
    QToolButton* btnVolumeReset;
    QToolButton* btnMute;
    QSlider* SoundLevel;

private:
    QVBoxLayout* fMovieLayout;
    bool fAlterTop = false;
};
