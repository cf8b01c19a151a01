// TSAMIFile.CheckSMI: the plain-text check report of a document's timing and mark-up.
#include "SAMIFile.h"

#include <QDateTime>

#include "document/RegExpr.h"

namespace {

// Pads the magnitude to at least five digits and puts any minus sign in front of the padding, so
// -42 gives "-00042"; rightJustified does not truncate by default, so 123456 stays "123456".
QString Pad5(int64_t v) {
    const QString d = QString::number(v < 0 ? -v : v).rightJustified(5, QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + d : d;
}

QString LineTag(int line) { return QStringLiteral("   (LINE:") + Pad5(line) + QLatin1Char(')'); }

QString CountLine(int n) { return QStringLiteral("   --> 확인 사항 %1 개 발견").arg(n); }

QString Counts(const QString& label, int syncs, int paras) {
    return label + QStringLiteral("싱크태그 수: ") + Pad5(syncs) + QStringLiteral(" 개 / <P ..> 태그 수 : ") +
           Pad5(paras) + QStringLiteral(" 개 ");
}

// The characters of the line between From and To: outside tags, without CR and LF.
QString LineText(const QString& text, qsizetype from, qsizetype to) {
    // A '<' hides everything up to the next '>', so an unclosed '<' hides the rest of the range.
    QString line;
    bool inTag = false;
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = text[i];
        if (inTag) {
            if (c == QLatin1Char('>')) inTag = false;
        } else if (c == QLatin1Char('<')) {
            inTag = true;
        } else if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            line += c;
        }
    }
    return line;
}

// The first line of a paragraph that reaches MaxChar characters. Lines end at a tag named exactly "BR"
// (blanks inside the tag ignored, any case). Counted without copying; only a long line is built.
bool LongLine(const QString& text, int maxChar, QString& longLine) {
    // lineStart is the index just after the last break tag's '>'; length counts the visible
    // characters since then, leaving out CR and LF.
    qsizetype length = 0, lineStart = 0;
    bool inTag = false;
    int tagLen = 0;  // characters of the tag name so far (blanks skipped)
    bool isBr = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (inTag) {
            if (c == u'>') {
                inTag = false;
                // isBr can only still be true with tagLen 2 if the name was B then R, so "</BR>"
                // and "<BRA>" are not breaks while "< br >" is.
                if (isBr && tagLen == 2) {
                    // The limit is tested at each break, so the first long line is the one
                    // reported: with maxChar 10, "0123456789<BR>ab" stops here with "0123456789".
                    if (length >= maxChar) {
                        longLine = LineText(text, lineStart, i);
                        return true;
                    }
                    length = 0;
                    lineStart = i + 1;
                }
            } else if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ') {
                // ASCII-only upper-casing; any other character is compared as it is.
                const char16_t u = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
                // A third non-blank character matches neither case, so isBr falls back to false.
                isBr = (tagLen == 0 && u == u'B') || (tagLen == 1 && isBr && u == u'R');
                ++tagLen;
            }
        } else if (c == u'<') {
            inTag = true;
            tagLen = 0;
            isBr = false;
        } else if (c != u'\r' && c != u'\n') {
            ++length;
        }
    }
    // The text after the last break, or the whole text when there is none, is tested here.
    if (length >= maxChar) {
        longLine = LineText(text, lineStart, n);
        return true;
    }
    return false;
}

// Paragraphs hang off the sync as a chain through SubNode; this returns the first one whose
// language bits meet the mask.
TSAMINode* FirstOf(const TSAMINode* s, int32_t mask) {
    for (TSAMINode* p = s->SubNode; p; p = p->SubNode)
        if ((p->iHasLang & mask) > 0) return p;
    return nullptr;
}

