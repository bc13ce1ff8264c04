/*
 * Turns the text at a position into one classified token, joining what the lexer finds with the
 * evaluator's tables of reserved names and arrays. ClassifyToken settles numbers, "$" forms and
 * operators first, then tries a name as global, reserved name, array element, call and at last
 * variable, so an earlier meaning hides a later one. It changes none of those tables: a variable
 * comes into being when the caller asks FindOrAddLocal or FindOrAddGlobal for its index. The
 * caller passes the returned position back in to get the next token.
 */
#include "compiler/classifier.h"

#include "compiler/lexer.h"
#include "compiler/operator_table.h"
#include "engine/equation_eval.h"

#include <limits>

bool IsReservedClass(int tokenClass) {
    return REquationEval::IsReservedKind(tokenClass);
}

// A range test works because the binary operators' opcodes run from ADD to NE; another kind of
// opcode placed between them would be compiled as an operator.
bool IsOperatorClass(int tokenClass) {
    return tokenClass >= Op::ADD && tokenClass <= Op::NE;
}

int FindOrAddLocal(REquationEval& evaluator, const QString& name) {
    bool created = false;
    return evaluator.FindOrAddVariable(evaluator.LocalKey(name), created);
}

int FindOrAddGlobal(REquationEval& evaluator, const QString& name) {
    bool created = false;
    return evaluator.FindOrAddVariable(REquationEval::GlobalKey(name), created);
}

// The evaluator answers 0 for an unknown array, a value that 1-based indices leave free. With
// three arrays stored, an unknown name gives 4 and sets absent.
int FindArray(REquationEval& evaluator, const QString& name, bool& absent) {
    const int index = evaluator.FindArray(evaluator.LocalKey(name));
    absent = index == 0;
    return absent ? static_cast<int>(evaluator.Arrays.size()) + 1 : index;
}

// The result points into the evaluator's own list, so use it before that list changes. The
// comparison is exact: the caller must upper-case the name first.
const RReserved* FindReserved(const REquationEval& evaluator, const QString& upperName) {
    for (const RReserved& reserved : evaluator.Reserved) {
        if (reserved.Name == upperName) {
            return &reserved;
        }
    }
    return nullptr;
}

namespace {

// Value of a brace subscript's integer literal; -1 when it is not a plain run of digits (the
// lexer leaves a trailing "." on ‘12.’), max int when it is too large for an int.
int SubscriptValue(const QString& literal) {
    // 64 bits keep the step below from overflowing: value is at most 2147483647 before it, so it
    // reaches 21474836479 at most. "12." gives 12, then -1 at the point.
    qint64 value = 0;
    for (const QChar unit : literal) {
        const int digit = unit.digitValue();
        if (digit < 0) {
            return -1;
        }
        value = value * 10 + digit;
        if (value > std::numeric_limits<int>::max()) {
            return std::numeric_limits<int>::max();
        }
    }
    return static_cast<int>(value);
}

// Reads "{" integer "}" after a reserved name with a count of 1 or more. Returns the position
// after "}" when all three are there, else afterName; subCode ends as the subscript, -1 or -2.
int ReadBraceSubscript(const QString& text, int afterName, int count, int& subCode) {
    subCode = -1;
    QString token;
    int kind = 0;
    int position = NextToken(text, afterName, token, kind);
    if (position < 0 || kind != TokenOther || token != QLatin1String("{")) {
        return afterName;
    }
    position = NextToken(text, position, token, kind);
    if (position < 0 || kind != TokenInteger) {
        return afterName;
    }
    const int value = SubscriptValue(token);
    if (value < 0) {
        return afterName;
    }
    // With a count of 4, {5} ends here with -2, while a missing subscript leaves -1. The
    // expression compiler refuses both, as it tests for a negative sub-code.
    if (value > count) {
        subCode = -2;
        return afterName;
    }
    // Set before the "}" is checked, so an unclosed brace keeps the subscript although the
    // position goes back to just after the name, and "{" is read again as the next token.
    subCode = value;
    position = NextToken(text, position, token, kind);
    if (position < 0 || kind != TokenOther || token != QLatin1String("}")) {
        return afterName;
    }
    return position;
}

// "$" followed by a name (a call) or by one digit (an argument); anything else leaves the "$" an
// other character, as it always was.
int ClassifyDollar(const QString& text, int afterDollar, QString& tokenText, int& tokenClass,
                   int& subCode) {
    QString next;
    int kind = 0;
    const int end = NextToken(text, afterDollar, next, kind);
    if (end >= 0 && kind == TokenName) {
        tokenText += next;
        tokenClass = ClassMacroCall;
        // The "(" must stand exactly where the name's token ended. It is consumed here, so the
        // caller has to open the call itself on seeing sub-code 1.
        if (end < text.size() && text.at(end) == u'(') {
            subCode = 1;
            return end + 1;
        }
        return end;
    }
    // One digit exactly: "$3" is argument 3, but "$12" falls through, leaving "$" as the token and
    // 12 to be read next.
    if (end >= 0 && kind == TokenInteger && next.size() == 1 && next.at(0).isDigit()) {
        tokenText += next;
        tokenClass = ClassArgument;
        subCode = next.at(0).digitValue();
        return end;
    }
    return afterDollar;
}

// Names beyond ASCII are turned away before toLatin1, which cannot represent every character and
// might otherwise hand on an altered name. 0 stands for no intrinsic.
int IntrinsicSubOperation(const QString& upperName) {
    for (const QChar unit : upperName) {
        if (unit.unicode() >= 128) {
            return 0;
        }
    }
    return Intrinsic::FromName(upperName.toLatin1().constData());
}

} // namespace

