/*
 * Loads and saves the snapshot, the macros and the configuration of one data folder, in that
 * order. Snapshot sections that LoadSnapshot returns are kept in the state and handed back to
 * SaveSnapshot.
 */
#include "frontend/core/saved_state.h"

#include "frontend/core/data_folder.h"
#include "frontend/core/snapshot_file.h"

void LoadSavedState(const QString& folder, REquationEval& evaluator, RSavedState& state) {
    state.OtherSnapshotSections = LoadSnapshot(folder + SnapshotFileName, evaluator);
    LoadMacroFile(folder + MacroFileName, state.Macros);
    LoadConfig(folder + ConfigFileName, state.Config);
}

void SaveSavedState(const QString& folder, const REquationEval& evaluator, const RSavedState& state,
                    bool macrosModified) {
    SaveSnapshot(folder + SnapshotFileName, evaluator, state.OtherSnapshotSections);
    // Without changes to the macros their file is not rewritten.
    if (macrosModified)
        SaveMacroFile(folder + MacroFileName, state.Macros);
    SaveConfig(folder + ConfigFileName, state.Config);
}
