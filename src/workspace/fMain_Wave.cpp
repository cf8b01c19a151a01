// The audio lane: peaks of the open media computed in the background, the lane under the video following the
// player, and its menu item.
#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/Env.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"
#include "workspace/MainMediaHost.h"
#include "workspace/MainWave.h"
#include "workspace/fMain.h"

namespace {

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

    if (MyEnv && MyEnv->IniFile) {
        fWanted = MyEnv->IniFile->ReadBool(cfg::WAVE_LANE);
        fLane->SetSpanMs(MyEnv->IniFile->ReadInteger(cfg::WAVE_SPAN));
    }
    TPlayerControl* player = &fForm->Media()->Player();
    fLane->PositionSource = [player] { return qint64(player->GetMovieCurrSync(0)); };
    fLane->MarksSource = [this](qint64 from, qint64 to, std::vector<TLaneMark>& out) { Marks(from, to, out); };
    connect(player, &TPlayerControl::PositionTicked, this, &TFormMainWave::PlayerTick);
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
    if (QAction* a = fForm->Commands().Action(QStringLiteral("ActWaveLane"))) a->setChecked(fWanted);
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
        fNoAudio = false;
        fLane->ClearPeaks();
        fProgress->hide();
        if (file.isEmpty()) fJob.Cancel();
        else fJob.Start(file);  // from the cache at once, else in the background
    }
    if (fLane->isVisible()) {
        if (MyEnv && MyEnv->IniFile && MyEnv->IniFile->ReadInteger(cfg::WAVE_SPAN) != fLane->SpanMs())
            MyEnv->IniFile->WriteInteger(cfg::WAVE_SPAN, fLane->SpanMs());
        fLane->SetFollowing(player.Playing());
    }
    UpdateVisibility();
}

void TFormMainWave::Marks(qint64 fromMs, qint64 toMs, std::vector<TLaneMark>& out) const {
    const TSAMIFile& doc = fForm->Document();
    if (!doc.Filled()) return;
    const int32_t mask = doc.GetLangKind(std::max(0, fForm->Media()->LanguageIndex()));
    const int n = doc.BODY.Count();
    for (int i = 0; i < n; ++i) {
        const TSAMINode* node = doc.BODY[i];
        if (!node->IsSync() || node->iSync < fromMs || node->iSync > toMs) continue;
        TSAMINode* para = nullptr;
        if (!node->GetSubNode(mask, para, false)) continue;
        TLaneMark m;
        m.Ms = node->iSync;
        m.Key = i;
        m.Clear = para->bIsnbsp;
        if (!m.Clear) m.Text = FirstLinePlain(para->sText);
        out.push_back(std::move(m));
    }
    std::stable_sort(out.begin(), out.end(), [](const TLaneMark& a, const TLaneMark& b) { return a.Ms < b.Ms; });
}

// ---------------------------------------------------------------------------------------------------------------

void TFormMain::InstallWave() {
    fWave = std::make_unique<TFormMainWave>(this);
    fWave->Install();
}

void TFormMain::ActWaveLaneExecute() {
    QAction* a = fCommands->Action(QStringLiteral("ActWaveLane"));
    fWave->SetLaneWanted(a ? a->isChecked() : !fWave->LaneWanted());
}
