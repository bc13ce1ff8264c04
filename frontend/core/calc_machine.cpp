#include "frontend/core/calc_machine.h"

#include "engine/equation_eval.h"
#include "frontend/core/answer_format.h"
#include "frontend/core/data_folder.h"
#include "frontend/core/error_detail.h"
#include "frontend/core/log_file.h"
#include "frontend/core/macro_store.h"
#include "frontend/core/text_file.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>
#include <exception>
#include <utility>

namespace {

// The character of a key that means none of the calculator's: Escape, Tab, Delete, Ctrl and a
// letter, and the other control characters a keyboard gives. A line break is not among them:
// typed into a line (Ctrl+J) it is a character without a glyph, shown as such.
bool MeansNoKey(QChar ch) {
    return ch.category() == QChar::Other_Control && ch != u'\n';
}

bool IsBlankText(const QStringList& lines) {
    for (const QString& line : lines) {
        if (!TrimBlanks(line).isEmpty())
            return false;
    }
    return true;
}

// Any key but these starts a fresh line after an answer, so that copy still takes the answer
// and the left arrow brings the calculated line back.
bool KeepsTheAnswer(RKeyAction action) {
    return action == RKeyAction::Copy || action == RKeyAction::Paste ||
           action == RKeyAction::Shift || action == RKeyAction::Left;
}

bool IsWindowButton(RKeyAction action) {
    switch (action) {
    case RKeyAction::Off:
    case RKeyAction::Hide:
    case RKeyAction::ArrayDialog:
    case RKeyAction::Configuration:
    case RKeyAction::ErrorDetail:
    case RKeyAction::Manual:
        return true;
    default:
        return false;
    }
}

QString LogTime(const char* what) {
    return LogDateTimeText(QDateTime::currentDateTime()) + QLatin1String(what);
}

} // namespace

RCalcMachine::RCalcMachine(const QString& dataFolder, RCalcShell& shell, int columns, int rows)
    : Evaluator(std::make_unique<REquationEval>(1)), DataFolder(dataFolder), Shell(shell),
      Display(columns, rows), Run(*Evaluator, State.Macros),
      Tracer([this](const QString& line) { TraceLines.append(line); }) {
    PrepareEvaluator(*Evaluator, &PiValue);
}

RCalcMachine::~RCalcMachine() = default;

// --- Start and end ---

void RCalcMachine::LoadState() {
    if (!DataFolder.isEmpty())
        QDir().mkpath(DataFolder);
    LoadSavedState(DataFolder, *Evaluator, State);
    MacrosModified = false;
    Run.FormatString = State.Config.FormatString;
    Run.LogPath = LogPath();
    if (State.Config.DeleteLogAtStart != 0)
        DeleteLogFile(LogPath());
    AppendLogLine(LogPath(), LogTime(" Start"));
}

void RCalcMachine::SaveState() {
    // The edited macro is saved as stored, but stays open: a save that fails leaves DEF mode
    // and the macros as they were, so that nothing moves under the macro being edited.
    RSavedState saved = State;
    bool deleted = false;
    const bool edited = Display.DefMode != 0 && StoreEditInto(saved.Macros, deleted);
    SaveSavedState(DataFolder, *Evaluator, saved, MacrosModified || edited);
    MacrosModified = false;
    AppendLogLine(LogPath(), LogTime(" End"));
}

QString RCalcMachine::LogPath() const {
    return DataFolder + LogFileName;
}

// --- Keys ---

void RCalcMachine::PressKey(const RKeyDef& key) {
    const RKeyAction action = key.ActionFor(ShiftOn);
    if (Busy || IsWindowButton(action))
        return;
    if (!KeepsTheAnswer(action))
        StartFreshLine();

    switch (action) {
    case RKeyAction::Insert:
        if (const QString& caption = key.CaptionFor(ShiftOn); !caption.isEmpty()) {
            Display.InsertChar(caption.at(0));
            SetShift(false);
        }
        break;
    case RKeyAction::Shift:
        SetShift(!ShiftOn);
        break;
    case RKeyAction::Enter:
        EnterKey();
        break;
    case RKeyAction::Backspace:
        Display.Backspace();
        break;
    case RKeyAction::Copy:
        CopyToClipboard();
        SetShift(false);
        break;
    case RKeyAction::Paste:
        PasteFromClipboard();
        SetShift(false);
        break;
    case RKeyAction::Recall:
        Display.InsertText(GeneralFormat(Run.LastAnswer));
        SetShift(false);
        break;
    case RKeyAction::Right:
        Display.CursorRight();
        break;
    case RKeyAction::Left:
        Display.CursorLeft();
        break;
    case RKeyAction::Up:
        Display.CursorUp();
        break;
    case RKeyAction::Down:
        Display.CursorDown();
        break;
    case RKeyAction::Def:
        ToggleDefMode();
        SetShift(false);
        break;
    case RKeyAction::Clear:
        ClearLine();
        break;
    case RKeyAction::Reset:
        if (Display.DefMode == 0) {
            ResetStoredData();
            SetShift(false);
        }
        break;
    default:
        break;
    }
}

