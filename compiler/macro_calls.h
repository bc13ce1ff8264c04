#pragma once

// The macros a program calls. The compiler meets a call, gives the macro a code unit of the
// current group's program the first time it is named, and compiles the macro's text once the
// program itself is compiled, so that a macro called many times, or by itself, is compiled once.

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class REquationEval;

// Where the compiler finds the text of a macro that a call names.
class RMacroSource {
public:
    // The lines of the stored macro of that name ("$" included, compared exactly; the first of
    // that name), or null when none is stored.
    virtual const QStringList* FindMacroLines(const QString& name) const = 0;

protected:
    ~RMacroSource() = default;
};

// The code units of the current group's program: 0 is its Code, named by the group's Name when
// a macro was compiled into it, and u is Called[u-1].
class RCallTable {
public:
    // The table of a program whose Code is compiled anew: the group's Called is emptied.
    RCallTable(REquationEval& evaluator, const RMacroSource& source);

    // The unit of the macro of that name, appended to Called the first time it is named; -1 when
    // no macro bears the name.
    int UnitOf(const QString& name);
    // The name of a unit given by UnitOf.
    QString NameOf(int unit) const;

    // Compiles each macro in Called that is not compiled yet, and those they call in turn, into
    // its unit, each listed after the line "Compiling $NAME" and the listing's header. Errors in
    // them are counted and reported as in any macro, their messages ending in " in $NAME".
    // loopBackDigits as for CompileMacro.
    void CompileCalledMacros(int loopBackDigits);

private:
    REquationEval& Evaluator;
    const RMacroSource& Source;
    QHash<QString, int> Units;
    // The text of Called[i], until it is compiled.
    std::vector<const QStringList*> Texts;
    std::size_t Compiled = 0;
};
