#pragma once

#include "frontend/core/calculation_run.h"
#include "frontend/core/display_text.h"
#include "frontend/core/key_layout.h"
#include "frontend/core/run_trace.h"
#include "frontend/core/saved_state.h"
#include "frontend/core/undo_step.h"

#include <QChar>
#include <QString>
#include <memory>
#include <optional>

class REquationEval;

// The shell the keys' machine runs in: what the machine tells it has changed, and what it asks
// of the platform. The window is the shell; tests play it with a record. Every call comes on
// the machine's thread, from inside one of the machine's entries.
class RCalcShell {
public:
    // --- What changed ---

    // ShiftOn changed, or was set again: the keys whose captions follow it show them, and the
    // shift keys are lit while it holds.
    virtual void ShiftChanged() = 0;
    // Whether the error detail has anything to show.
    virtual void ErrorDetailChanged(bool available) = 0;
    // A macro's run began or ended. While it runs, the machine takes no key but OFF, and the
    // run owns the evaluator's data.
    virtual void BusyChanged(bool busy) = 0;

    // --- What the machine needs of the platform ---

    // The clipboard's text, or nothing when it holds none.
    virtual std::optional<QString> ClipboardText() = 0;
    virtual void SetClipboardText(const QString& text) = 0;
    // A line is being calculated or a macro compiled on this thread, until WorkEnded.
    virtual void WorkStarted() = 0;
    virtual void WorkEnded() = 0;
    // Runs the evaluator's compiled code, the macro just called, away from this thread, and
    // hands its end back to this thread through RCalcMachine::CalculationFinished.
    virtual void StartMacroRun() = 0;
    // An error that ended a calculation, for the platform's error box.
    virtual void ShowErrorBox(const QString& message) = 0;

protected:
    ~RCalcShell() = default;
};

// The calculator without its window: what its keys do. It takes the actions of the key table,
// the physical keys it needs and typed characters; it keeps the shift state, the display's
// text with its cursor, DEF mode with the macro being edited, and the data folder's state; it
// calculates lines and compiles macros, and tells its shell what to show.
//
// The display's text is drawn by the view the shell gives it (SetDisplayView); only the
// machine edits it. While a macro runs (IsBusy), every key is dead but OFF (BreakRun).
class RCalcMachine {
public:
    // dataFolder ends with a slash; an empty one takes the files from the current folder. The
    // display has columns x rows cells.
    RCalcMachine(const QString& dataFolder, RCalcShell& shell, int columns, int rows);
    ~RCalcMachine();
    RCalcMachine(const RCalcMachine&) = delete;
    RCalcMachine& operator=(const RCalcMachine&) = delete;

    // --- Start and end ---

    // Creates the data folder when missing, loads its files, renews the log as the settings
    // say and logs the start. Raises RDataFileError for a malformed or unreadable file, before
    // any file is written.
    void LoadState();
    // Stores a macro being edited, writes the data files and logs the end. Raises
    // RDataFileError when a file cannot be written; the end is then not logged.
    void SaveState();

    // --- Keys ---

    // A click of one of the calculator's keys, an entry of CalculatorKeys().
    void PressKey(const RKeyDef& key);
    // Physical keys: a key (its Qt::Key code) went down or up, or a press gave a character.
    // Besides the arrows, Delete, Home and End edit as in any text field. A character that
    // means no key of the calculator (Escape, Tab, Delete, Ctrl and a letter) puts nothing
    // into the line; a line break is shown as RDisplayText::NoGlyphMark.
    void KeyDown(int key);
    void KeyUp(int key);
    void KeyPress(QChar ch);
    // The desktop's copy and paste shortcuts: what the copy and paste keys do, without
    // touching the shift state.
    void CopyShortcut();
    void PasteShortcut();
    // OFF: while a macro runs, asks the run to stop before its next instruction and returns
    // true; else returns false, and OFF ends the program.
    bool BreakRun();

    // --- One step back ---