// The report's checks over the document's syncs. Each check appends its findings to the report and
// returns their number; a check run per language gets the language's mask, one run once gets LANG_ALL.
class TCheckReport {
public:
    // Keeps pointers into the document's body in body order, so the document must not change while
    // the report is built.
    TCheckReport(const TSAMIFile& doc, QStringList& r, int shortInterval, int largeInterval, int maxCharPerLine)
        : fDoc(doc), r(r), fShort(shortInterval), fLarge(largeInterval), fMaxChar(maxCharPerLine) {
        fSyncs.reserve(static_cast<size_t>(doc.BODY.SyncCount()));
        for (int i = 0; i < doc.BODY.Count(); ++i)
            if (doc.BODY[i]->IsSync()) fSyncs.push_back(doc.BODY[i]);
    }

    void Title() {
        r << QStringLiteral("------------- Calvetta 자막 검증 결과 (") +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
                 QStringLiteral(") -------------")
          << QString();
    }

    // Syncs and paragraphs per language class (the language bits cover ten classes).
    void TagSummary() {
        // Classes past the tenth are counted in the class total but get no line of their own.
        const int classes = fDoc.LangKind.Count();
        const int statClasses = qMin(classes, 10);
        std::vector<int> classSyncs(statClasses, 0), classParas(statClasses, 0);
        int totalSyncs = 0, totalParas = 0, undeclared = 0;
        QString undeclaredLines;
        for (const TSAMINode* s : fSyncs) {
            ++totalSyncs;
            // A sync counts once for every language bit it carries.
            for (int c = 0; c < statClasses; ++c)
                if (s->iHasLang & (1 << c)) ++classSyncs[c];
            for (const TSAMINode* p = s->SubNode; p; p = p->SubNode) {
                ++totalParas;
                if (p->iHasLang == LANG_UNDECLARED) {
                    undeclaredLines += undeclared == 0 ? QStringLiteral("LINE:") + Pad5(p->itLine)
                                                       : QStringLiteral(", ") + Pad5(p->itLine);
                    ++undeclared;
                } else if (p->iHasLang == LANG_ALL) {
                    // A paragraph for all languages counts once in every class; any other declared
                    // paragraph counts only for its lowest set bit, because of the break below.
                    for (int c = 0; c < statClasses; ++c) ++classParas[c];
                } else {
                    for (int c = 0; c < statClasses; ++c)
                        if (p->iHasLang & (1 << c)) {
                            ++classParas[c];
                            break;
                        }
                }
            }
        }
        r << QStringLiteral("※ 자막 태그 정보 요약 : 정의안된 싱크 태그는 P Class 작성이 잘못된 것임") << QString()
          << QStringLiteral("  - 언어 클래스(Header Lang Class) 수: ") + QString::number(classes);
        for (int c = 0; c < statClasses; ++c)
            r << Counts(QStringLiteral("  - ") + fDoc.LangKind[c].leftJustified(8) + QLatin1Char(' '), classSyncs[c],
                        classParas[c]);
        // An undeclared paragraph is counted in both columns, since each such finding is one
        // paragraph.
        r << Counts(QStringLiteral("  - 정의안된 "), undeclared, undeclared);
        if (undeclared > 0) r << QStringLiteral("    : 해당 라인 (") + undeclaredLines + QLatin1Char(')');
        r << Counts(QStringLiteral("  - 전체     "), totalSyncs, totalParas);
        if (classes == 0)
            r << QString() << QStringLiteral("※ 언어 클래스가 존재하지 않음, 모든 싱크라인을 하나의 클래스로 취급함");
        r << QString();
    }

    // How a check runs: once over every sync, or once per language with the language named in a heading
    // (the usual one only when there are several languages; Named always, with its own words).
    enum class TScope { Once, EachLanguage, EachLanguageNamed };
    struct TCheck {
        QString Heading;     // with an empty line after it; none when empty
        QString SubHeading;  // a line after the heading, for a check run once
        TScope Scope;
        // Called through a pointer to member with the language mask; it returns how many findings
        // it appended.
        int (TCheckReport::*Run)(int32_t mask);
        QString Named = QString();  // the words after the language name for EachLanguageNamed
    };