void RCalcMachine::KeyDown(int key) {
    if (Busy)
        return;
    switch (key) {
    case Qt::Key_Shift:
        SetShift(true);
        break;
    case Qt::Key_Left:
        Display.CursorLeft();
        break;
    case Qt::Key_Up:
        Display.CursorUp();
        break;
    case Qt::Key_Right:
        Display.CursorRight();
        break;
    case Qt::Key_Down:
        Display.CursorDown();
        break;
    case Qt::Key_Home:
        Display.CursorHome();
        break;
    case Qt::Key_End:
        Display.CursorEnd();
        break;
    case Qt::Key_Delete:
        // An editing key, as Backspace: after an answer it starts a fresh line.
        StartFreshLine();
        Display.DeleteAtCursor();
        break;
    default:
        break;
    }
}

void RCalcMachine::KeyUp(int key) {
    if (Busy)
        return;
    if (key == Qt::Key_Shift)
        SetShift(false);
}

void RCalcMachine::KeyPress(QChar ch) {
    const bool backspace = ch == QChar(8);
    const bool enter = ch == QChar(13);
    // A character beyond the first plane comes in two halves; its first half puts the mark.
    if (Busy || (!backspace && !enter && MeansNoKey(ch)) || ch.isLowSurrogate())
        return;
    StartFreshLine();
    if (backspace) {
        Display.Backspace();
    } else if (enter) {
        EnterKey();
    } else {
        for (const QChar shown : RDisplayText::ToDisplayText(QString(ch)))
            Display.InsertChar(shown);
    }
}

void RCalcMachine::CopyShortcut() {
    if (!Busy)
        CopyToClipboard();
}

void RCalcMachine::PasteShortcut() {
    if (!Busy)
        PasteFromClipboard();
}

bool RCalcMachine::BreakRun() {
    if (!Busy)
        return false;
    Evaluator->BreakRequest.store(1, std::memory_order_relaxed);
    return true;
}

void RCalcMachine::StartFreshLine() {
    if (Display.EditMode != 0)
        return;
    Display.ClearText();
    Display.Redraw();
}

void RCalcMachine::EnterKey() {
    if (Display.DefMode != 0)
        DefineEnter();
    else
        CalculateLine();
}

void RCalcMachine::SetShift(bool on) {
    ShiftOn = on;
    Shell.ShiftChanged();
}

void RCalcMachine::CopyToClipboard() {
    Shell.SetClipboardText(Display.EditMode != 0 ? Display.CurrentLine(false)
                                                 : GeneralFormat(Run.LastAnswer));
}

void RCalcMachine::PasteFromClipboard() {
    std::optional<QString> text = Shell.ClipboardText();
    if (!text)
        return;
    // A cell or a line copied whole ends with its line break, which is no part of the sum.
    while (text->endsWith(u'\n') || text->endsWith(u'\r'))
        text->chop(1);
    Display.InsertText(RDisplayText::ToDisplayText(*text));
}

void RCalcMachine::ClearLine() {
    if (EditsAMacro() && !IsBlankText(Display.Lines)) {
        RUndoStep step;
        step.What = QStringLiteral("clear ") + Display.StatusText;
        step.TextBefore = REditedText{Display.Lines, Display.CursorLine, Display.CursorColumn,
                                      Display.TopLine, Display.LeftColumn};
        step.EditedMacro = Display.StatusText;
        step.EditedIndex = Run.CurrentMacro;
        KeepUndoStep(std::move(step));
    }
    Display.ClearText();
    Display.Redraw();
}