    // What Undo would take back, as a menu names it ("Undo reset"), or nothing when there is
    // nothing to undo. One step is kept: the last reset, clear of a macro's text in DEF mode,
    // deletion of a macro by leaving DEF mode with its text blank, or import. It can be taken
    // back while what it left is unchanged: a calculation that changes a variable, an edit of
    // the cleared macro or any change of the macros ends it, and so does the end of the
    // program.
    QString UndoName() const;
    // Ctrl+Z: brings back what the step threw away. False, changing nothing, when UndoName()
    // is empty or a macro runs.
    bool Undo();
    // The configuration dialog's OK after an import: the macros become these.
    void ImportMacros(const RMacroList& macros);

    // --- Calculation and macros ---

    // Calculates the display's first line, or compiles the macro it names and has the shell
    // run it.
    void CalculateLine();
    // For a line without blanks: -1 when it is no macro call, else the named macro's index, or
    // the number of macros when none bears the name.
    int FindMacroCall(const QString& compactLine);
    // Enter in DEF mode: reads the name line, or starts a new line of the macro.
    void DefineEnter();
    // Writes the display's lines back into the macro being edited, or deletes it when they
    // are blank.
    void StoreEditedMacro();
    // The end of the run that StartMacroRun began, as the run reports it: 1 when it was
    // broken off, and the message of an exception that ended it.
    void CalculationFinished(int runResult, const QString& fault);

    // --- The trace ---

    // Whether the next calculation that runs a macro (a macro, or a line that calls one) is
    // traced. Its trace, RRunTrace::MaxLines lines at most, goes into the error detail after
    // the messages, and into the log before the answer; the run turns the option off, however
    // it ends. A calculation that runs nothing on the calculation thread (a line without
    // calls, a macro that does not compile) leaves the option on for the next one.
    void SetTraceNextRun(bool on) { TraceNextRun = on; }
    bool IsTraceNextRunOn() const { return TraceNextRun; }

    // --- What the shell reads ---

    const RDisplayText& Text() const { return Display; }
    // The display's view, told of every change of the text; null draws nothing.
    void SetDisplayView(RDisplayView* view) { Display.SetView(view); }
    bool IsShiftOn() const { return ShiftOn; }
    bool IsBusy() const { return Busy; }
    // The answer of the last successful calculation.
    double LastAnswer() const { return Run.LastAnswer; }
    // Index of the macro being edited, or named by the last macro call; -1 before either.
    int CurrentMacro() const { return Run.CurrentMacro; }
    // What the error detail window shows of the last calculation: its messages, each with the
    // macro line it comes from, and its trace when it was traced.
    QString ErrorDetailText() const;

    // --- What the dialogs work on, through the shell ---

    std::unique_ptr<REquationEval> Evaluator;
    // The macros and the settings, as loaded and as they will be saved.
    RSavedState State;
    // MACRO.DAT is written at the end only when this is set.
    bool MacrosModified = false;
    const QString DataFolder;

private:
    // After an answer, the line calculated gives way to an empty one: the fresh-line rule of
    // every key that edits. While the line is edited it does nothing.
    void StartFreshLine();
    void EnterKey();
    void SetShift(bool on);
    void CopyToClipboard();
    void PasteFromClipboard();
    void ToggleDefMode();
    void StartMacro();
    void ShowAnswer(const QString& answerText);
    QString LogPath() const;

    // The two keys that throw away what the user made, reset and clear, each act through one
    // of these, so that whatever is to be kept of the old state is at hand there first.
    void ResetStoredData();
    void ClearLine();

    // Stores the display's lines into macros as StoreEditedMacro does; false when there is
    // no named macro to store, and true with deleted set when the text was blank.
    bool StoreEditInto(RMacroList& macros, bool& deleted) const;
    void KeepUndoStep(RUndoStep step);
    bool CanUndo() const;
    // In DEF mode with a macro named: the display holds that macro's text.
    bool EditsAMacro() const { return Display.DefMode != 0 && !Display.StatusText.isEmpty(); }

    double PiValue = ::PiValue;
    RCalcShell& Shell;
    RDisplayText Display;
    RCalculationRun Run;
    bool ShiftOn = false;
    // Set just before a macro's run starts and cleared when its end is handled.
    bool Busy = false;
    std::optional<RUndoStep> LastStep;
    bool TraceNextRun = false;
    // The trace of the last calculation, when it was traced; filled on the calculation thread
    // while it runs.
    bool Traced = false;
    QStringList TraceLines;
    RRunTrace Tracer;
};
