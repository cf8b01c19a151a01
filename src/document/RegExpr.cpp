// PCRE2 behind TRegExpr: a process-wide cache of compiled patterns and per-object match data.
#include "RegExpr.h"

#include <pcre2.h>
#include <QHash>
#include <QMutex>

#include "document/Errors.h"

struct TRegExprCode {
    pcre2_code_16* Code = nullptr;
    bool Jit = false;
    ~TRegExprCode() {
        if (Code) pcre2_code_free_16(Code);
    }
};

namespace {

struct CacheKey {
    QString Pattern;
    uint32_t Options;
    bool operator==(const CacheKey& o) const { return Options == o.Options && Pattern == o.Pattern; }
};
size_t qHash(const CacheKey& k, size_t seed = 0) { return qHashMulti(seed, k.Pattern, k.Options); }

constexpr qsizetype kMaxCachedPatterns = 4096;

QMutex gCacheLock;
QHash<CacheKey, std::shared_ptr<const TRegExprCode>>& Cache() {
    static QHash<CacheKey, std::shared_ptr<const TRegExprCode>> cache;
    return cache;
}

uint32_t Pcre2Options(uint32_t o) {
    uint32_t r = PCRE2_UTF | PCRE2_NO_UTF_CHECK | PCRE2_MATCH_INVALID_UTF;
    if (o & TRegExpr::roCaseless) r |= PCRE2_CASELESS;
    if (o & TRegExpr::roDotAll) r |= PCRE2_DOTALL;
    if (o & TRegExpr::roDollarEndOnly) r |= PCRE2_DOLLAR_ENDONLY;
    if (o & TRegExpr::roMultiLine) r |= PCRE2_MULTILINE;
    if (o & TRegExpr::roExtended) r |= PCRE2_EXTENDED;
    if (o & TRegExpr::roUngreedy) r |= PCRE2_UNGREEDY;
    return r;
}

// The limits a search may use. Patterns that repeat a group ("^(.|\\n)*$", "^(\\w+|\\W)*$") need stack in
// proportion to the subject: a few megabytes of text take up to some hundred megabytes, which JIT code
// goes through in a fraction of a second. Each thread keeps a small stack for the usual searches; one
// that outgrows it runs again on a large stack made for that search and freed after it, so the memory
// goes back at once. The step limit (counted afresh at every start position) stays at PCRE2's
// 10 million, which ordinary patterns never come near and which ends a runaway one within a few tenths
// of a second.
constexpr std::size_t kJitStackUsual = std::size_t(8) << 20;
constexpr std::size_t kJitStackLarge = std::size_t(256) << 20;
constexpr uint32_t kHeapLimitKiB = 256 * 1024;  // the interpreter's frames, when JIT is not available
constexpr uint32_t kMatchLimit = 10'000'000;

struct TMatchContext {
    pcre2_jit_stack_16* Stack;
    pcre2_match_context_16* Context = pcre2_match_context_create_16(nullptr);
    explicit TMatchContext(std::size_t stackMax) : Stack(pcre2_jit_stack_create_16(64 * 1024, stackMax, nullptr)) {
        if (!Context) return;
        if (Stack) pcre2_jit_stack_assign_16(Context, nullptr, Stack);
        pcre2_set_heap_limit_16(Context, kHeapLimitKiB);
        pcre2_set_match_limit_16(Context, kMatchLimit);
    }
    ~TMatchContext() {
        pcre2_match_context_free_16(Context);
        pcre2_jit_stack_free_16(Stack);
    }
    TMatchContext(const TMatchContext&) = delete;
    TMatchContext& operator=(const TMatchContext&) = delete;
};

pcre2_match_context_16* ThreadMatchContext() {
    thread_local TMatchContext mc(kJitStackUsual);
    return mc.Context;
}

std::shared_ptr<const TRegExprCode> Compile(const QString& pattern, uint32_t options, QString& error) {
    const CacheKey key{pattern, options};
    {
        QMutexLocker lock(&gCacheLock);
        auto it = Cache().constFind(key);
        if (it != Cache().constEnd()) return it.value();
    }
    int err = 0;
    PCRE2_SIZE errOffset = 0;
    pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), pattern.size(),
                                           Pcre2Options(options), &err, &errOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR16 buf[256];
        pcre2_get_error_message_16(err, buf, 256);
        error = QStringLiteral("%1 at offset %2")
                    .arg(QString::fromUtf16(reinterpret_cast<const char16_t*>(buf)))
                    .arg(errOffset);
        return nullptr;
    }
    auto compiled = std::make_shared<TRegExprCode>();
    compiled->Code = code;
    compiled->Jit = pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE) == 0;
    QMutexLocker lock(&gCacheLock);
    auto it = Cache().constFind(key);
    if (it != Cache().constEnd()) return it.value();
    // Scripts can build patterns from data; past this many the cache starts again rather than
    // growing without end (objects holding a pattern keep it alive on their own).
    if (Cache().size() >= kMaxCachedPatterns) Cache().clear();
    Cache().insert(key, compiled);
    return compiled;
}

}  // namespace

TRegExpr::TRegExpr(const QString& pattern, uint32_t options) { SetExpression(pattern, options); }

TRegExpr::~TRegExpr() {
    if (fMatchData) pcre2_match_data_free_16(static_cast<pcre2_match_data_16*>(fMatchData));
}

