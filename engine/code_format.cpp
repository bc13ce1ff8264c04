#include "engine/code_format.h"

#include <array>
#include <cstring>
#include <limits>

namespace {

struct IntrinsicInfo {
    const char* Name;
    int Arguments;
};

constexpr std::array<IntrinsicInfo, Intrinsic::Last + 1> Intrinsics{{
    {nullptr, 0}, {"AINT", 1},  {"ANINT", 1}, {"ABS", 1},  {"SIGN", 2}, {"MOD", 2},
    {"DIM", 2},   {"MAX", 2},   {"MIN", 2},   {"SQRT", 1}, {"EXP", 1},  {"LOG", 1},
    {"LOG10", 1}, {"SIN", 1},   {"COS", 1},   {"TAN", 1},  {"ASIN", 1}, {"ACOS", 1},
    {"ATAN", 1},  {"ATAN2", 2}, {"SINH", 1},  {"COSH", 1}, {"TANH", 1},
}};

constexpr std::int64_t PowerOf100(int digits) {
    std::int64_t p = 1;
    for (int i = 0; i < digits; ++i)
        p *= 100;
    return p;
}

} // namespace

namespace Intrinsic {

const char* Name(int sub) {
    return sub >= First && sub <= Last ? Intrinsics[sub].Name : nullptr;
}

int ArgumentCount(int sub) {
    return sub >= First && sub <= Last ? Intrinsics[sub].Arguments : 0;
}

int FromName(const char* upperName) {
    for (int sub = First; sub <= Last; ++sub) {
        if (std::strcmp(Intrinsics[sub].Name, upperName) == 0)
            return sub;
    }
    return 0;
}

} // namespace Intrinsic

int OperandLength(int value) {
    int digits = 1;
    for (; value >= 100; value /= 100)
        ++digits;
    return digits;
}

ByteCode EncodeOperand(int value) {
    if (value < 0)
        throw std::out_of_range("negative operand");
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

int ReadOperand(const std::int8_t* code, int size, int& position) {
    std::int64_t value = 0;
    std::int64_t weight = 1;
    for (int digits = 1;; ++digits) {
        if (position < -1 || position + 1 >= size)
            throw RMalformedCode("operand runs past the end of the code");
        const int b = code[++position];
        value += (b < 0 ? -b - 1 : b - 1) * weight;
        if (b <= 0)
            break;
        if (digits == MaxOperandDigits)
            throw RMalformedCode("operand longer than five digits");
        weight *= 100;
    }
    if (value > std::numeric_limits<std::int32_t>::max())
        throw RMalformedCode("operand beyond the 32-bit range");
    return static_cast<int>(value);
}

int ReadOperand(const ByteCode& code, int& position) {
    if (code.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw RMalformedCode("code longer than the 32-bit position range");
    return ReadOperand(code.data(), static_cast<int>(code.size()), position);
}
