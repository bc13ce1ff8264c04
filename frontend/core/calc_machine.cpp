#include "frontend/core/calc_machine.h"

#include "engine/equation_eval.h"
#include "frontend/core/answer_format.h"
#include "frontend/core/data_folder.h"
#include "frontend/core/log_file.h"
#include "frontend/core/macro_store.h"
#include "frontend/core/text_file.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>
#include <exception>

namespace {

// A typed character as the display keeps it. A line break inside a line (Ctrl+J) would split
// the line when the macro file is read back: it is kept as "*", as paste keeps a character the
// display cannot draw.
QChar TypedChar(QChar ch) {
    return ch == u'\n' || ch == u'\r' ? QChar(u'*') : ch.toUpper();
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
      Display(columns, rows), Run(*Evaluator, State.Macros) {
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
    if (Display.DefMode != 0)
        StoreEditedMacro();
    SaveSavedState(DataFolder, *Evaluator, State, MacrosModified);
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
    if (!KeepsTheAnswer(action) && Display.EditMode == 0) {
        Display.ClearText();
        Display.Redraw();
    }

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
    if (Busy)
        return;
    if (Display.EditMode == 0) {
        Display.ClearText();
        Display.Redraw();
    }
    if (ch == QChar(8)) {
        Display.Backspace();
    } else if (ch == QChar(13)) {
        EnterKey();
    } else {
        Display.InsertChar(TypedChar(ch));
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
    const std::optional<QString> text = Shell.ClipboardText();
    if (!text)
        return;
    Display.InsertText(RDisplayText::ToDisplayText(*text));
}

void RCalcMachine::ClearLine() {
    Display.ClearText();
    Display.Redraw();
}

void RCalcMachine::ResetStoredData() {
    for (int position = 0; Evaluator->ClearVariable(position) == 0; ++position) {
    }
    State.Macros.clear();
    MacrosModified = true;
    Evaluator->ClearArrays();
}

// --- Calculation ---

int RCalcMachine::FindMacroCall(const QString& compactLine) {
    return Run.FindMacroCall(compactLine);
}

void RCalcMachine::CalculateLine() {
    Shell.ErrorDetailChanged(false);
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
    // Busy is set before the run starts, so that no key handled after this line can reach the
    // evaluator while the run has it.
    Busy = true;
    Shell.BusyChanged(true);
    Shell.StartMacroRun();
}

void RCalcMachine::CalculationFinished(int runResult, const QString& fault) {
    Run.FormatString = State.Config.FormatString;
    ShowAnswer(Run.FinishMacro(runResult, fault));
    Busy = false;
    Shell.BusyChanged(false);
}

void RCalcMachine::ShowAnswer(const QString& answerText) {
    Display.ShowResult(Run.ShownAnswer(answerText, Display.Rows * Display.Columns));
    Display.EditMode = 0;
    Display.Redraw();
    Shell.ErrorDetailChanged(Run.HasMessages());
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

void RCalcMachine::StoreEditedMacro() {
    const int index = Run.CurrentMacro;
    if (Display.StatusText.isEmpty() || index < 0 || index >= State.Macros.size())
        return;
    QString text;
    for (const QString& line : Display.Lines)
        text += line + QLatin1Char('\n');
    if (TrimBlanks(text).isEmpty())
        State.Macros.removeAt(index);
    else
        State.Macros[index].Lines = StorableMacroLines(Display.Lines);
    MacrosModified = true;
}
