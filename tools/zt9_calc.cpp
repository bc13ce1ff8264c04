// zt9-calc: the calculator's enter key on the command line. Each line is calculated exactly as
// the window calculates it outside DEF mode, as pasted there, and the text its answer row would
// show is printed.

#include "engine/calc_thread.h"
#include "engine/disassembler.h"
#include "engine/engine_errors.h"
#include "engine/equation_eval.h"
#include "frontend/core/answer_format.h"
#include "frontend/core/calculation_run.h"
#include "frontend/core/data_folder.h"
#include "frontend/core/data_folder_lock.h"
#include "frontend/core/display_text.h"
#include "frontend/core/macro_export.h"
#include "frontend/core/macro_import.h"
#include "frontend/core/run_trace.h"
#include "frontend/core/saved_state.h"
#include "frontend/core/snapshot_file.h"
#include "frontend/core/text_file.h"
#include "tools/line_editor.h"
#include "zt9_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

const char* const UsageText =
    "usage: zt9-calc [--data DIR] [--format FMT] [--messages] [--explain] [--trace] [--save]\n"
    "                [--import FILE]... [--list] [--export FILE] [--] [LINE...]\n"
    "\n"
    "Calculates each LINE, or each line of standard input when no LINE is given, as the\n"
    "calculator's enter key does, and prints the text its answer row would show. On a\n"
    "terminal with no LINE it prompts for lines, with line editing and a history kept in\n"
    "the data folder; Ctrl-D ends. With --import, --list or --export and no LINE, it\n"
    "does only what they ask.\n"
    "\n"
    "  --data DIR    data folder with SNAPSHOT.DAT, MACRO.DAT and CONFIG.DAT\n"
    "                (default: the documents folder followed by NUMERANT/)\n"
    "  --format FMT  answer format, a printf format of one double ('' = general format);\n"
    "                overrides the format of CONFIG.DAT\n"
    "  --messages    print the evaluator's messages after each answer, each behind '| '\n"
    "  --explain     print the code of each line or macro after its answer, each\n"
    "                instruction behind '# ' (position, name, operands), then that of\n"
    "                each macro it calls, after a line '# $NAME:'\n"
    "  --trace       print each statement of a macro as it runs, behind '+ ': the macro\n"
    "                and line, the statement and what it did, indented for each call\n"
    "                (at most 10000 lines a calculation)\n"
    "  --save        write SNAPSHOT.DAT back to the data folder at the end; refused while\n"
    "                the calculator's window runs on that folder\n"
    "  --import FILE merge the macros of a macro text file into MACRO.DAT by name, and\n"
    "                print each name with 'inserted' or 'replaced'; FILE '-' is standard\n"
    "                input; may be given more than once\n"
    "  --list        print the names of the macros, one a line, after any import\n"
    "  --export FILE write all macros, after any import, to FILE in the import format;\n"
    "                FILE '-' is standard output\n"
    "                (--import, --list and --export hold the data folder as --save does)\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "\n"
    "Ctrl-C stops a running macro, or a line that calls macros, at any depth of calls (its\n"
    "line shows BREAK); at the prompt it drops the line typed so far; at any other time it\n"
    "ends the command.\n";

// Stays Calculate unless an option changes it. When --help and --version are both given, the later
// one wins.
enum class Request { Calculate, Help, Version };

// The options without a value.
bool IsKnownFlag(const QString& name) {
    return name == QStringLiteral("--messages") || name == QStringLiteral("--explain") ||
           name == QStringLiteral("--trace") || name == QStringLiteral("--save") ||
           name == QStringLiteral("--list") || name == QStringLiteral("--help") ||
           name == QStringLiteral("--version");
}

// The options with a value.
bool TakesValue(const QString& name) {
    return name == QStringLiteral("--data") || name == QStringLiteral("--format") ||
           name == QStringLiteral("--import") || name == QStringLiteral("--export");
}

// The file name that stands for standard input or output.
const QString StandardStream = QStringLiteral("-");

