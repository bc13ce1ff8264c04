#pragma once

// The binary operators, one row each: how the lexer spells them, the token kind it gives, the
// opcode the expression compiler emits and the precedence it binds with. The lexer, the
// classifier and the expression compiler all read this table.

#include "compiler/lexer.h"
#include "engine/code_format.h"

#include <string_view>

struct ROperatorInfo {
    std::u16string_view Spelling; // one or two characters
    int TokenKind;                // TokenOther for "&" and "|", which the lexer does not group
    int Opcode;
    int Precedence; // higher binds tighter
};

// Two-character spellings come first, so that "**" wins over "*" and "=>" over "=".
inline constexpr ROperatorInfo OperatorTable[] = {
    {u"**", TokenPower, Op::POW, 5},    {u"=>", TokenGreaterEqual, Op::GE, 2},
    {u"=<", TokenLessEqual, Op::LE, 2}, {u">=", TokenGreaterEqual, Op::GE, 2},
    {u"><", TokenNotEqual, Op::NE, 2},  {u"<=", TokenLessEqual, Op::LE, 2},
    {u"<>", TokenNotEqual, Op::NE, 2},  {u"*", TokenTimes, Op::MUL, 4},
    {u"=", TokenEqual, Op::EQ, 2},      {u">", TokenGreater, Op::GT, 2},
    {u"<", TokenLess, Op::LT, 2},       {u"+", TokenPlus, Op::ADD, 3},
    {u"-", TokenMinus, Op::SUB, 3},     {u"/", TokenDivide, Op::DIV, 4},
    {u"^", TokenCaret, Op::IPOW, 5},    {u"~", TokenTilde, Op::NEAREQ, 2},
    {u"&", TokenOther, Op::AND, 1},     {u"|", TokenOther, Op::OR, 1},
};

// The row of a token: by its kind for the lexer's operators, by its text for "&" and "|".
// Nullptr when the token is no operator.
constexpr const ROperatorInfo* FindOperator(int tokenKind, std::u16string_view text) {
    for (const ROperatorInfo& row : OperatorTable) {
        if (row.TokenKind == tokenKind && (tokenKind != TokenOther || row.Spelling == text))
            return &row;
    }
    return nullptr;
}

// Precedence of an operator's opcode.
constexpr int PrecedenceOf(int opcode) {
    for (const ROperatorInfo& row : OperatorTable) {
        if (row.Opcode == opcode)
            return row.Precedence;
    }
    return 0;
}
