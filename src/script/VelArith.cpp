// Arithmetic and comparison behind the script operators and the "$" built-ins.
#include "script/VelArith.h"

#include <cmath>

namespace {

// Integers below this size add, subtract and multiply exactly in 64 bits, exactly as the extended reals
// would; anything else goes through long double.
constexpr qint64 kFastLimit = qint64(1) << 62;
// Results whose size reaches this are written as general text rather than as an integer. It stays
// below the qint64 limit of about 9.22e18, so the casts to qint64 in NumValue and IntFits cannot
// overflow.
constexpr long double kIntTextLimit = 9.2e18L;

struct TNum {
    bool Ok = false;
    bool IsInt = false;
    qint64 I = 0;
    long double R = 0;
};

// Integer values are taken directly. A text of at most 18 characters made of one optional sign and
// digits is read by hand, and 18 digits stay below 1e18, so acc cannot overflow. Every other text
// goes to VelReadReal, which also sets Ok. Example: "-42" starts at index 1, gives acc 42 and I =
// -42. "", "+" and "1.5" fall through to the general reader.
TNum ReadNum(const TVelValue& v) {
    TNum n;
    if (v.IsInt()) {
        n.Ok = true;
        n.I = v.Int();
        n.R = static_cast<long double>(n.I);
        // From 2^62 on an integer takes the long double path. Two fast-path operands then sum or
        // subtract to less than 2^63, so VelAdd and VelSub need no overflow check.
        n.IsInt = n.I > -kFastLimit && n.I < kFastLimit;
        return n;
    }
    const QString& s = v.Text();
    // Plain decimal integers are the common case; read them without the general reader.
    const qsizetype len = s.size();
    if (len > 0 && len <= 18) {
        qsizetype i = s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+') ? 1 : 0;
        if (i < len) {
            qint64 acc = 0;
            for (; i < len; ++i) {
                const char16_t c = s[i].unicode();
                if (c < '0' || c > '9') break;
                acc = acc * 10 + (c - '0');
            }
            if (i == len) {
                n.Ok = n.IsInt = true;
                n.I = s[0] == QLatin1Char('-') ? -acc : acc;
                n.R = static_cast<long double>(n.I);
                return n;
            }
        }
    }
    n.Ok = VelReadReal(s, n.R);
    return n;
}

// A finite whole result below the limit becomes an integer value: 2.5 × 4 gives the integer 10.
// Results like 0.5, 1e19 or an infinity are written by VelGeneralText.
TVelValue NumValue(long double r) {
    if (std::isfinite(r) && r == std::nearbyint(r) && std::fabs(r) < kIntTextLimit)
        return TVelValue::FromInt(static_cast<qint64>(r));
    return TVelValue(VelGeneralText(r));
}

// Uses the same bound as NumValue, so an exact 64-bit result gets the same form it would get
// through long double.
bool IntFits(qint64 r) { return r > -static_cast<qint64>(kIntTextLimit) && r < static_cast<qint64>(kIntTextLimit); }

}  // namespace

void VelConvertError(const QString& text) {
    throw EVelRuntimeError(QStringLiteral("'") + text + QStringLiteral("' 은(는) 올바른 정수 값이 아닙니다"));
}

void VelZeroDivide() { throw EVelRuntimeError(QStringLiteral("0으로 나눌 수 없습니다")); }

int32_t VelToInt32(const TVelValue& v) {
    if (v.IsInt() && v.Int() >= INT32_MIN && v.Int() <= INT32_MAX) return static_cast<int32_t>(v.Int());
    int32_t r;
    if (!VelReadInt32(v.Text(), r)) VelConvertError(v.Text());
    return r;
}

TVelValue VelAdd(const TVelValue& a, const TVelValue& b) {
    const TNum x = ReadNum(a), y = ReadNum(b);
    if (!x.Ok || !y.Ok) return TVelValue();
    if (x.IsInt && y.IsInt && IntFits(x.I + y.I)) return TVelValue::FromInt(x.I + y.I);
    return NumValue(x.R + y.R);
}

TVelValue VelSub(const TVelValue& a, const TVelValue& b) {
    const TNum x = ReadNum(a), y = ReadNum(b);
    if (!x.Ok || !y.Ok) return TVelValue();
    if (x.IsInt && y.IsInt && IntFits(x.I - y.I)) return TVelValue::FromInt(x.I - y.I);
    return NumValue(x.R - y.R);
}

