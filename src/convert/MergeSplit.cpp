// Appending and time-ordered merges, splits by language and at a sync value, and the SubRip file made
// of one file's times and another file's texts.
#include "convert/MergeSplit.h"

#include <QRegularExpression>

#include "convert/ConvertUtil.h"
#include "document/Errors.h"
#include "document/SAMIFile.h"

const QString kAppendMergeSeparator = QStringLiteral("<!-- 자막 병합 구분 라인 by Calvetta -->");

namespace {

const QString kCrLf = QStringLiteral("\r\n");

const QRegularExpression& ClassRule() {
    static const QRegularExpression re(QStringLiteral("^[ \\t]*\\x2E([a-zA-Z0-9_-]+)([\\s\\x7B].*)?$"));
    return re;
}

// The class name of a class-rule line, or a null string when the line is none.
QString ClassRuleName(const QString& line) {
    const QRegularExpressionMatch m = ClassRule().match(line);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool HasClass(const TSAMIFile& doc, const QString& name) {
    for (int i = 0; i < doc.LangKind.Count(); ++i)
        if (doc.LangKind[i].compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString Joined(const QStringList& lines) {
    qsizetype size = 0;
    for (const QString& l : lines) size += l.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString& l : lines) text += l + kCrLf;
    return text;
}

// The mask of the languages a paragraph speaks. A paragraph without class speaks every language,
// also those beyond the ten that the loader's "all" mask covers.
int32_t ParagraphMask(const TSAMINode* p) { return p->sClass.trimmed().isEmpty() ? ~int32_t(0) : p->iHasLang; }

// Every language bit of the document.
int32_t AllLanguages(const TSAMIFile& doc) {
    int32_t all = 0;
    for (int i = 0; i < doc.LangKind.Count(); ++i) all |= doc.GetLangKind(i) & ~LANG_UNDECLARED;
    return all;
}

// A sync whose clearing paragraphs clear every language of its document.
bool FullClear(const TSAMINode* sync, int32_t all) {
    for (const TSAMINode* p = sync->SubNode; p; p = p->SubNode)
        if (p->bIsnbsp) all &= ~ParagraphMask(p);
    return all == 0;
}

// A sync node as node lines: one line per paragraph, the first behind the sync tag. A sync without
// paragraphs gives nothing; a comment or raw text its text.
void PutNodeLines(QStringList& out, const TSAMINode* n) {
    if (!n->IsSync()) {
        out << n->sText;
        return;
    }
    bool first = true;
    for (const TSAMINode* p = n->SubNode; p; p = p->SubNode) {
        out << (first ? n->GetTagText() : QString()) + p->GetTagText() + p->sText;
        first = false;
    }
}

// The last line of the class rule that begins at line First: a rule whose braces do not close on its
// first line goes on to the line that closes them. It never runs into the next class rule or past the
// end of the style sheet, so a rule left open ends where the next one begins.
int RuleEnd(const TStrList& lines, int first) {
    auto depthOf = [](const QString& l) { return int(l.count(QLatin1Char('{')) - l.count(QLatin1Char('}'))); };
    int depth = depthOf(lines[first]);
    int last = first;
    while (depth > 0 && last + 1 < lines.Count()) {
        const QString& next = lines[last + 1];
        if (!ClassRuleName(next).isNull() || next.contains(QLatin1String("-->")) ||
            next.contains(QLatin1String("</STYLE"), Qt::CaseInsensitive))
            break;
        ++last;
        depth += depthOf(next);
    }
    return last;
}

// Calls Fn(first, last, className) for every class rule of the header lines, and Fn(i, i, null) for
// every other line.
template <class Fn>
void ForEachRule(const TStrList& lines, Fn&& fn) {
    for (int i = 0; i < lines.Count(); ++i) {
        const QString name = ClassRuleName(lines[i]);
        const int last = name.isNull() ? i : RuleEnd(lines, i);
        fn(i, last, name);
        i = last;
    }
}

// The current document's header with the second file's class rules of new classes (whole, also when a
// rule spans several lines) inserted after the first run of class rules, once.
QStringList MergedHeader(const TSAMIFile& doc, const TSAMIFile& second) {
    QStringList added;
    ForEachRule(second.Head, [&](int first, int last, const QString& name) {
        if (name.isNull() || HasClass(doc, name)) return;
        for (int i = first; i <= last; ++i) added << second.Head[i];
    });
    QStringList out;
    bool prevRule = false, inserted = false;
    ForEachRule(doc.Head, [&](int first, int last, const QString& name) {
        const bool rule = !name.isNull();
        if (!rule && prevRule && !inserted) {
            out << added;
            inserted = true;
        }
        for (int i = first; i <= last; ++i) out << doc.Head[i];
        prevRule = rule;
    });
    return out;
}

void LoadSecond(TSAMIFile& second, const QString& fileName) { second.SetSAMI(fileName, 0); }

void Reload(TSAMIFile& doc, QStringList& lines) {
    for (int i = 0; i < doc.Tail.Count(); ++i) lines << doc.Tail[i];
    doc.LoadSAMI(Joined(lines), 0);
}

// Base (the name without its extension) and extension (with its period) of a file name.
void SplitName(const QString& fileName, QString& base, QString& ext) {
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot > slash) {
        base = fileName.left(dot);
        ext = fileName.mid(dot);
    } else {
        base = fileName;
        ext.clear();
    }
}

QString SafeNamePart(const QString& s) {
    QString out = s;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!ok) c = QLatin1Char('_');
    }
    return out.isEmpty() ? QStringLiteral("_") : out;
}

