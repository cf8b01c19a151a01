// The main window's check command with the way back from a finding to its line, and the home page command.
#include <QApplication>
#include <QDesktopServices>
#include <QTableView>

#include "app/Env.h"
#include "app/Settings.h"
#include "app/fMsg.h"
#include "document/StrList.h"
#include "editor/SciEdit.h"
#include "tools/fCheckReport.h"
#include "workspace/MainSync.h"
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
    TFormSyncCheck* window = TFormSyncCheck::ShowReport(report.ToStringList(), this);
    window->OnGoToLine = [this](int line) { GoToCheckFinding(line); };
}

void TFormMain::GoToCheckFinding(int line) {
    if (ui.PageControl1->currentIndex() == kTextPage) {
        Sync().SelTextLine(line, true);
        activateWindow();
        ui.CaptionEdit->setFocus();
        return;
    }
    // The list has no line numbers: the row is found by the paragraph's sync and class. A finding on a sync
    // tag that stands on a line of its own names no paragraph; its first paragraph stands for it.
    const TSAMINode* sync = nullptr;
    const TSAMINode* para = nullptr;
    for (int i = 0; i < SAMI.BODY.Count() && !para; ++i) {
        const TSAMINode* s = SAMI.BODY[i];
        if (!s->IsSync()) continue;
        for (const TSAMINode* p = s->SubNode; p && !para; p = p->SubNode)
            if (p->itLine == line) {
                sync = s;
                para = p;
            }
        if (!sync && s->itLine == line) sync = s;
    }
    if (sync) {
        if (!para) para = sync->SubNode;
        const QString cls = para && !para->sClass.isEmpty() ? para->sClass : QStringLiteral(">");
        Sync().SelTextSyncLine(sync->iSync, cls, true);
    }
    activateWindow();
    ui.sgBodyList->setFocus();
}

QUrl TFormMain::HomePageUrl() { return QUrl(QStringLiteral("https://calvetta.invalid/")); }

void TFormMain::ActGoHomeExecute() {
    const QUrl url = HomePageUrl();
    const bool opened = OnOpenUrl ? OnOpenUrl(url) : QDesktopServices::openUrl(url);
    // Without a browser the desktop says nothing; the user gets the address to open by hand.
    if (!opened)
        ShowMessageBox(
            QStringLiteral("이 주소를 열 프로그램을 찾지 못했습니다. 웹 브라우저에서 직접 여세요.\n") + url.toString(),
            mbOK, mkWarning);
}
