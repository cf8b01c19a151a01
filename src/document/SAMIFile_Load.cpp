// TSAMIFile loading: header phase, body pieces into nodes, tail, header parsing and the post-load check.
#include "SAMIFile.h"

#include "document/Errors.h"
#include "document/RegExpr.h"
#include "document/SAMIEditor.h"
#include "document/SAMIReader.h"
#include "document/SAMIServices.h"
#include "document/SAMITags.h"
#include "document/uTimeCode.h"

namespace {

const QString kDefaultPRule = QStringLiteral(
    "margin-left:2pt; margin-right:2pt; margin-bottom:1pt; margin-top:1pt;text-align:center; font-size:20pt; "
    "font-family:Arial, Sans-serif;font-weight:bold; color:white;");

inline bool StartsCi(QStringView s, QLatin1String prefix) { return s.startsWith(prefix, Qt::CaseInsensitive); }

bool IsBlankText(QStringView s) {
    for (QChar c : s)
        if (c.unicode() > 0x20) return false;
    return true;
}

// "&nbsp;" once the blanks around it are gone, in any case.
bool IsNbsp(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.mid(b, e - b).compare(QLatin1String("&nbsp;"), Qt::CaseInsensitive) == 0;
}

uint32_t ColorValue(const QString& dollarText) {
    bool ok = false;
    const uint32_t v = dollarText.mid(1).toUInt(&ok, 16);
    return ok ? v : 0;
}

// Class names repeat on every paragraph: share one string per distinct name.
class TClassNames {
public:
    QString Get(QStringView v) {
        for (const QString& s : fNames)
            if (s == v) return s;
        QString s = v.toString();
        if (fNames.size() < 16) fNames.append(s);
        return s;
    }

private:
    QList<QString> fNames;
};

}  // namespace

void TSAMIFile::SetSAMI(const TStrList& lines, TSMILoadOptions options) { LoadSAMI(lines.Text(), options); }

void TSAMIFile::SetSAMI(const QString& fileName, TSMILoadOptions options) { LoadSAMI(ReadTextFile(fileName), options); }

void TSAMIFile::SetSAMI(ISAMIEditor& edit, TSMILoadOptions options) {
    const bool modified = edit.Modified();
    const QString text = QString::fromUtf8(edit.SaveToStream());
    edit.SetModified(modified);
    LoadSAMI(text, options);
}