struct Options {
    QString DataFolder;
    std::optional<QString> Format;
    bool Messages = false;
    bool Explain = false;
    bool Trace = false;
    bool Save = false;
    QStringList Imports;
    bool List = false;
    std::optional<QString> Export;
    QStringList Lines;
    bool LinesGiven = false;

    // Whether the macro options ask for something; without lines, nothing else is done then.
    bool WorksOnMacros() const { return !Imports.isEmpty() || List || Export.has_value(); }
    // Whether the run holds the data folder's lock from before it reads the files to its end.
    bool HoldsDataFolder() const { return Save || WorksOnMacros(); }
};

// Reads the options; anything that is not an option, "-5+3" included, is a line. A refusal
// gives its reason in error.
std::optional<Options> ParseOptions(const QStringList& arguments, Request& request,
                                    QString& error) {
    Options options;
    options.DataFolder = DefaultDataFolder();
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(QStringLiteral("--"))) {
            if (argument == QStringLiteral("-h")) {
                request = Request::Help;
                return options;
            }
            options.Lines.append(argument);
            options.LinesGiven = true;
            continue;
        }
        if (argument == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        QString value;
        if (TakesValue(name)) {
            if (equals >= 0) {
                value = argument.mid(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments.at(++i);
            } else {
                error = QStringLiteral("option %1 needs a value").arg(name);
                return std::nullopt;
            }
        } else if (equals >= 0 && IsKnownFlag(name)) {
            error = QStringLiteral("option %1 takes no value").arg(name);
            return std::nullopt;
        }
        if (name == QStringLiteral("--data")) {
            options.DataFolder = WithTrailingSlash(value);
        } else if (name == QStringLiteral("--format")) {
            options.Format = value;
        } else if (name == QStringLiteral("--messages")) {
            options.Messages = true;
        } else if (name == QStringLiteral("--explain")) {
            options.Explain = true;
        } else if (name == QStringLiteral("--trace")) {
            options.Trace = true;
        } else if (name == QStringLiteral("--save")) {
            options.Save = true;
        } else if (name == QStringLiteral("--import")) {
            options.Imports.append(value);
        } else if (name == QStringLiteral("--list")) {
            options.List = true;
        } else if (name == QStringLiteral("--export")) {
            if (options.Export) {
                error = QStringLiteral("option --export may be given once");
                return std::nullopt;
            }
            options.Export = value;
        } else if (name == QStringLiteral("--help")) {
            request = Request::Help;
        } else if (name == QStringLiteral("--version")) {
            request = Request::Version;
        } else {
            error = QStringLiteral("unknown option ") + argument;
            return std::nullopt;
        }
    }
    if (options.Imports.count(StandardStream) > 1) {
        error = QStringLiteral("standard input can be imported once");
        return std::nullopt;
    }
    return options;
}

// Ctrl-C: a running macro gets a break request; at the prompt the line is dropped;
// otherwise the command ends as usual.
std::atomic<std::int32_t>* BreakWord = nullptr;
// Both flags are written by the main flow and read in the signal handler, hence the type. While
// both are zero, Ctrl-C ends the command.
volatile std::sig_atomic_t LineRunning = 0;
volatile std::sig_atomic_t PromptWaiting = 0;

// A handler may interrupt the very thread that holds a lock, so an atomic built on one could
// deadlock there.
static_assert(std::atomic<std::int32_t>::is_always_lock_free,
              "the break request is set from a signal handler");

// Does no more than set a flag or re-raise, since allocation, Qt calls and output are not allowed
// in a signal handler. The running line or the prompt picks the request up later.
extern "C" void OnInterrupt(int signalNumber) {
    if (LineRunning != 0 && BreakWord != nullptr) {
        BreakWord->store(1, std::memory_order_relaxed);
        return;
    }
    if (PromptWaiting != 0) {
        RLineEditor::NoteInterrupt();
        return;
    }
    // Restoring the default action and raising the signal again makes the process end by SIGINT
    // itself, which the calling shell can tell from a normal exit.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void PrintLine(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Flushed for each line so that answers show at once in a pipe as well, where standard output
    // is otherwise buffered in blocks.
    std::fflush(stdout);
}