    // A Once check always gets LANG_ALL; a per-language check prints a language line only when
    // named or when there is more than one mask.
    void Run(const TCheck& c, const QStringList& names, const std::vector<int32_t>& masks) {
        if (!c.Heading.isEmpty()) r << c.Heading << QString();
        if (!c.SubHeading.isEmpty()) r << c.SubHeading;
        if (c.Scope == TScope::Once) {
            // Found adds the count to the total that WriteReport prints in the summary.
            Found((this->*c.Run)(LANG_ALL));
            return;
        }
        for (size_t e = 0; e < masks.size(); ++e) {
            if (c.Scope == TScope::EachLanguageNamed)
                r << QStringLiteral("   ☞ ") + names[e] + c.Named;
            else if (masks.size() > 1)
                r << QStringLiteral("   ☞ ") + names[e] + QStringLiteral(" 언어 체크");
            Found((this->*c.Run)(masks[e]));
        }
    }

    // 1. A sync earlier than the one before it, or negative.
    int SyncOrder(int32_t mask) {
        int count = 0;
        const TSAMINode* prev = nullptr;
        for (const TSAMINode* s : fSyncs) {
            if ((s->iHasLang & mask) == 0) continue;
            // A negative sync is reported and never becomes prev, so in 1000, -5, 900 the -5 is
            // reported and 900 is still compared with 1000.
            if (s->iSync < 0) {
                r << LineTag(s->itLine) + QStringLiteral(" 음수싱크 - ") + s->sText;
                ++count;
                continue;
            }
            // Only neighbours are compared and prev moves on even after a finding, so 1000, 500,
            // 600 reports only 500.
            if (prev && s->iSync < prev->iSync) {
                r << LineTag(s->itLine) +
                         QStringLiteral(" %1 : %2 -> %3").arg(prev->sText).arg(prev->iSync).arg(s->iSync);
                ++count;
            }
            prev = s;
        }
        return count;
    }

    // 2. Several paragraphs of one language in one sync.
    int SameLanguageTwice(int32_t mask) {
        int count = 0;
        for (const TSAMINode* s : fSyncs) {
            if ((s->iHasLang & mask) == 0) continue;
            int n = 0;
            QString lines;
            for (const TSAMINode* p = s->SubNode; p; p = p->SubNode) {
                if ((p->iHasLang & mask) == 0) continue;
                // Collects the padded line numbers of every paragraph of the language, separated
                // by commas; the sync is reported only when there are two or more.
                if (n++ > 0) lines += QStringLiteral(", ");
                lines += Pad5(p->itLine);
            }
            if (n >= 2) {
                r << LineTag(s->itLine) + QStringLiteral(" %1개 발견(%2) - %3").arg(n).arg(lines, s->sText);
                ++count;
            }
        }
        return count;
    }

    // 3. A caption shown too briefly or too long.
    int Durations(int32_t mask) {
        int count = 0;
        const TSAMINode* prev = nullptr;
        for (const TSAMINode* s : fSyncs) {
            if ((s->iHasLang & mask) == 0) continue;
            const TSAMINode* first = FirstOf(s, mask);
            if (prev) {
                // Widened to 64 bits so the difference of two ints cannot overflow.
                const int64_t d = int64_t(s->iSync) - prev->iSync;
                // Both limits are inclusive: with limits of 300 and 10000, a step from 1000 to
                // 1200 (200 ms) is reported, and so is one of exactly 300 ms.
                if (d <= fShort || d >= fLarge) {
                    r << LineTag(first ? first->itLine : s->itLine) + QStringLiteral(" %1 : %2 -> %3 = %4 ms")
                                                                          .arg(prev->sText)
                                                                          .arg(prev->iSync)
                                                                          .arg(s->iSync)
                                                                          .arg(d);
                    ++count;
                }
            }
            // When HaveSubNode(mask, true) fails, prev is cleared, so the gap to the next sync is
            // not measured.
            prev = s->HaveSubNode(mask, true) ? s : nullptr;
        }
        return count;
    }

