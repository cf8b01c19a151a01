// Frames, shot snapping, reading length and the timing-rules check.
#include "document/TimingRules.h"

#include <algorithm>
#include <cmath>

#include "document/SAMIFile.h"

namespace {

// Tolerance for floating comparisons, so that a product meant to land on a whole frame or ms still
// counts as that whole number when the 1000/1001 rates leave it a hair off.
constexpr double kEps = 1e-6;

// Pads the magnitude to five digits and puts the sign in front, so -42 gives "-00042". Longer
// numbers keep all their digits.
QString Pad5(qint64 v) {
    const QString d = QString::number(v < 0 ? -v : v).rightJustified(5, QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + d : d;
}

bool IsHangulSyllable(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }
// Jamo that join the letter before them into one syllable: medial vowels and final consonants.
bool IsJoiningJamo(char32_t c) {
    return (c >= 0x1160 && c <= 0x11FF) || (c >= 0xD7B0 && c <= 0xD7FF);
}

// The entity at text[i] ("&name;" or "&#n;") decoded into decoded; its length, 0 when it is none we know.
int EntityAt(const QString& text, qsizetype i, QString& decoded) {
    // Five characters are allowed before the ';' ("&" plus at most nine), so a lone '&' is not
    // paired with a ';' far along the line. For "&amp;" at i, end is i+4 and the length returned
    // is 5.
    const qsizetype end = text.indexOf(QLatin1Char(';'), i + 1);
    if (end < 0 || end - i > 10) return 0;
    const QString name = text.mid(i + 1, end - i - 1);
    if (name.isEmpty()) return 0;
    static const struct {
        const char* Name;
        char16_t Char;
    } named[] = {{"nbsp", u' '}, {"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"quot", u'"'}, {"apos", u'\''}};
    // Names match case-insensitively, so "&NBSP;" decodes too. nbsp decodes to a plain space,
    // which ReadingText then merges with its neighbours.
    for (const auto& n : named)
        if (name.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0) {
            decoded = QChar(n.Char);
            return int(end - i + 1);
        }
    // "&#x41;" is read as hex and "&#65;" as decimal. Zero, a code above U+10FFFF or digits that
    // fail to parse leave the '&' undecoded.
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                    : name.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF) return 0;
        const char32_t c = char32_t(code);
        decoded = QString::fromUcs4(&c, 1);
        return int(end - i + 1);
    }
    return 0;
}

}  // namespace

double TimingFrameRate(double fps) {
    // !(fps > 0) also catches NaN. 23.976 is within 0.006 of 24000/1001 and becomes that rate
    // exactly. 25 matches no NTSC rate and is returned as it is.
    if (!(fps > 0) || !std::isfinite(fps)) return kFallbackFrameRate;
    for (const double base : {24.0, 30.0, 48.0, 60.0, 120.0}) {
        const double ntsc = base * 1000.0 / 1001.0;
        if (std::abs(fps - ntsc) < 0.006) return ntsc;
    }
    return fps;
}

// The first frame starting at or after ms. At 24000/1001, frame 1 starts at 41.708 ms. For ms 41
// the product is 0.983, giving frame 1. For ms 42 it is 1.007, giving frame 2. kEps keeps a
// product like 2.0000000001 on frame 2.
qint64 FrameOfSync(qint64 ms, double fps) { return qint64(std::ceil(double(ms) * fps / 1000.0 - kEps)); }

// Nearest frame, not ceiling: 42 ms at 24000/1001 gives frame 1.
qint64 FrameOfCut(qint64 ms, double fps) { return qint64(std::llround(double(ms) * fps / 1000.0)); }

// A start within kEps of a whole ms is taken as that ms, so floor cannot drop 999.9999999 to 999.
// Frame 1 at 24000/1001 starts at 41.708 and gives 41, and FrameOfSync(41) returns frame 1 again.
qint64 SyncOfFrame(qint64 frame, double fps) {
    const double start = double(frame) * 1000.0 / fps;
    const double whole = std::round(start);
    return std::abs(start - whole) < kEps ? qint64(whole) : qint64(std::floor(start));
}

// Two frames at 24000/1001 are 83.42 ms and show as 83.
qint64 FramesToMs(qint64 frames, double fps) { return qint64(std::llround(double(frames) * 1000.0 / fps)); }