void PrintMessages(const REquationEval& evaluator) {
    for (const QString& message : evaluator.HostMessages()) {
        // A message may span lines. "a\nb" prints as "| a" and "| b", so no part of it can be
        // taken for an answer.
        for (const QString& line : message.split(u'\n'))
            PrintLine(QStringLiteral("| ") + line);
    }
}

class RCalculator {
public:
    explicit RCalculator(const Options& options) : Run(Evaluator, State.Macros), Opts(options) {
        PrepareEvaluator(Evaluator, &Pi);
        BreakWord = &Evaluator.BreakRequest;
    }

    // The handler tests BreakWord for null; clearing it keeps a late Ctrl-C from writing into a
    // destroyed evaluator.
    ~RCalculator() { BreakWord = nullptr; }

    // Loads the data folder as the window's start does. Throws RDataFileError.
    void Load() {
        // Without a folder nothing is loaded, and Run keeps the format it was constructed with.
        if (!Opts.DataFolder.isEmpty()) {
            LoadSavedState(Opts.DataFolder, Evaluator, State);
            Run.FormatString = State.Config.FormatString;
        }
        // Has to follow the load, which sets the same field and would otherwise undo --format.
        if (Opts.Format)
            Run.FormatString = *Opts.Format;
    }

    // The line as the window's display would hold it, had it been pasted there, so that both
    // give one answer: capitals, look-alikes of the display's characters as those, and a
    // character it has no glyph for as its mark.
    void Calculate(const QString& typed) {
        const QString line = RDisplayText::ToDisplayText(typed);
        // Every calculation is traced, a line that runs at once included.
        if (Opts.Trace) {
            Tracer.Start(line, State.Macros);
            Evaluator.Trace = &Tracer;
        }
        LineRunning = 1;
        PrintLine(AnswerOf(line));
        LineRunning = 0;
        if (Opts.Explain) {
            for (const QString& instruction : DisassembleProgram(Evaluator))
                PrintLine(QStringLiteral("# ") + instruction);
        }
        if (Opts.Messages)
            PrintMessages(Evaluator);
    }

    RMacroList& Macros() { return State.Macros; }

    // Writes MACRO.DAT, as the window's OFF does after its macros changed. Throws
    // RDataFileError.
    void SaveMacros() { SaveMacroFile(Opts.DataFolder + MacroFileName, State.Macros); }

    // Throws RDataFileError.
    void Save() {
        if (Opts.DataFolder.isEmpty())
            throw RDataFileError(QStringLiteral("no data folder to save to"));
        if (!QDir().mkpath(Opts.DataFolder))
            throw RDataFileError(QStringLiteral("cannot create the folder ") + Opts.DataFolder);
        SaveSnapshot(Opts.DataFolder + SnapshotFileName, Evaluator, State.OtherSnapshotSections);
    }

private:
    // Turns each outcome into text, exceptions included, so a line that fails prints "FAULT: ..."
    // and the lines after it are still calculated.
    QString AnswerOf(const QString& line) {
        try {
            const RCalculationRun::Outcome outcome = Run.Begin(line);
            switch (outcome.Next) {
            case RCalculationRun::Step::Nothing:
                // Calculate still prints this as an empty line, so the output stays in step with
                // the input.
                return QString();
            case RCalculationRun::Step::Answer:
                return DisplayAnswer(outcome.AnswerText);
            case RCalculationRun::Step::RunMacro: {
                // Begin only prepares a macro. It runs to its end inside Execute, and FinishMacro
                // then makes the answer from its result and fault.
                TEquCalc macroRun(Evaluator, nullptr);
                macroRun.Execute();
                return DisplayAnswer(Run.FinishMacro(macroRun.RunResult, macroRun.Fault));
            }
            }
        } catch (const std::exception& error) {
            return QStringLiteral("FAULT: ") + QString::fromUtf8(error.what());
        }
        return QString();
    }

