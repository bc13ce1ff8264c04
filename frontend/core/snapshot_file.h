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
};

// Reads the lines of SNAPSHOT.DAT, in the tagged form or the untagged form of variables only.
// Names come out upper-cased (a quoted name keeps its blanks). Nothing of the file is passed
// over but the version line and blank lines, so that no data is lost without a word before the
// next save writes the file anew: RDataFileError, naming path, the line and the fault, is
// raised for
// - a value that is no finite number, or a count that is no integer of 1 or more;
// - a variable or array header line that is not exactly a name and one more item;
// - an array with fewer or more values than its count;
// - a section that the file ends in, or that another section's tag breaks into (its closing
//   tag lost), or a version section of more than one line;
// - a section other than VERSION, VAR and ARRAY, a closing tag that closes nothing, or any
//   other line outside the sections.
// A name that occurs twice is kept twice; the evaluator keeps the first.
RSnapshot ParseSnapshotLines(const QString& path, const QStringList& lines);

// Adds the variables and arrays of the file to the evaluator's current group; a missing or
// empty file adds nothing. The whole file is read before anything is added, so a malformed
// file raises its RDataFileError with the evaluator unchanged.
void LoadSnapshot(const QString& path, REquationEval& evaluator);

// The lines SaveSnapshot writes: the version, every variable that is neither zero nor
// infinite nor not-a-number in the general format, and every array with its values five to a
// line in "%22.14e". A name that the reader would cut (a blank, a comma, a leading quote) is
// written quoted. Values that are not finite would make the file unreadable at the next
// start, so an array element that is not finite is written as 0.
QStringList SnapshotLines(const REquationEval& evaluator);

// Writes SNAPSHOT.DAT anew. Raises RDataFileError when the file cannot be written.
void SaveSnapshot(const QString& path, const REquationEval& evaluator);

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