int ClassifyToken(REquationEval& evaluator, const QString& text, int position, QString& tokenText,
                  int& tokenClass, int& subCode, int& arity) {
    tokenText.clear();
    tokenClass = ClassOther;
    subCode = 0;

    int kind = 0;
    const int end = NextToken(text, position, tokenText, kind);
    if (end < 0) {
        return -1;
    }

    if (kind == TokenInteger || kind == TokenReal) {
        tokenClass = ClassNumber;
        return end;
    }
    if (kind == TokenOther && tokenText == QLatin1String("$")) {
        return ClassifyDollar(text, end, tokenText, tokenClass, subCode);
    }
    if (kind != TokenName) {
        const std::u16string_view text(reinterpret_cast<const char16_t*>(tokenText.utf16()),
                                       static_cast<std::size_t>(tokenText.size()));
        const ROperatorInfo* op = FindOperator(kind, text);
        // Brackets and commas that the table doesn't list stay ClassOther; the expression compiler
        // tells them apart by tokenText.
        tokenClass = op ? op->Opcode : ClassOther;
        return end;
    }

    const QString upperName = tokenText.toUpper();
    const int length = static_cast<int>(text.size());

    // The test on end + 1 keeps both reads inside the text. "global::RATE" yields the token RATE
    // as ClassGlobal, while GLOBAL without "::" goes on below as an ordinary name.
    if (upperName == QLatin1String("GLOBAL") && end + 1 < length && text.at(end) == u':' &&
        text.at(end + 1) == u':') {
        QString globalName;
        int globalKind = 0;
        const int afterGlobal = NextToken(text, end + 2, globalName, globalKind);
        if (afterGlobal >= 0 && globalKind == TokenName) {
            tokenText = globalName;
            tokenClass = ClassGlobal;
            return afterGlobal;
        }
        // No name follows "::". An empty token of ClassOther matches nothing in the expression
        // compiler, which stops there with StatusUnexpectedCharacter.
        tokenText.clear();
        return end;
    }

    if (const RReserved* reserved = FindReserved(evaluator, upperName)) {
        tokenClass = reserved->Kind;
        if (reserved->Count <= 0) {
            return end;
        }
        return ReadBraceSubscript(text, end, reserved->Count, subCode);
    }

    if (end < length && text.at(end) == u'(') {
        bool absent = false;
        const int arrayIndex = FindArray(evaluator, tokenText, absent);
        // An array hides an intrinsic of the same name. A name that is neither stays ClassCall
        // with sub-code 0, which the expression compiler refuses.
        if (!absent) {
            tokenClass = ClassElement;
            subCode = arrayIndex;
        } else {
            tokenClass = ClassCall;
            const int sub = IntrinsicSubOperation(upperName);
            if (sub != 0) {
                subCode = sub;
                arity = Intrinsic::ArgumentCount(sub);
            }
        }
        return end + 1;
    }

    tokenClass = ClassVariable;
    return end;
}
