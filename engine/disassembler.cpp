/*
 * Lists code as text, one line per instruction, in two forms. Disassemble walks the raw bytes
 * through ReadInstruction and has Line word each result by its operand kind. DisassembleDecoded
 * prints the already decoded array, where the operation names may be those of fused groups.
 */
#include "engine/disassembler.h"

#include "engine/decoded_program.h"
#include "engine/equation_eval.h"
#include "engine/opcode_table.h"

namespace {

QString Line(const RRawInstruction& in) {
    const ROpInfo& row = InfoOf(in.Op);
    QString text = QString::number(in.Start) + u' ';
    const QString operand = QString::number(in.Operand);
    switch (row.Operand) {
    case ROperandKind::None:
        return text + QLatin1String(row.Name);
    case ROperandKind::Intrinsic:
        return text + QStringLiteral("CALL ") + QLatin1String(row.Name);
    case ROperandKind::UnknownSub:
        return text + QStringLiteral("CALL ") + QString::number(in.Selector);
    case ROperandKind::Variable:
    case ROperandKind::Constant:
    case ROperandKind::Array:
        return text + QLatin1String(row.Name) + u' ' + operand;
    case ROperandKind::JumpForward:
    case ROperandKind::JumpBack: {
        // Jump distances count from the byte after the instruction: with its last byte at 9, an
        // operand of 5 leads to 15 forward or 5 back.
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
    // Reserved names and stores arrive here; the operand is printed only if the instruction
    // carried one.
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
            // The next instruction's start depends on this one's length, so the listing ends with
            // the fault.
            break;
        }
        lines.append(Line(in));
        // The loop's increment then steps onto the next instruction's first byte.
        position = in.Last;
    }
    return lines;
}

// Positions come from Pointer, so they can differ from those of Disassemble: a CALL at byte 4 is
// listed there as 4, here as 5, its sub-operation byte. END is skipped because it stands for no
// byte of the code.
QStringList DisassembleDecoded(const std::vector<RDecodedInstruction>& instructions) {
    QStringList lines;
    for (const RDecodedInstruction& in : instructions)
        if (in.Op != ROp::END)
            lines.append(QString::number(in.Pointer) + u' ' + QLatin1String(NameOf(in.Op)));
    return lines;
}