    REquationEval Evaluator{1};
    double Pi = PiValue;
    RSavedState State;
    RCalculationRun Run;
    const Options& Opts;
    // Prints each line as the run tells it, before the answer.
    RRunTrace Tracer{[](const QString& traced) { PrintLine(QStringLiteral("+ ") + traced); }};
};

// --save writes SNAPSHOT.DAT at its end, --import MACRO.DAT, and the window's OFF, or another
// zt9-calc, would write over them without a word; --list and --export read MACRO.DAT, which
// holds the window's macros only from its OFF on. Holding the data folder's lock from before the
// files are read until the run ends keeps the folder to one of them. The reason it cannot be
// taken, or an empty text.
QString LockDataFolder(RDataFolderLock& lock, const Options& options) {
    const QString& dataFolder = options.DataFolder;
    if (dataFolder.isEmpty())
        return options.Save || !options.Imports.isEmpty()
                   ? QStringLiteral("no data folder to save to")
                   : QStringLiteral("no data folder to read the macros from");
    if (!QDir().mkpath(dataFolder))
        return QStringLiteral("cannot create the folder ") + dataFolder;
    const QString folder = QDir::toNativeSeparators(QDir(dataFolder).absolutePath());
    switch (lock.TryLock(RDataFolderLock::RHolder::Calc)) {
    case RFileLock::RResult::Locked:
        return QString();
    case RFileLock::RResult::Failed:
        return QStringLiteral("cannot lock the data folder %1 (its lock file %2 cannot be "
                              "opened)")
            .arg(folder, QDir::toNativeSeparators(lock.Path()));
    case RFileLock::RResult::HeldElsewhere:
        break;
    }
    const RDataFolderLock::RHolderNote holder = lock.Holder();
    const QString process =
        holder.Process > 0 ? QStringLiteral(" (process %1)").arg(holder.Process) : QString();
    if (holder.Holder == RDataFolderLock::RHolder::Calc) {
        return QStringLiteral("another zt9-calc%1 is using the data folder %2; try again when it "
                              "has ended")
            .arg(process, folder);
    }
    const QString calculator = QStringLiteral("the ZT-9 calculator%1 is running on the data "
                                              "folder %2")
                                   .arg(process, folder);
    if (options.Save) {
        return calculator + QStringLiteral(", and its OFF would write over what --save writes; "
                                           "switch it off first, or leave out --save");
    }
    if (!options.Imports.isEmpty()) {
        return calculator + QStringLiteral(", and would neither see the imported macros nor "
                                           "keep them; switch it off first, or use Import MACRO "
                                           "in its Configuration dialog");
    }
    return calculator + QStringLiteral(", and MACRO.DAT holds its macros only from its OFF on; "
                                       "switch it off first, or use Export MACRO in its "
                                       "Configuration dialog");
}

void PrintError(const QString& text) {
    std::fprintf(stderr, "zt9-calc: %s\n", text.toLocal8Bit().constData());
}

// The macro blocks of standard input, as an import reads them; false, with the reason, when
// it cannot be read or holds no macro text.
bool ReadStandardInputBlocks(RMacroList& blocks, QString& problem) {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        problem = input.errorString();
        return false;
    }
    return ReadMacroImportDevice(input, blocks, problem);
}

