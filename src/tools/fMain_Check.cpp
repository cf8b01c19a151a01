// The main window's check command with the way back from a finding to its line, and the home page command.
#include <QApplication>
#include <QHash>
#include <QStatusBar>
#include <memory>
#include <QDesktopServices>
#include <QTableView>

#include "app/Env.h"
#include "app/Settings.h"
#include "app/TimingSettings.h"
#include "app/fMsg.h"
#include "document/SpellCheck.h"
#include "document/StrList.h"
#include "document/TimingRules.h"
#include "editor/SciEdit.h"
#include "tools/fCheckReport.h"
#include "workspace/MainSync.h"
#include "workspace/MainWave.h"
#include "workspace/fMain.h"

namespace {

constexpr int kTextPage = 0;

int Limit(const TSetting& s) {
    return MyEnv && MyEnv->IniFile ? MyEnv->IniFile->ReadInteger(s) : QString::fromLatin1(s.Default).toInt();
}


class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { Restore(); }
    // Before a message: the box must not show the hourglass.
    void Restore() {
        if (fOn) QApplication::restoreOverrideCursor();
        fOn = false;
    }

private:
    bool fOn = true;
};

}  // namespace

void TFormMain::ActCheckExecute() {
    TBusyCursor busy;
    try {
        // Neither line-break tidying nor line insertion: the report must name the lines the user sees.
        CommitView(ui.PageControl1->currentIndex(), TCommitMode::cmChanged, loNone);
    } catch (const ECalvettaError& e) {
        busy.Restore();
        ShowMessageBox(e.Message, mbOK, mkError);
        return;
    }
    if (!SAMI.Filled()) {
        busy.Restore();
        ShowMessageBox(QStringLiteral(" 검증할 자막이 없습니다."), mbOK, mkInformation);
        return;
    }
    TStrList report;
    SAMI.CheckSMI(report, Limit(cfg::MIN), Limit(cfg::MAX), Limit(cfg::MAX_CHAR_PER_LINE));
    QStringList lines = report.ToStringList();

    // The timing rules, in frames of the open film, as a section before the report's last line.
    const TTimingLimits limits = TimingLimitsFromSettings();
    const double fps = fWave ? fWave->FrameRate() : kFallbackFrameRate;
    const TShotList shots = fWave ? fWave->Shots() : TShotList();
    const QVector<TTimingFinding> findings = CheckTimingRules(SAMI, shots, fps, limits);
    const QStringList section = TimingReport(findings, SAMI, fps, int(shots.CutsMs.size()), limits);
    const qsizetype at = lines.isEmpty() ? 0 : lines.size() - 1;
    for (qsizetype i = 0; i < section.size(); ++i) lines.insert(at + i, section[i]);
    // The fixes by the text of their report lines: an edit of the report, or a fix made, leaves a line without one.
    auto fixes = std::make_shared<QHash<QString, TTimingFinding>>();
    for (const TTimingFinding& f : findings)
        if (f.Fixable) fixes->insert(TimingFindingLine(f, fps, limits), f);

    const bool spelling = MyEnv && MyEnv->IniFile ? MyEnv->IniFile->ReadBool(cfg::SPELL_CHECK) : true;
    if (spelling && TSpellCheck::Instance().Available()) {
        // In the text view the words are found in the text as shown: the document may hold line breaks that
        // tidying at load inserted, which would move a word's line.
        if (ui.PageControl1->currentIndex() == kTextPage)
            AppendSpellReport(SAMI, SpellCheckSamiText(ui.CaptionEdit->GetTextStr()), lines);
        else
            AppendSpellReport(SAMI, lines);
    }
    TFormSyncCheck* window = TFormSyncCheck::ShowReport(lines, this);
    window->OnGoToLine = [this](int line) { GoToCheckFinding(line); };
    window->CanFix = [fixes](const QString& line) { return fixes->contains(line); };
    window->OnFix = [this, fixes](const QString& line) {
        const auto it = fixes->constFind(line);
        if (it == fixes->constEnd() || !FixTimingFinding(*it)) return false;
        fixes->erase(it);
        return true;
    };
    window->UpdateFixButton();
}

