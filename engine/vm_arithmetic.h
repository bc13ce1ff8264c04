#pragma once

// Numeric rules of the machine's operations, kept out of the loop so that each case stays a
// few lines.

#include "engine/code_format.h"
#include "engine/engine_errors.h"
#include "engine/opcode_table.h"

#include <cmath>
#include <cstdint>
#include <limits>

#define ZT9_COLD __attribute__((cold, noinline))

namespace VmArithmetic {

// 2^31: the first double above the signed 32-bit range; -2^31 is its lowest value.
inline constexpr double Int32Bound = 2147483648.0;
inline constexpr double Int32Max = 2147483647.0;

// Nearest integer by floor(x + 0.5). False for NaN and for values whose nearest integer lies
// outside the 32-bit range, so that callers decide what such a value means.
inline bool NearestInt(double x, std::int32_t& out) {
    const double y = x + 0.5;
    if (!(y >= -Int32Bound && y < Int32Bound))
        return false;
    std::int32_t t = static_cast<std::int32_t>(y);
    if (static_cast<double>(t) > y)
        --t;
    out = t;
    return true;
}

// As NearestInt, but values beyond the 32-bit range give its nearest end. NaN is the
// caller's business.
inline std::int32_t NearestIntSaturated(double x) {
    std::int32_t n;
    if (NearestInt(x, n))
        return n;
    return x < 0.0 ? std::numeric_limits<std::int32_t>::min()
                   : std::numeric_limits<std::int32_t>::max();
}

// std::trunc without the library call that it costs when the target lacks a rounding
// instruction. Magnitudes from 2^52 up are integers already; copysign keeps -0.0 for a
// negative fraction, as trunc does.
inline double Truncate(double x) {
    if (std::fabs(x) < 4503599627370496.0)
        return std::copysign(static_cast<double>(static_cast<std::int64_t>(x)), x);
    return x;
}

// |base| ... by repeated squaring, squaring only while bits remain so that no intermediate
// exceeds the final magnitude.
inline double PositivePower(double base, std::uint64_t n) {
    double result = 1.0;
    while (n != 0) {
        if (n & 1U)
            result *= base;
        n >>= 1U;
        if (n != 0)
            base *= base;
    }
    return result;
}

// A negative exponent takes the reciprocal of the positive power. When that power overflows
// from a finite base, the infinity is returned as it is so that the run reports the overflow
// that the reciprocal would hide; a power of 0 gives 1/0, which the fault check tells from
// the reciprocal of a tiny power.
inline double PowerBySquaring(double base, std::int64_t exponent) {
    const std::uint64_t n = exponent < 0 ? 0U - static_cast<std::uint64_t>(exponent)
                                         : static_cast<std::uint64_t>(exponent);
    const double p = PositivePower(base, n);
    if (exponent >= 0 || (std::isinf(p) && std::isfinite(base)))
        return p;
    return 1.0 / p;
}

inline bool IsSquaringExponent(double e) {
    return e == std::trunc(e) && std::fabs(e) <= Int32Max;
}

inline double PowerRule(double base, double exponent) {
    if (IsSquaringExponent(exponent))
        return PowerBySquaring(base, static_cast<std::int64_t>(exponent));
    if (base == 0.0)
        return 0.0;
    const double t = exponent * std::log(base);
    // An overflowing product is an overflow even when exp() would turn it into 0.
    if (!std::isfinite(t) && std::isfinite(base) && std::isfinite(exponent))
        return HUGE_VAL;
    return std::exp(t);
}

// IPOW's exponent: the nearest integer of b, saturated; NaN stays NaN.
inline double IntegerExponent(double b) {
    return std::isnan(b) ? b : NearestIntSaturated(b);
}

// IPOW: NOS to the nearest integer of TOS.
inline double IntegerPower(double a, double b) {
    if (std::isnan(b))
        return b;
    return PowerBySquaring(a, NearestIntSaturated(b));
}

// OR of the nearest integers; a NaN operand passes through.
inline double BitwiseOr(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) ? a : b;
    return static_cast<double>(NearestIntSaturated(a) | NearestIntSaturated(b));
}

inline double NearestInteger(double x) {
    return std::floor(x + 0.5);
}

// MOD's quotient truncated toward zero; b is not 0.
inline double Modulo(double a, double b) {
    return a - Truncate(a / b) * b;
}

inline double Anint(double x) {
    return x >= 0.0 ? Truncate(x + 0.5) : -Truncate(0.5 - x);
}

// SIGN: a with the sign flipped when a and b have opposite signs. Decided by comparisons, not
// by the sign of a * b, which underflows to 0 for tiny operands and overflows for huge ones.
// A zero or NaN on either side keeps a as it is.
inline double Sign(double a, double b) {
    return (a < 0.0 && b > 0.0) || (a > 0.0 && b < 0.0) ? -a : a;
}

// An overflowing difference must reach the fault check, not become 0.
inline double Dim(double a, double b) {
    const double d = a - b;
    return d < 0.0 && d > -HUGE_VAL ? 0.0 : d;
}

// Called when an arithmetic result r is not finite. Operands a (and b when arity is 2) are
// the ones the operation used, after any substitution; for IPOW b is the exponent as given,
// which the check rounds as IPOW does. op is the operation, which tells a power's division by
// zero from an overflow.
// Returns r when it merely carries an infinity or NaN that was already an operand; taking the
// result back from here keeps it out of memory on the hot path.
ZT9_COLD double FaultCheckedResult(double r, double a, double b, int arity, ROp op);

} // namespace VmArithmetic