    // 4a. A sync without paragraph, or whose first paragraph holds only empty tags.
    int EmptySyncs(int32_t) {
        // The pattern accepts an opening tag followed only by whitespace and empty SPANID or FONT
        // pairs.
        TRegExpr empty(QStringLiteral(
            "^<[^>]+>\\s*(\\s*<SPANID[^>]*>\\s*</SPANID[^>]*>?\\s*|\\s*<FONT[^>]*>\\s*</FONT[^>]*>?\\s*)*\\s*$"));
        int count = 0;
        for (const TSAMINode* s : fSyncs) {
            const TSAMINode* first = FirstOf(s, LANG_ALL);
            if (first) {
                // The startsWith test skips the expression for text that cannot match it.
                if (first->sText.startsWith(QLatin1Char('<')) && empty.Exec(first->sText)) {
                    r << LineTag(first->itLine) + QStringLiteral(" 공백 싱크: ") + s->sText;
                    ++count;
                }
            } else if (!s->SubNode) {
                r << LineTag(s->itLine) + QStringLiteral(" 공백 싱크: <P 태그 없음 - ") + s->sText;
                ++count;
            }
        }
        return count;
    }

    // 4b. A clearing paragraph right after another.
    int RepeatedClears(int32_t mask) {
        int count = 0;
        // prevClear survives across syncs and is reset only by a non-clearing paragraph of the
        // same language, so only two clearing paragraphs in a row are reported.
        const TSAMINode* prevClear = nullptr;
        for (const TSAMINode* s : fSyncs) {
            if ((s->iHasLang & mask) == 0) continue;
            for (const TSAMINode* p = s->SubNode; p; p = p->SubNode) {
                if ((p->iHasLang & mask) == 0) continue;
                if (!p->bIsnbsp) {
                    prevClear = nullptr;
                    continue;
                }
                if (prevClear) {
                    // Shows the time of the previous clearing sync and this one; both are the same
                    // when one sync holds two clearing paragraphs.
                    r << LineTag(p->itLine) +
                             QStringLiteral(" %1 : %2 -> %3").arg(s->sText).arg(prevClear->iSync).arg(s->iSync);
                    ++count;
                }
                prevClear = s;
            }
        }
        return count;
    }

    // 5. A line of the first paragraph longer than the limit.
    int LongLines(int32_t mask) {
        int count = 0;
        for (const TSAMINode* s : fSyncs) {
            if ((s->iHasLang & mask) == 0) continue;
            const TSAMINode* first = FirstOf(s, mask);
            QString longLine;
            // Only the first paragraph of the language is measured; the others are not checked
            // here.
            if (first && LongLine(first->sText, fMaxChar, longLine)) {
                r << LineTag(first->itLine) + QStringLiteral(" %1 : %2").arg(s->sText, longLine);
                ++count;
            }
        }
        return count;
    }

    // 6. Unbalanced tag brackets in the first paragraph.
    int TagBrackets(int32_t) {
        int count = 0;
        for (const TSAMINode* s : fSyncs) {
            const TSAMINode* first = FirstOf(s, LANG_ALL);
            // Only the counts of '<' and '>' are compared, so a text such as "><" passes.
            if (!first || first->sText.count(QLatin1Char('<')) == first->sText.count(QLatin1Char('>'))) continue;
            qsizetype b = 0;
            while (b < first->sText.size() && first->sText[b].isSpace()) ++b;
            // Leading whitespace is dropped and CRLF pairs are removed so that the finding fits on
            // one report line.
            QString t = first->sText.mid(b);
            t.remove(QStringLiteral("\r\n"));
            r << LineTag(first->itLine) + QLatin1Char(' ') + t;
            ++count;
        }
        return count;
    }

    // Sum of every count passed to Found.
    int Total() const { return fTotal; }

private:
    // Each check ends with its count between empty lines, even when the count is zero.
    void Found(int count) {
        r << QString() << CountLine(count) << QString();
        fTotal += count;
    }

    const TSAMIFile& fDoc;
    // The caller's list; every check appends to it directly.
    QStringList& r;
    const int fShort, fLarge, fMaxChar;
    std::vector<TSAMINode*> fSyncs;
    int fTotal = 0;
};