// Whether paragraph P belongs to the file of class K. Classes beyond those the mask holds are told
// by name.
bool InClass(const TSAMIFile& doc, const TSAMINode* p, int k) {
    const int32_t bit = doc.GetLangKind(k);
    if (bit != LANG_UNDECLARED) return (ParagraphMask(p) & bit) != 0;
    const QString c = p->sClass.trimmed();
    return c.isEmpty() || c.compare(doc.LangKind[k], Qt::CaseInsensitive) == 0;
}

TSplitResult WriteSplit(const QStringList& files, const QStringList& texts, TTextEncoding encoding,
                        bool replaceExisting) {
    TSplitResult r;
    r.Files = files;
    if (!replaceExisting) {
        for (const QString& f : files)
            if (FileExists(f)) r.Existing << f;
        if (!r.Existing.isEmpty()) return r;
    }
    // All encoded first: a character the encoding cannot hold stops the split before any file changes.
    QList<QByteArray> bytes;
    for (const QString& t : texts) bytes << EncodeText(t, encoding);
    for (qsizetype i = 0; i < files.size(); ++i) WriteFileAtomic(files[i], bytes[i]);
    r.Written = true;
    return r;
}

}  // namespace

bool AppendMerge(TSAMIFile& doc, const QString& filePath2) {
    if (!FileExists(filePath2)) return false;
    TSAMIFile second;
    LoadSecond(second, filePath2);
    QStringList lines = MergedHeader(doc, second);
    for (int i = 0; i < doc.BODY.Count(); ++i) PutNodeLines(lines, doc.BODY[i]);
    lines << QString() << kAppendMergeSeparator << QString();
    for (int i = 0; i < second.BODY.Count(); ++i) PutNodeLines(lines, second.BODY[i]);
    Reload(doc, lines);
    return true;
}

namespace {

// One side of a time-ordered merge: its document, the index of its current sync node (Count when the
// side is exhausted) and every language bit of that document.
struct TMergeSide {
    const TSAMIFile& Doc;
    int Index = 0;
    int32_t All = 0;
    bool Done() const { return Index >= Doc.BODY.Count(); }
    const TSAMINode* Node() const { return Doc.BODY[Index]; }
    // Moves to the next sync node; comments and raw text on the way are written unless the sync just
    // handled was written as a full clear.
    void Advance(QStringList& out, bool dropBetween) {
        ++Index;
        SkipToSync(out, dropBetween);
    }
    void SkipToSync(QStringList& out, bool drop) {
        while (!Done() && !Node()->IsSync()) {
            if (!drop) out << Node()->sText;
            ++Index;
        }
    }
};

QString ClearLine(const QString& cls) { return QStringLiteral("<P Class=") + cls + QStringLiteral(">&nbsp;"); }

// The sync tag followed by one clearing paragraph per class of the document.
void PutClassClears(QStringList& out, const TSAMINode* sync, const TSAMIFile& doc) {
    for (int k = 0; k < doc.LangKind.Count(); ++k)
        out << (k == 0 ? sync->GetTagText() : QString()) + ClearLine(doc.LangKind[k]);
}

// A sync of one side that comes before anything of the other side at its time. Returns whether it was
// written as a full clear.
bool PutEarlier(QStringList& out, const TMergeSide& side) {
    const TSAMINode* n = side.Node();
    if (FullClear(n, side.All)) {
        PutClassClears(out, n, side.Doc);
        return true;
    }
    PutNodeLines(out, n);
    return false;
}

}  // namespace

