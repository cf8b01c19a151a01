// Opening and closing media, and the choice between drawing over the picture and the caption strip.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "app/fMsg.h"
#include "document/uTimeCode.h"
#include "media/FilterList.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"
#include "media/VideoWindow.h"

namespace {

// Restores the cursor and logs the end on every way out of an open.
class TOpenGuard {
public:
    TOpenGuard(std::function<void()> done) : fDone(std::move(done)) {}
    ~TOpenGuard() { fDone(); }

private:
    std::function<void()> fDone;
};

// Formats a render result as its code in hex, then its text; for example a code of 26 with text
// "x" gives "(0x1a) x".
QString CodeText(const TRenderResult& r) { return QString::asprintf("(0x%x) ", r.Code) + r.Text; }

}  // namespace

// The follower stops and any open media closes before anything else, so the steps below start
// clean. Next come the settings, an optional companion subtitle and the render. A partial render
// is then accepted or refused, and finally the media is paused at the start with the panel, filter
// list and follower set up. Every failure ends in ActMovieClose.
void TPlayerControl::MovieOpen(const QString& FileName) {
    fFollower.Stop();
    if (fGraph.IsActive()) ActMovieClose();
    const TMediaSettings s = fHost->MediaSettings();
    LogAbove(1, QStringLiteral("ALTER_MODE >>>>> ") + QString::number(s.UseAlterWindow));
    SetAlterWindowMode(s.UseAlterWindow == 1, false);
    fCaption.ScaleWithPicture = s.CaptionScale;
    QApplication::setOverrideCursor(Qt::WaitCursor);

    bool companion = false;
    // A companion subtitle is looked for only while the document has no unsaved changes. It is
    // opened only when its name differs, ignoring case, from the document already loaded.
    if (!fHost->DocumentModified()) {
        QString sub;
        companion = fHost->FindCompanionSubtitle(FileName, sub);
        if (companion && sub.compare(fHost->DocumentFileName(), Qt::CaseInsensitive) != 0) fHost->SmiOpen(sub);
    }

    LogAbove(1, QStringLiteral("BEGIN WRITE LOCK (Media) \"%1\"").arg(QFileInfo(FileName).fileName()));
    // Set up after the wait cursor is on, so the cursor comes back on every return from here on,
    // including the failure paths. FileName is captured by value for the end-of-open log.
    TOpenGuard guard([this, FileName] {
        QApplication::restoreOverrideCursor();
        if (fLog && fLog->LogLevel() > 1) {
            const QString description = fHost->MediaDescription(FileName);
            if (!description.isEmpty()) fLog->WriteLog(description);
            fLog->WriteLog(QStringLiteral("END WRITE LOCK (Media)"));
        }
    });

    LogAbove(4, QStringLiteral("Doing Clear Filter Graph..."));
    // Elements known to get in the way are kept out of auto-plugging before playbin picks its elements; the
    // decoder settings name nothing playbin would take in. The audio switch joins when the setting asks for it.
    RefuseElements(s.DivXG400Load, [this](const QString& line) { LogAbove(1, line); });
    fGraph.SetUseAudioSwitch(s.VelSwitchLoad);
    LogAbove(4, QStringLiteral("Doing RenderFile..."));
    const TRenderResult result = fGraph.Render(FileName);
    LogAbove(4, QString::asprintf("RenderFile return [%x]", result.Code));

    const QString text = CodeText(result);
    bool accepted = result.Code == RENDER_OK;
    bool cancelled = false;
    // For a partial render with ForceLoading set, answer stays idYes: the media loads without
    // asking and nothing is stored. Yes stores ForceLoading so later partial renders load without
    // a question. No loads only this time. Cancel closes the media.
    if (result.Code == RENDER_PARTIAL) {
        int answer = idYes;
        if (!s.ForceLoading)
            answer = AskQuestion(text + QStringLiteral("\r\n") +
                                     QStringLiteral("이후 해당 경우에 확인 절차 없이 로딩할까요?\r\n") +
                                     QStringLiteral("([예] 확인 절차 삭제, [아니오] 다음에 재확인, [취소] 로딩 취소)"),
                                 mbYes | mbNo | mbCancel);
        if (!s.ForceLoading && answer == idYes) {
            fHost->StoreForceLoading();
            LogAtLeast(1, QStringLiteral("RenderFile: [확인 절차 삭제] ") + text);
        } else if (answer == idNo) {
            LogAtLeast(1, QStringLiteral("RenderFile: [강제 열기] ") + text);
        }
        cancelled = answer == idCancel;
        accepted = !cancelled;
    }

    if (cancelled) {
        ActMovieClose();
    } else if (accepted) {
        ApplyMute();
        // The media is first brought to pause. A pipeline that cannot pause is closed and reported
        // as a playback failure rather than a loading failure.
        if (fGraph.Pause()) {
            fStopPosMs = 0;  // differs from any answer: the slider and the label are set below
            UpdateStopPos();
            // Seeks back only when the pause left the position past the start.
            if (fGraph.Position() > 0) fGraph.SeekKeyFrame(0);
            if (fRate != 1.0) fGraph.SetRate(fRate);
            fPanel->DSTrackBar1->setValue(0);
            SetLamp(false);
            SetPlayStatus(QStringLiteral("일시정지"));
            MovieFileName = fGraph.FileName();
            LogAbove(4, QStringLiteral("Doing check filter chain..."));
            fHost->RebuildFilterList();
            // A video stream without a decoder gives no picture: that media is treated as sound only.
            const QSize size = fGraph.VideoSize();
            if (fGraph.HasVideo() && !size.isEmpty()) {
                LogAbove(4, QStringLiteral("Video Exists, Update Caption View ..."));
                // The picture size is taken only while captions are drawn over the picture. In
                // strip mode, the width comes from the movie panel in SetAlterWindowMode.
                if (fCaption.UseVideoWindow()) {
                    fCaption.MovieWidth = qAbs(size.width());
                    fCaption.MovieHeight = qAbs(size.height());
                }
            } else {
                // Force makes the strip take over even when it is already in use, so its height,
                // colour and width are set again for this media.
                SetAlterWindowMode(true, true);
            }
            fHost->StatusBarCaptionChange();
            // These are cleared to -1 before the follower starts, so nothing kept from the
            // previous media counts as already shown.
            fFollower.FSmiOutSync = -1;
            fShownMs = fShownSec = -1;
            fFollower.Start();
        } else {
            ActMovieClose();
            ShowMessageBox(QStringLiteral("재생에 실패했습니다."), mbOK, mkError);
        }
    } else {
        ActMovieClose();
        LogAtLeast(1, QStringLiteral("RenderFile: ") + text);
        ShowMessageBox(QStringLiteral("미디어 파일 로딩에 실패했습니다.\r\n") + text, mbOK, mkError);
    }
}

