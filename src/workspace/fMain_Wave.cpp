// The audio lane: peaks of the open media computed in the background, the lane under the video following the
// player, and its menu item.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/Env.h"
#include "app/fMsg.h"
#include "document/Errors.h"
#include "document/TimingRules.h"
#include "editor/SciEdit.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"
#include "media/ShotScan.h"
#include "media/VideoWindow.h"
#include "workspace/HistoryGrid.h"
#include "workspace/MainMediaHost.h"
#include "workspace/MainSync.h"
#include "workspace/MainWave.h"
#include "workspace/fMain.h"

namespace {

constexpr int kListPage = 1;

// Rows of the list that show a body node: one per paragraph of a sync, one for a comment or raw text.
int ListRowsOf(const TSAMINode* n) {
    switch (n->cType) {
        case TSMINodeType::TYPE_SYNC: {
            int rows = 0;
            for (const TSAMINode* p = n->SubNode; p; p = p->SubNode) ++rows;
            return rows;
        }
        case TSMINodeType::TYPE_COMMENT:
        case TSMINodeType::TYPE_RAWTEXT: return 1;
        case TSMINodeType::TYPE_PARM: return 0;
    }
    return 0;
}

// The first line of a paragraph as plain text for the lane's label.
QString FirstLinePlain(const QString& html) {
    static const QRegularExpression br(QStringLiteral("<br\\s*/?>|\\r|\\n"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString s = html;
    const QRegularExpressionMatch m = br.match(s);
    if (m.hasMatch()) {
        // Leading breaks give an empty first line: take the first line with text.
        const QStringList lines = s.split(br, Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            QString plain = QString(line).remove(tag).replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).trimmed();
            if (!plain.isEmpty()) return plain;
        }
        return QString();
    }
    return s.remove(tag).replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).trimmed();
}

}  // namespace

TFormMainWave::TFormMainWave(TFormMain* form) : QObject(form), fForm(form) {}

TFormMainWave::~TFormMainWave() {
    // The player may be gone already: nothing here may reach it.
    fJob.Cancel();
    fShotJob.Cancel();
    if (fLane) fLane->PositionSource = nullptr;
}