TSortMergeResult SortMerge(TSAMIFile& doc, const QString& filePath2) {
    TSortMergeResult r;
    if (!FileExists(filePath2)) return r;
    if (doc.LangKind.Count() == 0) {
        r.Refusal = QStringLiteral(
            "원본 자막이 언어를 포함하고 있지 않습니다.\r\n병합(싱크정렬) 작업은 구분된 언어가 필요합니다.");
        return r;
    }
    if (doc.LangKind.Count() >= 10) {
        r.Refusal =
            QStringLiteral("원본 자막이 너무 많은 언어를 포함하고 있습니다.\r\n더 이상의 병합작업은 불가능 합니다");
        return r;
    }
    TSAMIFile second;
    LoadSecond(second, filePath2);
    if (second.LangKind.Count() != 1) {
        r.Refusal = QStringLiteral("병합(싱크정렬) 호출된 파일은 반드시 1개 언어를 포함해야 합니다.\r\n현재 [") +
                    QString::number(second.LangKind.Count()) + QStringLiteral("] 개 언어를 포함하고 있습니다.");
        return r;
    }
    QStringList out = MergedHeader(doc, second);
    TMergeSide a{doc, 0, AllLanguages(doc)};
    TMergeSide b{second, 0, AllLanguages(second)};
    a.SkipToSync(out, false);
    b.SkipToSync(out, false);
    const QString secondClass = second.LangKind[0];
    while (!a.Done() || !b.Done()) {
        if (b.Done() || (!a.Done() && a.Node()->iSync < b.Node()->iSync)) {
            a.Advance(out, PutEarlier(out, a));
            continue;
        }
        if (a.Done() || b.Node()->iSync < a.Node()->iSync) {
            b.Advance(out, PutEarlier(out, b));
            continue;
        }
        // Equal times: the current document's paragraphs first.
        const TSAMINode* na = a.Node();
        const TSAMINode* nb = b.Node();
        const bool both = na->bIsnbsp && nb->bIsnbsp;
        const bool fullA = both && FullClear(na, a.All);
        const bool fullB = both && FullClear(nb, b.All);
        const qsizetype before = out.size();
        if (fullA && fullB)
            out << na->GetTagText() + QStringLiteral("<P>&nbsp;");
        else if (fullA)
            PutClassClears(out, na, doc);
        if (!fullA) PutNodeLines(out, na);
        // A sync of the current document without paragraphs writes no tag; the second file's
        // paragraphs then carry it, instead of joining the sync written before.
        const QString tag = out.size() == before ? na->GetTagText() : QString();
        a.Advance(out, fullA);
        if (fullB && !fullA) out << tag + ClearLine(secondClass);
        if (!fullB) {
            bool first = true;
            for (const TSAMINode* p = nb->SubNode; p; p = p->SubNode) {
                out << (first ? tag : QString()) + p->GetTagText() + p->sText;
                first = false;
            }
        }
        b.Advance(out, fullB);
    }
    Reload(doc, out);
    r.Merged = true;
    return r;
}

QStringList DivByLangFileNames(const TSAMIFile& doc, const QString& fileName) {
    QString base, ext;
    SplitName(fileName, base, ext);
    QStringList out;
    for (int k = 0; k < doc.LangKind.Count(); ++k) {
        // Two classes that reduce to one safe name ("A/B", "A.B") would write one file over the other.
        const QString part = SafeNamePart(doc.LangKind[k]);
        QString name = base + QLatin1Char('.') + part + ext;
        for (int n = 2; out.contains(name); ++n)
            name = base + QLatin1Char('.') + part + QLatin1Char('_') + QString::number(n) + ext;
        out << name;
    }
    return out;
}

QStringList DivBySyncFileNames(int32_t cd2StartSync, const QString& fileName) {
    QString base, ext;
    SplitName(fileName, base, ext);
    const QString mid = QLatin1Char('.') + QString::number(cd2StartSync);
    return {base + mid + QStringLiteral("-A") + ext, base + mid + QStringLiteral("-B") + ext};
}

QStringList DivByLangTexts(const TSAMIFile& doc) {
    QStringList texts;
    for (int k = 0; k < doc.LangKind.Count(); ++k) {
        const QString& lang = doc.LangKind[k];
        QStringList lines;
        // Each file's style sheet keeps only its own class rule, every line of it.
        ForEachRule(doc.Head, [&](int first, int last, const QString& name) {
            if (!name.isNull() && name.compare(lang, Qt::CaseInsensitive) != 0) return;
            for (int i = first; i <= last; ++i) lines << doc.Head[i];
        });
        for (int i = 0; i < doc.BODY.Count(); ++i) {
            const TSAMINode* n = doc.BODY[i];
            if (!n->IsSync()) continue;
            for (const TSAMINode* p = n->SubNode; p; p = p->SubNode)
                if (InClass(doc, p, k)) lines << n->GetTagText() + p->GetTagText() + p->sText;
        }
        for (int i = 0; i < doc.Tail.Count(); ++i) lines << doc.Tail[i];
        texts << Joined(lines);
    }
    return texts;
}

