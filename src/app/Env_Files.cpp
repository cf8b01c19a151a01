// The environment's files: log lines and clean-up, header templates, the colouring file.
#include <QDir>
#include <QFile>
#include <ctime>

#include "app/Env.h"
#include "document/Errors.h"

namespace {

// A template line that starts with this marker, in any case, opens a section named by the rest of
// the line; a line starting with kEndClass closes it. LoadHeader and LoadClassList both read the
// file this way.
const QLatin1String kStartClass("=START_CLASS:");
const QLatin1String kEndClass("=END_CLASS");

// Ends a line at a lone CR, a lone LF or a CR followed by LF, and adds no empty line after a final
// break: "a\r\nb\n" gives {"a", "b"}, "a\n\nb" gives {"a", "", "b"} and empty text gives an empty
// list.
QStringList SplitLines(const QString& text) {
    QStringList lines;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
        lines.append(text.mid(pos, end - pos));
        pos = end;
        if (pos < n && text[pos] == u'\r') ++pos;
        if (pos < n && text[pos] == u'\n') ++pos;
    }
    return lines;
}

// The log is written in code page 949; a character it cannot hold becomes "?" rather than
// costing the line.
QByteArray LogBytes(QString text) {
    QByteArray out;
    qsizetype bad = 0;
    // UnicodeToCp949 reports in bad the index of the first character it could not convert; that
    // character becomes "?" and the whole text is converted again, until a pass succeeds.
    while (!UnicodeToCp949(text, out, &bad)) {
        // A high surrogate with any unit after it is replaced together with that unit, so one
        // character outside the code page gives one "?", not two.
        const qsizetype len = (text[bad].isHighSurrogate() && bad + 1 < text.size()) ? 2 : 1;
        text.replace(bad, len, QLatin1Char('?'));
    }
    return out;
}

// Leading and trailing spaces are allowed (" 10 " gives 10); any other text toInt rejects raises
// EConvertError, which ParseStyleItem passes on for size and charset.
int ReadStyleInt(const QString& value) {
    bool ok = false;
    const int v = value.trimmed().toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value));
    return v;
}

}  // namespace

// Computed in 64 bits and then cut to 32, so the value wraps after 2^32 ms, about 49.7 days; log
// lines use only its last four digits.
uint32_t TickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

QString FormatLogLine(const QTime& time, uint32_t counter, const QString& msg) {
    return QStringLiteral("%1.%2  %3")
        .arg(time.toString(QStringLiteral("HH:mm:ss")))
        .arg(counter % 10000, 4, 10, QLatin1Char('0'))
        .arg(msg);
}

// The yyyyMMdd part makes the name order the date order, which CleanLogFolder relies on when it
// sorts by name.
QString LogFileName(const QDate& date) {
    return QStringLiteral("LOG") + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

void TMyEnv::WriteLog(const QString& msg) const {
    const QString folder = LogFolder();
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) throw EFileError(QStringLiteral("Cannot create ") + folder);
    const QDateTime now = QDateTime::currentDateTime();
    QFile file(folder + LogFileName(now.date()));
    // Each call opens, appends and closes, so all lines of one day collect in one file; the date
    // is read per call, so a run that passes midnight moves on to a new file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(file.fileName(), file.errorString()));
    // The CRLF is added after the conversion, so it is never touched by the "?" replacement.
    const QByteArray line = LogBytes(FormatLogLine(now.time(), TickCount(), msg)) + "\r\n";
    if (file.write(line) != line.size() || !file.flush())
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(file.fileName(), file.errorString()));
}