// The report as the user reads it: the summary before the details, runs of empty lines reduced to one,
// and the end line.
void WriteReport(const QStringList& r, int total, TStrList& msg) {
    // The output is replaced, not appended to.
    msg.Clear();
    bool summarised = false, lastEmpty = false;
    for (const QString& l : r) {
        // The summary goes before the first check heading, or before the notice that there are no
        // language classes when TagSummary wrote one; that notice then moves into the details.
        if (!summarised && !l.isEmpty() &&
            (l.startsWith(QStringLiteral("1. 앞싱크")) || l.startsWith(QStringLiteral("※ 언어 클래스")))) {
            summarised = true;
            for (const QString& s :
                 {QStringLiteral("※ 검증 결과 요약 : 6가지 검사에서 확인 사항 %1 개 발견").arg(total), QString(),
                  QStringLiteral("------------------------------- 상세 내역 -------------------------------"),
                  QString()}) {
                // The inserted lines also take part in collapsing runs of empty lines with the
                // lines around them.
                if (s.isEmpty() && lastEmpty) continue;
                msg.Add(s);
                lastEmpty = s.isEmpty();
            }
        }
        if (l.isEmpty() && lastEmpty) continue;
        msg.Add(l);
        lastEmpty = l.isEmpty();
    }
    msg.Add(QStringLiteral("---------------------------------- END ----------------------------------"));
}

}  // namespace

void TSAMIFile::CheckSMI(TStrList& msg, int shortInterval, int largeInterval, int maxCharPerLine) const {
    QStringList r;
    TCheckReport report(*this, r, shortInterval, largeInterval, maxCharPerLine);
    report.Title();
    report.TagSummary();

    // The languages checked: every class, or one nameless entry covering every sync.
    QStringList names;
    std::vector<int32_t> masks;
    // Without classes, the only entry is nameless and covers every sync, so EachLanguage checks
    // print no language line, while the Named check prints its words after an empty name.
    if (LangKind.Count() == 0) {
        names << QString();
        masks.push_back(LANG_ALL);
    } else {
        for (int c = 0; c < LangKind.Count(); ++c) {
            names << LangKind[c];
            masks.push_back(LangMaskOfClass(c));
        }
    }

    using C = TCheckReport;
    // The table order is the report order; the entry with an empty heading continues under check 4
    // without a heading of its own.
    const C::TCheck checks[] = {
        {QStringLiteral("1. 앞싱크가 뒷싱크보다 일찍 나오는 구간 검사"), {}, C::TScope::EachLanguage, &C::SyncOrder},
        {QStringLiteral("2. 동일 언어 및 싱크값에 <P ..> 태그가 두개 이상인 구간 검사"),
         {},
         C::TScope::EachLanguage,
         &C::SameLanguageTwice},
        {QStringLiteral("3. 자막이 너무 짧거나 길게 보이는 구간 검사 (최소 %1 ms / 최대 %2 ms)")
             .arg(shortInterval)
             .arg(largeInterval),
         {},
         C::TScope::EachLanguage,
         &C::Durations},
        {QStringLiteral("4. 빈 싱크 라인 검사 - 빈싱크 라인 + 지우기 반복"),
         QStringLiteral("   ☞ <P 태그 없는 경우 와 단순 빈싱크 줄 검사 (언어 구분 無)"), C::TScope::Once,
         &C::EmptySyncs},
        {{}, {}, C::TScope::EachLanguageNamed, &C::RepeatedClears, QStringLiteral(" 언어 지우기 반복 체크")},
        {QStringLiteral("5. 한라인 최대 문자 초과 검사 (영문 %1 자, 한글 %2 자 이상)")
             .arg(maxCharPerLine)
             .arg(maxCharPerLine / 2),
         {},
         C::TScope::EachLanguage,
         &C::LongLines},
        {QStringLiteral("6. HTML 태그 작성 오류 (언어 구분 無)"), {}, C::TScope::Once, &C::TagBrackets},
    };
    for (const C::TCheck& c : checks) report.Run(c, names, masks);
    // Everything is collected first so the total is known when the summary is written in front of
    // the details.
    WriteReport(r, report.Total(), msg);
}
