// TSAMIFile loading: header phase, body phase (SAMIFile_Body.cpp), tail, header parsing and the
// post-load check.
#include "SAMIFile.h"

#include "document/Errors.h"
#include "document/SAMICueBody.h"
#include "document/SAMIEditor.h"
#include "document/SAMIFile_Body.h"
#include "document/SAMIReader.h"
#include "document/SAMIServices.h"
#include "document/SAMITags.h"
#include "document/uTimeCode.h"

namespace {

const QString kDefaultPRule = QStringLiteral(
    "margin-left:2pt; margin-right:2pt; margin-bottom:1pt; margin-top:1pt;text-align:center; font-size:20pt; "
    "font-family:Arial, Sans-serif;font-weight:bold; color:white;");

bool IsBlankText(QStringView s) {
    for (QChar c : s)
        if (c.unicode() > 0x20) return false;
    return true;
}

uint32_t ColorValue(const QString& dollarText) {
    bool ok = false;
    const uint32_t v = dollarText.mid(1).toUInt(&ok, 16);
    return ok ? v : 0;
}

// A single SUBTTL class and an indented header: such files get their line breaks tidied on load.
bool SubttlIndented(const TSAMIFile& f) {
    return f.LangKind.Count() == 1 && f.LangKind[0].compare(QLatin1String("SUBTTL"), Qt::CaseInsensitive) == 0 &&
           f.Head.Count() > 2 && f.Head[2].startsWith(QLatin1String("   <"));
}

void TrimTail(TSAMIFile& f) {
    while (!f.Tail.IsEmpty() && IsBlankText(f.Tail[f.Tail.Count() - 1])) f.Tail.Delete(f.Tail.Count() - 1);
}

struct THeaderPhase {
    bool InHeader = false;   // met "<SAMI>"
    bool BodyFound = false;  // and then the body tag
};

// Blank lines and everything from <SAMI> up to and including <BODY> go to the header; a text that starts
// with anything else has no header, and its body starts with that line.
THeaderPhase ReadHeaderLines(TSAMIFile& doc, TSAMIReader& r) {
    THeaderPhase h;
    QString line;
    while (!r.Eof()) {
        const TSAMIReader::TMark mark = r.Mark();
        r.ReadLine(line);
        if (h.InHeader) {
            const qsizetype bodyEnd = BodyTagEnd(line);
            if (bodyEnd >= 0 && !IsBlankText(line.mid(bodyEnd))) {
                // "...</HEAD><BODY><SYNC ...": what follows the tag on its line is already body.
                doc.Head.Add(line.left(bodyEnd));
                r.Restore({mark.Pos + bodyEnd, mark.Lines});
            } else {
                doc.Head.Add(line);
            }
            if (bodyEnd >= 0) {
                h.BodyFound = true;
                break;
            }
        } else if (StartsTextAscii(QStringLiteral("<SAMI>"), line)) {
            doc.Head.Add(line);
            h.InHeader = true;
        } else if (IsBlankText(line)) {
            doc.Head.Add(line);
        } else {
            r.Restore(mark);  // no header: the body starts with this line
            break;
        }
    }
    return h;
}

// After the body: a closed body's closing tags and every line after them form the tail (with "</SAMI>"
// added when none of them holds it); an open body of a file with a header gets the default tail.
void ReadTail(TSAMIFile& doc, TSAMIReader& r, const TBodyEnd& end, bool hadHeader) {
    if (!end.Closed) {
        if (hadHeader && doc.Tail.IsEmpty()) {
            doc.Tail.Add(QStringLiteral("</BODY>"));
            doc.Tail.Add(QStringLiteral("</SAMI>"));
        }
        return;
    }
    // A header regenerated from scratch brought default closing lines; the file's own replace them.
    doc.Tail.Clear();
    bool sawSami = false;
    QString closing = end.Closing;
    int e = static_cast<int>(closing.size());
    while (e > 0 && closing[e - 1].unicode() <= 0x20) --e;
    closing.truncate(e);
    if (!closing.isEmpty()) {
        TStrList parts;
        parts.SetText(closing);
        doc.Tail.AddStrings(parts);
        sawSami = closing.contains(QLatin1String("</SAMI"), Qt::CaseInsensitive);
    }
    QString line;
    r.ReadLine(line);  // the rest of the closing tag's line
    if (!IsBlankText(line)) {
        doc.Tail.Add(line);
        sawSami = sawSami || line.contains(QLatin1String("</SAMI"), Qt::CaseInsensitive);
    }
    while (!r.Eof()) {
        r.ReadLine(line);
        doc.Tail.Add(line);
        sawSami = sawSami || line.contains(QLatin1String("</SAMI"), Qt::CaseInsensitive);
    }
    if (!sawSami) doc.Tail.Add(QStringLiteral("</SAMI>"));
}

}  // namespace

