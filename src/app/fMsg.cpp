// Message box routing and the headless implementation on standard error.
#include "app/fMsg.h"

#include <cstdio>

namespace {

// Used whenever no GUI implementation is installed. It writes the text to standard error, flushed
// at once, and answers with the layout's first button.
class THeadlessMessageUI : public IMessageUI {
public:
    int ShowBox(const QString& text, int layout, int) override {
        std::fprintf(stderr, "Calvetta: %s\n", text.toUtf8().constData());
        std::fflush(stderr);
        return DefaultAnswer(layout);
    }
    bool Prompt(const QString& caption, const QString& prompt, QString&) override {
        std::fprintf(stderr, "Calvetta: %s: %s\n", caption.toUtf8().constData(), prompt.toUtf8().constData());
        std::fflush(stderr);
        // The prompt is never answered, so PromptText returns an empty string.
        return false;
    }
};

THeadlessMessageUI gHeadless;
IMessageUI* gUI = nullptr;

}  // namespace

void SetMessageUI(IMessageUI* ui) { gUI = ui; }
IMessageUI* MessageUI() { return gUI ? gUI : &gHeadless; }

int MessageBoxLayout(int b) {
    auto has = [b](int m) { return (b & m) == m; };
    // The checks run in this order and extra bits are dropped. For example, mbOK|mbCancel|mbYes
    // gives mbOK|mbCancel, and mbYes|mbNo|mbCancel keeps all three. A set matching none, such as
    // mbAbort|mbIgnore, falls back to mbOK.
    if (has(mbOK | mbCancel)) return mbOK | mbCancel;
    if (b == mbOK) return mbOK;
    if (has(mbYes | mbNo | mbCancel)) return mbYes | mbNo | mbCancel;
    if (has(mbYes | mbNo)) return mbYes | mbNo;
    if (has(mbRetry | mbCancel)) return mbRetry | mbCancel;
    return mbOK;
}

int DefaultAnswer(int layout) {
    // Yes is tested before Retry. So mbYes|mbNo|mbCancel answers idYes, mbRetry|mbCancel answers
    // idRetry, and the OK layouts answer idOK.
    if (layout & mbYes) return idYes;
    if (layout & mbRetry) return idRetry;
    return idOK;
}

int ShowMessageBox(const QString& text, int buttons, int kind) {
    return MessageUI()->ShowBox(text, MessageBoxLayout(buttons), kind);
}

int AskQuestion(const QString& text, int buttons) { return ShowMessageBox(text, buttons, mkQuestion); }

QString PromptText(const QString& caption, const QString& prompt, const QString& defaultText) {
    QString value = defaultText;
    // A cancelled prompt gives an empty string, not the default text; the implementation edits
    // value in place.
    return MessageUI()->Prompt(caption, prompt, value) ? value : QString();
}

QString DialogResultName(int code) {
    switch (code) {
        case idOK: return QStringLiteral("OK");
        case idCancel: return QStringLiteral("CANCEL");
        case idAbort: return QStringLiteral("ABORT");
        case idRetry: return QStringLiteral("RETRY");
        case idIgnore: return QStringLiteral("IGNORE");
        case idYes: return QStringLiteral("YES");
        case idNo: return QStringLiteral("NO");
        default: return QStringLiteral("UNKNOWN");
    }
}