bool TFormMain::FixTimingFinding(const TTimingFinding& f) {
    // The report's findings hold the body as it was checked; a document changed since gets no guessed fix.
    if (!CommitActiveView()) return false;
    if (f.EndNode < 0 || f.EndNode >= SAMI.BODY.Count() || !SAMI.BODY[f.EndNode]->IsSync() ||
        SAMI.BODY[f.EndNode]->iSync != f.EndMs || f.StartNode < 0 || f.StartNode >= SAMI.BODY.Count() ||
        SAMI.BODY[f.StartNode]->iSync != f.StartMs) {
        ShowMessageBox(QStringLiteral("검증한 뒤에 자막이 바뀌었습니다. 다시 검증(F11)하세요."), mbOK, mkInformation);
        return false;
    }
    if (!WaveRetime(f.EndNode, f.EndMs, f.FixMs)) return false;
    statusBar()->showMessage(QStringLiteral("끝 싱크를 %1 에서 %2 로 고쳤습니다.").arg(f.EndMs).arg(f.FixMs), 5000);
    return true;
}

void TFormMain::GoToCheckFinding(int line) {
    if (ui.PageControl1->currentIndex() == kTextPage) {
        Sync().SelTextLine(line, true);
        activateWindow();
        ui.CaptionEdit->setFocus();
        return;
    }
    // The list holds one row per paragraph, comment and raw text of the body, in order: the finding's row is found
    // by counting, so that a sync out of order (what the check reports) or a repeated sync value still leads to
    // its own row. A finding on a sync tag that stands on a line of its own leads to its first paragraph; one on a
    // later line of a paragraph (a misspelt word) to that paragraph.
    int row = 0, found = -1;
    const TSAMINode *foundSync = nullptr, *foundPara = nullptr;
    int spanRow = -1;
    const TSAMINode *spanSync = nullptr, *spanPara = nullptr;
    for (int i = 0; i < SAMI.BODY.Count() && found < 0; ++i) {
        const TSAMINode* n = SAMI.BODY[i];
        if (!n->IsSync()) {
            if (n->cType != TSMINodeType::TYPE_PARM) ++row;
            continue;
        }
        const int first = row;
        for (const TSAMINode* p = n->SubNode; p; p = p->SubNode, ++row) {
            if (p->itLine == line) {
                found = row;
                foundSync = n;
                foundPara = p;
                break;
            }
            if (p->itLine < line && p->itLine + p->sText.count(QLatin1Char('\n')) >= line) {
                spanRow = row;
                spanSync = n;
                spanPara = p;
            }
        }
        if (found < 0 && n->itLine == line && n->SubNode) {
            found = first;
            foundSync = n;
            foundPara = n->SubNode;
        }
    }
    if (found < 0 && spanSync) {
        found = spanRow;
        foundSync = spanSync;
        foundPara = spanPara;
    }
    TStrGrid& grid = Sync().Grid();
    if (found >= 0 && found < grid.RowCount() && grid.Cell(0, found) == QString::number(foundSync->iSync)) {
        grid.SetRow(found);
        if (QTableView* view = grid.View()) view->scrollTo(view->currentIndex(), QAbstractItemView::PositionAtCenter);
    } else if (foundSync) {
        // The list was changed since the check: the row by sync value and class.
        Sync().SelTextSyncLine(foundSync->iSync, foundPara->sClass.isEmpty() ? QStringLiteral(">") : foundPara->sClass,
                               true);
    }
    activateWindow();
    ui.sgBodyList->setFocus();
}

// No home page is named until the project has one; the menu item stays hidden till then.
QUrl TFormMain::HomePageUrl() { return QUrl(); }

void TFormMain::ActGoHomeExecute() {
    const QUrl url = HomePageUrl();
    if (url.isEmpty()) return;
    const bool opened = OnOpenUrl ? OnOpenUrl(url) : QDesktopServices::openUrl(url);
    // Without a browser the desktop says nothing; the user gets the address to open by hand.
    if (!opened)
        ShowMessageBox(
            QStringLiteral("이 주소를 열 프로그램을 찾지 못했습니다. 웹 브라우저에서 직접 여세요.\n") + url.toString(),
            mbOK, mkWarning);
}