TShotSnap SnapToShot(const TShotList& shots, qint64 t, bool clear, double fps, int zoneFrames, int endFrames) {
    TShotSnap r;
    r.Ms = t;
    // With no cuts or a negative zone the time stays: Snapped false, CutMs -1.
    if (shots.IsEmpty() || zoneFrames < 0) return r;
    // A missing fps falls back to the shot list's own rate before normalising.
    fps = TimingFrameRate(fps > 0 ? fps : shots.FrameRate);
    const qint64 f = FrameOfSync(t, fps);
    // The cuts are in order: the nearest lies next to where t would go.
    const auto at = std::lower_bound(shots.CutsMs.begin(), shots.CutsMs.end(), t);
    // bestD starts one past the zone, so only a cut within zoneFrames frames is taken. The strict
    // < keeps the earlier cut when two are equally near.
    qint64 bestCut = -1, bestFrame = 0, bestD = qint64(zoneFrames) + 1;
    // Visits at most two cuts: the one before the insertion point and the one at it.
    for (auto it = at == shots.CutsMs.begin() ? at : at - 1; it != shots.CutsMs.end() && it <= at; ++it) {
        const qint64 k = FrameOfCut(*it, fps);
        const qint64 d = std::abs(f - k);
        if (d < bestD) bestD = d, bestCut = *it, bestFrame = k;
    }
    if (bestCut < 0) return r;
    r.CutMs = bestCut;
    // For a clear, the target lands endFrames before the cut's frame, not below frame 0. A cut on
    // frame 100 with endFrames 2 gives frame 98.
    const qint64 target = std::max<qint64>(0, clear ? bestFrame - endFrames : bestFrame);
    // Onto the frame's own start even within that frame, so the sync and the cut line up on the lane.
    r.Ms = SyncOfFrame(target, fps);
    // Negative when the sync moves earlier.
    r.Frames = target - f;
    // True also when the frame stays the same but t lay inside it rather than at its start ms.
    r.Snapped = r.Ms != t;
    return r;
}

QString ReadingText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('<')) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), i + 1);
            if (close < 0) break;  // an unclosed tag shows nothing
            // A break by its name, whatever follows it: "<br>", "<BR/>", "<br class=x>".
            const QString tag = text.mid(i + 1, close - i - 1).trimmed();
            qsizetype n = 0;
            while (n < tag.size() && tag[n].isLetterOrNumber()) ++n;
            // Every other tag is dropped without leaving a space.
            if (tag.left(n).compare(QLatin1String("BR"), Qt::CaseInsensitive) == 0) out += QLatin1Char(' ');
            i = close;
            continue;
        }
        if (c == QLatin1Char('&')) {
            QString decoded;
            // An unknown or malformed entity leaves its '&' as a literal character.
            if (const int n = EntityAt(text, i, decoded)) {
                out += decoded;
                i += n - 1;
                continue;
            }
        }
        out += c.isSpace() ? QChar(u' ') : c;
    }
    // Whitespace runs, including line ends and spaces from breaks, collapse to one space and the
    // ends are trimmed. "A<br>\nB&amp;C" becomes "A B&C".
    return out.simplified();
}

int ReadingLength(const QString& text) {
    const QString plain = ReadingText(text);
    int n = 0;
    // Counting code points means a surrogate pair counts once.
    for (const char32_t c : plain.toUcs4()) {
        if (c == U' ' || c == 0xA0 || IsJoiningJamo(c)) continue;
        const QChar::Category cat = QChar::category(c);
        // Combining marks, format characters and any remaining space separators add nothing. "안녕
        // 하세요" counts 5.
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing || cat == QChar::Mark_SpacingCombining ||
            cat == QChar::Other_Format || cat == QChar::Separator_Space)
            continue;
        ++n;
    }
    return n;
}

bool HasHangul(const QString& text) {
    // Precomposed syllables, conjoining jamo (U+1100–U+11FF) and compatibility jamo
    // (U+3131–U+318E). All lie in the BMP, so UTF-16 units suffice.
    for (const QChar c : text)
        if (IsHangulSyllable(c.unicode()) || (c.unicode() >= 0x1100 && c.unicode() <= 0x11FF) ||
            (c.unicode() >= 0x3131 && c.unicode() <= 0x318E))
            return true;
    return false;
}

