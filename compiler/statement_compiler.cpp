#include "compiler/statement_compiler.h"

#include "compiler/classifier.h"
#include "compiler/code_splicer.h"
#include "compiler/expression_compiler.h"
#include "compiler/lexer.h"
#include "compiler/listing.h"
#include "compiler/macro_calls.h"
#include "engine/equation_eval.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

bool IsStatementWhiteSpace(QChar unit) {
    switch (unit.unicode()) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u0085':
    case u'\u00a0':
        return true;
    default:
        break;
    }
    // Tab, the line breaks and U+0085 have the control category, not a separator one, so the list
    // above must catch them; this test adds the other Unicode spaces.
    switch (unit.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

int ReadStatement(const QStringList& lines, int lineIndex, QString& listingText,
                  QString& statementText) {
    listingText.clear();
    statementText.clear();
    qsizetype index = lineIndex;
    for (;;) {
        if (index < 0 || index >= lines.size()) {
            return -1;
        }
        const QString& line = lines.at(index);
        listingText += line;
        listingText += QLatin1Char('\n');
        for (const QChar unit : line) {
            if (unit == u'#') {
                break;
            }
            if (!IsStatementWhiteSpace(unit)) {
                statementText += unit;
            }
        }
        ++index;
        if (!statementText.endsWith(QLatin1Char('&'))) {
            break;
        }
        statementText.chop(1);
    }
    listingText = TrimTrailingBlanksAndControls(listingText);
    if (index > std::numeric_limits<int>::max()) {
        throw std::length_error("macro has more lines than can be numbered");
    }
    return static_cast<int>(index);
}

namespace {

// IfCondition is the JUMPFALSE of an %IF and marks the bottom of its block, ElseIfCondition that
// of an %ELSEIF. BranchEnd is the JUMP that takes a finished branch to the end of the block.
enum class RIfEntryKind { IfCondition = 0, ElseIfCondition = 1, BranchEnd = 2 };

struct RIfEntry {
    std::size_t Position; // right after the jump's opcode, where its operand goes
    RIfEntryKind Kind;
    std::size_t Anchor; // Position as the line map counts it
    int Line;           // of the statement that pushed the entry
};

struct RWhileEntry {
    std::size_t Start;               // first byte of the condition's code
    std::optional<std::size_t> Exit; // right after the loop's JUMPFALSE; unset when the
                                     // condition did not compile
    std::size_t ExitAnchor;          // Exit as the line map counts it
    int Line;                        // of the %WHILE
};

// Operands are ints; a distance beyond that range would need a code of gigabytes.
int OperandValue(std::size_t value) {
    if (value > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::length_error("code too long for a jump operand");
    }
    return static_cast<int>(value);
}

// One compilation of a macro: the block stacks, and the code with its jump fix-ups.
class RMacroCompiler {
public:
    RMacroCompiler(REquationEval& evaluator, ByteCode& code, RLineMap& lineMap, RCallTable* calls,
                   const QString& unitName, const QString& messageSuffix, int loopBackDigits)
        : Evaluator(evaluator), Code(code), LineMap(lineMap), Splicer(Code), Calls(calls),
          UnitName(unitName), MessageSuffix(messageSuffix), LoopBackDigits(loopBackDigits) {}

    void Compile(const QStringList& lines);

private:
    // Stop ends the whole compilation and is returned when a nesting or loop length limit is hit;
    // after other errors the next statement is compiled.
    enum class Outcome { Continue, Stop };

    Outcome CompileStatement(const QString& statement);
    Outcome CompileDirective(const QString& statement, int position);
    Outcome CompileEndIf();
    Outcome CompileWend();
    Outcome CompileCall(const QString& statement, int position, bool withArguments);

    void Error(const QString& message) {
        ReportCompileError(Evaluator, Listing, message + MessageSuffix, UnitName, CurrentLine);
    }

    int CompileExpressionAt(const QString& statement, int start, int& status,
                            QString& refusedCall) {
        RExpressionContext context{Code, Calls};
        const int end = CompileExpression(Evaluator, context, statement, start, status);
        refusedCall = context.RefusedCall;
        return end;
    }

    // Compiles the expression from start to the end of the statement; reports a status.
    bool CompileValue(const QString& statement, int start) {
        int status = 0;
        QString refusedCall;
        CompileExpressionAt(statement, start, status, refusedCall);
        if (status != StatusSuccess) {
            Error(CompileMessage::OfStatus(status, refusedCall));
            return false;
        }
        return true;
    }

    std::size_t Length() const { return Splicer.Length(); }
    // The length without the operands inserted so far: the line map's positions count none of
    // them until the code is finished, and so keep their place however the blocks splice.
    std::size_t Appended() const { return Length() - Inserted; }
    void Append(int byte) { Code.push_back(static_cast<std::int8_t>(byte)); }
    void AppendIndex(int value) { AppendOperand(Code, value); }

    // Inserts value as a minimal operand at a position of the finished code, through the
    // splicer: the jumps of a block are resolved in front of its whole body. Returns the
    // operand's length.
    // anchor is the position as Appended() counted it when the jump was appended.
    std::size_t InsertOperand(std::size_t position, std::size_t anchor, std::size_t value) {
        const ByteCode operand = EncodeOperand(OperandValue(value));
        Splicer.Insert(position, operand);
        Inserted += operand.size();
        Insertions.push_back({OperandValue(anchor), static_cast<std::int32_t>(operand.size())});
        return operand.size();
    }

    bool PushIf(RIfEntryKind kind) {
        if (IfStack.size() >= MaxIfEntries) {
            Error(CompileMessage::TooDeepIf);
            return false;
        }
        IfStack.push_back({Length(), kind, Appended(), CurrentLine});
        return true;
    }

    // The line of the innermost %IF still open, or of the last entry when a stray %ELSE is all
    // that is open.
    int OpenIfLine() const {
        for (auto entry = IfStack.rbegin(); entry != IfStack.rend(); ++entry)
            if (entry->Kind == RIfEntryKind::IfCondition)
                return entry->Line;
        return IfStack.back().Line;
    }

    REquationEval& Evaluator;
    ByteCode& Code;
    RLineMap& LineMap;
    RCodeSplicer Splicer;
    RCallTable* Calls; // null: the language without calls
    const QString UnitName;
    const QString MessageSuffix;
    const int LoopBackDigits;
    std::vector<RIfEntry> IfStack;
    std::vector<RWhileEntry> WhileStack;
    QString Listing;
    int CurrentLine = 0; // of the statement being compiled
    std::size_t Inserted = 0;
    std::vector<RLineMap::RInsertion> Insertions;
};

// after is set whatever the result, and is -1 when no token is left.
bool IsOtherToken(const QString& text, int position, char16_t character, int& after) {
    QString token;
    int kind = 0;
    after = NextToken(text, position, token, kind);
    return after >= 0 && kind == TokenOther && token.size() == 1 && token.at(0) == character;
}

bool HasToken(const QString& text, int position) {
    QString token;
    int kind = 0;
    return NextToken(text, position, token, kind) >= 0;
}

void RMacroCompiler::Compile(const QStringList& lines) {
    Code.clear();
    LineMap.Clear();
    try {
        int lineIndex = 0;
        for (;;) {
            QString statement;
            const int next = ReadStatement(lines, lineIndex, Listing, statement);
            if (next < 0) {
                if (!IfStack.empty()) {
                    ReportCompileError(Evaluator, CompileMessage::UnclosedIf + MessageSuffix,
                                       UnitName, OpenIfLine());
                }
                if (!WhileStack.empty()) {
                    ReportCompileError(Evaluator, CompileMessage::UnclosedWhile + MessageSuffix,
                                       UnitName, WhileStack.back().Line);
                }
                break;
            }
            CurrentLine = lineIndex;
            LineMap.Add(OperandValue(Appended()), lineIndex);
            WriteListingEntry(Evaluator, lineIndex, OperandValue(Length()), Listing);
            if (CompileStatement(statement) == Outcome::Stop) {
                break;
            }
            lineIndex = next;
        }
    } catch (...) {
        Splicer.Flush();
        throw;
    }
    Splicer.Flush();
    LineMap.ApplyInsertions(std::move(Insertions));
}

RMacroCompiler::Outcome RMacroCompiler::CompileStatement(const QString& statement) {
    QString token;
    int tokenClass = 0;
    int subCode = 0;
    int arity = 0;
    const int position = ClassifyToken(Evaluator, statement, 0, token, tokenClass, subCode, arity);
    if (position < 0) {
        return Outcome::Continue;
    }
    int valueStart = 0;

    if (tokenClass == ClassVariable || tokenClass == ClassGlobal) {
        const int index = tokenClass == ClassVariable ? FindOrAddLocal(Evaluator, token)
                                                      : FindOrAddGlobal(Evaluator, token);
        if (!IsEqualToken(statement, position, valueStart)) {
            Error(CompileMessage::SyntaxError);
        } else if (CompileValue(statement, valueStart)) {
            Append(Op::STORE);
            Append(tokenClass);
            AppendIndex(index);
        }
        return Outcome::Continue;
    }

    if (tokenClass == ClassMacroCall && Calls != nullptr) {
        return CompileCall(statement, position, subCode != 0);
    }

    if (tokenClass == ClassElement) {
        int status = 0;
        QString refusedCall;
        const int afterSubscript = CompileExpressionAt(statement, position, status, refusedCall);
        if (status == StatusUnknownMacro || status == StatusTooManyArguments) {
            Error(CompileMessage::OfStatus(status, refusedCall));
        } else if (status != StatusUnopenedClose || statement.at(afterSubscript - 1) != u')') {
            Error(CompileMessage::IllegalArrayIndex);
        } else if (!IsEqualToken(statement, afterSubscript, valueStart)) {
            Error(CompileMessage::IllegalArrayAssignment);
        } else if (CompileValue(statement, valueStart)) {
            Append(Op::STORE);
            Append(StoreTarget::Element);
            AppendIndex(subCode);
        }
        return Outcome::Continue;
    }

    if (tokenClass == ClassOther || tokenClass == ClassArgument || tokenClass == ClassMacroCall) {
        if (!token.startsWith(QLatin1Char('%'))) {
            Error(CompileMessage::SyntaxError);
            return Outcome::Continue;
        }
        return CompileDirective(statement, position);
    }

    // A reserved name, a call, a number or an operator: only the group's writable reserved
    // kind may be assigned to.
    if (subCode < 0) {
        Error(CompileMessage::InvalidSubscript(token));
        return Outcome::Continue;
    }
    const int writableKind = Evaluator.CurrentCodeGroup().WritableKind;
    if (!IsReservedClass(tokenClass) || tokenClass != writableKind) {
        Error(CompileMessage::InvalidAssignment(token));
        return Outcome::Continue;
    }
    if (!IsEqualToken(statement, position, valueStart)) {
        Error(CompileMessage::SyntaxError);
    } else if (CompileValue(statement, valueStart)) {
        Append(Op::STORE);
        Append(tokenClass);
        const RReserved* reserved = FindReserved(Evaluator, token.toUpper());
        if (reserved != nullptr && reserved->Count >= 1) {
            AppendIndex(subCode);
        }
    }
    return Outcome::Continue;
}

// A statement that is a call alone, "$NAME" or "$NAME(...)", runs the macro for its answer,
// which stays in slot 0 as the macro's last value. Anything after the call makes it an
// expression, which is no statement; a call left open is compiled to report its status.
RMacroCompiler::Outcome RMacroCompiler::CompileCall(const QString& statement, int position,
                                                    bool withArguments) {
    int depth = withArguments ? 1 : 0;
    int end = position;
    QString token;
    int kind = 0;
    while (depth > 0) {
        end = NextToken(statement, end, token, kind);
        if (end < 0) {
            break;
        }
        if (kind == TokenOther && token == QLatin1String("(")) {
            ++depth;
        } else if (kind == TokenOther && token == QLatin1String(")")) {
            --depth;
        }
    }
    if (end >= 0 && end < statement.size()) {
        Error(CompileMessage::SyntaxError);
        return Outcome::Continue;
    }
    if (CompileValue(statement, 0)) {
        Append(Op::DROP);
    }
    return Outcome::Continue;
}

RMacroCompiler::Outcome RMacroCompiler::CompileDirective(const QString& statement, int position) {
    QString keyword;
    int kind = 0;
    const int afterKeyword = NextToken(statement, position, keyword, kind);
    keyword = keyword.toUpper();
    int afterColon = 0;

    if (keyword == QLatin1String("IF")) {
        if (!IsOtherToken(statement, afterKeyword, u':', afterColon)) {
            Error(CompileMessage::SyntaxError);
        } else if (CompileValue(statement, afterColon)) {
            Append(Op::JUMPFALSE);
            if (!PushIf(RIfEntryKind::IfCondition)) {
                return Outcome::Stop;
            }
        }
        return Outcome::Continue;
    }
    if (keyword == QLatin1String("ELSE")) {
        if (HasToken(statement, afterKeyword)) {
            Error(CompileMessage::SyntaxError);
            return Outcome::Continue;
        }
        Append(Op::JUMP);
        return PushIf(RIfEntryKind::BranchEnd) ? Outcome::Continue : Outcome::Stop;
    }
    if (keyword == QLatin1String("ELSEIF")) {
        Append(Op::JUMP);
        if (!PushIf(RIfEntryKind::BranchEnd)) {
            return Outcome::Stop;
        }
        if (!IsOtherToken(statement, afterKeyword, u':', afterColon)) {
            Error(CompileMessage::SyntaxError);
        } else if (CompileValue(statement, afterColon)) {
            Append(Op::JUMPFALSE);
            if (!PushIf(RIfEntryKind::ElseIfCondition)) {
                return Outcome::Stop;
            }
        }
        return Outcome::Continue;
    }
    if (keyword == QLatin1String("ENDIF")) {
        if (HasToken(statement, afterKeyword)) {
            Error(CompileMessage::SyntaxError);
            return Outcome::Continue;
        }
        return CompileEndIf();
    }
    if (keyword == QLatin1String("WHILE")) {
        if (!IsOtherToken(statement, afterKeyword, u':', afterColon)) {
            Error(CompileMessage::SyntaxError);
            return Outcome::Continue;
        }
        if (WhileStack.size() >= MaxOpenLoops) {
            Error(CompileMessage::TooDeepWhile);
            return Outcome::Stop;
        }
        WhileStack.push_back({Length(), std::nullopt, 0, CurrentLine});
        if (CompileValue(statement, afterColon)) {
            Append(Op::JUMPFALSE);
            WhileStack.back().Exit = Length();
            WhileStack.back().ExitAnchor = Appended();
        }
        return Outcome::Continue;
    }
    if (keyword == QLatin1String("WEND")) {
        if (HasToken(statement, afterKeyword)) {
            Error(CompileMessage::SyntaxError);
            return Outcome::Continue;
        }
        return CompileWend();
    }
    if (keyword == QLatin1String("PRINT")) {
        if (!IsOtherToken(statement, afterKeyword, u':', afterColon)) {
            Error(CompileMessage::SyntaxError);
        } else if (CompileValue(statement, afterColon)) {
            Append(Op::PRINT);
        }
        return Outcome::Continue;
    }
    Error(CompileMessage::SyntaxError);
    return Outcome::Continue;
}

RMacroCompiler::Outcome RMacroCompiler::CompileEndIf() {
    // A loop opened inside the block and still open would have the block's jumps resolved
    // across its own, leaving positions that point into operands.
    const auto opening = std::find_if(IfStack.rbegin(), IfStack.rend(), [](const RIfEntry& e) {
        return e.Kind == RIfEntryKind::IfCondition;
    });
    if (opening != IfStack.rend() && !WhileStack.empty() &&
        WhileStack.back().Start >= opening->Position) {
        Error(CompileMessage::EndIfBeforeWend);
        return Outcome::Continue;
    }
    // Entries are resolved from the highest position down, so each insertion lies in front of
    // the code that later entries measure from; T is where a false condition continues.
    std::size_t target = Length();
    for (;;) {
        if (IfStack.empty()) {
            Error(CompileMessage::ElseWithoutIf);
            return Outcome::Continue;
        }
        const RIfEntry entry = IfStack.back();
        IfStack.pop_back();
        if (entry.Kind == RIfEntryKind::BranchEnd) {
            const std::size_t length =
                InsertOperand(entry.Position, entry.Anchor, Length() - entry.Position);
            target = entry.Position + length;
        } else {
            InsertOperand(entry.Position, entry.Anchor, target - entry.Position);
            if (entry.Kind == RIfEntryKind::IfCondition) {
                return Outcome::Continue;
            }
        }
    }
}

RMacroCompiler::Outcome RMacroCompiler::CompileWend() {
    if (WhileStack.empty()) {
        Error(CompileMessage::WendWithoutWhile);
        return Outcome::Continue;
    }
    // An %IF, %ELSEIF or %ELSE inside the loop whose block is still open: closing the loop now
    // would move code under positions the block still has to resolve.
    if (!IfStack.empty() && IfStack.back().Position > WhileStack.back().Start) {
        Error(CompileMessage::WendBeforeEndIf);
        return Outcome::Continue;
    }
    const RWhileEntry loop = WhileStack.back();
    WhileStack.pop_back();
    if (!loop.Exit) {
        // The condition did not compile, so this code is never run: the loop only needs closing.
        return Outcome::Continue;
    }
    const std::size_t jumpBackLength = 1 + static_cast<std::size_t>(LoopBackDigits);
    InsertOperand(*loop.Exit, loop.ExitAnchor, Length() - *loop.Exit + jumpBackLength);
    const std::size_t distance = Length() - loop.Start + jumpBackLength;
    Append(Op::JUMPBACK);
    // Everything parked lies in front of the end, so the operand goes at the end of Code.
    const bool fits = distance <= static_cast<std::size_t>(std::numeric_limits<int>::max()) &&
                      AppendOperandFixed(Code, static_cast<int>(distance), LoopBackDigits);
    if (!fits) {
        Error(CompileMessage::TooLongWhile);
        return Outcome::Stop;
    }
    return Outcome::Continue;
}

} // namespace

void CompileMacroUnit(REquationEval& evaluator, const QStringList& lines, ByteCode& code,
                      RLineMap& lineMap, RCallTable* calls, const QString& unitName,
                      const QString& messageSuffix, int loopBackDigits) {
    RMacroCompiler compiler(evaluator, code, lineMap, calls, unitName, messageSuffix,
                            loopBackDigits);
    compiler.Compile(lines);
}

void CompileMacro(REquationEval& evaluator, const QStringList& lines, int loopBackDigits) {
    CodeGroup& group = evaluator.CurrentCodeGroup();
    group.Name.clear();
    group.Called.clear();
    CompileMacroUnit(evaluator, lines, group.Code, group.Lines, nullptr, QString(), QString(),
                     loopBackDigits);
}

void CompileMacroProgram(REquationEval& evaluator, const QString& name, const QStringList& lines,
                         const RMacroSource& macros, int loopBackDigits) {
    CodeGroup& group = evaluator.CurrentCodeGroup();
    group.Name = name;
    RCallTable calls(evaluator, macros);
    CompileMacroUnit(evaluator, lines, group.Code, group.Lines, &calls, name, QString(),
                     loopBackDigits);
    calls.CompileCalledMacros(loopBackDigits);
}