void TFormMainWave::Install() {
    TMediaPanel* panel = fForm->Media()->Panel();
    fLane = new TWaveLane(panel);
    fLane->setObjectName(QStringLiteral("WaveLane"));
    // Right under the picture, above the seek slider.
    if (auto* root = qobject_cast<QVBoxLayout*>(panel->layout())) root->insertWidget(1, fLane);
    fLane->hide();
    fProgress = new QLabel(fForm);
    fProgress->setObjectName(QStringLiteral("WaveProgress"));
    fForm->statusBar()->addPermanentWidget(fProgress);
    fProgress->hide();
    fShotProgress = new QLabel(fForm);
    fShotProgress->setObjectName(QStringLiteral("ShotProgress"));
    fForm->statusBar()->addPermanentWidget(fShotProgress);
    fShotProgress->hide();
    // The window module scans with its own copy of the scanner; scripts of this process use it too.
    SetShotScanner(CalvettaShotScan);

    if (MyEnv && MyEnv->IniFile) {
        fWanted = MyEnv->IniFile->ReadBool(cfg::WAVE_LANE);
        fLane->SetSpanMs(MyEnv->IniFile->ReadInteger(cfg::WAVE_SPAN));
    }
    TPlayerControl* player = &fForm->Media()->Player();
    fLane->PositionSource = [player] { return qint64(player->GetMovieCurrSync(0)); };
    fLane->MarksSource = [this](qint64 from, qint64 to, std::vector<TLaneMark>& out) { Marks(from, to, out); };
    fLane->ShotsSource = [this](qint64 from, qint64 to, std::vector<qint64>& out) { ShotMarks(from, to, out); };
    // The lane shows the syncs of the chosen language.
    connect(fForm->UI().cmbLangKind, &QComboBox::currentIndexChanged, fLane, &TWaveLane::Refresh);
    connect(player, &TPlayerControl::PositionTicked, this, &TFormMainWave::PlayerTick);
    // The lane moves when a frame comes, so that the picture and the lane reach the screen in one update.
    connect(&player->Graph(), &TMediaPlayer::FrameReady, fLane,
            [this, player] { fLane->FrameShown(player->Graph().CurrentFrame().PtsMs); });
    connect(panel->VideoWindow, &TVideoWindow::FramePresented, this, [this, player](qint64 pts, const QString&) {
        // Only pictures that follow each other in playback tell the frame: the picture a seek shows, paused or not,
        // may lie any distance from the one before it. Of those steps the smallest is the frame (a dropped
        // frame only gives a larger one).
        const TMediaPlayer& graph = player->Graph();
        const bool playing = player->Playing() && graph.Running() && !graph.SeekUnderWay();
        if (!playing || graph.SeekCount() != fLastSeek) {
            fLastSeek = graph.SeekCount();
            fLastPts = playing ? pts : -1;
            return;
        }
        if (fLastPts >= 0 && pts > fLastPts && (fFrameMs == 0 || pts - fLastPts < fFrameMs))
            fFrameMs = int(pts - fLastPts);
        fLastPts = pts;
    });
    connect(fLane, &TWaveLane::MarkDragged, this,
            [this](int key, qint64 fromMs, qint64 toMs) { fForm->WaveRetime(key, fromMs, toMs); });
    connect(fLane, &TWaveLane::SeekRequested, this, [player](qint64 ms) {
        if (player->IsActive()) player->SetCurrPosExact(ms);
    });

    connect(&fJob, &TWavePeaksJob::Progress, this, [this](int pct) {
        fProgress->setText(QStringLiteral("파형 %1%").arg(pct));
        fProgress->setVisible(pct < 100);
    });
    connect(&fJob, &TWavePeaksJob::Finished, this, [this](std::shared_ptr<const TWavePeaks> peaks) {
        fProgress->hide();
        fNoAudio = false;
        fLane->SetPeaks(std::move(peaks));
        UpdateVisibility();
    });
    connect(&fJob, &TWavePeaksJob::NoAudio, this, [this] {
        fProgress->hide();
        fNoAudio = true;
        UpdateVisibility();
    });
    connect(&fJob, &TWavePeaksJob::Failed, this, [this](const QString& error) {
        fProgress->hide();
        fNoAudio = true;
        if (MyEnv) MyEnv->WriteLog(QStringLiteral("Wave peaks failed: %1").arg(error));
        UpdateVisibility();
    });

    connect(&fShotJob, &TShotJob::Progress, this, [this](int pct) {
        fShotProgress->setText(QStringLiteral("장면 전환 %1%").arg(pct));
        fShotProgress->setVisible(pct < 100);
    });
    connect(&fShotJob, &TShotJob::Advanced, this,
            [this](std::shared_ptr<const std::vector<TShotFrame>> frames, double fps) {
                fScan.Frames.insert(fScan.Frames.end(), frames->begin(), frames->end());
                fScan.FrameRate = fps;
                RebuildShots();
            });
    connect(&fShotJob, &TShotJob::Finished, this, [this](std::shared_ptr<const TShotScan> scan) {
        fShotProgress->hide();
        fScan = *scan;
        fScanDone = true;
        RebuildShots();
    });
    connect(&fShotJob, &TShotJob::NoVideo, this, [this] { fShotProgress->hide(); });
    connect(&fShotJob, &TShotJob::Failed, this, [this](const QString& error) {
        fShotProgress->hide();
        if (MyEnv) MyEnv->WriteLog(QStringLiteral("Shot scan failed: %1").arg(error));
    });
    if (QAction* a = fForm->Commands().Action(QStringLiteral("ActWaveLane"))) a->setChecked(fWanted);
    fForm->Sync().AdjustStamp = [this](int t, bool clear) { return SnapStamp(t, clear); };
    fLane->SnapDrag = [this](const TLaneMark& m, qint64 ms, bool dropped) { return SnapDrag(ms, m.Clear, dropped); };
}

namespace {

QString Signed(qint64 v) { return v > 0 ? QStringLiteral("+%1").arg(v) : QString::number(v); }

}  // namespace

double TFormMainWave::FrameRate() const {
    if (fShots.FrameRate > 0) return TimingFrameRate(fShots.FrameRate);
    TPlayerControl& player = fForm->Media()->Player();
    if (!player.IsActive() || !player.Graph().HasVideo()) return kFallbackFrameRate;
    if (const double declared = player.Graph().DeclaredFrameRate(); declared > 0) return TimingFrameRate(declared);
    return fFrameMs > 0 ? TimingFrameRate(1000.0 / fFrameMs) : kFallbackFrameRate;
}