// Does what --import, --list and --export ask, in that order, and says so as the dialog would:
// each imported name with "inserted" or "replaced". Every file is read before anything is
// merged, so a file that cannot be read leaves MACRO.DAT as it was. False, after the reason is
// printed, when a file cannot be read or written.
bool RunMacroOptions(RCalculator& calculator, const Options& options) {
    QList<RMacroList> imports;
    for (const QString& file : options.Imports) {
        RMacroList blocks;
        QString problem;
        bool read = false;
        if (file == StandardStream) {
            read = ReadStandardInputBlocks(blocks, problem);
        } else {
            read = ReadMacroImportFile(file, blocks, problem);
        }
        if (!read) {
            PrintError(QStringLiteral("Macro load error: %1: %2")
                           .arg(file == StandardStream ? QStringLiteral("standard input")
                                                       : QDir::toNativeSeparators(file),
                                problem));
            return false;
        }
        imports.append(std::move(blocks));
    }
    RMacroList& macros = calculator.Macros();
    for (RMacroList& blocks : imports) {
        for (RMacro& block : blocks) {
            const QString name = block.Name;
            PrintLine(ImportMergeLine(name, MergeImportedMacro(macros, std::move(block))));
        }
    }
    try {
        if (!options.Imports.isEmpty())
            calculator.SaveMacros();
        if (options.List) {
            for (const RMacro& macro : macros)
                PrintLine(macro.Name);
        }
        if (options.Export) {
            if (*options.Export == StandardStream) {
                const QByteArray text = MacroExportPlainText(macros);
                std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
                std::fflush(stdout);
            } else {
                WriteMacroExportFile(*options.Export, macros);
            }
            const QStringList changed = MacrosChangedByReadBack(macros);
            if (!changed.isEmpty()) {
                PrintError(QStringLiteral("an import turns small letters into capitals and "
                                          "characters the display cannot show into ? or a "
                                          "look-alike it can show, so these macros read back "
                                          "changed: ") +
                           changed.join(QStringLiteral(", ")));
            }
        }
    } catch (const RDataFileError& error) {
        PrintError(error.Message());
        return false;
    }
    return true;
}

void RunPrompt(RCalculator& calculator, const QString& dataFolder) {
    RLineEditor editor(dataFolder.isEmpty() ? QString() : dataFolder + HistoryFileName);
    for (;;) {
        // Raised only around ReadLine, so that Ctrl-C drops the typed line here but counts as a
        // break request once Calculate has started.
        PromptWaiting = 1;
        const std::optional<QString> line = editor.ReadLine();
        PromptWaiting = 0;
        if (!line) {
            // Ctrl-D: end the prompt's line so that the shell starts on a fresh one.
            std::fputc('\n', stdout);
            return;
        }
        editor.Remember(*line);
        calculator.Calculate(*line);
    }
}

void CalculateStandardInput(RCalculator& calculator) {
    std::string bytes;
    while (std::getline(std::cin, bytes)) {
        if (!bytes.empty() && bytes.back() == '\r')
            bytes.pop_back();
        calculator.Calculate(QString::fromStdString(bytes));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    Request request = Request::Calculate;
    QString error;
    const std::optional<Options> options =
        ParseOptions(QCoreApplication::arguments(), request, error);
    if (request == Request::Help) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    if (!options) {
        PrintError(error);
        std::fputs(UsageText, stderr);
        return 2;
    }
    if (request == Request::Version) {
        std::puts("zt9-calc (ZT-9) " ZT9_VERSION_STRING);
        return 0;
    }

    RDataFolderLock folderLock(options->DataFolder);
    if (options->HoldsDataFolder()) {
        const QString problem = LockDataFolder(folderLock, *options);
        if (!problem.isEmpty()) {
            PrintError(problem);
            return 1;
        }
    }

    RCalculator calculator(*options);
    try {
        calculator.Load();
    } catch (const std::exception& error) {
        PrintError(QString::fromUtf8(error.what()));
        return 1;
    }
    if (!RunMacroOptions(calculator, *options))
        return 1;

    std::signal(SIGINT, OnInterrupt);
    if (options->LinesGiven) {
        for (const QString& line : options->Lines)
            calculator.Calculate(line);
    } else if (options->WorksOnMacros()) {
        // What the macro options asked is all there is to do: standard input holds no lines.
    } else if (::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1) {
        RunPrompt(calculator, options->DataFolder);
    } else {
        CalculateStandardInput(calculator);
    }
    std::signal(SIGINT, SIG_DFL);

    if (options->Save) {
        try {
            calculator.Save();
        } catch (const std::exception& error) {
            PrintError(QString::fromUtf8(error.what()));
            return 1;
        }
    }
    return 0;
}
