/*
 * Writes and reads operands as base-100 digits, lowest first, each stored plus one so that no byte
 * is zero; a negative byte marks the last digit. The appending writers go through the encoders,
 * and ReadOperand wraps TryReadOperand, turning its fault into an exception. For example, 12345
 * becomes 46, 24, -2, and 0 becomes -1.
 */
#include "engine/code_format.h"

#include <limits>

namespace {

// 64 bits wide because five digits give 100^5 = 10,000,000,000, beyond a 32-bit int.
constexpr std::int64_t PowerOf100(int digits) {
    std::int64_t p = 1;
    for (int i = 0; i < digits; ++i)
        p *= 100;
    return p;
}

} // namespace

int OperandLength(int value) {
    int digits = 1;
    for (; value >= 100; value /= 100)
        ++digits;
    return digits;
}

ByteCode EncodeOperand(int value) {
    if (value < 0)
        throw std::out_of_range("negative operand");
    // The optional always holds a value here: the largest 32-bit int, 2147483647, takes exactly
    // five digits.
    return *EncodeOperandFixed(value, OperandLength(value));
}

std::optional<ByteCode> EncodeOperandFixed(int value, int digits) {
    if (digits < 1 || digits > MaxOperandDigits || value < 0 || value >= PowerOf100(digits))
        return std::nullopt;
    ByteCode bytes(static_cast<std::size_t>(digits));
    for (int i = 0; i < digits; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(value % 100 + 1);
        value /= 100;
    }
    bytes.back() = static_cast<std::int8_t>(-bytes.back());
    return bytes;
}

void AppendOperand(ByteCode& code, int value) {
    const ByteCode bytes = EncodeOperand(value);
    code.insert(code.end(), bytes.begin(), bytes.end());
}

bool AppendOperandFixed(ByteCode& code, int value, int digits) {
    const auto bytes = EncodeOperandFixed(value, digits);
    if (!bytes)
        return false;
    code.insert(code.end(), bytes->begin(), bytes->end());
    return true;
}

std::optional<int> TryReadOperand(const std::int8_t* code, std::size_t size, std::size_t& position,
                                  const char*& fault) {
    std::int64_t value = 0;
    std::int64_t weight = 1;
    for (int digits = 1;; ++digits) {
        if (position + 1 >= size) {
            fault = "operand runs past the end of the code";
            return std::nullopt;
        }
        const int b = code[++position];
        if (b == 0 || b > 100 || b < -100) {
            fault = "operand byte that is no digit";
            return std::nullopt;
        }
        // Undoes the plus one and the end mark: 46, 24, -2 add up as 45 + 23 * 100 + 1 * 10000 =
        // 12345.
        value += (b < 0 ? -b - 1 : b - 1) * weight;
        if (b < 0)
            break;
        if (digits == MaxOperandDigits) {
            fault = "operand longer than five digits";
            return std::nullopt;
        }
        weight *= 100;
    }
    // Five digits can reach 9,999,999,999, so the sum is kept in 64 bits and checked before
    // narrowing.
    if (value > std::numeric_limits<std::int32_t>::max()) {
        fault = "operand beyond the 32-bit range";
        return std::nullopt;
    }
    return static_cast<int>(value);
}

int ReadOperand(const ByteCode& code, int& position) {
    if (position < -1)
        throw RMalformedCode("operand position before the code");
    // Position -1 wraps to the largest size_t, and the reader's position + 1 wraps it back to byte
    // 0. Working on a copy leaves the caller's position unchanged when the read throws.
    auto at = static_cast<std::size_t>(position + 1) - 1U;
    const char* fault = "";
    const std::optional<int> value = TryReadOperand(code.data(), code.size(), at, fault);
    if (!value)
        throw RMalformedCode(fault);
    position = static_cast<int>(at);
    return *value;
}
