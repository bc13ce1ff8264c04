#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class REquationEval;

// The contents of SNAPSHOT.DAT once read, before anything enters the evaluator.
struct RSnapshot {
    struct Variable {
        QString Name;
        double Value = 0.0;
    };
    struct Array {
        QString Name;
        int Size = 0;
        std::vector<double> Values; // Size values; Size is 1 or more
    };
    std::vector<Variable> Variables;
    std::vector<Array> Arrays;
    // The lines of the sections that this program does not read, as they stand in the file,
    // for the next save to write back.
    QStringList OtherSections;
};

// Reads the lines of SNAPSHOT.DAT, in the tagged form or the untagged form of variables only.
// Names come out upper-cased (a quoted name keeps its blanks).
//
// The version section is the writer's and is read past. A section of another tag, written by
// another version, and any other line outside the sections, runs up to the next closing tag of
// any name, or up to the end of the file; its lines go into OtherSections unchanged. An opening
// tag of this file's sections ends a section that has not closed yet: its closing tag was
// lost, and the section after it is read. Blank lines are passed over, except that outside the
// sections, once other lines are kept, they are kept among them.
//
// Nothing the user made is passed over: RDataFileError, naming path, the line and the fault, is
// raised for
// - a value that is no finite number, or a count that is no integer of 1 or more;
// - a variable or array header line that is not exactly a name and one more item;
// - an array with fewer or more values than its count;
// - a version, variable or array section that the file ends in, or a variable or array
//   section that another section's tag breaks into (its closing tag lost);
// - NUL bytes outside the variable and array sections, which a crash leaves where the end of
//   a file was.
// A name that occurs twice is kept twice; the evaluator keeps the first.
RSnapshot ParseSnapshotLines(const QString& path, const QStringList& lines);

// Adds the variables and arrays of the file to the evaluator's current group; a missing or
// empty file adds nothing. Returns the file's OtherSections, for SaveSnapshot. The whole file
// is read before anything is added, so a malformed file raises its RDataFileError with the
// evaluator unchanged.
QStringList LoadSnapshot(const QString& path, REquationEval& evaluator);

// The lines SaveSnapshot writes: the version, every variable that is neither zero nor
// infinite nor not-a-number in the general format, every array with its values five to a
// line in "%22.14e", and then otherSections as they stand. A name that the reader would cut (a
// blank, a comma, a leading quote) is written quoted. Values that are not finite would make
// the file unreadable at the next start, so an array element that is not finite is written
// as 0.
QStringList SnapshotLines(const REquationEval& evaluator, const QStringList& otherSections = {});

// Writes SNAPSHOT.DAT anew. Raises RDataFileError when the file cannot be written.
void SaveSnapshot(const QString& path, const REquationEval& evaluator,
                  const QStringList& otherSections = {});

// A version as major x 1000000 + minor x 10000 + release x 100 + build, or 99999999 when a
// part does not fit its two digits.
constexpr int PackVersionNumber(int major, int minor, int release, int build) {
    const auto fits = [](int part) { return part >= 0 && part <= 99; };
    return fits(major) && fits(minor) && fits(release) && fits(build)
               ? major * 1000000 + minor * 10000 + release * 100 + build
               : 99999999;
}

// The program's own version, packed; its build part is 0.
int ProgramVersionNumber();
