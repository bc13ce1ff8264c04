#pragma once

#include "frontend/core/config_file.h"
#include "frontend/core/macro_store.h"

#include <QString>

class REquationEval;

// Everything the calculator keeps between runs, read from and written to the data folder in
// one place, so that the window and zt9-calc load the same state the same way.
struct RSavedState {
    RMacroList Macros;
    RConfig Config;
    // The sections of SNAPSHOT.DAT that this program does not read, written back as they were.
    QStringList OtherSnapshotSections;
};

// Reads SNAPSHOT.DAT into the evaluator, then MACRO.DAT and CONFIG.DAT, in that order;
// missing files mean empty state and default settings. folder ends with a slash; an empty
// folder takes the files from the current folder. Raises RDataFileError for a malformed or
// unreadable file.
void LoadSavedState(const QString& folder, REquationEval& evaluator, RSavedState& state);

// Writes SNAPSHOT.DAT, MACRO.DAT when macrosModified, and CONFIG.DAT, in that order. Raises
// RDataFileError at the first file that cannot be written; the files after it are not written.
void SaveSavedState(const QString& folder, const REquationEval& evaluator, const RSavedState& state,
                    bool macrosModified);
