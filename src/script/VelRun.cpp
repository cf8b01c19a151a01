// Headless script run: the command-line "Calvetta job.vel a b" mode.
#include "script/VelRun.h"

#include "app/fMsg.h"
#include "script/uVelScript.h"

namespace {

// Passes every box on to the installed one and counts those with the error icon: a script that reports
// its own failure that way (a missing input file, a wrong argument) ends the run with status 1, so shell
// scripts and batch jobs can tell.
class TErrorBoxCounter : public IMessageUI {
public:
    TErrorBoxCounter() : fInner(MessageUI()) { SetMessageUI(this); }
    ~TErrorBoxCounter() override { SetMessageUI(fInner); }
    int ShowBox(const QString& text, int layout, int kind) override {
        if (kind == mkError) ++Errors;
        return fInner->ShowBox(text, layout, kind);
    }
    bool Prompt(const QString& caption, const QString& prompt, QString& value) override {
        return fInner->Prompt(caption, prompt, value);
    }
    int Errors = 0;

private:
    IMessageUI* fInner;
};

}  // namespace

int RunScriptFile(const QString& fileName, const QStringList& args) {
    try {
        TErrorBoxCounter errors;
        {
            TVelScript script;
            for (const QString& a : args) script.PutArg(a);
            script.LoadFromFile(fileName);
            script.Execute();
        }
        return errors.Errors > 0 ? 1 : 0;
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    } catch (const std::bad_alloc&) {
        ShowMessageBox(QStringLiteral("메모리가 부족하여 스크립트를 끝까지 실행하지 못했습니다"), mbOK, mkError);
    }
    return 1;
}