void TMyEnv::CleanLogFolder() const {
    // Seven files when no settings file is open; LoadComplete calls this only after IniFile is
    // set.
    const int keep = IniFile ? IniFile->ReadInteger(cfg::LOG_KEEP_CNT) : 7;
    QDir dir(LogFolder());
    if (!dir.exists()) return;
    // Names sort by their date; only one file goes per start, so a lowered count takes effect slowly.
    QStringList names = dir.entryList({QStringLiteral("LOG*.log")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // With keep 7 and ten files, one start leaves nine; three starts are needed to get down to
    // seven.
    if (names.size() > keep) dir.remove(names.first());
}

QStringList DefaultHeader(const QString& title) {
    const QString t = title.isEmpty() ? QStringLiteral("제목을 적어 주세요.") : title;
    return {
        QStringLiteral("<SAMI>"),
        QStringLiteral("<HEAD>"),
        QStringLiteral("<Title>%1</Title>").arg(t),
        QStringLiteral("<Style TYPE=\"text/css\"><!--"),
        QStringLiteral("P {margin-left:2pt; margin-right:2pt; margin-bottom:1pt; margin-top:1pt;"),
        QStringLiteral("   text-align:center; font-size:20pt; font-family:Arial, sans-serif;"),
        QStringLiteral("   font-weight:bold; color:white;}"),
        QStringLiteral(".KR {Name:Korean; Lang:ko-KR; SAMIType:CC;}"),
        QStringLiteral("-->"),
        QStringLiteral("</Style>"),
        QStringLiteral("<!--"),
        QStringLiteral("  자막 제작 : "),
        QStringLiteral("  제작 날짜 : "),
        QStringLiteral("-->"),
        QStringLiteral("</HEAD>"),
        QStringLiteral("<BODY>"),
    };
}

void TMyEnv::LoadHeader(const QString& className, const QString& title, QStringList& header,
                        const QStringList* headerList) const {
    header.clear();
    QStringList read;
    // The local list read holds the file's lines so that headerList can point at them for the rest
    // of the call.
    if (!headerList) {
        read = SplitLines(ReadTextFile(HeaderFileName));
        headerList = &read;
    }
    // Lines before the first matching start marker are skipped; the lines after it are collected
    // up to an end marker, or up to the end of the file when there is none. Neither marker is
    // copied, but a second start marker inside the section is copied as an ordinary line.
    bool inSection = false;
    for (const QString& line : *headerList) {
        if (!inSection) {
            // A prefix test: "KR" takes a section "KRCC" that comes first, "" the first section.
            inSection = line.startsWith(kStartClass + className, Qt::CaseInsensitive);
        } else if (line.startsWith(kEndClass, Qt::CaseInsensitive)) {
            break;
        } else {
            header.append(line);
        }
    }
    if (header.isEmpty()) header = DefaultHeader(title);
}

void TMyEnv::LoadClassList(QStringList& classList) const {
    classList.clear();
    for (const QString& line : SplitLines(ReadTextFile(HeaderFileName)))
        if (line.startsWith(kStartClass, Qt::CaseInsensitive)) classList.append(line.mid(kStartClass.size()));
    if (classList.isEmpty()) classList.append(QStringLiteral("ENCC"));
}

TSciStyleItem ParseStyleItem(const QString& text, int number) {
    TSciStyleItem item;
    item.Number = number;
    QString items = text;
    // Commas and spaces both separate parts, so "fore:clRed, bold" equals "fore:clRed bold"; a
    // font name containing a space is cut there, and the rest is ignored as an unknown word.
    items.replace(QLatin1Char(','), QLatin1Char(' '));
    for (const QString& part : items.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        // Only the word is lower-cased; the value after the first colon keeps its case. A later
        // part of the same kind overwrites an earlier one.
        const QString word = (colon < 0 ? part : part.left(colon)).toLower();
        const QString value = colon < 0 ? QString() : part.mid(colon + 1);
        if (word == QLatin1String("fore"))
            item.ForeColor = StringToColor(value);
        else if (word == QLatin1String("back"))
            item.BackColor = StringToColor(value);
        else if (word == QLatin1String("font"))
            item.FontName = value;
        else if (word == QLatin1String("size"))
            item.FontSize = ReadStyleInt(value);
        else if (word == QLatin1String("charset"))
            item.CharSet = ReadStyleInt(value);
        else if (word == QLatin1String("bold"))
            item.FontStyles |= fsBold;
        else if (word == QLatin1String("italic"))
            item.FontStyles |= fsItalic;
    }
    return item;
}

// A missing section leaves a style with only its name, lexer and style bits. An EConvertError from
// ParseStyleItem leaves the style holding the keywords and the styles numbered before the failing
// one.
void BuildLexerStyle(const TIniStore& ini, const QString& section, int lexer, int styleBits, TSciLexerStyle& style) {
    style.Clear();
    style.SetName(section);
    style.SetLexer(lexer);
    style.SetStyleBits(styleBits);
    // Reads keywords.0 to keywords.2 and style.0 to style.11; an empty keyword list or a blank
    // style is left out, and each style keeps its key's number.
    for (int k = 0; k <= 2; ++k) {
        const QString words = ini.ReadString(section, QStringLiteral("keywords.%1").arg(k), QString());
        if (!words.isEmpty()) style.AddKeywords(k, words);
    }
    for (int i = 0; i <= 11; ++i) {
        const QString value = ini.ReadString(section, QStringLiteral("style.%1").arg(i), QString());
        if (!value.trimmed().isEmpty()) style.AddStyle(ParseStyleItem(value, i));
    }
}