namespace {

// Korean by the class's declared language, else by its name, else by the caption's own letters.
enum class TLangGuess { Korean, Other, ByText };

TLangGuess LanguageOfClass(const TSAMIFile& doc, const QString& name) {
    if (name.isEmpty()) return TLangGuess::ByText;
    // A declared lang starting with "ko" (such as "ko-KR") counts as Korean. Any other declared
    // lang counts as Other, even when the captions hold Hangul.
    const QString lang = doc.Style().GetValue(QLatin1Char('.') + name, QStringLiteral("lang")).trimmed();
    if (!lang.isEmpty()) return lang.startsWith(QLatin1String("ko"), Qt::CaseInsensitive) ? TLangGuess::Korean
                                                                                           : TLangGuess::Other;
    if (name.startsWith(QLatin1String("KR"), Qt::CaseInsensitive) ||
        name.startsWith(QLatin1String("KO"), Qt::CaseInsensitive))
        return TLangGuess::Korean;
    if (name.startsWith(QLatin1String("EN"), Qt::CaseInsensitive)) return TLangGuess::Other;
    return TLangGuess::ByText;
}

// Follows the SubNode chain below the sync and returns the first node carrying a bit of mask.
// nullptr when this sync has no paragraph of the class.
const TSAMINode* FirstOf(const TSAMINode* s, int32_t mask) {
    for (const TSAMINode* p = s->SubNode; p; p = p->SubNode)
        if ((p->iHasLang & mask) > 0) return p;
    return nullptr;
}

void CheckClass(const TSAMIFile& doc, const QString& name, int32_t mask, const QVector<qint64>& cutFrames,
                double fps, const TTimingLimits& lim, QVector<TTimingFinding>& out) {
    struct TSync {
        int Index;
        const TSAMINode* Node;
        const TSAMINode* Para;
    };
    std::vector<TSync> syncs;
    // Only syncs carrying the class and having a paragraph of it are kept, in body order. Each
    // caption is then one entry and the next entry ends it.
    for (int i = 0; i < doc.BODY.Count(); ++i) {
        const TSAMINode* n = doc.BODY[i];
        if (!n->IsSync() || (n->iHasLang & mask) == 0) continue;
        if (const TSAMINode* p = FirstOf(n, mask)) syncs.push_back({i, n, p});
    }
    const TLangGuess guess = LanguageOfClass(doc, name);
    // The last entry has no end and is never checked. An empty or single-entry list makes no pass.
    for (size_t i = 0; i + 1 < syncs.size(); ++i) {
        const TSync& s = syncs[i];
        // A paragraph of only &nbsp; is a clear, not a caption.
        if (s.Para->bIsnbsp) continue;
        const TSync& e = syncs[i + 1];
        TTimingFinding base;
        base.Lang = name;
        base.Line = s.Para->itLine;
        base.StartNode = s.Index;
        base.EndNode = e.Index;
        base.StartMs = s.Node->iSync;
        base.EndMs = e.Node->iSync;
        base.Text = ReadingText(s.Para->sText);
        // Both ends go to the frames they take effect on, so shown is the number of frames on
        // screen.
        const qint64 startF = FrameOfSync(base.StartMs, fps), endF = FrameOfSync(base.EndMs, fps);
        const qint64 shown = endF - startF;
        // Shown frames against the limits in ms, without rounding either to whole frames or whole ms.
        if (double(shown) * 1000.0 < double(lim.MinMs) * fps - kEps) {
            TTimingFinding f = base;
            f.Rule = TTimingRule::Short;
            f.Frames = shown;
            out.push_back(f);
        } else if (double(shown) * 1000.0 > double(lim.MaxMs) * fps + kEps) {
            TTimingFinding f = base;
            f.Rule = TTimingRule::Long;
            f.Frames = shown;
            out.push_back(f);
        }
        // A caption ending on its start frame or before it has no speed, so nothing is divided by
        // zero.
        if (shown > 0) {
            const int chars = ReadingLength(s.Para->sText);
            const bool korean =
                guess == TLangGuess::Korean || (guess == TLangGuess::ByText && HasHangul(base.Text));
            const int limit = korean ? lim.SpeedKorean : lim.SpeedOther;
            // For example, 30 characters over 48 frames at 24 fps is 15 per second, which is over
            // a Korean limit of 12. A limit of 0 or less turns the rule off.
            const double speed = double(chars) * fps / double(shown);
            if (limit > 0 && speed > double(limit) + kEps) {
                TTimingFinding f = base;
                f.Rule = TTimingRule::Speed;
                f.Frames = shown;
                f.Chars = chars;
                f.Speed = speed;
                f.Limit = limit;
                f.Korean = korean;
                out.push_back(f);
            }
        }
        if (!e.Para->bIsnbsp || shown <= 0) continue;  // chained to the next caption, or out of order
        // A clear that other classes share moves them as well: no fix is this class's alone to make.
        const bool endAlone = (e.Node->iHasLang & ~mask) == 0;

        // The next caption after the clear, for the gap and for how far an end may move.
        qint64 nextF = -1, nextMs = -1;
        // The next caption is the first later entry that is not a clear. Without one, nextF stays
        // -1 and no Gap is reported.
        for (size_t j = i + 2; j < syncs.size(); ++j)
            if (!syncs[j].Para->bIsnbsp) {
                nextMs = syncs[j].Node->iSync;
                nextF = FrameOfSync(nextMs, fps);
                break;
            }
        const qint64 gap = nextF >= 0 ? nextF - endF : -1;
        // A gap of 0 (the next caption on the clear's own frame) is not reported. The fix pulls
        // the clear to MinGapFrames before the next caption: next on frame 100 with 2 gives frame
        // 98. It is fixable only while that stays after the start frame.
        if (gap > 0 && gap < lim.MinGapFrames) {
            TTimingFinding f = base;
            f.Rule = TTimingRule::Gap;
            f.Frames = gap;
            const qint64 to = nextF - lim.MinGapFrames;
            f.Fixable = endAlone && to > startF;
            f.FixMs = SyncOfFrame(to, fps);
            out.push_back(f);
        }
        // The first cut at or after the end: an end within the zone before it keeps the rule or is found.
        const auto cut = std::lower_bound(cutFrames.begin(), cutFrames.end(), endF);
        // With a cut on frame 100, zone 12 and EndFrames 2: an end on 90 is found with Frames 10
        // and a fix to 98. An end on 98 passes. An end on 87 is 13 frames off and outside the
        // zone. An end on the cut itself is found with Frames 0.
        if (cut != cutFrames.end() && *cut - endF <= lim.ZoneFrames && endF != *cut - lim.EndFrames) {
            TTimingFinding f = base;
            f.Rule = TTimingRule::ShotEnd;
            f.Frames = *cut - endF;
            f.CutMs = SyncOfFrame(*cut, fps);
            const qint64 to = *cut - lim.EndFrames;
            // Moving the end must leave the caption shown and the next caption its gap.
            f.Fixable = endAlone && to > startF && (nextF < 0 || to <= nextF - std::max(0, lim.MinGapFrames));
            f.FixMs = SyncOfFrame(to, fps);
            out.push_back(f);
        }
    }
}

// The fixed tokens of the script fields. A value outside the enum gives an empty string.
QString RuleName(TTimingRule r) {
    switch (r) {
        case TTimingRule::Short: return QStringLiteral("SHORT");
        case TTimingRule::Long: return QStringLiteral("LONG");
        case TTimingRule::Gap: return QStringLiteral("GAP");
        case TTimingRule::ShotEnd: return QStringLiteral("SHOTEND");
        case TTimingRule::Speed: return QStringLiteral("SPEED");
    }
    return QString();
}

// Three decimals, so 24000/1001 shows as 23.976.
QString Rate(double fps) { return QString::number(fps, 'f', 3); }

}  // namespace