qint64 TFormMainWave::SnapDrag(qint64 ms, bool clear, bool dropped) {
    if (!MyEnv || !MyEnv->IniFile || !MyEnv->IniFile->ReadBool(cfg::SHOT_SNAP) || fShots.IsEmpty()) return ms;
    const TIniStore& ini = *MyEnv->IniFile;
    const TShotSnap s =
        SnapToShot(fShots, ms, clear, FrameRate(), ini.ReadInteger(cfg::SHOT_ZONE), ini.ReadInteger(cfg::SHOT_END));
    if (dropped && s.Snapped)
        fForm->statusBar()->showMessage(QStringLiteral("장면 전환(%1 ms)에 맞춰 %2 싱크를 %3 ms에 놓았습니다.")
                                            .arg(s.CutMs)
                                            .arg(clear ? QStringLiteral("끝") : QStringLiteral("시작"))
                                            .arg(s.Ms),
                                        5000);
    return s.Ms;
}

int TFormMainWave::SnapStamp(int t, bool clear) {
    if (!MyEnv || !MyEnv->IniFile) return t;
    const TIniStore& ini = *MyEnv->IniFile;
    // Near a shot change the picture decides: speech snapping would pull the stamp off the frame the rule gives.
    if (ini.ReadBool(cfg::SHOT_SNAP) && !fShots.IsEmpty()) {
        const TShotSnap s =
            SnapToShot(fShots, t, clear, FrameRate(), ini.ReadInteger(cfg::SHOT_ZONE), ini.ReadInteger(cfg::SHOT_END));
        if (s.Snapped)
            fForm->statusBar()->showMessage(QStringLiteral("장면 전환에 맞춰 %1 싱크를 %2 프레임(%3 ms) 옮겼습니다.")
                                                .arg(clear ? QStringLiteral("끝") : QStringLiteral("시작"))
                                                .arg(Signed(s.Frames))
                                                .arg(Signed(s.Ms - t)),
                                            5000);
        if (s.CutMs >= 0) return int(s.Ms);
    }
    if (!ini.ReadBool(cfg::WAVE_SNAP) || !fLane || !fLane->HasPeaks()) return t;
    const qint64 snapped = SnapToSpeech(*fLane->Peaks(), t, !clear);
    if (snapped != t)
        fForm->statusBar()->showMessage(
            QStringLiteral("음성 %1에 맞춰 싱크를 %2 ms 옮겼습니다.")
                .arg(clear ? QStringLiteral("끝") : QStringLiteral("시작"))
                .arg(Signed(snapped - t)),
            5000);
    return int(snapped);
}

void TFormMainWave::SetLaneWanted(bool on) {
    fWanted = on;
    if (MyEnv && MyEnv->IniFile) MyEnv->IniFile->WriteBool(cfg::WAVE_LANE, on);
    if (QAction* a = fForm->Commands().Action(QStringLiteral("ActWaveLane"))) a->setChecked(on);
    UpdateVisibility();
}

void TFormMainWave::UpdateVisibility() {
    if (!fLane) return;
    const bool show = fWanted && !fFile.isEmpty() && !fNoAudio && fLane->HasPeaks();
    fLane->setVisible(show);
    fLane->SetFollowing(show && fForm->Media()->Player().Playing());
}

void TFormMainWave::PlayerTick() {
    TPlayerControl& player = fForm->Media()->Player();
    const QString file = player.IsActive() ? player.MovieFileName : QString();
    if (file != fFile) {
        fFile = file;
        fLastPts = -1;
        fFrameMs = 0;
        fNoAudio = false;
        fLane->ClearPeaks();
        fProgress->hide();
        fShotProgress->hide();
        fShotJob.Cancel();
        fScan = {};
        fScanDone = false;
        fCuts.clear();
        fCutsUpTo = 0;
        fEdits = {};
        fShots = {};
        if (file.isEmpty()) {
            fJob.Cancel();
        } else {
            fJob.Start(file);  // from the cache at once, else in the background
            LoadShotEdits(file, fEdits);
            RebuildShots();
            fShotJob.Start(file);
        }
    }
    if (fLane->isVisible()) {
        if (MyEnv && MyEnv->IniFile && MyEnv->IniFile->ReadInteger(cfg::WAVE_SPAN) != fLane->SpanMs())
            MyEnv->IniFile->WriteInteger(cfg::WAVE_SPAN, fLane->SpanMs());
        fLane->SetFollowing(player.Playing());
    }
    UpdateVisibility();
}

int TFormMainWave::FrameMs() const {
    TPlayerControl& player = fForm->Media()->Player();
    if (!player.IsActive() || !player.Graph().HasVideo()) return 10;
    if (const int declared = player.Graph().DeclaredFrameMs(); declared > 0) return declared;
    return fFrameMs > 0 ? fFrameMs : 40;
}

