// The player's controls, laid out as the main window's left column shows them.
#include "media/MediaPanel.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "media/CaptionText.h"
#include "media/VideoWindow.h"

TSeekSlider::TSeekSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

// The base handler runs first, then the focus moves on to FocusTarget, so a click on the slider
// leaves the keyboard with the video area; with no target set the slider keeps the focus.
void TSeekSlider::focusInEvent(QFocusEvent* event) {
    QSlider::focusInEvent(event);
    if (FocusTarget) FocusTarget->setFocus();
}

// Stacks four parts from top to bottom: the black movie panel, the seek slider, the status strip
// and the sync and volume row. Only the movie panel gets stretch 1, so it takes all spare height;
// inside it the video window stretches while the caption window keeps its own height and starts
// hidden.
TMediaPanel::TMediaPanel(QWidget* parent) : QWidget(parent) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);

    pnlMovieView = new QWidget(this);
    pnlMovieView->setObjectName(QStringLiteral("pnlMovieView"));
    pnlMovieView->setAutoFillBackground(true);
    QPalette pal = pnlMovieView->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pnlMovieView->setPalette(pal);
    fMovieLayout = new QVBoxLayout(pnlMovieView);
    fMovieLayout->setContentsMargins(0, 0, 0, 0);
    fMovieLayout->setSpacing(0);
    VideoWindow = new TVideoWindow(pnlMovieView);
    VideoWindow->setObjectName(QStringLiteral("VideoWindow"));
    VideoWindow->setFocusPolicy(Qt::ClickFocus);
    AlterCaptionWindow = new TCaptionWindow(pnlMovieView);
    AlterCaptionWindow->setObjectName(QStringLiteral("AlterCaptionWindow"));
    AlterCaptionWindow->hide();
    fMovieLayout->addWidget(VideoWindow, 1);
    fMovieLayout->addWidget(AlterCaptionWindow, 0);
    root->addWidget(pnlMovieView, 1);

    DSTrackBar1 = new TSeekSlider(this);
    DSTrackBar1->setObjectName(QStringLiteral("DSTrackBar1"));
    // An empty range until media is opened: the slider has no travel and reads 0.
    DSTrackBar1->setRange(0, 0);
    DSTrackBar1->FocusTarget = VideoWindow;
    root->addWidget(DSTrackBar1);

    auto* strip = new QWidget(this);
    strip->setAutoFillBackground(true);
    QPalette stripPal = strip->palette();
    stripPal.setColor(QPalette::Window, Qt::black);
    stripPal.setColor(QPalette::WindowText, Qt::white);
    strip->setPalette(stripPal);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(4, 1, 4, 1);
    // A null name leaves the label without an object name; those labels are fixed captions with no
    // member pointer.
    auto label = [strip](const QString& text, const char* name) {
        auto* l = new QLabel(text, strip);
        if (name) l->setObjectName(QLatin1String(name));
        return l;
    };
    LblPlayStatus = label(QStringLiteral("없음"), "LblPlayStatus");
    LblVolume = label(QStringLiteral("80%"), "LblVolume");
    LblCaptionPos = label(QStringLiteral("0000 {0000, 0:00:00}"), "LblCaptionPos");
    LblCurrTime = label(QStringLiteral("0:00:00"), "LblCurrTime");
    LblDuration = label(QStringLiteral("/ 0:00:00"), "LblDuration");
    stripLayout->addWidget(LblPlayStatus);
    stripLayout->addStretch(1);
    stripLayout->addWidget(label(QStringLiteral("VOL"), nullptr));
    stripLayout->addWidget(LblVolume);
    stripLayout->addWidget(label(QStringLiteral("자막#"), nullptr));
    stripLayout->addWidget(LblCaptionPos);
    stripLayout->addWidget(LblCurrTime);
    stripLayout->addWidget(LblDuration);
    root->addWidget(strip);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("현 싱크값:"), this));
    edSyncPosition = new QLineEdit(QStringLiteral("00000000"), this);
    edSyncPosition->setObjectName(QStringLiteral("edSyncPosition"));
    edSyncPosition->setReadOnly(true);
    edSyncPosition->setToolTip(QStringLiteral("현재 영상 싱크 값"));
    edSyncPosition->setMaximumWidth(90);
    row->addWidget(edSyncPosition);
    btnVolumeReset = new QToolButton(this);
    btnVolumeReset->setObjectName(QStringLiteral("btnVolumeReset"));
    btnVolumeReset->setToolTip(QStringLiteral("소리 초기화"));
    btnVolumeReset->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
    btnMute = new QToolButton(this);
    btnMute->setObjectName(QStringLiteral("btnMute"));
    btnMute->setToolTip(QStringLiteral("소리 끄기 (Ctrl+Alt+M)"));
    btnMute->setIcon(style()->standardIcon(QStyle::SP_MediaVolumeMuted));
    btnMute->setCheckable(true);
    SoundLevel = new QSlider(Qt::Horizontal, this);
    SoundLevel->setObjectName(QStringLiteral("SoundLevel"));
    // Volume in hundredths of a percent: 8000 of 10000 matches the 80% that LblVolume starts with,
    // one step of 100 is 1% and a page of 1000 is 10%.
    SoundLevel->setRange(0, 10000);
    SoundLevel->setSingleStep(100);
    SoundLevel->setPageStep(1000);
    SoundLevel->setValue(8000);
    row->addWidget(btnVolumeReset);
    row->addWidget(btnMute);
    row->addWidget(SoundLevel, 1);
    root->addLayout(row);
}

void TMediaPanel::DockAlterWindow(bool top) {
    fAlterTop = top;
    // After the removal only VideoWindow is left in the layout, at index 0, so inserting at 0 puts
    // the strip above the picture and at 1 below it. Stretch 0 keeps the strip at its own height;
    // its visibility is not touched.
    fMovieLayout->removeWidget(AlterCaptionWindow);
    fMovieLayout->insertWidget(top ? 0 : 1, AlterCaptionWindow, 0);
}