QStringList DivBySyncTexts(const TSAMIFile& doc, int32_t cd2StartSync) {
    QString text[2];
    for (int i = 0; i < doc.Head.Count(); ++i)
        for (QString& t : text) t += doc.Head[i] + kCrLf;
    int target = 0;
    for (int i = 0; i < doc.BODY.Count(); ++i) {
        const TSAMINode* n = doc.BODY[i];
        if (!n->IsSync()) {
            text[target] += n->sText + kCrLf;
            continue;
        }
        target = n->iSync < cd2StartSync ? 0 : 1;
        // The sync tag shares the line of its first paragraph.
        text[target] += n->GetTagText();
        for (const TSAMINode* p = n->SubNode; p; p = p->SubNode) text[target] += p->GetTagText() + p->sText + kCrLf;
    }
    for (int i = 0; i < doc.Tail.Count(); ++i)
        for (QString& t : text) t += doc.Tail[i] + kCrLf;
    return {text[0], text[1]};
}

TSplitResult DivByLang(const TSAMIFile& doc, const QString& fileName, TTextEncoding encoding, bool replaceExisting) {
    if (!doc.Filled()) return TSplitResult{};
    return WriteSplit(DivByLangFileNames(doc, fileName), DivByLangTexts(doc), encoding, replaceExisting);
}

TSplitResult DivBySync(const TSAMIFile& doc, int32_t cd2StartSync, const QString& fileName, TTextEncoding encoding,
                       bool replaceExisting) {
    if (!doc.Filled()) return TSplitResult{};
    return WriteSplit(DivBySyncFileNames(cd2StartSync, fileName), DivBySyncTexts(doc, cd2StartSync), encoding,
                      replaceExisting);
}

QString SrtTxtMergedFileName(const QString& srtName) {
    QString base, ext;
    SplitName(srtName, base, ext);
    return base + QStringLiteral(".merged.srt");
}

QString SrtTxtMergeText(const QString& srtText, const QString& txtText, int* srtCount, int* txtCount) {
    QList<QStringView> times, txt;
    convert::ForEachLine(srtText, [&](QStringView l) {
        if (l.contains(u"-->")) times << l;
    });
    int blocks = 0;
    bool inBlock = false;
    convert::ForEachLine(txtText, [&](QStringView l) {
        txt << l;
        const bool blank = convert::IsBlankLine(l);
        if (!blank && !inBlock) ++blocks;
        inBlock = !blank;
    });
    if (srtCount) *srtCount = int(times.size());
    if (txtCount) *txtCount = blocks;
    QString out;
    if (times.size() != blocks) return out;
    qsizetype t = 0;
    int counter = 0;
    for (QStringView time : times) {
        out += QString::number(++counter) + kCrLf;
        out += time;
        out += kCrLf;
        while (t < txt.size() && convert::IsBlankLine(txt[t])) ++t;
        while (t < txt.size() && !convert::IsBlankLine(txt[t])) {
            out += txt[t++];
            out += kCrLf;
        }
        out += kCrLf;
    }
    return out;
}

TSrtTxtMergeResult SrtTxtMerge(const QString& srtName, const QString& txtName, bool replaceExisting) {
    TSrtTxtMergeResult r;
    r.OutputName = SrtTxtMergedFileName(srtName);
    if (!FileExists(srtName)) {
        r.Status = TSrtTxtMergeResult::srtMissing;
        r.Message = QStringLiteral("SRT 파일이 존재하지 않습니다");
        return r;
    }
    if (!FileExists(txtName)) {
        r.Status = TSrtTxtMergeResult::txtMissing;
        r.Message = QStringLiteral("TXT 파일이 존재하지 않습니다");
        return r;
    }
    const QString out = SrtTxtMergeText(ReadTextFile(srtName), ReadTextFile(txtName), &r.SrtCount, &r.TxtCount);
    if (r.SrtCount != r.TxtCount) {
        r.Status = TSrtTxtMergeResult::countMismatch;
        r.Message =
            QStringLiteral("SRT 싱크 개수와 TXT 자막 개수가 일치하지 않습니다  \r\n              SRT - %1,   TXT - %2")
                .arg(r.SrtCount)
                .arg(r.TxtCount);
        return r;
    }
    if (!replaceExisting && FileExists(r.OutputName)) {
        r.Status = TSrtTxtMergeResult::outputExists;
        return r;
    }
    WriteFileAtomic(r.OutputName, EncodeText(out, TTextEncoding::encUtf8));
    r.Status = TSrtTxtMergeResult::written;
    return r;
}
