/*
 * Turns byte code back into text. Disassemble walks one unit, letting ReadInstruction find where
 * each instruction ends and Line lay out its operands; DisassembleProgram does that for the
 * current group's Code and then for each called macro. DisassembleDecoded reads the decoded array
 * instead, whose operands are already resolved, and so prints positions and names alone.
 */
#include "engine/disassembler.h"

#include "engine/decoded_program.h"
#include "engine/equation_eval.h"
#include "engine/opcode_table.h"

namespace {

// The name of a code unit of the current group's program, or its number when there is none.
QString UnitName(const REquationEval& evaluator, int unit) {
    const CodeGroup& group = evaluator.CurrentCodeGroup();
    // CodeGroup::UnitName takes a negative number for unit 0 and throws beyond Called, so the
    // range is tested first. A unit equal to Called.size() is still valid, since unit u is
    // Called[u-1].
    const QString name = unit >= 0 && static_cast<std::size_t>(unit) <= group.Called.size()
                             ? group.UnitName(unit)
                             : QString();
    return name.isEmpty() ? QString::number(unit) : name;
}

QString Line(const REquationEval& evaluator, const RRawInstruction& in) {
    const ROpInfo& row = InfoOf(in.Op);
    QString text = QString::number(in.Start) + u' ';
    const QString operand = QString::number(in.Operand);
    switch (row.Operand) {
    case ROperandKind::None:
    case ROperandKind::Trace:
        return text + QLatin1String(row.Name);
    case ROperandKind::Intrinsic:
        return text + QStringLiteral("CALL ") + QLatin1String(row.Name);
    case ROperandKind::UnknownSub:
        return text + QStringLiteral("CALL ") + QString::number(in.Selector);
    case ROperandKind::Variable:
    case ROperandKind::Constant:
    case ROperandKind::Array:
    case ROperandKind::Argument:
    case ROperandKind::ArgumentSlot:
        return text + QLatin1String(row.Name) + u' ' + operand;
    case ROperandKind::Macro:
        return text + QLatin1String(row.Name) + u' ' + QString::number(in.Selector) + u' ' +
               UnitName(evaluator, in.Operand);
    case ROperandKind::JumpForward:
    case ROperandKind::JumpBack: {
        // Jump distances count from the byte after the instruction: with Last 9 an operand of 5
        // leads forward to 15 or back to 5. The signed sum lets a jump before the start show as a
        // negative target, as -2 for Last 2 and 5 back.
        const auto after = static_cast<long long>(in.Last) + 1;
        const long long target =
            row.Operand == ROperandKind::JumpBack ? after - in.Operand : after + in.Operand;
        return text + QLatin1String(row.Name) + u' ' + operand + QStringLiteral(" to ") +
               QString::number(target);
    }
    case ROperandKind::Kind:
        text += QStringLiteral("LOADRESERVED ") + QString::number(in.Selector);
        break;
    case ROperandKind::StoreVariable:
    case ROperandKind::StoreArray:
    case ROperandKind::StoreKind:
        text += QStringLiteral("STORE ") + QString::number(in.Selector);
        break;
    }
    // The reserved loads and the stores get here; their index is printed just when the instruction
    // carries one.
    return in.HasOperand ? text + u' ' + operand : text;
}

} // namespace

QStringList Disassemble(const REquationEval& evaluator, const ByteCode& code) {
    QStringList lines;
    for (std::size_t position = 0; position < code.size(); ++position) {
        RRawInstruction in;
        const char* fault = "";
        if (!ReadInstruction(evaluator, code, position, in, fault)) {
            lines.append(QString::number(position) + QStringLiteral(" ?? ") + QLatin1String(fault));
            // Where an unreadable instruction ends is unknown, so no later position could be
            // trusted to start one.
            break;
        }
        lines.append(Line(evaluator, in));
        // Last is the instruction's final byte; the loop's increment then steps to the next
        // opcode.
        position = in.Last;
    }
    return lines;
}

QStringList DisassembleProgram(const REquationEval& evaluator) {
    const CodeGroup& group = evaluator.CurrentCodeGroup();
    QStringList lines = Disassemble(evaluator, group.Code);
    for (const RCalledMacro& macro : group.Called) {
        // Positions start again at 0 after this line, as each macro has byte code of its own.
        lines.append(macro.Name + u':');
        lines += Disassemble(evaluator, macro.Code);
    }
    return lines;
}

QStringList DisassembleDecoded(const std::vector<RDecodedInstruction>& instructions) {
    QStringList lines;
    for (const RDecodedInstruction& in : instructions)
        if (in.Op != ROp::END)
            lines.append(QString::number(in.Pointer) + u' ' + QLatin1String(NameOf(in.Op)));
    return lines;
}