TVelValue VelMul(const TVelValue& a, const TVelValue& b) {
    const TNum x = ReadNum(a), y = ReadNum(b);
    if (!x.Ok || !y.Ok) return TVelValue();
    qint64 r;
    // Even two fast-path operands can overflow 64 bits when multiplied, so the product is checked
    // before IntFits.
    if (x.IsInt && y.IsInt && !__builtin_mul_overflow(x.I, y.I, &r) && IntFits(r)) return TVelValue::FromInt(r);
    return NumValue(x.R * y.R);
}

TVelValue VelDiv(const TVelValue& a, const TVelValue& b) {
    const TNum x = ReadNum(a), y = ReadNum(b);
    if (!x.Ok || !y.Ok) return TVelValue();
    // Testing R catches both an integer 0 and a real zero such as "0.0".
    if (y.R == 0) VelZeroDivide();
    // The exact integer quotient is used only when nothing remains: 6 / 3 gives the integer 2,
    // while 7 / 2 goes through long double and gives 3.5. Fast-path operands exclude the INT64_MIN
    // / -1 case.
    if (x.IsInt && y.IsInt && x.I % y.I == 0) return TVelValue::FromInt(x.I / y.I);
    return NumValue(x.R / y.R);
}

// Only 32-bit integers are accepted here. A real text or a value outside 32 bits gives the empty
// value rather than raising. C++ % truncates, so -7 mod 3 is -1.
TVelValue VelMod(const TVelValue& a, const TVelValue& b) {
    int32_t x, y;
    auto read = [](const TVelValue& v, int32_t& r) {
        if (v.IsInt()) {
            if (v.Int() < INT32_MIN || v.Int() > INT32_MAX) return false;
            r = static_cast<int32_t>(v.Int());
            return true;
        }
        return VelReadInt32(v.Text(), r);
    };
    if (!read(a, x) || !read(b, y)) return TVelValue();
    if (y == 0) VelZeroDivide();
    if (y == -1) return TVelValue::FromInt(0);  // INT32_MIN % -1 traps on the processor
    return TVelValue::FromInt(x % y);
}

// Unlike VelMod, operands that cannot be read raise the conversion error through VelToInt32.
TVelValue VelIntDiv(const TVelValue& a, const TVelValue& b) {
    const int32_t x = VelToInt32(a), y = VelToInt32(b);
    if (y == 0) VelZeroDivide();
    // INT32_MIN / -1 would be 2^31, which does not fit 32 bits.
    if (x == INT32_MIN && y == -1) throw EVelRuntimeError(QStringLiteral("정수 나눗셈의 결과가 범위를 벗어났습니다"));
    return TVelValue::FromInt(x / y);
}

// Only a to z are folded to upper case by subtracting 32. Every other code unit compares by its
// UTF-16 value. "abc" against "ABD" compares C with D and gives -1. When one text is a prefix of
// the other, the shorter comes first.
int CompareTextAscii(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// B is read only when a read as a number. If either side fails, both texts are compared instead.
// "10" against "9" is numeric (greater), while "10" against "9x" is textual and less, since '1' <
// '9'.
bool VelCompare(TVelCmp op, const TVelValue& a, const TVelValue& b) {
    int c;
    const TNum x = ReadNum(a);
    const TNum y = x.Ok ? ReadNum(b) : TNum();
    if (x.Ok && y.Ok) {
        if (x.IsInt && y.IsInt)
            c = x.I < y.I ? -1 : (x.I > y.I ? 1 : 0);
        else
            c = x.R < y.R ? -1 : (x.R > y.R ? 1 : 0);
    } else {
        c = CompareTextAscii(a.Text(), b.Text());
    }
    switch (op) {
        case TVelCmp::cmpGT: return c > 0;
        case TVelCmp::cmpGE: return c >= 0;
        case TVelCmp::cmpLT: return c < 0;
        case TVelCmp::cmpLE: return c <= 0;
        case TVelCmp::cmpEQ: return c == 0;
        case TVelCmp::cmpNE: return c != 0;
    }
    // Reached only for a value outside the six listed.
    return false;
}
