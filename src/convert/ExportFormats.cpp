// The Windows Media script export and the plain text lines of a document.
#include "convert/ExportFormats.h"

#include <QRegularExpression>

#include "document/SAMIFile.h"
#include "document/TextFile.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Whether XML 1.0 can carry the character at all (as text or as a reference).
bool XmlChar(char16_t c) {
    // Below U+0020 only tab, LF and CR pass, so U+0001 is dropped; above it, only U+FFFE and
    // U+FFFF are refused here, and lone surrogates are caught by the caller.
    if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

// Strips every character at or below U+0020 from both ends, not only spaces; a text made only of
// such characters gives an empty string.
QString TrimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

}  // namespace

QString AsfCommandText(const QString& paragraphText, bool clearing) {
    if (clearing) return QStringLiteral("&amp;nbsp;");
    static const QRegularExpression leadingTag(QStringLiteral("^(<[ \\t]*P[^>]*>)(.*?)$"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString t = paragraphText;
    // Only a text that begins with "<" can begin with a paragraph tag; most do not, and skip the matcher.
    if (t.startsWith(QLatin1Char('<'))) {
        const QRegularExpressionMatch m = leadingTag.match(t);
        if (m.hasMatch()) t = m.captured(2);
    }
    // Trimming comes before the CR LF removal, so only inner breaks are joined: " a\r\nb " becomes
    // "ab", with no space between.
    t = TrimBlanks(t);
    t.remove(kCrLf);
    QString out;
    // An extra quarter leaves room for the entities, which are longer than the characters they
    // replace.
    out.reserve(t.size() + t.size() / 4);
    const qsizetype n = t.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = t[i].unicode();
        switch (c) {
            case u'&': out += QLatin1String("&amp;"); continue;
            case u'"': out += QLatin1String("&quot;"); continue;
            case u'<': out += QLatin1String("&lt;"); continue;
            case u'>': out += QLatin1String("&gt;"); continue;
            // The circled small c stands for the copyright sign. XML knows no "&copy;" or "&reg;", so
            // both are written as character references.
            case 0x24D2: out += QLatin1String("&#169;"); continue;
            case 0x00AE: out += QLatin1String("&#174;"); continue;
            default: break;
        }
        // A high surrogate followed by a low one is copied as a pair and both are consumed; a
        // surrogate without its partner falls through to the check below and is left out.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(t[i + 1].unicode())) {
            out += t[i];
            out += t[++i];
            continue;
        }
        if (QChar::isSurrogate(c) || !XmlChar(c)) continue;
        out += t[i];
    }
    return out;
}

QString AsfScriptText(const TSAMIFile& doc, int32_t langKind) {
    QString out;
    if (!doc.Filled()) return out;
    static const char* const kHead[] = {
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
        "",
        "<WMBasicEdit>",
        "  <Attributes>",
        "\t<WMENC_STRING Name=\"Title\" />",
        "\t<WMENC_STRING Name=\"Author\" />",
        "\t<WMENC_STRING Name=\"Copyright\" />",
        "\t<WMENC_STRING Name=\"Description\" />",
        "\t<WMENC_STRING Name=\"WM/ParentalRating\" />",
        "  </Attributes>",
        "",
        "  <RemoveAllMarkers />",
        "  <RemoveAllScripts />",
        "  <Scripts>",
    };
    // A rough guess of 80 characters per body node plus 512 for the fixed head and tail, so most
    // scripts are built without growing the string again.
    out.reserve(qsizetype(doc.BODY.Count()) * 80 + 512);
    for (const char* line : kHead) out += QLatin1String(line) + kCrLf;
    for (int i = 0; i < doc.BODY.Count(); ++i) {
        const TSAMINode* n = doc.BODY[i];
        // Only syncs whose language mask shares a bit with LangKind are written; the rest of the
        // body is skipped.
        if (!n->IsSync() || (n->iHasLang & langKind) == 0) continue;
        TSAMINode* p = nullptr;
        if (!n->GetSubNode(langKind, p, false)) continue;
        out += QLatin1String("\t<Script Type=\"TEXT\"\r\n\t\tCommand=\"");
        out += AsfCommandText(p->sText, p->bIsnbsp);
        out += QLatin1String("\"\r\n\t\tTime=\"");
        out += QString::number(n->iSync);
        // Four zeros are appended to the digits, so the time is written as iSync × 10,000: 1500
        // becomes "15000000" and -5 becomes "-50000".
        out += QLatin1String("0000\"/>\r\n");
    }
    out += QLatin1String("  </Scripts>") + kCrLf + kCrLf + QLatin1String("</WMBasicEdit>") + kCrLf;
    return out;
}

bool Write2ASFScript(const TSAMIFile& doc, const QString& fileName, int32_t langKind) {
    if (!doc.Filled()) return false;
    WriteFileAtomic(fileName, EncodeText(AsfScriptText(doc, langKind), TTextEncoding::encUtf8));
    return true;
}

QStringList PlainTextLines(const TSAMIFile& doc) {
    TStrList lines;
    doc.WriteStripText(lines);
    return lines.ToStringList();
}

void MakePlainTextDocument(TSAMIFile& doc) {
    const QStringList lines = PlainTextLines(doc);
    QString text;
    // Every line, the last one included, is ended by CR LF before the text is loaded back.
    for (const QString& l : lines) text += l + kCrLf;
    doc.LoadSAMI(text, 0);
}

QString PlainTextFileName(const QString& fileName) {
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot counts as the extension only when it lies after the last slash: "/a.b/c" becomes
    // "/a.b/c.txt", "x.srt" becomes "x.txt" and ".cfg" becomes ".txt".
    const QString base = dot > slash ? fileName.left(dot) : fileName;
    return base + QStringLiteral(".txt");
}