void RCalcMachine::ResetStoredData() {
    RUndoStep step;
    step.What = QStringLiteral("reset");
    step.ValuesBefore = TakeStoredValues(*Evaluator);
    step.MacrosBefore = State.Macros;
    // The macros come back as they were; MACRO.DAT needs writing then only if it did before.
    step.MacrosModifiedAfterUndo = MacrosModified;

    for (int position = 0; Evaluator->ClearVariable(position) == 0; ++position) {
    }
    State.Macros.clear();
    MacrosModified = true;
    Evaluator->ClearArrays();

    step.ValuesAfter = TakeStoredValues(*Evaluator);
    step.MacrosAfter = State.Macros;
    if (step.ValuesBefore != step.ValuesAfter || step.MacrosBefore != step.MacrosAfter)
        KeepUndoStep(std::move(step));
}

// --- One step back ---

void RCalcMachine::KeepUndoStep(RUndoStep step) {
    LastStep = std::move(step);
}

bool RCalcMachine::CanUndo() const {
    if (Busy || !LastStep)
        return false;
    const RUndoStep& step = *LastStep;
    if (step.ValuesAfter && !HoldsStoredValues(*Evaluator, *step.ValuesAfter))
        return false;
    // The macro being edited is known by its place in the list, which must not move under it.
    if (step.MacrosAfter && (EditsAMacro() || State.Macros != *step.MacrosAfter))
        return false;
    if (step.TextBefore &&
        !(EditsAMacro() && Display.StatusText == step.EditedMacro &&
          Run.CurrentMacro == step.EditedIndex && Display.Lines == QStringList{QString()}))
        return false;
    return true;
}

QString RCalcMachine::UndoName() const {
    return CanUndo() ? QStringLiteral("Undo ") + LastStep->What : QString();
}

bool RCalcMachine::Undo() {
    if (!CanUndo())
        return false;
    const RUndoStep step = *std::exchange(LastStep, std::nullopt);
    if (step.ValuesBefore)
        RestoreStoredValues(*Evaluator, *step.ValuesBefore);
    if (step.MacrosBefore) {
        State.Macros = *step.MacrosBefore;
        MacrosModified = step.MacrosModifiedAfterUndo;
    }
    if (step.TextBefore) {
        const REditedText& text = *step.TextBefore;
        Display.Lines = text.Lines;
        Display.CursorLine = text.CursorLine;
        Display.CursorColumn = text.CursorColumn;
        Display.TopLine = text.TopLine;
        Display.LeftColumn = text.LeftColumn;
        Display.EditMode = 1;
        Display.RenderLines();
        Display.Redraw();
    }
    return true;
}

void RCalcMachine::ImportMacros(const RMacroList& macros) {
    RUndoStep step;
    step.What = QStringLiteral("import");
    step.MacrosBefore = State.Macros;
    step.MacrosModifiedAfterUndo = MacrosModified;
    step.MacrosAfter = macros;
    State.Macros = macros;
    MacrosModified = true;
    if (step.MacrosBefore != step.MacrosAfter)
        KeepUndoStep(std::move(step));
}

// --- Calculation ---

int RCalcMachine::FindMacroCall(const QString& compactLine) {
    return Run.FindMacroCall(compactLine);
}

void RCalcMachine::CalculateLine() {
    Shell.ErrorDetailChanged(false);
    Traced = false;
    TraceLines.clear();
    Run.FormatString = State.Config.FormatString;
    RCalculationRun::Outcome outcome;
    // Compiling a long macro takes a moment; the line itself is over at once.
    Shell.WorkStarted();
    try {
        outcome = Run.Begin(Display.Lines.value(0));
    } catch (const std::exception& error) {
        Shell.WorkEnded();
        Shell.ShowErrorBox(QString::fromUtf8(error.what()));
        return;
    }
    Shell.WorkEnded();

    switch (outcome.Next) {
    case RCalculationRun::Step::Nothing:
        return;
    case RCalculationRun::Step::Answer:
        ShowAnswer(outcome.AnswerText);
        return;
    case RCalculationRun::Step::RunMacro:
        StartMacro();
        return;
    }
}

void RCalcMachine::StartMacro() {
    if (TraceNextRun) {
        Tracer.Start(Display.Lines.value(0), State.Macros);
        Evaluator->Trace = &Tracer;
        Traced = true;
    }
    // Busy is set before the run starts, so that no key handled after this line can reach the
    // evaluator while the run has it.
    Busy = true;
    Shell.BusyChanged(true);
    Shell.StartMacroRun();
}

