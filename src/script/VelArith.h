// Arithmetic and comparison behind the script operators and the "$" built-ins.
#pragma once

#include "script/uVelScript.h"

// a + b, a - b, a × b, a ÷ b as extended reals written by the numeric rule; the empty text when either
// is not a real number. Division by zero raises EVelRuntimeError.
TVelValue VelAdd(const TVelValue& a, const TVelValue& b);
TVelValue VelSub(const TVelValue& a, const TVelValue& b);
TVelValue VelMul(const TVelValue& a, const TVelValue& b);
TVelValue VelDiv(const TVelValue& a, const TVelValue& b);
// Remainder as 32-bit integers with the sign of a; empty when either is not an integer; b = 0 raises.
TVelValue VelMod(const TVelValue& a, const TVelValue& b);
// Integer quotient of the "div" operator, truncated toward zero; raises on unreadable operands and 0.
TVelValue VelIntDiv(const TVelValue& a, const TVelValue& b);

enum class TVelCmp { cmpGT, cmpGE, cmpLT, cmpLE, cmpEQ, cmpNE };
// Numeric when both read as real numbers, else the texts without regard to ASCII case.
bool VelCompare(TVelCmp op, const TVelValue& a, const TVelValue& b);
// Ordinal comparison ignoring ASCII case only (<0, 0, >0).
int CompareTextAscii(const QString& a, const QString& b);

// Reads a 32-bit integer or raises the conversion error.
int32_t VelToInt32(const TVelValue& v);
[[noreturn]] void VelConvertError(const QString& text);
[[noreturn]] void VelZeroDivide();
