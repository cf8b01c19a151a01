// The macro expander of the hot keys.
#include "script/Macro.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "app/fMsg.h"
#include "script/VelArith.h"
#include "script/uVelScript.h"

namespace {

// Kept per thread, so expansions running on different threads do not count toward each other's
// limit.
thread_local int tDepth = 0;

// Counts one running expansion for as long as it lives.
struct TDepthGuard {
    TDepthGuard() {
        // Throws before counting, so a refused expansion leaves the depth unchanged. Goto and Calc
        // re-enter Execute through ActOnTag, and each nested level adds one.
        if (tDepth >= TSAMIMacro::MaxDepth)
            throw EVelScriptError(QStringLiteral("매크로가 너무 깊게 중첩되었습니다 (") +
                                  QString::number(TSAMIMacro::MaxDepth) + QStringLiteral("단계)"));
        ++tDepth;
    }
    ~TDepthGuard() { --tDepth; }
    // Not copyable, so each counted expansion is uncounted exactly once.
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;
};

bool StartsWith(const QString& tag, const char* word) {
    return tag.startsWith(QLatin1String(word), Qt::CaseInsensitive);
}

bool IsWord(const QString& tag, const char* word) { return tag.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

// The tag's text after its first Skip characters, without the closing bracket.
QString Inner(const QString& tag, qsizetype skip) {
    // For example, Inner("<gotoline 12>", 10) gives "12"; a tag no longer than skip gives an empty
    // string.
    const qsizetype end = tag.endsWith(QLatin1Char('>')) ? tag.size() - 1 : tag.size();
    return end > skip ? tag.mid(skip, end - skip) : QString();
}

bool AllDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

int32_t CalcOperand(const QString& text) {
    int32_t v = 0;
    // The pattern in Calc allows any number of digits, so an operand too large for 32 bits reaches
    // VelConvertError here.
    if (!VelReadInt32(text, v)) VelConvertError(text);
    return v;
}

}  // namespace

int TSAMIMacro::Depth() { return tDepth; }

QString TSAMIMacro::Execute(const QString& str) {
    TDepthGuard guard;
    QString result;
    qsizetype pos = 0;
    const qsizetype n = str.size();
    while (pos < n) {
        const qsizetype open = str.indexOf(QLatin1Char('<'), pos);
        if (open < 0) {
            result += QStringView(str).mid(pos);
            break;
        }
        result += QStringView(str).mid(pos, open - pos);
        // The tag runs to the ">" that closes it, nested pairs counted; an unclosed one takes the rest.
        int level = 0;
        qsizetype end = open;
        // Nested pairs are counted, so "<calc <x>+1>" is a single tag whose inner part Calc
        // expands.
        for (; end < n; ++end) {
            if (str[end] == QLatin1Char('<'))
                ++level;
            else if (str[end] == QLatin1Char('>') && --level == 0)
                break;
        }
        // An unclosed tag takes the rest of the string, and the loop then ends.
        const qsizetype tagEnd = end < n ? end + 1 : n;
        result += ActOnTag(str.mid(open, tagEnd - open));
        pos = tagEnd;
    }
    return result;
}

QString TSAMIMacro::ActOnTag(const QString& tag) {
    if (IsWord(tag, "<newline>") || IsWord(tag, "<nl>")) return QStringLiteral("\n");
    if (IsWord(tag, "<tab>")) return QStringLiteral("\t");
    // A bare tag such as <sync>, in any case, becomes a request named by the lower-case word.
    for (const char* word : {"sync", "color", "seltext", "duration", "curlinenum", "curlinesync", "inputbox"})
        if (tag.size() == qsizetype(strlen(word)) + 2 && IsWord(Inner(tag, 1), word) && tag.endsWith(QLatin1Char('>')))
            return Request(QLatin1String(word));
    // <ctrl+1> through <ctrl+7> send "ctrl+N".
    if (tag.size() == 8 && StartsWith(tag, "<ctrl+") && tag[6] >= QLatin1Char('1') && tag[6] <= QLatin1Char('7') &&
        tag[7] == QLatin1Char('>'))
        return Request(tag.mid(1, 6).toLower());
    if (IsWord(tag, "<sel curline>") || IsWord(tag, "<sel synctext>")) {
        Request(Inner(tag, 1).toLower());
        return QString();
    }
    // Both spellings send the same request. Goto expands the argument first and returns any
    // non-numeric result as plain text.
    if (StartsWith(tag, "<gotosyncmovie ") || StartsWith(tag, "<gotomovie "))
        return Goto(QStringLiteral("gotosyncmovie "), Inner(tag, tag.indexOf(QLatin1Char(' ')) + 1));
    if (StartsWith(tag, "<gotosyncsami ") || StartsWith(tag, "<gotosami "))
        return Goto(QStringLiteral("gotosyncsami "), Inner(tag, tag.indexOf(QLatin1Char(' ')) + 1));
    if (StartsWith(tag, "<gotoline ")) return Goto(QStringLiteral("gotoline "), Inner(tag, 10));
    if (StartsWith(tag, "<calc ")) return Calc(tag);
    if (StartsWith(tag, "<script file=")) {
        QString file = Inner(tag, 13).trimmed();
        // A bare name or a relative path is looked for in the scripts folder.
        if (!file.contains(QLatin1Char(':')) && !QDir::isAbsolutePath(file)) file = ScriptFolder + file;
        if (!QFileInfo::exists(file)) {
            ShowMessageBox(QStringLiteral("파일 [") + file + QStringLiteral("] 이 존재하지 않습니다"), mbOK,
                           mkInformation);
            return QString();
        }
        return RunScript(file, true);
    }
    if (IsWord(tag, "<script edit>")) {
        const QString text = OnEditorText ? OnEditorText() : QString();
        return text.isEmpty() ? QString() : RunScript(text, false);
    }
    if (StartsWith(tag, "<script str=")) {
        // Tags inside the string are expanded before the script runs, and an empty result runs
        // nothing.
        const QString text = Execute(Inner(tag, 12).trimmed()).trimmed();
        return text.isEmpty() ? QString() : RunScript(text, false);
    }
    if (StartsWith(tag, "<sel ") && tag.contains(QLatin1Char(':')))
        return Request(QStringLiteral("selrange ") + Inner(tag, 5));
    // Any tag not recognised here is kept exactly as written.
    return tag;
}

QString TSAMIMacro::Goto(const QString& request, const QString& arg) {
    const QString x = Execute(arg);
    // AllDigits rejects empty text and signs, so "" or "-5" come back as text instead of a
    // request.
    if (!AllDigits(x)) return x;
    Request(request + x);
    return QString();
}

QString TSAMIMacro::Calc(const QString& tag) {
    static const QRegularExpression kCalc(
        QStringLiteral("^\\s*([+\\-]?[0-9]+)\\s*([*/+\\-]{1})\\s*([+\\-]??[0-9]+)\\s*$"));
    // Expands the tag without its leading "<", so tags in the operands are replaced. mid(5) drops
    // "calc ", and the text is cut at the first ">": "<calc 7*6>" gives "7*6" and then "42".
    // Without a match, the expanded text returns with its "<" put back.
    const QString expanded = Execute(tag.mid(1));
    QString expr = expanded.mid(5);
    const qsizetype close = expr.indexOf(QLatin1Char('>'));
    if (close >= 0) expr.truncate(close);
    const QRegularExpressionMatch m = kCalc.match(expr);
    if (!m.hasMatch()) return QStringLiteral("<") + expanded;
    const int32_t a = CalcOperand(m.captured(1));
    const int32_t b = CalcOperand(m.captured(3));
    // 32-bit arithmetic that wraps; the one undefined case of division (the smallest number by -1) wraps too.
    const auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); };
    int32_t r = 0;
    // The default branch is "/", which truncates toward zero, so -7/2 gives -3.
    switch (m.captured(2)[0].toLatin1()) {
        case '*': r = wrap(int64_t(a) * int64_t(b)); break;
        case '+': r = wrap(int64_t(a) + int64_t(b)); break;
        case '-': r = wrap(int64_t(a) - int64_t(b)); break;
        default:
            if (b == 0) VelZeroDivide();
            r = wrap(int64_t(a) / int64_t(b));
            break;
    }
    return QString::number(r);
}

