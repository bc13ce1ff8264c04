/*
 * Checks the operand encoding of the byte code against literal bytes, then against its own reader,
 * and checks the table of intrinsics. An operand is a run of base-100 digits, lowest first, each
 * stored as digit + 1; the last is negated, which marks the end. The encoder tests pin the bytes
 * and the refusals, so the round trip cannot pass merely because writer and reader share a
 * mistake.
 */
#include "engine/code_format.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string Hex(const ByteCode& bytes) {
    std::string text;
    static const char digits[] = "0123456789ABCDEF";
    for (std::int8_t b : bytes) {
        // A closing byte is negative; without the cast its shifted value would index before the
        // start of digits.
        const auto u = static_cast<unsigned char>(b);
        if (!text.empty())
            text += ' ';
        text += digits[u >> 4U];
        text += digits[u & 15U];
    }
    return text;
}

TEST(OperandEncoding, MinimalAndFixedWidthExamples) {
    struct Row {
        int Value;
        int Digits; // 0 = minimal
        const char* Bytes;
    };
    // For 123 the digits are 23 and 1: 23 + 1 is 18 hex, and -(1 + 1) is FE. Fixed width pads with
    // zero digits, so 57 in four digits ends in 01 01 FF.
    const Row rows[] = {
        {0, 0, "FF"},
        {5, 0, "FA"},
        {57, 0, "C6"},
        {99, 0, "9C"},
        {100, 0, "01 FE"},
        {123, 0, "18 FE"},
        {10000, 0, "01 01 FE"},
        {57, 4, "3A 01 01 FF"},
        {99999999, 4, "64 64 64 9C"},
        {0, 5, "01 01 01 01 FF"},
        {0, 1, "FF"},
        {99, 1, "9C"},
        {2147483647, 0, "30 25 31 30 EA"},
    };
    for (const Row& row : rows) {
        const ByteCode bytes = row.Digits == 0 ? EncodeOperand(row.Value)
                                               : EncodeOperandFixed(row.Value, row.Digits).value();
        EXPECT_EQ(Hex(bytes), row.Bytes) << "value " << row.Value << " digits " << row.Digits;
    }
}

TEST(OperandEncoding, FixedWidthRefusesWhatDoesNotFit) {
    struct Row {
        int Value;
        int Digits;
    };
    // One digit holds up to 99 and four up to 99999999; widths outside 1 to 5 and negative values
    // are refused too.
    const Row rows[] = {{100, 1}, {10000, 2},      {1, 0},        {1, 6},
                        {-1, 3},  {2147483647, 4}, {100000000, 4}};
    for (const Row& row : rows) {
        EXPECT_FALSE(EncodeOperandFixed(row.Value, row.Digits).has_value())
            << "value " << row.Value << " digits " << row.Digits;
        // A refused append must leave the bytes already there alone, with no partial operand
        // behind them.
        ByteCode code{1, 2};
        EXPECT_FALSE(AppendOperandFixed(code, row.Value, row.Digits));
        EXPECT_EQ(code.size(), 2U);
    }
    EXPECT_THROW(EncodeOperand(-1), std::out_of_range);
}

TEST(OperandEncoding, RoundTripsThroughTheReader) {
    // The counter is 64-bit because the step after 1743392200 exceeds the int range.
    for (std::int64_t v = 0; v <= 2147483647; v = v * 3 + 1) {
        const int value = static_cast<int>(v);
        for (int digits = 0; digits <= MaxOperandDigits; ++digits) {
            // A leading opcode byte, the operand, and a trailing byte the reader must not take.
            ByteCode code{Op::LOADVAR};
            if (digits == 0)
                AppendOperand(code, value);
            else if (!AppendOperandFixed(code, value, digits))
                continue;
            // Taken before the trailing byte is added, this is also the index of the operand's
            // last byte, where the reader must leave position.
            const int length = static_cast<int>(code.size()) - 1;
            code.push_back(Op::ADD);
            int position = 0;
            EXPECT_EQ(ReadOperand(code, position), value) << "digits " << digits;
            EXPECT_EQ(position, length) << "value " << value << " digits " << digits;
            if (digits == 0) {
                EXPECT_EQ(length, OperandLength(value)) << "value " << value;
            }
        }
    }
}

TEST(OperandEncoding, ReaderRefusesMalformedOperands) {
    struct Row {
        const char* Label;
        ByteCode Code;
    };
    // Five digits of 99 make 9999999999, which is within the digit limit but too large for an int.
    const Row rows[] = {
        {"nothing after the opcode", {Op::LOADVAR}},
        {"no closing byte", {Op::LOADVAR, 5, 5}},
        {"six digits", {Op::LOADVAR, 1, 1, 1, 1, 1, -1}},
        {"beyond 32 bits", {Op::LOADVAR, 100, 100, 100, 100, -100}},
    };
    for (const Row& row : rows) {
        int position = 0;
        EXPECT_THROW(ReadOperand(row.Code, position), RMalformedCode) << row.Label;
    }
}

TEST(IntrinsicTable, NamesArgumentsAndLookup) {
    EXPECT_STREQ(Intrinsic::Name(Intrinsic::ATAN2), "ATAN2");
    EXPECT_EQ(Intrinsic::ArgumentCount(Intrinsic::MOD), 2);
    EXPECT_EQ(Intrinsic::ArgumentCount(Intrinsic::SQRT), 1);
    EXPECT_EQ(Intrinsic::FromName("LOG10"), Intrinsic::LOG10);
    EXPECT_EQ(Intrinsic::FromName("LOG2"), 0);
    EXPECT_EQ(Intrinsic::Name(23), nullptr);
    EXPECT_EQ(Intrinsic::ArgumentCount(0), 0);
    for (int sub = Intrinsic::First; sub <= Intrinsic::Last; ++sub)
        EXPECT_EQ(Intrinsic::FromName(Intrinsic::Name(sub)), sub);
}

} // namespace