// A cancelled dialog returns without touching the open media. The folder is stored after any
// attempted open, whether it succeeded or not.
void TPlayerControl::ActMovieOpen() {
    const TMediaSettings s = fHost->MediaSettings();
    const QString file = QFileDialog::getOpenFileName(
        fPanel->window(), QStringLiteral("동영상 열기"), s.MovieFolder,
        QStringLiteral(
            "영상 파일 (avi, mkv, mpg, wmv, asf ..) (*.AVI *.MKV *.WMV *.MPG *.MPEG *.ASF *.VOB *.RM *.QT *.TS "
            "*.MP4 *.WEBM *.MOV *.M4V *.M2TS *.MTS *.OGV *.FLV "
            "*.avi *.mkv *.wmv *.mpg *.mpeg *.asf *.vob *.rm *.qt *.ts *.mp4 *.webm *.mov *.m4v *.m2ts *.mts *.ogv *.flv);;"
            "오디오 파일 (mp3, wav, wma ..) (*.MP2 *.MP3 *.WAV *.MPA *.AC3 *.AU *.RA *.WMA "
            "*.mp2 *.mp3 *.wav *.mpa *.ac3 *.au *.ra *.wma);;"
            "전체 파일 (*.*) (*)"));
    if (file.isEmpty()) return;
    MovieOpen(file);
    fHost->StoreMovieFolder(QFileInfo(file).absolutePath());
}

// Safe to call with nothing open, as MovieOpen does on failure. The jump timer and target are
// cleared so a jump queued for the old media never seeks the next one.
void TPlayerControl::ActMovieClose() {
    fFollower.Stop();
    fJumpTimer.stop();
    fJumpTarget = -1;
    if (fGraph.IsActive()) fGraph.Close();
    fPanel->VideoWindow->ClearFrame();
    fHost->ClearFilterList();
    SetPlayStatus(QStringLiteral("없음"));
    fPanel->LblCurrTime->setText(QStringLiteral("0:00:00"));
    fPanel->LblDuration->setText(QStringLiteral("/ 0:00:00"));
    fPanel->LblCaptionPos->setText(QStringLiteral("0000 {0000, 0:00:00}"));
    {
        // Blocked so that resetting the range and value sends nothing to whatever is connected to
        // the slider.
        const QSignalBlocker block(fPanel->DSTrackBar1);
        fPanel->DSTrackBar1->setRange(0, 0);
        fPanel->DSTrackBar1->setValue(0);
    }
    SetLamp(false);
    fCaption.SetText(QString());
    MovieFileName.clear();
    // -1 marks the length as unknown until the next open reads it.
    fStopPosMs = -1;
    fJumpCheck.Armed = false;
    fHost->StatusBarCaptionChange();
}

// Use=true moves captions into the strip; Use=false puts them back over the picture. Without
// Force, a call that matches the current mode does nothing. For example, Use=true while the strip
// is already in use and Force=false changes nothing.
void TPlayerControl::SetAlterWindowMode(bool Use, bool Force) {
    TCaptionWindow* alter = fPanel->AlterCaptionWindow;
    if (Use && (Force || fCaption.UseVideoWindow())) {
        alter->SetColor(fCaption.BackgroundColor);
        alter->setFixedHeight(fHost->MediaSettings().AlterWindowHeight);
        alter->show();
        alter->update();
        fCaption.MovieWidth = fPanel->pnlMovieView->width();
        fCaption.SetUseVideoWindow(false);
    } else if (!Use && (Force || !fCaption.UseVideoWindow())) {
        alter->hide();
        alter->SetCaptionImage(QImage());
        if (fGraph.IsActive()) {
            const QSize size = fGraph.VideoSize();
            if (fGraph.HasVideo() && !size.isEmpty()) {
                fCaption.MovieWidth = qAbs(size.width());
                fCaption.MovieHeight = qAbs(size.height());
            } else {
                // With no picture size to go by, the video window's width is used and MovieHeight
                // keeps its last value.
                fCaption.MovieWidth = fPanel->VideoWindow->width();
            }
        }
        fCaption.SetUseVideoWindow(true);
    }
}