void TSAMIFile::SetSAMI(const TStrList& lines, TSMILoadOptions options) { LoadSAMI(lines.Text(), options); }

void TSAMIFile::SetSAMI(const QString& fileName, TSMILoadOptions options) { LoadSAMI(ReadTextFile(fileName), options); }

void TSAMIFile::SetSAMI(ISAMIEditor& edit, TSMILoadOptions options) {
    const bool modified = edit.Modified();
    const QString text = QString::fromUtf8(edit.SaveToStream());
    edit.SetModified(modified);
    LoadSAMI(text, options);
}

namespace {

// LoadSAMI, telling how the header phase went.
THeaderPhase LoadText(TSAMIFile& doc, const QString& buffer, TSMILoadOptions options) {
    SAMIPatterns::CompileAll();
    doc.Init();
    doc.BodyChanged();
    doc.fLineCount = 0;
    TSAMIReader r(buffer);

    const THeaderPhase header = ReadHeaderLines(doc, r);
    if (header.InHeader && !header.BodyFound) {
        // The text ended inside the header: no body, and the style sheet is not read.
        doc.Head.Add(QStringLiteral("<BODY>"));
        doc.Tail.Add(QStringLiteral("</BODY>"));
        doc.Tail.Add(QStringLiteral("</SAMI>"));
        doc.fFilled = true;
        doc.fLineCount = r.CurLineCount() + 1;
        return header;
    }
    doc.ParseHeader();
    // Files with a single SUBTTL class and indented header lines are tidied before their clearing
    // paragraphs are marked; every other file has its paragraphs marked as they are read.
    const bool markLater = SubttlIndented(doc);

    const TBodyEnd end = ReadBody(doc, buffer, r.Mark(), markLater);
    doc.fSyncLikeTags = end.SyncLike;
    r.Restore(end.Stop);
    ReadTail(doc, r, end, header.InHeader);

    if (markLater) {
        doc.PostCheckFromBody();
    } else {
        doc.BodyChanged();
        TrimTail(doc);
    }
    if (options & loBR) doc.CheckBR();
    if (options & loNL) doc.InsertNL();
    doc.fFilled = true;
    doc.fLineCount = r.CurLineCount() + 1;
    return header;
}

}  // namespace

void TSAMIFile::LoadSAMI(const QString& buffer, TSMILoadOptions options) { LoadText(*this, buffer, options); }

int LoadCueHeader(TSAMIFile& doc, const QString& header) {
    const THeaderPhase phase = LoadText(doc, header + QStringLiteral("</BODY>\r\n</SAMI>\r\n"), loBR);
    if (!phase.BodyFound || doc.BODY.Count() != 0 || SubttlIndented(doc) || doc.fSyncLikeTags) return 0;
    // The closing lines and the end of the text follow the header's lines.
    return doc.fLineCount - 2;
}

void TSAMIFile::UpdateStyle() { fStyle.SetStyleFind(Head.Text()); }