void TFormMainWave::RebuildShots() {
    if (fFile.isEmpty()) {
        fShots = {};
    } else {
        const int sensitivity = MyEnv && MyEnv->IniFile ? MyEnv->IniFile->ReadInteger(cfg::SHOT_SENSITIVITY)
                                                        : kShotSensitivityDefault;
        // While the scan goes on, the last frames have no frames after them to be measured against yet; the frames
        // before them are judged once.
        const size_t n = fScan.Frames.size();
        const size_t settled = fScanDone ? n : (n > 13 ? n - 13 : 0);
        if (sensitivity != fCutsSensitivity || settled < fCutsUpTo) {
            fCuts.clear();
            fCutsUpTo = 0;
            fCutsSensitivity = sensitivity;
        }
        if (settled > fCutsUpTo) {
            fCuts += DetectShotCuts(fScan, sensitivity, fCutsUpTo, settled);
            fCutsUpTo = settled;
        }
        fShots = ApplyShotEdits(fCuts, fEdits, fScan.FrameRate);
    }
    if (fLane) fLane->Refresh();
}

bool TFormMainWave::AddShotAtPlayhead() {
    TPlayerControl& player = fForm->Media()->Player();
    if (fFile.isEmpty() || !player.IsActive()) return false;
    const qint64 at = ShotFrameAt(fScan, qint64(player.GetMovieCurrSync(0)));
    if (!AddShotMark(fEdits, fShots, at)) {
        fForm->statusBar()->showMessage(QStringLiteral("이 프레임에는 이미 장면 전환이 있습니다."), 5000);
        return false;
    }
    StoreShotEdits(fFile, fEdits);
    RebuildShots();
    fForm->statusBar()->showMessage(QStringLiteral("장면 전환을 %1 ms에 넣었습니다.").arg(at), 5000);
    return true;
}

bool TFormMainWave::RemoveShotAtPlayhead() {
    TPlayerControl& player = fForm->Media()->Player();
    if (fFile.isEmpty() || !player.IsActive()) return false;
    qint64 removed = -1;
    if (!RemoveShotMark(fEdits, fShots, qint64(player.GetMovieCurrSync(0)), &removed)) {
        fForm->statusBar()->showMessage(QStringLiteral("재생 위치 가까이에 장면 전환이 없습니다."), 5000);
        return false;
    }
    StoreShotEdits(fFile, fEdits);
    RebuildShots();
    fForm->statusBar()->showMessage(QStringLiteral("%1 ms의 장면 전환을 지웠습니다.").arg(removed), 5000);
    return true;
}

void TFormMainWave::ShotMarks(qint64 fromMs, qint64 toMs, std::vector<qint64>& out) const {
    auto it = std::lower_bound(fShots.CutsMs.begin(), fShots.CutsMs.end(), fromMs);
    for (; it != fShots.CutsMs.end() && *it <= toMs; ++it) out.push_back(*it);
}

void TFormMainWave::Marks(qint64 fromMs, qint64 toMs, std::vector<TLaneMark>& out) const {
    const TSAMIFile& doc = fForm->Document();
    if (!doc.Filled()) return;
    const int32_t mask = doc.GetLangKind(std::max(0, fForm->Media()->LanguageIndex()));
    const int n = doc.BODY.Count();
    auto mark = [&](int i, const TSAMINode* para) {
        TLaneMark m;
        m.Ms = doc.BODY[i]->iSync;
        m.Key = i;
        m.Clear = para->bIsnbsp;
        if (!m.Clear) m.Text = FirstLinePlain(para->sText);
        out.push_back(std::move(m));
    };
    // The last sync before the stretch: its caption may still be running in it.
    int before = -1;
    TSAMINode* beforePara = nullptr;
    for (int i = 0; i < n; ++i) {
        const TSAMINode* node = doc.BODY[i];
        if (!node->IsSync() || node->iSync > toMs) continue;
        if (node->iSync < fromMs && before >= 0 && node->iSync < doc.BODY[before]->iSync) continue;
        TSAMINode* para = nullptr;
        if (!node->GetSubNode(mask, para, false)) continue;
        if (node->iSync < fromMs)
            before = i, beforePara = para;
        else
            mark(i, para);
    }
    if (before >= 0) mark(before, beforePara);
    std::stable_sort(out.begin(), out.end(), [](const TLaneMark& a, const TLaneMark& b) { return a.Ms < b.Ms; });
}

// ---------------------------------------------------------------------------------------------------------------

