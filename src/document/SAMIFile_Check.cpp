// TSAMIFile.CheckSMI: the plain-text check report of a document's timing and mark-up.
#include "SAMIFile.h"

#include <QDateTime>

#include "document/RegExpr.h"

namespace {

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
                if (isBr && tagLen == 2) {
                    if (length >= maxChar) {
                        longLine = LineText(text, lineStart, i);
                        return true;
                    }
                    length = 0;
                    lineStart = i + 1;
                }
            } else if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ') {
                const char16_t u = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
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
    if (length >= maxChar) {
        longLine = LineText(text, lineStart, n);
        return true;
    }
    return false;
}

TSAMINode* FirstOf(const TSAMINode* s, int32_t mask) {
    for (TSAMINode* p = s->SubNode; p; p = p->SubNode)
        if ((p->iHasLang & mask) > 0) return p;
    return nullptr;
}

}  // namespace

void TSAMIFile::CheckSMI(TStrList& msg, int shortInterval, int largeInterval, int maxCharPerLine) const {
    QStringList r;
    r << QStringLiteral("------------- Calvetta 자막 검증 결과 (") +
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
             QStringLiteral(") -------------")
      << QString();

    std::vector<TSAMINode*> syncs;
    syncs.reserve(static_cast<size_t>(BODY.SyncCount()));
    for (int i = 0; i < BODY.Count(); ++i)
        if (BODY[i]->IsSync()) syncs.push_back(BODY[i]);

    // Tag statistics (the language bits cover ten classes).
    const int classes = LangKind.Count();
    const int statClasses = qMin(classes, 10);
    std::vector<int> classSyncs(statClasses, 0), classParas(statClasses, 0);
    int totalSyncs = 0, totalParas = 0, undeclared = 0;
    QString undeclaredLines;
    for (const TSAMINode* s : syncs) {
        ++totalSyncs;
        for (int c = 0; c < statClasses; ++c)
            if (s->iHasLang & (1 << c)) ++classSyncs[c];
        for (const TSAMINode* p = s->SubNode; p; p = p->SubNode) {
            ++totalParas;
            if (p->iHasLang == LANG_UNDECLARED) {
                undeclaredLines += undeclared == 0 ? QStringLiteral("LINE:") + Pad5(p->itLine)
                                                   : QStringLiteral(", ") + Pad5(p->itLine);
                ++undeclared;
            } else if (p->iHasLang == LANG_ALL) {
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
        r << Counts(QStringLiteral("  - ") + LangKind[c].leftJustified(8) + QLatin1Char(' '), classSyncs[c],
                    classParas[c]);
    r << Counts(QStringLiteral("  - 정의안된 "), undeclared, undeclared);
    if (undeclared > 0) r << QStringLiteral("    : 해당 라인 (") + undeclaredLines + QLatin1Char(')');
    r << Counts(QStringLiteral("  - 전체     "), totalSyncs, totalParas);
    if (classes == 0)
        r << QString() << QStringLiteral("※ 언어 클래스가 존재하지 않음, 모든 싱크라인을 하나의 클래스로 취급함");
    r << QString();

    // The check list: every class, or one nameless entry covering every sync.
    QStringList names;
    std::vector<int32_t> masks;
    if (classes == 0) {
        names << QString();
        masks.push_back(LANG_ALL);
    } else {
        for (int c = 0; c < classes; ++c) {
            names << LangKind[c];
            masks.push_back(LangMaskOfClass(c));
        }
    }
    const int entries = static_cast<int>(names.size());
    int total = 0;
    auto entryHeading = [&](int e) {
        if (entries > 1) r << QStringLiteral("   ☞ ") + names[e] + QStringLiteral(" 언어 체크");
    };
    auto endRun = [&](int count) {
        r << QString() << CountLine(count) << QString();
        total += count;
    };

    // 1. Order of syncs.
    r << QStringLiteral("1. 앞싱크가 뒷싱크보다 일찍 나오는 구간 검사") << QString();
    for (int e = 0; e < entries; ++e) {
        entryHeading(e);
        int count = 0;
        const TSAMINode* prev = nullptr;
        for (const TSAMINode* s : syncs) {
            if ((s->iHasLang & masks[e]) == 0) continue;
            if (s->iSync < 0) {
                r << LineTag(s->itLine) + QStringLiteral(" 음수싱크 - ") + s->sText;
                ++count;
                continue;
            }
            if (prev && s->iSync < prev->iSync) {
                r << LineTag(s->itLine) +
                         QStringLiteral(" %1 : %2 -> %3").arg(prev->sText).arg(prev->iSync).arg(s->iSync);
                ++count;
            }
            prev = s;
        }
        endRun(count);
    }

    // 2. Several paragraphs of one language in one sync.
    r << QStringLiteral("2. 동일 언어 및 싱크값에 <P ..> 태그가 두개 이상인 구간 검사") << QString();
    for (int e = 0; e < entries; ++e) {
        entryHeading(e);
        int count = 0;
        for (const TSAMINode* s : syncs) {
            if ((s->iHasLang & masks[e]) == 0) continue;
            int n = 0;
            QString lines;
            for (const TSAMINode* p = s->SubNode; p; p = p->SubNode) {
                if ((p->iHasLang & masks[e]) == 0) continue;
                if (n++ > 0) lines += QStringLiteral(", ");
                lines += Pad5(p->itLine);
            }
            if (n >= 2) {
                r << LineTag(s->itLine) + QStringLiteral(" %1개 발견(%2) - %3").arg(n).arg(lines, s->sText);
                ++count;
            }
        }
        endRun(count);
    }

    // 3. Display durations.
    r << QStringLiteral("3. 자막이 너무 짧거나 길게 보이는 구간 검사 (최소 %1 ms / 최대 %2 ms)")
             .arg(shortInterval)
             .arg(largeInterval)
      << QString();
    for (int e = 0; e < entries; ++e) {
        entryHeading(e);
        int count = 0;
        const TSAMINode* prev = nullptr;
        for (const TSAMINode* s : syncs) {
            if ((s->iHasLang & masks[e]) == 0) continue;
            const TSAMINode* first = FirstOf(s, masks[e]);
            if (prev) {
                const int64_t d = int64_t(s->iSync) - prev->iSync;
                if (d <= shortInterval || d >= largeInterval) {
                    r << LineTag(first ? first->itLine : s->itLine) + QStringLiteral(" %1 : %2 -> %3 = %4 ms")
                                                                          .arg(prev->sText)
                                                                          .arg(prev->iSync)
                                                                          .arg(s->iSync)
                                                                          .arg(d);
                    ++count;
                }
            }
            prev = s->HaveSubNode(masks[e], true) ? s : nullptr;
        }
        endRun(count);
    }

    // 4. Empty syncs and repeated clears.
    r << QStringLiteral("4. 빈 싱크 라인 검사 - 빈싱크 라인 + 지우기 반복") << QString()
      << QStringLiteral("   ☞ <P 태그 없는 경우 와 단순 빈싱크 줄 검사 (언어 구분 無)");
    {
        TRegExpr empty(QStringLiteral(
            "^<[^>]+>\\s*(\\s*<SPANID[^>]*>\\s*</SPANID[^>]*>?\\s*|\\s*<FONT[^>]*>\\s*</FONT[^>]*>?\\s*)*\\s*$"));
        int count = 0;
        for (const TSAMINode* s : syncs) {
            const TSAMINode* first = FirstOf(s, LANG_ALL);
            if (first) {
                if (first->sText.startsWith(QLatin1Char('<')) && empty.Exec(first->sText)) {
                    r << LineTag(first->itLine) + QStringLiteral(" 공백 싱크: ") + s->sText;
                    ++count;
                }
            } else if (!s->SubNode) {
                r << LineTag(s->itLine) + QStringLiteral(" 공백 싱크: <P 태그 없음 - ") + s->sText;
                ++count;
            }
        }
        r << QString() << CountLine(count) << QString();
        total += count;
    }
    for (int e = 0; e < entries; ++e) {
        r << QStringLiteral("   ☞ ") + names[e] + QStringLiteral(" 언어 지우기 반복 체크");
        int count = 0;
        const TSAMINode* prevClear = nullptr;
        for (const TSAMINode* s : syncs) {
            if ((s->iHasLang & masks[e]) == 0) continue;
            for (const TSAMINode* p = s->SubNode; p; p = p->SubNode) {
                if ((p->iHasLang & masks[e]) == 0) continue;
                if (!p->bIsnbsp) {
                    prevClear = nullptr;
                    continue;
                }
                if (prevClear) {
                    r << LineTag(p->itLine) +
                             QStringLiteral(" %1 : %2 -> %3").arg(s->sText).arg(prevClear->iSync).arg(s->iSync);
                    ++count;
                }
                prevClear = s;
            }
        }
        r << QString() << CountLine(count) << QString();
        total += count;
    }

    // 5. Line length.
    r << QStringLiteral("5. 한라인 최대 문자 초과 검사 (영문 %1 자, 한글 %2 자 이상)")
             .arg(maxCharPerLine)
             .arg(maxCharPerLine / 2)
      << QString();
    for (int e = 0; e < entries; ++e) {
        entryHeading(e);
        int count = 0;
        for (const TSAMINode* s : syncs) {
            if ((s->iHasLang & masks[e]) == 0) continue;
            const TSAMINode* first = FirstOf(s, masks[e]);
            QString longLine;
            if (first && LongLine(first->sText, maxCharPerLine, longLine)) {
                r << LineTag(first->itLine) + QStringLiteral(" %1 : %2").arg(s->sText, longLine);
                ++count;
            }
        }
        endRun(count);
    }

    // 6. Tag brackets.
    r << QStringLiteral("6. HTML 태그 작성 오류 (언어 구분 無)") << QString();
    {
        int count = 0;
        for (const TSAMINode* s : syncs) {
            const TSAMINode* first = FirstOf(s, LANG_ALL);
            if (!first || first->sText.count(QLatin1Char('<')) == first->sText.count(QLatin1Char('>'))) continue;
            qsizetype b = 0;
            while (b < first->sText.size() && first->sText[b].isSpace()) ++b;
            QString t = first->sText.mid(b);
            t.remove(QStringLiteral("\r\n"));
            r << LineTag(first->itLine) + QLatin1Char(' ') + t;
            ++count;
        }
        r << QString() << CountLine(count) << QString();
        total += count;
    }

    // Summary before the details, runs of empty lines reduced to one, and the end line.
    msg.Clear();
    bool summarised = false, lastEmpty = false;
    for (const QString& l : r) {
        if (!summarised && !l.isEmpty() &&
            (l.startsWith(QStringLiteral("1. 앞싱크")) || l.startsWith(QStringLiteral("※ 언어 클래스")))) {
            summarised = true;
            for (const QString& s :
                 {QStringLiteral("※ 검증 결과 요약 : 6가지 검사에서 확인 사항 %1 개 발견").arg(total), QString(),
                  QStringLiteral("------------------------------- 상세 내역 -------------------------------"),
                  QString()}) {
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