QVector<TTimingFinding> CheckTimingRules(const TSAMIFile& doc, const TShotList& shots, double fps,
                                         const TTimingLimits& limits) {
    // Normalised once, so every frame in the check uses the same rate.
    fps = TimingFrameRate(fps);
    QVector<qint64> cutFrames;
    cutFrames.reserve(shots.CutsMs.size());
    // Cuts are rounded to frames and then sorted, because CheckClass searches them with
    // lower_bound.
    for (const qint64 c : shots.CutsMs) cutFrames.push_back(FrameOfCut(c, fps));
    std::sort(cutFrames.begin(), cutFrames.end());
    QVector<TTimingFinding> out;
    // With no declared classes, one pass takes every paragraph, under an empty class name.
    if (doc.LangKind.Count() == 0) {
        CheckClass(doc, QString(), LANG_ALL, cutFrames, fps, limits, out);
    } else {
        for (int c = 0; c < doc.LangKind.Count(); ++c) {
            const int32_t mask = doc.GetLangKind(c);
            if (mask == LANG_UNDECLARED) break;  // the language bits cover ten classes
            CheckClass(doc, doc.LangKind[c], mask, cutFrames, fps, limits, out);
        }
    }
    return out;
}

QString TimingFindingLine(const TTimingFinding& f, double fps, const TTimingLimits& lim) {
    fps = TimingFrameRate(fps);
    // The padded line number comes first in every line.
    QString s = QStringLiteral("   (LINE:") + Pad5(f.Line) + QStringLiteral(") ");
    // Start and end ms, the duration in ms rounded from frames, and the frame count.
    const QString span = QStringLiteral("%1 -> %2 = %3 ms (%4 프레임)")
                             .arg(f.StartMs)
                             .arg(f.EndMs)
                             .arg(FramesToMs(f.Frames, fps))
                             .arg(f.Frames);
    switch (f.Rule) {
        case TTimingRule::Short:
            s += QStringLiteral("너무 짧음 : ") + span + QStringLiteral(" < %1 ms").arg(lim.MinMs);
            break;
        case TTimingRule::Long:
            s += QStringLiteral("너무 김 : ") + span + QStringLiteral(" > %1 ms").arg(lim.MaxMs);
            break;
        case TTimingRule::Gap:
            s += QStringLiteral("다음 자막과 간격 좁음 : 끝 %1, 간격 %2 ms (%3 프레임) < %4 프레임")
                     .arg(f.EndMs)
                     .arg(FramesToMs(f.Frames, fps))
                     .arg(f.Frames)
                     .arg(lim.MinGapFrames);
            break;
        case TTimingRule::ShotEnd:
            s += QStringLiteral("장면 전환 직전에 끝남 : 끝 %1, 장면 전환 %2 의 %3 ms (%4 프레임) 앞, 규칙 %5 프레임 앞")
                     .arg(f.EndMs)
                     .arg(f.CutMs)
                     .arg(FramesToMs(f.Frames, fps))
                     .arg(f.Frames)
                     .arg(lim.EndFrames);
            break;
        case TTimingRule::Speed:
            s += QStringLiteral("읽기 속도 초과 : ") + span +
                 QStringLiteral(", %1자 = 초당 %2자 > %3자 (%4)")
                     .arg(f.Chars)
                     .arg(QString::number(f.Speed, 'f', 2))
                     .arg(f.Limit)
                     .arg(f.Korean ? QStringLiteral("한국어") : QStringLiteral("그 밖의 언어"));
            break;
    }
    // Shows the ending sync's current and proposed ms, only when the finding is fixable.
    if (f.Fixable) s += QStringLiteral(" [고침: 끝 %1 -> %2]").arg(f.EndMs).arg(f.FixMs);
    // Gap and ShotEnd lines leave out the caption text. The other rules append it when it is not
    // empty.
    if (f.Rule != TTimingRule::Gap && f.Rule != TTimingRule::ShotEnd && !f.Text.isEmpty())
        s += QStringLiteral(" - ") + f.Text;
    return s;
}