void RCalcMachine::CalculationFinished(int runResult, const QString& fault) {
    if (Evaluator->Trace != nullptr) {
        Evaluator->Trace = nullptr;
        TraceNextRun = false;
        // The log is written on this thread only, in one piece, ahead of a line's answer.
        if (!Run.LogPath.isEmpty())
            AppendLogLine(Run.LogPath, (QStringList{TraceHeading} + TraceLines).join("\r\n"));
    }
    Run.FormatString = State.Config.FormatString;
    ShowAnswer(Run.FinishMacro(runResult, fault));
    Busy = false;
    Shell.BusyChanged(false);
}

void RCalcMachine::ShowAnswer(const QString& answerText) {
    Display.ShowResult(Run.ShownAnswer(answerText, Display.Rows * Display.Columns));
    Display.EditMode = 0;
    Display.Redraw();
    Shell.ErrorDetailChanged(Run.HasMessages() || Traced);
}

QString RCalcMachine::ErrorDetailText() const {
    return ::ErrorDetailText(*Evaluator, Traced ? &TraceLines : nullptr);
}

// --- DEF mode ---

void RCalcMachine::ToggleDefMode() {
    if (Display.DefMode != 0) {
        StoreEditedMacro();
        Display.StatusText.clear();
        Display.DrawStatusText();
        Display.ClearText();
        Display.ToggleDefIndicator();
        Display.Redraw();
    } else {
        Display.ClearText();
        Display.ToggleDefIndicator();
        Display.Redraw();
        Display.StatusText.clear();
    }
}

void RCalcMachine::DefineEnter() {
    if (!Display.StatusText.isEmpty()) {
        Display.SplitLine();
        return;
    }
    const QString nameLine = Display.CurrentLine(true);
    if (nameLine.isEmpty())
        return;
    if (nameLine == QStringLiteral("$")) {
        QStringList names;
        for (const RMacro& macro : State.Macros)
            names.append(macro.Name);
        Display.ClearText();
        Display.Lines = names;
        Display.Lines.append(QString());
        Display.RenderLines();
        Display.Redraw();
        return;
    }
    const QString name = MacroNameOfLine(nameLine);
    if (name.isEmpty()) {
        Display.ShowResult(QStringLiteral("ERROR M"));
        Display.EditMode = 0;
        Display.Redraw();
        return;
    }
    Display.StatusText = name;
    Display.DrawStatusText();
    Display.ClearText();
    Display.Redraw();
    Run.CurrentMacro = FindMacro(State.Macros, name);
    if (Run.CurrentMacro < 0) {
        Run.CurrentMacro = static_cast<int>(State.Macros.size());
        State.Macros.append(RMacro{name, {}});
    } else {
        const QStringList& lines = State.Macros.at(Run.CurrentMacro).Lines;
        Display.Lines = lines.isEmpty() ? QStringList{QString()} : lines;
        Display.ResetCursor();
        Display.Redraw();
    }
}

bool RCalcMachine::StoreEditInto(RMacroList& macros, bool& deleted) const {
    const int index = Run.CurrentMacro;
    if (Display.StatusText.isEmpty() || index < 0 || index >= macros.size())
        return false;
    deleted = IsBlankText(Display.Lines);
    if (deleted)
        macros.removeAt(index);
    else
        macros[index].Lines = StorableMacroLines(Display.Lines);
    return true;
}

void RCalcMachine::StoreEditedMacro() {
    RUndoStep step;
    step.MacrosBefore = State.Macros;
    bool deleted = false;
    if (!StoreEditInto(State.Macros, deleted))
        return;
    MacrosModified = true;
    if (!deleted)
        return;
    // Leaving DEF mode with the text blank deletes the macro. What comes back is the text it
    // had on the display before a clear that can still be undone, else the stored text.
    const int index = Run.CurrentMacro;
    RMacro& lost = (*step.MacrosBefore)[index];
    if (CanUndo() && LastStep->TextBefore)
        lost.Lines = StorableMacroLines(LastStep->TextBefore->Lines);
    if (IsBlankText(lost.Lines))
        return;
    step.What = QStringLiteral("delete ") + lost.Name;
    step.MacrosAfter = State.Macros;
    KeepUndoStep(std::move(step));
}