bool TRegExpr::SetExpression(const QString& pattern, uint32_t options) {
    if (fMatchData) {
        pcre2_match_data_free_16(static_cast<pcre2_match_data_16*>(fMatchData));
        fMatchData = nullptr;
    }
    fMatched = false;
    fPattern = pattern;
    fError.clear();
    fCode = Compile(pattern, options, fError);
    if (!fCode) return false;
    fMatchData = pcre2_match_data_create_from_pattern_16(fCode->Code, nullptr);
    return true;
}

bool TRegExpr::Run(qsizetype offset, uint32_t flags) {
    fMatched = false;
    if (!fCode || offset < 0 || offset > fSubject.size()) return false;
    auto* md = static_cast<pcre2_match_data_16*>(fMatchData);
    const auto* subject = reinterpret_cast<PCRE2_SPTR16>(fSubject.utf16());
    int rc = pcre2_match_16(fCode->Code, subject, fSubject.size(), offset, flags, md, ThreadMatchContext());
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        const TMatchContext large(kJitStackLarge);
        rc = pcre2_match_16(fCode->Code, subject, fSubject.size(), offset, flags, md, large.Context);
    }
    fMatched = rc >= 0;
    if (rc >= 0 || rc == PCRE2_ERROR_NOMATCH) return fMatched;
    // A limit (steps, depth, memory, JIT stack) cut the search short. The interpreter is not tried after
    // the JIT code: it would need more memory and far more time. Callers take "no match" as an answer,
    // which this is not.
    PCRE2_UCHAR16 buf[256];
    pcre2_get_error_message_16(rc, buf, 256);
    throw ERegExprLimit(QStringLiteral("정규식 [") + fPattern +
                            QStringLiteral("] 을(를) 검사하다가 한도에 걸려 끝내지 못했습니다 (") +
                            QString::fromUtf16(reinterpret_cast<const char16_t*>(buf)) + QLatin1Char(')'),
                        fPattern);
}

bool TRegExpr::Exec(const QString& subject, qsizetype offset) {
    fSubject = subject;
    return Run(offset, 0);
}

bool TRegExpr::ExecNext() {
    if (!fMatched) return false;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(static_cast<pcre2_match_data_16*>(fMatchData));
    const qsizetype start = static_cast<qsizetype>(ov[0]), end = static_cast<qsizetype>(ov[1]);
    if (end > start) return Run(end, 0);
    // After an empty match try a non-empty one at the same place, then move on one character.
    if (Run(end, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED)) return true;
    qsizetype next = end + 1;
    if (next < fSubject.size() && fSubject[end].isHighSurrogate() && fSubject[next].isLowSurrogate()) ++next;
    return Run(next, 0);
}

int TRegExpr::SubExprCount() const {
    if (!fCode) return 0;
    uint32_t n = 0;
    pcre2_pattern_info_16(fCode->Code, PCRE2_INFO_CAPTURECOUNT, &n);
    return static_cast<int>(n);
}

qsizetype TRegExpr::MatchPos(int group) const {
    if (!fMatched || group < 0 || group > SubExprCount()) return -1;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(static_cast<pcre2_match_data_16*>(fMatchData));
    if (static_cast<uint32_t>(group) >= pcre2_get_ovector_count_16(static_cast<pcre2_match_data_16*>(fMatchData)))
        return -1;
    return ov[2 * group] == PCRE2_UNSET ? -1 : static_cast<qsizetype>(ov[2 * group]);
}

qsizetype TRegExpr::MatchLen(int group) const {
    const qsizetype pos = MatchPos(group);
    if (pos < 0) return 0;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(static_cast<pcre2_match_data_16*>(fMatchData));
    return static_cast<qsizetype>(ov[2 * group + 1]) - pos;
}

QString TRegExpr::Match(int group) const {
    const qsizetype pos = MatchPos(group);
    return pos < 0 ? QString() : fSubject.mid(pos, MatchLen(group));
}

QStringList TRegExpr::Groups() const {
    QStringList out;
    const int n = SubExprCount();
    for (int i = 1; i <= n; ++i) out << Match(i);
    return out;
}

QString TRegExpr::Replace(const QString& subject, const QString& replacement, bool all) {
    QString out;
    qsizetype last = 0;
    bool found = Exec(subject);
    while (found) {
        const qsizetype pos = MatchPos(0);
        out += QStringView(fSubject).mid(last, pos - last);
        for (qsizetype i = 0; i < replacement.size(); ++i) {
            const QChar c = replacement[i];
            if (c != QLatin1Char('$') || i + 1 >= replacement.size()) {
                out += c;
                continue;
            }
            const QChar d = replacement[i + 1];
            if (d == QLatin1Char('$')) {
                out += d;
                ++i;
            } else if (d.isDigit()) {
                int g = d.digitValue();
                ++i;
                out += Match(g);
            } else if (d == QLatin1Char('{')) {
                const qsizetype close = replacement.indexOf(QLatin1Char('}'), i + 2);
                bool ok = false;
                const int g = close > 0 ? replacement.mid(i + 2, close - i - 2).toInt(&ok) : 0;
                if (ok) {
                    out += Match(g);
                    i = close;
                } else {
                    out += c;
                }
            } else {
                out += c;
            }
        }
        last = pos + MatchLen(0);
        if (!all) break;
        found = ExecNext();
    }
    out += QStringView(fSubject).mid(last);
    return out;
}

bool TRegExpr::IsMatch(const QString& pattern, const QString& subject) {
    TRegExpr re(pattern);
    return re.Exec(subject);
}