void TFormMain::InstallWave() {
    fWave = std::make_unique<TFormMainWave>(this);
    fWave->Install();
    // The lane paints only when asked: a document opened, imported or rebuilt while the player is paused shows
    // on it at once, not at the next seek.
    OnDocumentChanged = [this, previous = std::move(OnDocumentChanged)] {
        if (previous) previous();
        if (fWave && fWave->Lane()) fWave->Lane()->Refresh();
    };
}

void TFormMain::ActWaveLaneExecute() {
    QAction* a = fCommands->Action(QStringLiteral("ActWaveLane"));
    fWave->SetLaneWanted(a ? a->isChecked() : !fWave->LaneWanted());
}

bool TFormMain::WaveRetime(int key, qint64 fromMs, qint64 toMs) {
    if (toMs < 0 || toMs > INT32_MAX || fromMs == toMs) return false;
    const int page = ui.PageControl1->currentIndex();
    // The marks were read from the document; the active view's edits go in first so node and rows agree.
    if (!CommitActiveView()) return false;
    // The key is the node's place when the lane was painted; the commit may have moved it.
    auto fits = [&](int i) {
        const TSAMINode* n = SAMI.BODY[i];
        return n->IsSync() && n->iSync == fromMs;
    };
    int index = key >= 0 && key < SAMI.BODY.Count() && fits(key) ? key : -1;
    const int32_t mask = SAMI.GetLangKind(std::max(0, fMedia->LanguageIndex()));
    for (int i = 0; index < 0 && i < SAMI.BODY.Count(); ++i)
        if (fits(i) && SAMI.BODY[i]->HaveSubNode(mask, false)) index = i;
    if (index < 0) return false;
    TSAMINode* node = SAMI.BODY[index];
    node->ChangeSync(int32_t(toMs));
    SAMI.BodyChanged();
    const QString value = QString::number(toMs);
    if (page == kListPage) {
        // One step of the list's history holds every row of the sync.
        int row = 0;
        for (int i = 0; i < index; ++i) row += ListRowsOf(SAMI.BODY[i]);
        TStrGrid& grid = fSync->Grid();
        TGridUndoJob* job = fSync->History().PutNew(TListAction::laMODIFY);
        job->ReachedDocument = true;
        for (int r = row, end = row + ListRowsOf(node); r < end && r < grid.RowCount(); ++r) {
            job->Add(r, 0, grid.Cell(0, r));
            grid.SetCell(0, r, value);
        }
        SetDataModified(true, TModifiedOf::moList);
    } else {
        // One step of the text view's undo history; the typing before it stays undoable.
        RewriteEditorAsStep();
        fEditorDocSteps = true;
        SetDataModified(true, TModifiedOf::moEdit);
    }
    SetDataModified(true, TModifiedOf::moSAMI);
    // The overlay shows the new timing at the next follower tick instead of keeping the old caption.
    fMedia->Player().ForgetShownCaption();
    if (fWave && fWave->Lane()) fWave->Lane()->Refresh();
    return true;
}

bool TFormMain::WaveNudge(int frames) {
    if (!fMedia->Player().IsActive() || !SAMI.Filled()) return false;
    const int page = ui.PageControl1->currentIndex();
    if (!CommitActiveView()) return false;
    // The current sync: the one of the list's current row, or the last one at or above the caret's line.
    int index = -1;
    if (page == kListPage) {
        const int row = fSync->Grid().Row();
        for (int i = 0, first = 0; row >= 0 && i < SAMI.BODY.Count(); ++i) {
            first += ListRowsOf(SAMI.BODY[i]);
            if (row < first) {
                index = i;
                break;
            }
        }
    } else {
        const int line = ui.CaptionEdit->GetCurrentLineNumber() + 1;
        for (int i = 0; i < SAMI.BODY.Count() && SAMI.BODY[i]->itLine <= line; ++i)
            if (SAMI.BODY[i]->IsSync()) index = i;
    }
    if (index < 0 || !SAMI.BODY[index]->IsSync()) return false;
    const qint64 from = SAMI.BODY[index]->iSync;
    return WaveRetime(index, from, std::max<qint64>(0, from + qint64(frames) * fWave->FrameMs()));
}

void TFormMain::ActWaveNudgeBackExecute() { WaveNudge(-1); }

void TFormMain::ActShotAddExecute() { fWave->AddShotAtPlayhead(); }

void TFormMain::ActShotRemoveExecute() { fWave->RemoveShotAtPlayhead(); }

void TFormMain::ActWaveNudgeForwardExecute() { WaveNudge(1); }
