/*
 * Hands out unit numbers for called macros while code is being compiled, then compiles their texts
 * in the order they were first named. Called and Texts grow together, so one index serves both.
 */
#include "compiler/macro_calls.h"

#include "compiler/listing.h"
#include "compiler/statement_compiler.h"
#include "engine/equation_eval.h"

RCallTable::RCallTable(REquationEval& evaluator, const RMacroSource& source)
    : Evaluator(evaluator), Source(source) {
    CodeGroup& group = Evaluator.CurrentCodeGroup();
    group.Called.clear();
    // Unit 0 is entered under the program's own name, so a macro that calls itself gets its
    // running code, not a second copy.
    if (!group.Name.isEmpty()) {
        Units.insert(group.Name, 0);
    }
}

int RCallTable::UnitOf(const QString& name) {
    const auto known = Units.constFind(name);
    if (known != Units.cend()) {
        return *known;
    }
    const QStringList* lines = Source.FindMacroLines(name);
    if (lines == nullptr) {
        return -1;
    }
    std::vector<RCalledMacro>& called = Evaluator.CurrentCodeGroup().Called;
    called.push_back({name, {}, {}});
    Texts.push_back(lines);
    // Taken after the push, so units start at 1: the first macro named is Called[0] and unit 1.
    const int unit = static_cast<int>(called.size());
    Units.insert(name, unit);
    return unit;
}

QString RCallTable::NameOf(int unit) const {
    return Evaluator.CurrentCodeGroup().UnitName(unit);
}

void RCallTable::CompileCalledMacros(int loopBackDigits) {
    // Compiling a macro may name more; the list grows while it is worked through. Each is
    // compiled into code of its own, as Called may move while it grows.
    for (; Compiled < Texts.size(); ++Compiled) {
        const QString name = NameOf(static_cast<int>(Compiled) + 1);
        WriteListingLine(Evaluator, ListingCompilingPrefix + name);
        WriteListingLine(Evaluator, ListingHeader);
        ByteCode code;
        RLineMap lines;
        // Texts holds pointers into the source, whose lines must therefore stay in place until
        // this loop ends.
        CompileMacroUnit(Evaluator, *Texts[Compiled], code, lines, this, name,
                         QStringLiteral(" in ") + name, loopBackDigits);
        RCalledMacro& macro = Evaluator.CurrentCodeGroup().Called[Compiled];
        macro.Code = std::move(code);
        macro.Lines = std::move(lines);
    }
}
