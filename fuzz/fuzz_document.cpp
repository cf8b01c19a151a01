// Fuzzes load -> write -> load, the check report and the line and caption operations on any text.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "document/Errors.h"
#include "document/RegExpr.h"
#include "document/SAMIFile.h"
#include "document/SAMITags.h"
#include "document/TextFile.h"
#include "ReferenceLoad.h"

namespace {

// The loader's hand-written tag matchers must answer exactly as the patterns do.
void CheckTagMatchers(const QString& text) {
    static TRegExpr sync(SAMIPatterns::SyncTagPattern);
    static TRegExpr para(SAMIPatterns::ParagraphTagPattern);
    static TRegExpr cls(SAMIPatterns::ParagraphClassPattern);
    for (qsizetype i = text.indexOf(QLatin1Char('<')); i >= 0; i = text.indexOf(QLatin1Char('<'), i + 1)) {
        const qsizetype gt = text.indexOf(QLatin1Char('>'), i);
        if (gt < 0) break;
        const QString tag = text.mid(i, gt - i + 1);
        if (tag.indexOf(QLatin1Char('<'), 1) >= 0) continue;  // the loader only sees whole tags
        QStringView digits, c, id;
        if (MatchSyncTag(tag, digits) != sync.Exec(tag)) __builtin_trap();
        if (sync.Exec(tag) && digits != sync.Match(1)) __builtin_trap();
        if (MatchParagraphTag(tag) != para.Exec(tag)) __builtin_trap();
        const bool m = MatchParagraphClass(tag, c, id);
        if (m != cls.Exec(tag)) __builtin_trap();
        if (m && (c != cls.Match(1) || id != cls.Match(3))) __builtin_trap();
    }
}

// The linear forms of the two tidying patterns must give what the patterns give.
void CheckTidyingForms(const QString& text) {
    if (text.size() > 3000) return;  // the pattern loop itself is quadratic
    static TRegExpr trailing(SAMIPatterns::TrailingBrPattern);
    static TRegExpr brText(SAMIPatterns::BrWithTextPattern);
    QString a = text, b = text;
    const bool ma = RemoveTrailingBr(a);
    const bool mb = trailing.Exec(b);
    if (mb) b = trailing.Match(1) + trailing.Match(3);
    if (ma != mb || a != b) __builtin_trap();
    a = text;
    b = text;
    BreakAfterBrMarks(a);
    for (int guard = 0; guard < 100000 && brText.Exec(b); ++guard)
        b = brText.Match(1) + QStringLiteral("\r\n") + brText.Match(2);
    if (a != b) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t opts = data[0];
    const QString text =
        DecodeText(QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
    CheckTagMatchers(text);
    CheckTidyingForms(text);
    // Bit 8: read the body in small parts on several threads, which must not change the document.
    if (opts & 0x08)
        SetLoadParts(16, 3);
    else
        SetLoadParts(qsizetype(1) << 19, 0);
    TSAMIFile a;
    TReferenceDoc ref;
    const auto loadOpts = static_cast<TSMILoadOptions>(opts & (loBR | loNL));
    bool refThrew = false;
    try {
        ref.Load(text, loadOpts);
    } catch (const EConvertError&) {
        refThrew = true;
    }
    try {
        a.LoadSAMI(text, loadOpts);
    } catch (const EConvertError&) {
        if (a.Filled() || !refThrew) __builtin_trap();
        return 0;
    }
    if (refThrew || !SameDocument(a, ref)) __builtin_trap();
    // Write, load, write, load: each written text must load again.
    const QString once = a.WriteText();
    TSAMIFile b;
    b.LoadSAMI(once, loNone);
    const QString twice = b.WriteText();
    TSAMIFile c;
    c.LoadSAMI(twice, loNone);
    // The text need not be a fixed point: raw text between two paragraphs of one sync is written after
    // the sync's paragraphs, and a paragraph tag is written in its normal form, so a further round may
    // read pieces differently. Loading the written text again must simply work.
    (void)c.WriteText();
    TStrList report;
    try {
        a.CheckSMI(report, 800, 8000, 50);
    } catch (const ERegExprLimit&) {
        // The empty-sync check's pattern backtracks without end on some texts; the report then fails
        // with an error naming it, which is an answer, not a fault.
    }
    TStrList lines;
    a.Write(lines);
    a.WriteStripText(lines);
    QString caption;
    int32_t real = 0;
    for (int32_t t : {0, 1000, 5000, 100000, 50})
        for (int lang : {0, 1, -1}) a.FindSyncStripText(t, lang, caption, real);
    if (opts & 0x10) a.DelClear(100);
    if (opts & 0x20) a.DeleteDupClear();
    if (opts & 0x40) a.SyncAdjust(1000, 0, static_cast<int32_t>(-200));
    if (opts & 0x80) a.SyncAdjust(0, 0, 25.0, 23.976);
    a.DeleteNL();
    a.CheckBR();
    a.InsertNL();
    (void)a.WriteText();
    return 0;
}