void TSAMIFile::ParseHeader() {
    UpdateStyle();
    LangKind.Clear();
    IDKind.Clear();
    fMargin = {2, 1, 2, 1};
    bool hasP = false;
    // A value the CSS conversions cannot read keeps that property's current value.
    auto length = [](const TSAMIStyleItem* item, const char* name, int& target, int (*conv)(const QString&)) {
        QString v;
        if (!item->Get(QString::fromLatin1(name), v)) return;
        try {
            target = conv(v);
        } catch (const EConvertError&) {
        }
    };
    for (int i = 0; i < fStyle.Count(); ++i) {
        const QString sel = fStyle.Selector(i);
        if (sel.startsWith(QLatin1Char('.'))) {
            LangKind.Add(CopyUpperAscii(sel, 2, static_cast<int>(sel.size()) - 1));
        } else if (sel.startsWith(QLatin1Char('#'))) {
            IDKind.Add(sel);
        } else if (sel.compare(QLatin1String("P"), Qt::CaseInsensitive) == 0) {
            hasP = true;
            const TSAMIStyleItem* item = fStyle.Item(i);
            length(item, "margin-left", fMargin.Left, CssLengthToPixels);
            length(item, "margin-right", fMargin.Right, CssLengthToPixels);
            length(item, "margin-top", fMargin.Top, CssLengthToPixels);
            length(item, "margin-bottom", fMargin.Bottom, CssLengthToPixels);
            QString v;
            if (item->Get(QStringLiteral("color"), v)) {
                FFontColor = SAMIColorLookup(v);
                FFont.Color = ColorValue(FFontColor);
            }
            if (item->Get(QStringLiteral("text-align"), v)) {
                if (v.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0)
                    FAlignment = 0;
                else if (v.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
                    FAlignment = 1;
                else
                    FAlignment = 2;
            }
            length(item, "font-size", FFont.Size, CssLengthToPoints);
            TStrList families;
            if (item->GetValues(QStringLiteral("font-family"), families) > 0) FFont.Name = families[0];
            if (item->Get(QStringLiteral("font-weight"), v)) {
                bool ok = false;
                const int w = v.trimmed().toInt(&ok);
                FFont.Bold = v.compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0 || (ok && w >= 700);
                FFont.Italic = FFont.Underline = FFont.StrikeOut = false;
            }
        }
    }
    if (!hasP) {
        fStyle.SetClass(QStringLiteral("P"), kDefaultPRule);
        FFont.Name = QStringLiteral("Arial");
        FFont.Size = 20;
        FFont.Bold = true;
        FFont.Italic = FFont.Underline = FFont.StrikeOut = false;
        FFont.Color = 0x00FFFFFF;
        FFontColor = QStringLiteral("$00FFFFFF");
        FAlignment = 2;
        RegenerateHeader();
    }
}

qsizetype BodyTagEnd(const QString& line) {
    // Files from other editors indent the tag, give it attributes or put it behind </HEAD> on one line;
    // taking such a file's body for header would lose every caption and write a second body on save.
    qsizetype at = 0;
    while ((at = line.indexOf(QLatin1String("<BODY"), at, Qt::CaseInsensitive)) >= 0) {
        const qsizetype after = at + 5;
        if (after < line.size() &&
            (line[after] == QLatin1Char('>') || line[after] == QLatin1Char(' ') || line[after] == QLatin1Char('\t'))) {
            const qsizetype gt = line.indexOf(QLatin1Char('>'), after);
            if (gt >= 0) return gt + 1;
        }
        at = after;
    }
    return -1;
}

void TSAMIFile::RegenerateHeader() {
    const QString text = Head.Text();
    const qsizetype tag = text.indexOf(QLatin1String("<Style"), 0, Qt::CaseInsensitive);
    const qsizetype gt = tag < 0 ? -1 : text.indexOf(QLatin1Char('>'), tag);
    // The header's last "<BODY>" line, and where its body tag starts in the header text.
    int body = Head.Count() - 1;
    while (body >= 0 && BodyTagEnd(Head[body]) < 0) --body;
    qsizetype bodyTag = text.size();
    if (body >= 0) {
        bodyTag = 0;
        for (int i = 0; i < body; ++i) bodyTag += Head[i].size() + 2;
        bodyTag += Head[body].indexOf(QLatin1String("<BODY"), 0, Qt::CaseInsensitive);
    }
    // A style tag never closed before the body is no style block: nothing tells where it ends, and keeping the
    // text after its closing tag would keep nothing, not even "</HEAD>" and "<BODY>". The header is made anew
    // below.
    qsizetype close =
        gt < 0 || gt >= bodyTag ? -1 : text.indexOf(QLatin1String("</Style"), gt + 1, Qt::CaseInsensitive);
    if (close > bodyTag) close = -1;
    if (close >= 0) {
        QString out = text.left(gt + 1) + QStringLiteral("\r\n<!--\r\n") + fStyle.Text() + QStringLiteral("\r\n-->");
        if (text[close - 1] == QLatin1Char('\n')) {
            out += QStringView(text).mid(close - 1);
        } else {
            // The old block ended on the closing tag's line: start that tag on a line of its own instead
            // of repeating the character before it.
            out += QStringLiteral("\r\n");
            out += QStringView(text).mid(close);
        }
        Head.SetText(out);
        return;
    }
    Head.Clear();
    for (const char* l : {"<SAMI>", "<HEAD>", "<Style TYPE=\"text/css\">", "<!--"}) Head.Add(QString::fromLatin1(l));
    TStrList sheet;
    sheet.SetText(fStyle.Text());
    Head.AddStrings(sheet);
    for (const char* l : {"-->", "</Style>", "</HEAD>", "<BODY>"}) Head.Add(QString::fromLatin1(l));
    Tail.Clear();
    Tail.Add(QStringLiteral("</BODY>"));
    Tail.Add(QStringLiteral("</SAMI>"));
}

void TSAMIFile::PostCheckFromBody() {
    BodyChanged();
    if (SubttlIndented(*this) && DeleteNL() > 0)
        for (int i = 0; i < Head.Count(); ++i) {
            QString& h = Head[i];
            qsizetype b = 0;
            while (b < h.size() && h[b].unicode() <= 0x20) ++b;
            h.remove(0, b);
        }
    MarkParagraphs(*this);
    TrimTail(*this);
}