QString TSAMIMacro::RunScript(const QString& source, bool fromFile) {
    // Script errors and running out of memory show a message and expand to nothing; other
    // exceptions pass to the caller.
    try {
        TVelScript script;
        // OnPrepareScript sets the script up before its source is loaded.
        if (OnPrepareScript) OnPrepareScript(script);
        if (fromFile)
            script.LoadFromFile(source);
        else
            script.LoadFromString(source, ScriptFolder);
        return script.Execute();
    } catch (const ECalvettaError& e) {
        ShowMessageBox(e.Message, mbOK, mkError);
    } catch (const std::bad_alloc&) {
        ShowMessageBox(QStringLiteral("메모리가 부족하여 스크립트를 끝까지 실행하지 못했습니다"), mbOK, mkError);
    }
    return QString();
}

QString MacroKeyText(TSAMIMacro& macro, const QString& slotText) {
    QString text = macro.Execute(slotText);
    // A result ending in a newline gets a second one, so "abc<nl>" gives "abc\n\n".
    if (text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    return text;
}

QString MacroScriptFolder(const QString& progPath, const QString& userPath) {
    // A user's own scripts folder wins: an installed program's shipped folder cannot take the scripts they save.
    if (userPath != progPath && QFileInfo(userPath + QStringLiteral("Scripts")).isDir())
        return userPath + QStringLiteral("Scripts/");
    // Both paths must end with a separator, because the folder names are appended directly. After
    // the user's own folder, the order is: the program's Scripts, then its scripts, then a Scripts
    // path in the program folder if that folder is writable, and finally the user's Scripts path.
    for (const char* name : {"Scripts", "scripts"})
        if (QFileInfo(progPath + QLatin1String(name)).isDir()) return progPath + QLatin1String(name) + QLatin1Char('/');
    if (QFileInfo(progPath).isWritable()) return progPath + QStringLiteral("Scripts/");
    return userPath + QStringLiteral("Scripts/");
}