QStringList TimingReport(const QVector<TTimingFinding>& findings, const TSAMIFile& doc, double fps, int cuts,
                         const TTimingLimits& lim) {
    fps = TimingFrameRate(fps);
    QStringList r;
    r << QStringLiteral("7. 타이밍 규칙 검사 (%1 fps 프레임 단위, 장면 전환 %2 개)").arg(Rate(fps)).arg(cuts)
      << QStringLiteral("   표시 %1 ~ %2 ms, 간격 %3 프레임 이상, 장면 전환 %4 프레임 안의 끝은 %5 프레임 앞, "
                        "초당 한국어 %6자 / 그 밖의 언어 %7자 이하")
             .arg(lim.MinMs)
             .arg(lim.MaxMs)
             .arg(lim.MinGapFrames)
             .arg(lim.ZoneFrames)
             .arg(lim.EndFrames)
             .arg(lim.SpeedKorean)
             .arg(lim.SpeedOther)
      << QString();
    QStringList names;
    // The names must match the Lang values CheckTimingRules gave: empty with no classes, else the
    // class names.
    if (doc.LangKind.Count() == 0)
        names << QString();
    else
        for (int c = 0; c < doc.LangKind.Count() && c < 10; ++c) names << doc.LangKind[c];
    for (const QString& name : names) {
        // A per-class heading appears only when there is more than one class.
        if (names.size() > 1) r << QStringLiteral("   ☞ ") + name + QStringLiteral(" 언어 체크");
        int n = 0;
        for (const TTimingFinding& f : findings)
            if (f.Lang == name) {
                r << TimingFindingLine(f, fps, lim);
                ++n;
            }
        // A count line follows each class, even when it found nothing.
        r << QString() << QStringLiteral("   --> 확인 사항 %1 개 발견").arg(n) << QString();
    }
    return r;
}

QString TimingFindingFields(const TTimingFinding& f, double fps) {
    fps = TimingFrameRate(fps);
    const qint64 ms = FramesToMs(f.Frames, fps);
    // Text made by CheckTimingRules comes from ReadingText, where every whitespace run, tabs
    // included, became one space, so it cannot split a field. The fix field is empty unless the
    // finding is fixable.
    return QStringList{QString::number(f.Line),
                       f.Lang,
                       RuleName(f.Rule),
                       QString::number(f.StartMs),
                       QString::number(f.EndMs),
                       QString::number(f.Frames),
                       QString::number(ms),
                       f.Fixable ? QString::number(f.FixMs) : QString(),
                       f.Text}
        .join(QLatin1Char('\t'));
}