void TSAMIFile::LoadSAMI(const QString& buffer, TSMILoadOptions options) {
    SAMIPatterns::CompileAll();
    Init();
    BodyChanged();
    fLineCount = 0;
    TSAMIReader r(buffer);

    // Header: blank lines and everything from <SAMI> up to and including <BODY>.
    bool inHeader = false, bodyFound = false;
    QString line;
    while (!r.Eof()) {
        const TSAMIReader::TMark mark = r.Mark();
        r.ReadLine(line);
        if (inHeader) {
            const qsizetype bodyEnd = BodyTagEnd(line);
            if (bodyEnd >= 0 && !IsBlankText(line.mid(bodyEnd))) {
                // "...</HEAD><BODY><SYNC ...": what follows the tag on its line is already body.
                Head.Add(line.left(bodyEnd));
                r.Restore({mark.Pos + bodyEnd, mark.Lines});
            } else {
                Head.Add(line);
            }
            if (bodyEnd >= 0) {
                bodyFound = true;
                break;
            }
        } else if (StartsTextAscii(QStringLiteral("<SAMI>"), line)) {
            Head.Add(line);
            inHeader = true;
        } else if (IsBlankText(line)) {
            Head.Add(line);
        } else {
            r.Restore(mark);  // no header: the body starts with this line
            break;
        }
    }
    if (inHeader && !bodyFound) {
        Head.Add(QStringLiteral("<BODY>"));
        Tail.Add(QStringLiteral("</BODY>"));
        Tail.Add(QStringLiteral("</SAMI>"));
        fFilled = true;
        fLineCount = r.CurLineCount() + 1;
        return;
    }
    ParseHeader();

    TSAMINode* P = nullptr;
    TSAMINode* S = nullptr;
    bool bodyClosed = false;
    QString closing;
    TClassNames classes;
    QStringView X;
    // The pending node's text is kept as a view into the buffer while its pieces lie next to each other
    // there (the usual case), and copied once, at its final size, when the node is added.
    const QChar* bufBegin = buffer.constData();
    const QChar* bufEnd = bufBegin + buffer.size();
    QStringView pView;
    bool pInString = false;
    auto pText = [&]() -> QStringView { return pInString ? QStringView(P->sText) : pView; };
    auto startText = [&](QStringView x) {
        if (x.data() >= bufBegin && x.data() + x.size() <= bufEnd) {
            pView = x;
            pInString = false;
        } else {
            P->sText = x.toString();
            pInString = true;
        }
    };
    auto appendText = [&](QStringView x) {
        if (!pInString && pView.data() + pView.size() == x.data() && x.data() >= bufBegin && x.data() <= bufEnd) {
            pView = QStringView(pView.data(), pView.size() + x.size());
            return;
        }
        if (!pInString) {
            P->sText.reserve(pView.size() + x.size() + 16);
            P->sText = pView.toString();
            pInString = true;
        }
        P->sText += x;
    };
    auto flush = [&] {
        if (!P) return;
        if (!pInString) {
            // What NodeAdd does to the text, done on the view so the copy is made once.
            QStringView v = pView;
            if (v.size() >= 2 && v.endsWith(QLatin1Char('\n'))) v.chop(2);
            // Clearing paragraphs, a good part of most files, share one literal instead of a copy each.
            if (v == QLatin1String("&nbsp;"))
                P->sText = QStringLiteral("&nbsp;");
            else
                P->sText = v.toString();
            if (S && P->cType == TSMINodeType::TYPE_PARM)
                S->AddSubNode(P);
            else
                BODY.Add(P);
        } else {
            BODY.NodeAdd(P, S);
        }
        P = nullptr;
        pView = QStringView();
        pInString = false;
    };
    while (!r.Eof()) {
        const int L = r.CurLineCount() + 1;
        const TTextType K = r.ReadText(X);
        if (K == TTextType::ttTag && X.size() >= 2) {
            const char16_t c1 = X[1].unicode();
            if (c1 != u'B' && c1 != u'b' && c1 != u'F' && c1 != u'f') {
                QStringView digits, cls, id;
                if (MatchSyncTag(X, digits)) {
                    bool ok = false;
                    const qlonglong v = digits.toLongLong(&ok);
                    if (!ok || v < INT32_MIN || v > INT32_MAX) {
                        flush();
                        throw EConvertError(
                            QStringLiteral("%1번째 줄의 싱크 값 %2은(는) 사용할 수 없는 값입니다 (허용 범위 %3 ~ %4).")
                                .arg(L)
                                .arg(digits.toString())
                                .arg(INT32_MIN)
                                .arg(INT32_MAX));
                    }
                    flush();
                    S = TSAMINode::NewSync(static_cast<int32_t>(v), L);
                    BODY.Add(S);
                    continue;
                }
                if (MatchParagraphTag(X)) {
                    flush();
                    P = TSAMINode::NewParagraph(QString(), L, QString());
                    startText(QStringView(X.data() + X.size(), 0));
                    if (MatchParagraphClass(X, cls, id)) {
                        P->sClass = classes.Get(cls);
                        if (!id.isEmpty()) P->sID = id.toString();
                    }
                    continue;
                }
                if (StartsCi(X, QLatin1String("</SAMI"))) {
                    flush();
                    closing = QStringLiteral("</BODY>\r\n") + X.toString();
                    bodyClosed = true;
                    break;
                }
                if (StartsCi(X, QLatin1String("</BODY"))) {
                    flush();
                    closing = X.toString();
                    bodyClosed = true;
                    break;
                }
                if (X.startsWith(QLatin1String("<!--"))) {
                    flush();
                    BODY.Add(new TSAMINode(TSMINodeType::TYPE_COMMENT, L, X.toString()));
                    // The line break right after a comment belongs to it.
                    const TSAMIReader::TMark mark = r.Mark();
                    QStringView next;
                    if (!(r.ReadText(next) == TTextType::ttEndNL && next == QLatin1String("\r\n"))) r.Restore(mark);
                    continue;
                }
            }
        }
        if (X.isEmpty()) continue;
        if (!P) {
            P = new TSAMINode(TSMINodeType::TYPE_RAWTEXT, L, QString());
            startText(X);
            continue;
        }
        if (K == TTextType::ttEndNL && P->cType == TSMINodeType::TYPE_PARM && IsNbsp(X)) {
            appendText(X);
            flush();
            continue;
        }
        const QStringView pt = pText();
        const int e1 = TextEndKind(pt);
        if (P->cType == TSMINodeType::TYPE_RAWTEXT) {
            if ((!pt.isEmpty() && !pt.endsWith(QLatin1Char('\n'))) || e1 == 1 || TextEndKind(X) == 0) {
                appendText(X);
            } else {
                flush();
                P = new TSAMINode(TSMINodeType::TYPE_RAWTEXT, L, QString());
                startText(X);
            }
        } else {
            appendText(X);
            // A runaway paragraph is closed; what follows becomes raw text.
            if (e1 == 2 && pText().size() > 1000) flush();
        }
    }

    if (bodyClosed) {
        // A header regenerated from scratch brought default closing lines; the file's own replace them.
        Tail.Clear();
        bool sawSami = false;
        int e = static_cast<int>(closing.size());
        while (e > 0 && closing[e - 1].unicode() <= 0x20) --e;
        closing.truncate(e);
        if (!closing.isEmpty()) {
            TStrList parts;
            parts.SetText(closing);
            Tail.AddStrings(parts);
            sawSami = closing.contains(QLatin1String("</SAMI"), Qt::CaseInsensitive);
        }
        r.ReadLine(line);  // the rest of the closing tag's line
        if (!IsBlankText(line)) {
            Tail.Add(line);
            sawSami = sawSami || line.contains(QLatin1String("</SAMI"), Qt::CaseInsensitive);
        }
        while (!r.Eof()) {
            r.ReadLine(line);
            Tail.Add(line);
            sawSami = sawSami || line.contains(QLatin1String("</SAMI"), Qt::CaseInsensitive);
        }
        if (!sawSami) Tail.Add(QStringLiteral("</SAMI>"));
    } else {
        flush();
        if (inHeader && Tail.IsEmpty()) {
            Tail.Add(QStringLiteral("</BODY>"));
            Tail.Add(QStringLiteral("</SAMI>"));
        }
    }

    PostCheckFromBody();
    if (options & loBR) CheckBR();
    if (options & loNL) InsertNL();
    fFilled = true;
    fLineCount = r.CurLineCount() + 1;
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
    // The header's last "<BODY>" line, and where it starts in the header text.
    int body = Head.Count() - 1;
    while (body >= 0 && BodyTagEnd(Head[body]) < 0) --body;
    qsizetype bodyAt = 0;
    for (int i = 0; i < body; ++i) bodyAt += Head[i].size() + 2;
    if (gt >= 0 && body >= 0 && bodyAt <= gt) {
        // A "<Style" tag left open up to the body line: a complete style element goes in front of that
        // line, so the next parse finds the new sheet and the body line stays where it was.
        QString out = text.left(bodyAt) + QStringLiteral("<Style TYPE=\"text/css\">\r\n<!--\r\n") + fStyle.Text() +
                      QStringLiteral("\r\n-->\r\n</Style>\r\n") + QStringView(text).mid(bodyAt).toString();
        Head.SetText(out);
        return;
    }
    if (gt >= 0 && gt + 1 < text.size()) {
        QString out = text.left(gt + 1) + QStringLiteral("\r\n<!--\r\n") + fStyle.Text() + QStringLiteral("\r\n-->");
        const qsizetype close = text.indexOf(QLatin1String("</Style"), gt + 1, Qt::CaseInsensitive);
        if (close < 0) {
            // Without a closing tag the old block ran to the end of the header. Its "<BODY>" line must stay,
            // or the next load would take the body for header.
            if (body < 0) {
                out += text.right(1);
            } else {
                for (int i = body; i < Head.Count(); ++i) out += QStringLiteral("\r\n") + Head[i];
            }
        } else if (text[close - 1] == QLatin1Char('\n')) {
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
    if (LangKind.Count() == 1 && LangKind[0].compare(QLatin1String("SUBTTL"), Qt::CaseInsensitive) == 0 &&
        Head.Count() > 2 && Head[2].startsWith(QLatin1String("   <"))) {
        if (DeleteNL() > 0)
            for (int i = 0; i < Head.Count(); ++i) {
                QString& h = Head[i];
                qsizetype b = 0;
                while (b < h.size() && h[b].unicode() <= 0x20) ++b;
                h.remove(0, b);
            }
    }
    QString cachedClass[8];
    int32_t cachedMask[8] = {};
    int nCached = 0;
    for (int i = 0; i < BODY.Count(); ++i) {
        TSAMINode* s = BODY[i];
        if (!s->IsSync()) continue;
        for (TSAMINode* p = s->SubNode; p; p = p->SubNode) {
            // Only tags and white space (also nothing), or "&nbsp;" among them: a clearing paragraph.
            if (p->sText != QLatin1String("&nbsp;") && (IsTagsOnly(p->sText) || IsNbspOnly(p->sText)))
                p->sText = QStringLiteral("&nbsp;");
            if (p->sText == QLatin1String("&nbsp;")) {
                p->bIsnbsp = true;
                s->bIsnbsp = true;
            }
            // Class names are shared strings: masks of the few names in use are looked up once.
            int k = 0;
            while (k < nCached &&
                   !(cachedClass[k].constData() == p->sClass.constData() && cachedClass[k].size() == p->sClass.size()))
                ++k;
            if (k == nCached) {
                k = nCached < 8 ? nCached++ : 7;
                cachedClass[k] = p->sClass;
                cachedMask[k] = GetClassLangKind(p->sClass);
            }
            p->iHasLang = cachedMask[k];
            s->iHasLang |= p->iHasLang;
        }
    }
    while (!Tail.IsEmpty() && IsBlankText(Tail[Tail.Count() - 1])) Tail.Delete(Tail.Count() - 1);
}
