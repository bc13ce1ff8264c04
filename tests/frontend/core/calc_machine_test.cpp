// The keys' machine driven as the window drives it, without a widget: the key table's keys,
// physical keys and typed characters in; the display's text, what the shell was told, the data
// and the data folder's files out.

#include "engine/calc_thread.h"
#include "engine/equation_eval.h"
#include "frontend/core/calc_machine.h"
#include "frontend/core/error_detail.h"
#include "frontend/core/key_layout.h"
#include "frontend/core/text_file.h"
#include "frontend/core/undo_step.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Readable QStrings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const QString Untouched = QStringLiteral("(untouched)");

// The shell as a record of what the machine told it, with a clipboard of its own and a macro
// runner that runs on the calling thread: at once, or when the test says so.
class RRecordingShell final : public RCalcShell {
public:
    void ShiftChanged() override { ++ShiftChanges; }
    void ErrorDetailChanged(bool available) override { ErrorDetail = available; }
    void BusyChanged(bool busy) override { BusyChanges.push_back(busy); }
    std::optional<QString> ClipboardText() override { return Clipboard; }
    void SetClipboardText(const QString& text) override { Clipboard = text; }
    void WorkStarted() override { ++Working; }
    void WorkEnded() override { --Working; }
    void StartMacroRun() override {
        RunWaiting = true;
        if (RunsAtOnce)
            FinishRun();
    }
    void ShowErrorBox(const QString& message) override { ErrorBoxes.append(message); }

    // Runs the waiting macro to its end, or to a break asked for meanwhile, and reports it.
    void FinishRun() {
        ASSERT_TRUE(RunWaiting);
        RunWaiting = false;
        TEquCalc run(*Machine->Evaluator, nullptr);
        run.Execute();
        Machine->CalculationFinished(run.RunResult, run.Fault);
    }

    RCalcMachine* Machine = nullptr;
    bool RunsAtOnce = true;
    bool RunWaiting = false;
    int ShiftChanges = 0;
    bool ErrorDetail = false;
    std::vector<bool> BusyChanges;
    std::optional<QString> Clipboard = Untouched;
    int Working = 0;
    QStringList ErrorBoxes;
};

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList ReadLines(const QString& path) {
    return SplitTextLines(ReadBytes(path));
}

const RKeyDef& KeyNamed(const char* name) {
    for (const RKeyDef& key : CalculatorKeys()) {
        if (qstrcmp(key.Name, name) == 0)
            return key;
    }
    ADD_FAILURE() << "no key " << name;
    return CalculatorKeys().front();
}

class CalcMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Home.isValid());
        Folder = Home.path() + QStringLiteral("/Documents/NUMERANT/");
    }

    // A machine and a shell of their own, started as the window starts them.
    RCalcMachine& Start() {
        RCalcMachine& machine = Make();
        machine.LoadState();
        return machine;
    }

    // Without the data folder: what the keys do needs none.
    RCalcMachine& Make() {
        Machine.reset();
        Shell = std::make_unique<RRecordingShell>();
        Machine = std::make_unique<RCalcMachine>(Folder, *Shell, 24, 3);
        Shell->Machine = Machine.get();
        return *Machine;
    }

    // The key showing that caption now; the first in table order when several show it.
    const RKeyDef* KeyShowing(const QString& caption) const {
        for (const RKeyDef& key : CalculatorKeys()) {
            if (key.CaptionFor(Machine->IsShiftOn()) == caption)
                return &key;
        }
        return nullptr;
    }

    // Steps: "[c]" presses the key showing c; "{Name}" a physical key ({Shift} down, {/Shift}
    // up, {Left}, {Up}, {Right}, {Down}, {Home}, {End}, {Delete}, {Enter}, {Backspace},
    // {Escape}, {Tab}, {Copy}, {Paste}, {Ctrl+A}, {Ctrl+J}, {Ctrl+M}, {Ctrl+Z}), as the window
    // passes it on: the key's code, then each character it gives; anything else is typed.
    void Do(const QStringList& steps) {
        for (const QString& step : steps) {
            if (step.size() > 2 && step.startsWith(u'[') && step.endsWith(u']')) {
                const RKeyDef* key = KeyShowing(step.mid(1, step.size() - 2));
                ASSERT_NE(key, nullptr) << "no key shows " << step.toStdString();
                Machine->PressKey(*key);
            } else if (step.startsWith(u'{') && step.endsWith(u'}')) {
                Press(step.mid(1, step.size() - 2));
            } else {
                for (const QChar ch : step)
                    Machine->KeyPress(ch);
            }
        }
    }

    void Press(const QString& name) {
        RCalcMachine& machine = *Machine;
        struct RPhysicalKey {
            int Key;
            QString Text;
        };
        // The keys as the X server gives them to the window: a key code and its text.
        const std::map<QString, RPhysicalKey> keys = {
            {QStringLiteral("Left"), {Qt::Key_Left, {}}},
            {QStringLiteral("Right"), {Qt::Key_Right, {}}},
            {QStringLiteral("Up"), {Qt::Key_Up, {}}},
            {QStringLiteral("Down"), {Qt::Key_Down, {}}},
            {QStringLiteral("Home"), {Qt::Key_Home, {}}},
            {QStringLiteral("End"), {Qt::Key_End, {}}},
            {QStringLiteral("Delete"), {Qt::Key_Delete, QStringLiteral("\x7f")}},
            {QStringLiteral("Escape"), {Qt::Key_Escape, QStringLiteral("\x1b")}},
            {QStringLiteral("Tab"), {Qt::Key_Tab, QStringLiteral("\t")}},
            {QStringLiteral("Ctrl+A"), {Qt::Key_A, QStringLiteral("\x01")}},
            {QStringLiteral("Ctrl+Z"), {Qt::Key_Z, QStringLiteral("\x1a")}},
        };
        if (const auto key = keys.find(name); key != keys.end()) {
            machine.KeyDown(key->second.Key);
            for (const QChar ch : key->second.Text)
                machine.KeyPress(ch);
            machine.KeyUp(key->second.Key);
        } else if (name == QStringLiteral("Shift")) {
            machine.KeyDown(Qt::Key_Shift);
        } else if (name == QStringLiteral("/Shift")) {
            machine.KeyUp(Qt::Key_Shift);
        } else if (name == QStringLiteral("Enter") || name == QStringLiteral("Ctrl+M")) {
            machine.KeyPress(QChar(13));
        } else if (name == QStringLiteral("Backspace")) {
            machine.KeyPress(QChar(8));
        } else if (name == QStringLiteral("Ctrl+J")) {
            machine.KeyPress(QChar(10));
        } else if (name == QStringLiteral("Copy")) {
            machine.CopyShortcut();
        } else if (name == QStringLiteral("Paste")) {
            machine.PasteShortcut();
        } else {
            FAIL() << "unknown key " << name.toStdString();
        }
    }

    QString Row(int row) const {
        QString text = Machine->Text().CellRow(row);
        while (text.endsWith(u' '))
            text.chop(1);
        return text;
    }

    QString AnswerRow() const { return Row(Machine->Text().Rows - 1).trimmed(); }

    void DefineMacro(const QString& name, const QStringList& lines) {
        Do({QStringLiteral("[DEF]"), name, QStringLiteral("{Enter}")});
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                Do({QStringLiteral("{Enter}")});
            Do({lines.at(i)});
        }
        Do({QStringLiteral("[DEF]")});
    }

    // What the display shows, in one line: the first two rows as a screen reader reads them
    // (a blank left of the cursor kept), the answer row, the cursor, and DEF mode with its
    // status text.
    QString Shown() const {
        const RDisplayText& text = Machine->Text();
        const QStringList rows = text.ShownText().split(u'\n');
        QString shown = rows.at(0) + u'|' + rows.at(1) + u'|' + AnswerRow() + QStringLiteral(" @") +
                        QString::number(text.CursorLine) + u',' +
                        QString::number(text.CursorColumn);
        if (text.DefMode != 0)
            shown += QStringLiteral(" DEF ") + text.StatusText;
        return shown;
    }

    void WriteFile(const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(Folder));
        QFile file(Folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir Home;
    QString Folder;
    std::unique_ptr<RRecordingShell> Shell;
    std::unique_ptr<RCalcMachine> Machine;
};

// --- Keys ---

struct KeyCase {
    const char* Name;
    QStringList Steps;
    QString Row0;   // the first row as shown, trailing blanks cut
    QString Answer; // the bottom row, trimmed
    QString Clipboard = Untouched;
};

TEST_F(CalcMachineTest, KeySequencesGiveTheirRowsAnswersAndClipboard) {
    const KeyCase cases[] = {
        {"typed line", {"1+2", "{Enter}"}, "1+2", "3"},
        {"on-screen keys", {"[1]", "[+]", "[2]", "[enter]"}, "1+2", "3"},
        {"blanks do not count", {"1 + 2", "[ent]"}, "1 + 2", "3"},
        {"a key after an answer starts a fresh line", {"1+2", "{Enter}", "[7]"}, "7", ""},
        {"typing after an answer starts a fresh line", {"1+2", "{Enter}", "5"}, "5", ""},
        {"copy keeps the answer and takes it", {"1+2", "{Enter}", "[copy]"}, "1+2", "3", "3"},
        {"copy while editing takes the line", {"1 + 2", "[copy]"}, "1 + 2", "", "1 + 2"},
        {"left arrow brings the line back", {"1+2", "{Enter}", "[\u2190]"}, "1+2", ""},
        {"enter after an answer calculates nothing", {"1+2", "{Enter}", "[enter]"}, "", ""},
        {"shift gives one shifted character", {"[shift]", "[&]", "[7]"}, "&7", ""},
        {"shift survives an arrow", {"12", "[shift]", "[\u2190]", "[(]"}, "1(2", ""},
        {"letters are capitals", {"abc"}, "ABC", ""},
        {"backspace", {"123", "[bs]", "{Backspace}"}, "1", ""},
        {"clear", {"123", "[clear]"}, "", ""},
        {"recall", {"2*3", "{Enter}", "[recall]", "[+]", "[recall]"}, "6+6", ""},
        {"recall after an error keeps the last answer",
         {"2*3", "{Enter}", "1/0", "{Enter}", "[recall]"},
         "6",
         ""},
        {"general format", {"1/3", "{Enter}"}, "1/3", "0.333333333333333"},
        {"division by zero warns", {"1/0", "{Enter}"}, "1/0", "ERROR F"},
        {"unknown macro", {"$AREAS", "{Enter}"}, "$AREAS", "ERROR 81"},
        {"dollar alone is calculated", {"$", "{Enter}"}, "$", "ERROR 12"},
        {"ctrl+c copies the answer", {"2^10", "{Enter}", "{Copy}"}, "2^10", "1024", "1024"},
        {"physical arrows move without a fresh line", {"12", "{Left}", "{Left}", "9"}, "912", ""},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        RCalcMachine& machine = Start();
        Do(c.Steps);
        EXPECT_EQ(Row(0), c.Row0);
        EXPECT_EQ(AnswerRow(), c.Answer);
        EXPECT_EQ(Shell->Clipboard, c.Clipboard);
        EXPECT_FALSE(machine.IsShiftOn() ||
                     KeyNamed("SpeedButton8").CaptionFor(machine.IsShiftOn()) != "7")
            << "the keyboard is left shifted";
    }
}

// What one key does, unshifted and shifted, in one state of the calculator. Shown is as
// CalcMachineTest::Shown writes it, with %c for the character an inserting key shows.
struct RKeyOutcome {
    QString Shown;
    QString Clipboard = Untouched;
    int Macros = 1;
    bool KeepsShift = false; // shifted, the keyboard stays shifted
};

struct RKeyState {
    const char* Name;
    QStringList Steps;
    std::map<RKeyAction, RKeyOutcome> Outcomes;
};

// Every key of the key table, unshifted and shifted, in and out of DEF mode. Each state starts
// from a machine that holds the macro $M and has answered 2*3; paste finds "(untouched)" on
// the clipboard.
TEST_F(CalcMachineTest, EveryKeyActsAsItsActionInEveryState) {
    using A = RKeyAction;
    const RKeyState states[] = {
        {"editing 12 with the cursor after the 1",
         {"2*3", "{Enter}", "12", "{Left}"},
         {
             {A::Insert, {"1%c2|| @0,2"}},
             {A::Shift, {"12|| @0,1"}},
             {A::Enter, {"12||12 @0,1", Untouched, 1, true}},
             {A::Backspace, {"2|| @0,0", Untouched, 1, true}},
             {A::Copy, {"12|| @0,1", "12"}},
             {A::Paste, {"1(UNTOUCHED)2|| @0,12"}},
             {A::Recall, {"162|| @0,2"}},
             {A::Right, {"12|| @0,2", Untouched, 1, true}},
             {A::Left, {"12|| @0,0", Untouched, 1, true}},
             {A::Up, {"12|| @0,1", Untouched, 1, true}},
             {A::Down, {"12|| @0,1", Untouched, 1, true}},
             {A::Def, {"|| @0,0 DEF "}},
             {A::Clear, {"|| @0,0", Untouched, 1, true}},
             {A::Reset, {"12|| @0,1", Untouched, 0}},
         }},
        {"the answer 6 shown",
         {"2*3", "{Enter}"},
         {
             {A::Insert, {"%c|| @0,1"}},
             {A::Shift, {"2*3||6 @0,3"}},
             {A::Enter, {"|| @0,0", Untouched, 1, true}},
             {A::Backspace, {"|| @0,0", Untouched, 1, true}},
             {A::Copy, {"2*3||6 @0,3", "6"}},
             // Paste keeps the answer state; the cells show the lines again.
             {A::Paste, {"2*3(UNTOUCHED)|| @0,14"}},
             {A::Recall, {"6|| @0,1"}},
             {A::Right, {"|| @0,0", Untouched, 1, true}},
             {A::Left, {"2*3|| @0,3", Untouched, 1, true}},
             {A::Up, {"|| @0,0", Untouched, 1, true}},
             {A::Down, {"|| @0,0", Untouched, 1, true}},
             {A::Def, {"|| @0,0 DEF "}},
             {A::Clear, {"|| @0,0", Untouched, 1, true}},
             {A::Reset, {"|| @0,0", Untouched, 0}},
         }},
        {"DEF mode with the name line $M typed",
         {"2*3", "{Enter}", "[DEF]", "$M"},
         {
             {A::Insert, {"$M%c|| @0,3 DEF "}},
             {A::Shift, {"$M|| @0,2 DEF "}},
             {A::Enter, {"A=1|B=2| @0,0 DEF $M", Untouched, 1, true}},
             {A::Backspace, {"$|| @0,1 DEF ", Untouched, 1, true}},
             {A::Copy, {"$M|| @0,2 DEF ", "$M"}},
             {A::Paste, {"$M(UNTOUCHED)|| @0,13 DEF "}},
             {A::Recall, {"$M6|| @0,3 DEF "}},
             {A::Right, {"$M|| @0,2 DEF ", Untouched, 1, true}},
             {A::Left, {"$M|| @0,1 DEF ", Untouched, 1, true}},
             {A::Up, {"$M|| @0,2 DEF ", Untouched, 1, true}},
             {A::Down, {"$M|| @0,2 DEF ", Untouched, 1, true}},
             {A::Def, {"|| @0,0"}},
             {A::Clear, {"|| @0,0 DEF ", Untouched, 1, true}},
             {A::Reset, {"$M|| @0,2 DEF ", Untouched, 1, true}},
         }},
        {"DEF mode editing $M with the cursor after the B",
         {"2*3", "{Enter}", "[DEF]", "$M", "{Enter}", "{Down}", "{Right}"},
         {
             {A::Insert, {"A=1|B%c=2| @1,2 DEF $M"}},
             {A::Shift, {"A=1|B=2| @1,1 DEF $M"}},
             {A::Enter, {"A=1|B|=2 @2,0 DEF $M", Untouched, 1, true}},
             {A::Backspace, {"A=1|=2| @1,0 DEF $M", Untouched, 1, true}},
             {A::Copy, {"A=1|B=2| @1,1 DEF $M", "B=2"}},
             {A::Paste, {"A=1|B(UNTOUCHED)=2| @1,12 DEF $M"}},
             {A::Recall, {"A=1|B6=2| @1,2 DEF $M"}},
             {A::Right, {"A=1|B=2| @1,2 DEF $M", Untouched, 1, true}},
             {A::Left, {"A=1|B=2| @1,0 DEF $M", Untouched, 1, true}},
             {A::Up, {"A=1|B=2| @0,1 DEF $M", Untouched, 1, true}},
             {A::Down, {"A=1|B=2| @1,1 DEF $M", Untouched, 1, true}},
             {A::Def, {"|| @0,0"}},
             {A::Clear, {"|| @0,0 DEF $M", Untouched, 1, true}},
             {A::Reset, {"A=1|B=2| @1,1 DEF $M", Untouched, 1, true}},
         }},
    };
    for (const RKeyState& state : states) {
        for (const RKeyDef& key : CalculatorKeys()) {
            for (const bool shifted : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1, %2 %3 ('%4')")
                                 .arg(QLatin1String(state.Name))
                                 .arg(shifted ? "shifted" : "unshifted")
                                 .arg(QLatin1String(key.Name), key.CaptionFor(shifted))
                                 .toStdString());
                RCalcMachine& machine = Make();
                machine.State.Macros = {{QStringLiteral("$M"), {"A=1", "B=2"}}};
                Do(state.Steps);
                if (shifted)
                    Do({QStringLiteral("[shift]")});
                ASSERT_EQ(machine.IsShiftOn(), shifted);
                machine.PressKey(key);

                const RKeyAction action = key.ActionFor(shifted);
                const auto outcome = state.Outcomes.find(action);
                ASSERT_NE(outcome, state.Outcomes.end()) << "no outcome for the key's action";
                QString shown = outcome->second.Shown;
                shown.replace(QStringLiteral("%c"), key.CaptionFor(shifted).left(1));
                EXPECT_EQ(Shown(), shown);
                EXPECT_EQ(Shell->Clipboard, outcome->second.Clipboard);
                EXPECT_EQ(machine.State.Macros.size(), outcome->second.Macros);
                const bool shiftAfter =
                    action == A::Shift ? !shifted : shifted && outcome->second.KeepsShift;
                EXPECT_EQ(machine.IsShiftOn(), shiftAfter);
            }
        }
    }
}

TEST_F(CalcMachineTest, ShiftFollowsThePhysicalKeyAndLastsForOneCharacterOrCommand) {
    struct ShiftCase {
        const char* Name;
        QStringList Steps;
        bool ShiftOn;
        int Changes; // what the shell was told
    };
    const ShiftCase cases[] = {
        {"the physical key held", {"{Shift}"}, true, 1},
        {"and let go", {"{Shift}", "{/Shift}"}, false, 2},
        {"held while a shifted key is clicked", {"{Shift}", "[&]"}, false, 2},
        {"the shift key twice", {"[shift]", "[shift]"}, false, 2},
        {"an arrow keeps it", {"[shift]", "[\u2192]", "{Left}"}, true, 1},
        {"a typed character keeps it", {"[shift]", "a"}, true, 1},
        {"enter keeps it", {"[shift]", "1", "[enter]"}, true, 1},
        {"DEF lets it go", {"[shift]", "[DEF]"}, false, 2},
        {"reset in DEF mode keeps it", {"[DEF]", "[shift]", "[reset]"}, true, 2},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.Name);
        RCalcMachine& machine = Make();
        Do(c.Steps);
        EXPECT_EQ(machine.IsShiftOn(), c.ShiftOn);
        EXPECT_EQ(Shell->ShiftChanges, c.Changes);
    }
}

// The fresh-line rule for the physical keyboard: every typed character, Backspace and Enter
// included, starts a fresh line after an answer; the arrows and the shortcuts do not.
TEST_F(CalcMachineTest, PhysicalKeysAfterAnAnswer) {
    const KeyCase cases[] = {
        {"a character", {"5"}, "5", ""},
        {"backspace", {"{Backspace}"}, "", ""},
        {"enter", {"{Enter}"}, "", ""},
        {"a line break", {"{Ctrl+J}"}, "?", ""},
        {"keys that mean nothing leave the answer",
         {"{Escape}", "{Tab}", "{Ctrl+A}", "{Ctrl+Z}"},
         "1+2",
         "3"},
        {"delete starts a fresh line, as backspace does", {"{Delete}"}, "", ""},
        {"home brings the line back, the cursor at its start", {"{Home}", "9"}, "91+2", ""},
        {"end brings the line back, the cursor at its end", {"{End}", "9"}, "1+29", ""},
        {"left brings the line back", {"{Left}"}, "1+2", ""},
        {"right at the end of the line leaves the answer", {"{Right}"}, "1+2", "3"},
        {"up and down leave the answer", {"{Up}", "{Down}"}, "1+2", "3"},
        {"the shift key leaves the answer", {"{Shift}", "{/Shift}"}, "1+2", "3"},
        {"copy takes the answer", {"{Copy}"}, "1+2", "3", "3"},
        {"paste lands behind the line", {"{Paste}"}, "1+2(UNTOUCHED)", ""},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Make();
        Do({"1+2", "{Enter}"});
        Do(c.Steps);
        EXPECT_EQ(Row(0), c.Row0);
        EXPECT_EQ(AnswerRow(), c.Answer);
        EXPECT_EQ(Shell->Clipboard, c.Clipboard);
    }
}

TEST_F(CalcMachineTest, PasteConvertsToWhatTheDisplayCanShow) {
    RCalcMachine& machine = Start();
    Shell->Clipboard = QStringLiteral("ab\u20ac1");
    Do({"1+2", "{Enter}", "[shift]", "[paste]"});
    // Paste does not start a fresh line, so it lands behind the calculated line.
    EXPECT_EQ(Row(0), "1+2AB?1");
    EXPECT_FALSE(machine.IsShiftOn());
    Do({"[clear]", "{Paste}"});
    EXPECT_EQ(Row(0), "AB?1");

    // A clipboard without text changes nothing but the shift state.
    Shell->Clipboard.reset();
    Do({"[shift]", "[paste]", "{Paste}"});
    EXPECT_EQ(Row(0), "AB?1");
    EXPECT_FALSE(machine.IsShiftOn());
}

// Text from a web page, a document or a spreadsheet is calculated as it reads; what the
// display cannot show is shown as its mark and refused, never taken for an operator.
TEST_F(CalcMachineTest, PastedAndTypedTextGivesTheSumItShows) {
    struct PasteCase {
        QString Clipboard; // pasted, then enter
        QString Row0;
        QString Answer;
    };
    const PasteCase pasted[] = {
        {u"5\u22123"_qs, "5-3", "2"},
        {u"8\u00F72"_qs, "8/2", "4"},
        {u"\uFF12\u00D7\uFF13"_qs, "2*3", "6"},
        {u"1\u2009000\u00A0000/4"_qs, "1 000 000/4", "250000"},
        {"10\t5", "10 5", "105"},
        {u"\u2212(2\u22123)\u22641\u20131"_qs, "-(2-3)<=1-1", "0"},
        {u"5\u22123\r\n"_qs, "5-3", "2"}, // a line copied whole
        {"1\n2", "1?2", "ERROR 12"},
        {u"\u20AC5"_qs, "?5", "ERROR 12"},
        {u"5\u20143"_qs, "5?3", "ERROR 12"},
        {u"X=\U0001F600"_qs, "X=?", "ERROR 12"},
    };
    for (const PasteCase& c : pasted) {
        SCOPED_TRACE(c.Clipboard.toStdString());
        Start();
        Shell->Clipboard = c.Clipboard;
        Do({"{Paste}", "{Enter}"});
        EXPECT_EQ(Row(0), c.Row0);
        EXPECT_EQ(AnswerRow(), c.Answer);
    }

    // Typed: a letter the display cannot show, and a character in two halves, are one mark
    // each; a letter of the full-width forms is its ASCII.
    RCalcMachine& machine = Start();
    Do({u"\u00E9+\u20AC+\U0001F600+\uFF41"_qs});
    EXPECT_EQ(Row(0), "?+?+?+A");
    Do({"{Enter}"});
    EXPECT_EQ(AnswerRow(), "ERROR 12");
    EXPECT_TRUE(machine.Evaluator->Messages.contains("(E) Illegal equation (code:12)"))
        << machine.Evaluator->Messages.join('\n').toStdString();
}

// Keys that mean none of the calculator's put nothing into a macro, and the mark of a
// character the display cannot show is kept as typed and refused by the compiler.
TEST_F(CalcMachineTest, MacroLinesHoldNoInvisibleCharacter) {
    RCalcMachine& machine = Start();
    Do({"[DEF]", "$M", "{Enter}", "{Tab}", "X", "{Escape}", "=", "{Ctrl+A}", "1", "{Delete}",
        "{Ctrl+Z}", "{Enter}", u"Y=X\u2212\u00E9"_qs, "[DEF]"});
    ASSERT_EQ(machine.State.Macros.size(), 1);
    EXPECT_EQ(machine.State.Macros.at(0).Lines, QStringList({"X=1", "Y=X-?"}));
    Do({"$M", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "ERROR 82");
    EXPECT_TRUE(machine.Evaluator->Messages.contains("(E) Illegal equation (code:12)"))
        << machine.Evaluator->Messages.join('\n').toStdString();

    // The mark comes back from the macro file as it went in.
    ASSERT_NO_THROW(machine.SaveState());
    EXPECT_EQ(ReadLines(Folder + "MACRO.DAT"), QStringList({"\\$M", "X=1", "Y=X-?", "\\END"}));
    RCalcMachine& next = Start();
    EXPECT_EQ(next.State.Macros.at(0).Lines, QStringList({"X=1", "Y=X-?"}));
}

// Delete, Home and End as in any text field, on the cursor's line of a macro.
TEST_F(CalcMachineTest, DeleteHomeAndEndEditTheCursorsLine) {
    struct EditCase {
        const char* Name;
        QStringList Steps;
        QString Shown;
    };
    const EditCase cases[] = {
        {"delete under the cursor", {"12345", "{Left}", "{Left}", "{Delete}"}, "1235|| @0,3"},
        {"home, then type", {"2+3", "{Home}", "1"}, "12+3|| @0,1"},
        {"end after moving left", {"2+3", "{Home}", "{End}", "*4"}, "2+3*4|| @0,5"},
        {"delete at the end of a macro line joins the next",
         {"[DEF]", "$M", "{Enter}", "A=1", "{Enter}", "B=2", "{Up}", "{End}", "{Delete}"},
         "A=1B=2|| @0,3 DEF $M"},
        {"home and end stay on the cursor's line",
         {"[DEF]", "$M", "{Enter}", "A=1", "{Enter}", "B=22", "{Home}", "{Up}", "{End}"},
         "A=1|B=22| @0,3 DEF $M"},
        {"delete after ERROR M starts a fresh name line",
         {"[DEF]", "M", "{Enter}", "{Delete}"},
         "|| @0,0 DEF "},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Make();
        Do(c.Steps);
        EXPECT_EQ(Shown(), c.Shown);
    }
}

TEST_F(CalcMachineTest, UserFormatIsShownUpperCasedAndLoggedAsPrinted) {
    WriteFile("CONFIG.DAT", "X,0\r\nY,0\r\nFORMAT,%.12g\r\nLOG,1\r\n");
    Start();
    Do({"1/3", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "0.333333333333");
    Do({"1E20", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "1E+20");
    const QStringList log = ReadLines(Folder + "ZT.LOG");
    EXPECT_TRUE(log.contains("Answer: 0.333333333333"));
    EXPECT_TRUE(log.contains("Answer: 1e+20"));
}

// %.2f makes 1E100 a text of 104 characters; the display shows it in the general format,
// from a line and from a macro alike, and the log keeps every digit.
TEST_F(CalcMachineTest, AnAnswerLongerThanTheDisplayShowsInTheGeneralFormat) {
    WriteFile("CONFIG.DAT", "X,0\r\nY,0\r\nFORMAT,%.2f\r\nLOG,1\r\n");
    RCalcMachine& machine = Start();
    Do({"1E100", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "1E100");
    EXPECT_EQ(Row(0), "1E100");
    EXPECT_FALSE(machine.Text().TextRightOfWindow());
    EXPECT_TRUE(ReadLines(Folder + "ZT.LOG").join(u'\n').contains("Answer: 1000000000000000015"))
        << "the log has the formatted text";

    DefineMacro("$BIG", {"X=2^400"});
    Do({"$BIG", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "2.58224987808691E120");
    Do({"2/3", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "0.67");
}

TEST_F(CalcMachineTest, ErrorDetailFollowsTheMessages) {
    RCalcMachine& machine = Start();
    EXPECT_FALSE(Shell->ErrorDetail);
    Do({"1/0", "{Enter}"});
    EXPECT_TRUE(Shell->ErrorDetail);
    Do({"   ", "{Enter}"});
    EXPECT_FALSE(Shell->ErrorDetail) << "an empty line clears the messages";
    EXPECT_TRUE(machine.Evaluator->Messages.isEmpty());
}

TEST_F(CalcMachineTest, ExceptionsOfALineGoToTheErrorBoxAndLeaveTheLine) {
    RCalcMachine& machine = Start();
    Do({"1.2.3+1", "{Enter}"});
    ASSERT_EQ(Shell->ErrorBoxes.size(), 1);
    EXPECT_TRUE(Shell->ErrorBoxes.at(0).contains("1.2.")) << Shell->ErrorBoxes.at(0).toStdString();
    EXPECT_EQ(machine.Text().EditMode, 1);
    EXPECT_EQ(Row(0), "1.2.3+1");
    EXPECT_EQ(Shell->Working, 0) << "the wait ends with the error";

    Do({"[clear]", "1E300*1E300", "{Enter}"});
    ASSERT_EQ(Shell->ErrorBoxes.size(), 2);
    EXPECT_EQ(Shell->ErrorBoxes.at(1), "Floating point overflow");
    EXPECT_FALSE(Shell->ErrorDetail);
    EXPECT_EQ(machine.LastAnswer(), 0.0);
    EXPECT_EQ(Shell->Working, 0);
}

TEST_F(CalcMachineTest, ResetClearsStoredDataOutsideDefModeOnly) {
    RCalcMachine& machine = Start();
    Do({"X=5", "{Enter}", "A(3)=2", "{Enter}"});
    DefineMacro("$M", {"X+1"});
    ASSERT_EQ(machine.State.Macros.size(), 1);

    Do({"[DEF]", "[shift]", "[reset]"});
    EXPECT_EQ(machine.State.Macros.size(), 1) << "reset does nothing in DEF mode";
    Do({"[DEF]"});

    machine.MacrosModified = false;
    Do({"[shift]", "[reset]"});
    EXPECT_TRUE(machine.State.Macros.isEmpty());
    EXPECT_TRUE(machine.MacrosModified);
    EXPECT_TRUE(machine.Evaluator->Arrays.empty());
    ASSERT_EQ(machine.Evaluator->Variables.size(), 1u) << "variables stay, with the value 0";
    EXPECT_EQ(machine.Evaluator->Variables.at(0).Value, 0.0);
    EXPECT_FALSE(machine.IsShiftOn());
}

// --- One step back ---

// The data a step can take back, as the machine holds it; the display only where a step
// brings it back.
struct RStoredPicture {
    RStoredValues Values;
    RMacroList Macros;
    bool MacrosModified = false;
    QString Shown;
    friend bool operator==(const RStoredPicture&, const RStoredPicture&) = default;
};

void PrintTo(const RStoredPicture& picture, std::ostream* out) {
    *out << "{values:";
    for (const RStoredValues::Variable& variable : picture.Values.Variables)
        *out << ' ' << variable.Name.toStdString() << '=' << variable.Value;
    for (const RStoredValues::Array& array : picture.Values.Arrays) {
        *out << ' ' << array.Name.toStdString() << '(';
        for (const double value : array.Values)
            *out << value << ';';
        *out << ')';
    }
    *out << "; macros:";
    for (const RMacro& macro : picture.Macros)
        *out << ' ' << macro.Name.toStdString() << '[' << macro.Lines.join('/').toStdString()
             << ']';
    *out << "; modified " << picture.MacrosModified << "; shown " << picture.Shown.toStdString()
         << '}';
}

class CalcMachineUndoTest : public CalcMachineTest {
protected:
    // Three macros, two variables and two arrays in the data folder, as a day's work leaves
    // them; MACRO.DAT as loaded needs no writing.
    RCalcMachine& StartWithData() {
        QDir(Folder).removeRecursively();
        WriteFile("MACRO.DAT", "\\$A\r\n1\r\n\\END\r\n\\$B\r\nB=2\r\nB*3\r\n\\END\r\n"
                               "\\$C\r\nC=3\r\n\\END\r\n");
        WriteFile("SNAPSHOT.DAT", "<VAR>\r\nX,5\r\nY,-2.5\r\n</VAR>\r\n<ARRAY>\r\nV,3\r\n"
                                  "1.5,-2,1E300\r\nW,1\r\n7\r\n</ARRAY>\r\n");
        RCalcMachine& machine = Start();
        EXPECT_EQ(machine.State.Macros.size(), 3);
        EXPECT_EQ(machine.Evaluator->Arrays.size(), 2u);
        return machine;
    }

    // "{Import}" steps: the configuration dialog's OK after an import that replaced $B and
    // inserted $NEW.
    void DoSteps(const QStringList& steps) {
        for (const QString& step : steps) {
            if (step == QStringLiteral("{Import}")) {
                RMacroList imported = Machine->State.Macros;
                const int b = FindMacro(imported, QStringLiteral("$B"));
                if (b >= 0)
                    imported[b].Lines = QStringList{QStringLiteral("B=20")};
                imported.append({QStringLiteral("$NEW"), {QStringLiteral("N=1")}});
                Machine->ImportMacros(imported);
            } else {
                Do({step});
            }
        }
    }

    RStoredPicture Picture(bool withDisplay) const {
        return {TakeStoredValues(*Machine->Evaluator), Machine->State.Macros,
                Machine->MacrosModified, withDisplay ? Shown() : QString()};
    }
};

// Each step that throws work away, taken back: exactly what it threw away comes back, and
// MACRO.DAT is written at the end exactly when it needs to be.
TEST_F(CalcMachineUndoTest, UndoBringsBackWhatTheStepThrewAway) {
    struct UndoCase {
        const char* Name;
        QStringList Setup;
        QStringList Action; // what throws work away
        QString UndoName;
        // What undo gives: had the setup been followed by these steps instead of the action;
        // empty, the state before the action.
        std::optional<QStringList> Instead = std::nullopt;
        bool WithDisplay = false; // the step brings the display back too
    };
    const UndoCase cases[] = {
        {"reset", {"1+2", "{Enter}"}, {"[shift]", "[reset]"}, "Undo reset"},
        {"reset, then one with nothing left to erase",
         {},
         {"[shift]", "[reset]", "[shift]", "[reset]"},
         "Undo reset"},
        {"reset after macros were edited",
         {"[DEF]", "$B", "{Enter}", "X", "[DEF]"},
         {"[shift]", "[reset]"},
         "Undo reset"},
        {"clear of a macro's text in DEF mode",
         {"[DEF]", "$B", "{Enter}", "{Down}", "{End}", "+1", "{Left}"},
         {"[clear]"},
         "Undo clear $B",
         std::nullopt,
         true},
        {"clear of a macro's text, then leaving DEF mode, which deletes it",
         {"[DEF]", "$B", "{Enter}", "{Down}", "{End}", "+1"},
         {"[clear]", "[DEF]"},
         "Undo delete $B",
         QStringList{"[DEF]"}},
        {"the text of a new macro cleared, then DEF",
         {"[DEF]", "$D", "{Enter}", "D=1"},
         {"[clear]", "[DEF]"},
         "Undo delete $D",
         QStringList{"[DEF]"}},
        {"a macro's text deleted by hand, then DEF",
         {"[DEF]", "$A", "{Enter}", "{Delete}"},
         {"[DEF]"},
         "Undo delete $A",
         QStringList{"1", "[DEF]"}},
        {"an import that replaced $B", {}, {"{Import}"}, "Undo import"},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.Name);
        StartWithData();
        DoSteps(c.Setup);
        RStoredPicture expected = Picture(c.WithDisplay);
        if (c.Instead) {
            Start();
            DoSteps(c.Setup);
            DoSteps(*c.Instead);
            expected = Picture(c.WithDisplay);
            StartWithData();
            DoSteps(c.Setup);
        }
        EXPECT_EQ(Machine->UndoName(), "");
        DoSteps(c.Action);
        EXPECT_NE(Picture(c.WithDisplay), expected) << "the action threw nothing away";
        EXPECT_EQ(Machine->UndoName(), c.UndoName);

        ASSERT_TRUE(Machine->Undo());
        EXPECT_EQ(Picture(c.WithDisplay), expected);
        EXPECT_EQ(Machine->UndoName(), "") << "one step only";
        EXPECT_FALSE(Machine->Undo());

        // The next save writes what came back.
        const QByteArray macroFile = ReadBytes(Folder + "MACRO.DAT");
        const bool leavesDef = Machine->Text().DefMode != 0;
        if (leavesDef)
            Do({"[DEF]"});
        ASSERT_NO_THROW(Machine->SaveState());
        const RStoredPicture saved = Picture(false);
        RCalcMachine& next = Start();
        EXPECT_EQ(TakeStoredValues(*next.Evaluator), saved.Values);
        EXPECT_EQ(next.State.Macros, saved.Macros);
        if (!expected.MacrosModified && !leavesDef) {
            EXPECT_EQ(ReadBytes(Folder + "MACRO.DAT"), macroFile) << "MACRO.DAT was rewritten";
        }
    }
}

TEST_F(CalcMachineUndoTest, WhatAnUndoOfResetRestores) {
    RCalcMachine& machine = StartWithData();
    Do({"[shift]", "[reset]"});
    ASSERT_TRUE(machine.Undo());
    const RStoredValues values = TakeStoredValues(*machine.Evaluator);
    using V = RStoredValues::Variable;
    using A = RStoredValues::Array;
    EXPECT_EQ(values.Variables, std::vector<V>({{"X", 5}, {"Y", -2.5}}));
    EXPECT_EQ(values.Arrays, std::vector<A>({{"V", {1.5, -2, 1E300}}, {"W", {7}}}));
    QStringList names;
    for (const RMacro& macro : machine.State.Macros)
        names.append(macro.Name);
    EXPECT_EQ(names, QStringList({"$A", "$B", "$C"}));
    EXPECT_FALSE(machine.MacrosModified) << "the macros are those of MACRO.DAT again";
    // The arrays are the evaluator's again, by name.
    Do({"V(3)/W(1)", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "1.42857142857143E299");
}

// Nothing done since the step is ever thrown away by undoing it: the step ends once what it
// left has changed.
TEST_F(CalcMachineUndoTest, AStepEndsWhenWhatItLeftChanges) {
    struct LaterCase {
        const char* Name;
        QStringList Action;
        QStringList Later;
        QString UndoName; // after the later steps
    };
    const LaterCase cases[] = {
        {"a calculation that changes nothing",
         {"[shift]", "[reset]"},
         {"1+2", "{Enter}"},
         "Undo reset"},
        {"a variable that keeps its value",
         {"[shift]", "[reset]"},
         {"X=0", "{Enter}"},
         "Undo reset"},
        {"a variable given a value", {"[shift]", "[reset]"}, {"X=1", "{Enter}"}, ""},
        {"a new variable", {"[shift]", "[reset]"}, {"Z=0", "{Enter}"}, ""},
        {"DEF mode without a macro",
         {"[shift]", "[reset]"},
         {"[DEF]", "$", "{Enter}"},
         "Undo reset"},
        {"a new macro named in DEF mode", {"[shift]", "[reset]"}, {"[DEF]", "$Q", "{Enter}"}, ""},
        {"an import", {"[shift]", "[reset]"}, {"{Import}"}, "Undo import"},
        {"a clear outside DEF mode", {"[shift]", "[reset]"}, {"12", "[clear]"}, "Undo reset"},
        {"typing into the cleared macro", {"[DEF]", "$B", "{Enter}", "[clear]"}, {"1"}, ""},
        {"a new line in the cleared macro", {"[DEF]", "$B", "{Enter}", "[clear]"}, {"{Enter}"}, ""},
        {"a clear of the cleared macro",
         {"[DEF]", "$B", "{Enter}", "[clear]"},
         {"[clear]"},
         "Undo clear $B"},
        {"the macro cleared by an empty one",
         {"[DEF]", "$B", "{Enter}", "[clear]"},
         {"[DEF]", "[DEF]", "$E", "{Enter}", "[DEF]"},
         "Undo delete $B"},
        {"a macro opened in DEF mode", {"{Import}"}, {"[DEF]", "$A", "{Enter}"}, ""},
        {"a macro changed in DEF mode", {"{Import}"}, {"[DEF]", "$A", "{Enter}", "2", "[DEF]"}, ""},
    };
    for (const LaterCase& c : cases) {
        SCOPED_TRACE(c.Name);
        RCalcMachine& machine = StartWithData();
        DoSteps(c.Action);
        const QString name = machine.UndoName();
        EXPECT_FALSE(name.isEmpty());
        DoSteps(c.Later);
        EXPECT_EQ(machine.UndoName(), c.UndoName);
        const RStoredPicture before = Picture(true);
        EXPECT_EQ(machine.Undo(), !c.UndoName.isEmpty());
        if (c.UndoName.isEmpty()) {
            EXPECT_EQ(Picture(true), before) << "an undo that cannot be changed something";
        }
    }
}

TEST_F(CalcMachineUndoTest, NothingLostIsNoStep) {
    const QStringList actions[] = {
        {"[DEF]", "$NEW", "{Enter}", "[clear]"},
        {"[DEF]", "$NEW", "{Enter}", "[DEF]"},
        {"[DEF]", "$NEW", "{Enter}", "  ", "[clear]", "[DEF]"},
        {"12", "[clear]"},
        {"{Ctrl+Z}"},
    };
    for (const QStringList& steps : actions) {
        SCOPED_TRACE(steps.join(' ').toStdString());
        RCalcMachine& machine = StartWithData();
        Do(steps);
        EXPECT_EQ(machine.UndoName(), "");
        EXPECT_FALSE(machine.Undo());
    }
    // A reset of nothing, or an import of what is there, leaves the last step in place.
    RCalcMachine& machine = Make();
    Do({"[shift]", "[reset]"});
    EXPECT_EQ(machine.UndoName(), "");
    machine.ImportMacros({});
    EXPECT_EQ(machine.UndoName(), "");
}

TEST_F(CalcMachineUndoTest, NoUndoWhileAMacroRuns) {
    RCalcMachine& machine = StartWithData();
    Shell->RunsAtOnce = false;
    DefineMacro("$LOOP", {"%WHILE:1", "%WEND"});
    Do({"[DEF]", "$C", "{Enter}", "[clear]", "[DEF]"});
    ASSERT_EQ(machine.UndoName(), "Undo delete $C");
    Do({"$LOOP", "{Enter}"});
    ASSERT_TRUE(machine.IsBusy());
    EXPECT_EQ(machine.UndoName(), "");
    EXPECT_FALSE(machine.Undo());
    EXPECT_TRUE(machine.BreakRun());
    Shell->FinishRun();
    EXPECT_EQ(machine.UndoName(), "Undo delete $C");
}

// A save at the end that fails leaves the macro being edited open, and the macros as they
// were, so that leaving DEF mode later stores it where it belongs.
TEST_F(CalcMachineUndoTest, AFailedEndLeavesTheEditedMacroOpen) {
    RCalcMachine& machine = StartWithData();
    Do({"[DEF]", "$A", "{Enter}", "{Delete}"});
    ASSERT_TRUE(QFile::remove(Folder + "SNAPSHOT.DAT"));
    ASSERT_TRUE(QDir().mkpath(Folder + "SNAPSHOT.DAT"));
    EXPECT_THROW(machine.SaveState(), RDataFileError);
    EXPECT_EQ(machine.State.Macros.size(), 3);
    EXPECT_EQ(machine.Text().StatusText, "$A");
    Do({"Q=1", "[DEF]"});
    EXPECT_EQ(machine.State.Macros.at(0), RMacro({"$A", {"Q=1"}}));
    EXPECT_EQ(machine.State.Macros.at(1).Lines, QStringList({"B=2", "B*3"}));
}

// --- While a macro runs ---

TEST_F(CalcMachineTest, WhileAMacroRunsEveryKeyIsDeadButOff) {
    RCalcMachine& machine = Start();
    Shell->RunsAtOnce = false;
    DefineMacro("$LOOP", {"I=0", "%WHILE:1", "I=I+1", "%WEND"});
    Do({"7*6", "{Enter}", "$LOOP", "{Enter}"});
    ASSERT_TRUE(machine.IsBusy());
    EXPECT_EQ(Shell->BusyChanges, std::vector<bool>{true});
    EXPECT_FALSE(Shell->ErrorDetail);

    const QString before = Shown();
    const int shiftChanges = Shell->ShiftChanges;
    for (const RKeyDef& key : CalculatorKeys()) {
        SCOPED_TRACE(key.Name);
        machine.PressKey(key);
        EXPECT_EQ(Shown(), before);
    }
    Do({"123", "{Shift}", "{/Shift}", "{Left}", "{Up}", "{Enter}", "{Backspace}", "{Ctrl+J}",
        "{Copy}", "{Paste}"});
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(Shell->ShiftChanges, shiftChanges);
    EXPECT_FALSE(machine.IsShiftOn());
    EXPECT_EQ(Shell->Clipboard, Untouched);
    EXPECT_EQ(machine.State.Macros.size(), 1);
    EXPECT_TRUE(machine.IsBusy());

    EXPECT_TRUE(machine.BreakRun());
    Shell->FinishRun();
    EXPECT_FALSE(machine.IsBusy());
    EXPECT_EQ(Shell->BusyChanges, std::vector<bool>({true, false}));
    EXPECT_EQ(AnswerRow(), "BREAK");
    EXPECT_EQ(machine.LastAnswer(), 42.0);
    EXPECT_FALSE(machine.BreakRun()) << "OFF ends the program once no macro runs";
}

// --- DEF mode ---

TEST_F(CalcMachineTest, DefineStoreRunAndDeleteAMacro) {
    RCalcMachine& machine = Start();
    DefineMacro("$AREA", {"R=2", "A=PAI*R*R"});
    ASSERT_EQ(machine.State.Macros.size(), 1);
    EXPECT_EQ(machine.State.Macros.at(0).Name, "$AREA");
    EXPECT_EQ(machine.State.Macros.at(0).Lines, QStringList({"R=2", "A=PAI*R*R"}));
    EXPECT_TRUE(machine.MacrosModified);
    EXPECT_EQ(machine.Text().DefMode, 0);
    EXPECT_TRUE(machine.Text().StatusText.isEmpty());

    Do({"$ AREA", "{Enter}"});
    EXPECT_FALSE(machine.IsBusy());
    EXPECT_EQ(AnswerRow(), "12.5663706143592");
    EXPECT_DOUBLE_EQ(machine.LastAnswer(), 4 * 3.141592653589793);

    // A name line and DEF at once leaves an empty macro, which is deleted.
    Do({"[DEF]", "$EMPTY", "{Enter}", "[DEF]"});
    EXPECT_EQ(machine.State.Macros.size(), 1);

    // Opening the macro and deleting all its text deletes it.
    Do({"[DEF]", "$AREA", "{Enter}"});
    EXPECT_EQ(Row(0), "R=2");
    EXPECT_EQ(Row(1), "A=PAI*R*R");
    Do({"[clear]", "[DEF]"});
    EXPECT_TRUE(machine.State.Macros.isEmpty());
}

// A line break typed into a line, or a line that reads as the macro file's end line, would
// come back from the file otherwise than it went in. Ctrl+M is the Enter key's character.
TEST_F(CalcMachineTest, TypedMacroLinesComeBackFromTheFileAsStored) {
    RCalcMachine& machine = Start();
    Do({"[DEF]", "$M", "{Enter}", "a=1", "{Ctrl+J}", "b=2", "{Ctrl+M}", "\\END", "{Enter}", "C=3",
        "[DEF]"});
    ASSERT_EQ(machine.State.Macros.size(), 1);
    const RMacro stored{"$M", {"A=1?B=2", " \\END", "C=3"}};
    EXPECT_EQ(machine.State.Macros.at(0), stored);
    ASSERT_NO_THROW(machine.SaveState());

    RCalcMachine& next = Start();
    ASSERT_EQ(next.State.Macros.size(), 1);
    EXPECT_EQ(next.State.Macros.at(0), stored);
    Do({"[DEF]", "$M", "{Enter}"});
    EXPECT_EQ(Row(1), " \\END");
}

TEST_F(CalcMachineTest, NameLines) {
    RCalcMachine& machine = Start();
    DefineMacro("$FIRST", {"A=1"});
    DefineMacro("$SECOND", {"B=2", "C=3"});

    struct NameCase {
        QString Line;
        QString Answer;     // the bottom row right after enter
        QString StatusText; // the macro opened, if any
    };
    const NameCase cases[] = {
        {"AREA", "ERROR M", ""}, {"$1A", "ERROR M", ""},     {"$A+B", "ERROR M", ""},
        {"$A B", "", "$AB"},     {"$SECOND", "", "$SECOND"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        Do({"[DEF]", c.Line, "{Enter}"});
        EXPECT_EQ(AnswerRow(), c.Answer);
        EXPECT_EQ(machine.Text().StatusText, c.StatusText);
        EXPECT_EQ(machine.Text().DefMode, 1);
        Do({"[DEF]"});
    }
    EXPECT_EQ(machine.State.Macros.size(), 2) << "the macro $AB stayed empty and was deleted";

    // "$" alone lists the names; enter on the second opens it.
    Do({"[DEF]", "$", "{Enter}"});
    EXPECT_EQ(Row(0), "$FIRST");
    EXPECT_EQ(Row(1), "$SECOND");
    Do({"[\u2193]", "[enter]"});
    EXPECT_EQ(machine.Text().StatusText, "$SECOND");
    EXPECT_EQ(machine.CurrentMacro(), 1);
    EXPECT_EQ(Row(0), "B=2");
    EXPECT_EQ(Row(1), "C=3");
    Do({"[DEF]"});
    EXPECT_EQ(machine.State.Macros.at(1).Lines, QStringList({"B=2", "C=3"}));
}

// After "ERROR M" the name line is read again from a fresh line, still in DEF mode.
TEST_F(CalcMachineTest, AfterABadNameLineTheNextKeyStartsAFreshNameLine) {
    RCalcMachine& machine = Start();
    DefineMacro("$A", {"X=1"});
    Do({"[DEF]", "A", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "ERROR M");
    Do({"$A", "{Enter}"});
    EXPECT_EQ(machine.Text().StatusText, "$A");
    EXPECT_EQ(Row(0), "X=1");
    Do({"[DEF]"});
    EXPECT_EQ(machine.State.Macros.at(0).Lines, QStringList({"X=1"}));
}

// --- Macro runs ---

TEST_F(CalcMachineTest, MacroRunsAndTheirCodes) {
    RCalcMachine& machine = Start();
    DefineMacro("$FIVE", {"X=5"});
    DefineMacro("$WARN", {"Y=1/0", "Y=2"});
    DefineMacro("$PRINT", {"%PRINT:3", "Y=4"});
    DefineMacro("$BAD", {"%IF:1", "Y=2"});
    DefineMacro("$FAULT", {"Z=1E300", "Z=Z*Z"});

    struct RunCase {
        QString Line;
        QString Answer;
        double LastAnswer;
        bool ErrorDetail;
    };
    const RunCase cases[] = {
        {"$FIVE", "5", 5, false},      {"$WARN", "ERROR F", 5, true},  {"$PRINT", "4", 4, true},
        {"$BAD", "ERROR 82", 4, true}, {"$FAULT", "ERROR F", 4, true},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        Do({c.Line, "{Enter}"});
        EXPECT_FALSE(machine.IsBusy());
        EXPECT_EQ(AnswerRow(), c.Answer);
        EXPECT_EQ(machine.LastAnswer(), c.LastAnswer);
        EXPECT_EQ(Shell->ErrorDetail, c.ErrorDetail);
        EXPECT_TRUE(Shell->ErrorBoxes.isEmpty());
        EXPECT_EQ(Shell->Working, 0);
    }
    // The fault that ended the last run is named in the messages.
    EXPECT_TRUE(machine.Evaluator->Messages.join('\n').contains("Floating point overflow"))
        << machine.Evaluator->Messages.join('\n').toStdString();
}

// A line that calls a macro runs as a macro does: on the calculation thread, with the keys
// dead until its end, and its codes and messages as a macro's.
TEST_F(CalcMachineTest, LinesThatCallMacrosRunAsMacrosDo) {
    RCalcMachine& machine = Start();
    DefineMacro("$HYP", {"H=SQRT($1^2+$2^2)"});
    DefineMacro("$DEEP", {"X=$DEEP($1+1)"});
    DefineMacro("$BAD", {"Y=", "Z=1"});
    DefineMacro("$ARG", {"W=$2"});

    struct RunCase {
        QString Line;
        bool Runs; // on the calculation thread
        QString Answer;
        QString Detail; // the error detail's text
    };
    const RunCase cases[] = {
        {"Y=2*$HYP(3,4)", true, "10", ""},
        {"$DEEP(1)", true, "ERROR 83",
         "? ERROR     Group: 0 Pointer:000005 calls nested deeper than 1000 in $DEEP  [$DEEP:1]"},
        {"$ARG(1)+1", true, "ERROR F",
         "? WARNING   Group: 0 Pointer:000000 Missing argument in $ARG  [$ARG:1]"},
        {"$NOSUCH(1)", false, "ERROR 13", "$NOSUCH(1)\n(E) Unknown macro :$NOSUCH"},
        {"$HYP(1,2,3,4,5,6,7,8,9,10)", false, "ERROR 14",
         "$HYP(1,2,3,4,5,6,7,8,9,10)\n(E) Too many arguments :$HYP"},
        {"1+$BAD", false, "ERROR 82", "Y=\n(E) Illegal equation (code:6) in $BAD  [$BAD:1]"},
        {"$HYP", true, "ERROR F",
         "? WARNING   Group: 0 Pointer:000000 Missing argument  [$HYP:1]\n"
         "? WARNING   Group: 0 Pointer:000005 Missing argument  [$HYP:1]"},
    };
    Shell->RunsAtOnce = false;
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        Shell->BusyChanges.clear();
        Do({c.Line, "{Enter}"});
        EXPECT_EQ(machine.IsBusy(), c.Runs);
        EXPECT_EQ(Shell->RunWaiting, c.Runs);
        if (c.Runs) {
            const QString before = Shown();
            Do({"[7]", "{Enter}", "{Backspace}"});
            EXPECT_EQ(Shown(), before) << "the keys are dead while the line runs";
            Shell->FinishRun();
            EXPECT_EQ(Shell->BusyChanges, std::vector<bool>({true, false}));
        }
        EXPECT_FALSE(machine.IsBusy());
        EXPECT_EQ(AnswerRow(), c.Answer);
        EXPECT_EQ(machine.ErrorDetailText(), c.Detail);
        EXPECT_EQ(Shell->ErrorDetail, !c.Detail.isEmpty());
    }
    EXPECT_EQ(machine.LastAnswer(), 10.0);
}

// OFF while a line that calls macros runs asks it to stop, as it asks a macro: the line shows
// BREAK and assigns nothing, and the last answer stays. (The window's tests break one deep in
// its calls, on the calculation thread.)
TEST_F(CalcMachineTest, OffBreaksALineThatCallsMacros) {
    RCalcMachine& machine = Start();
    DefineMacro("$SPIN", {"%WHILE:1", "%WEND"});
    Do({"6*7", "{Enter}"});
    Shell->RunsAtOnce = false;
    Do({"Y=1+$SPIN(200)", "{Enter}"});
    ASSERT_TRUE(machine.IsBusy());
    EXPECT_TRUE(machine.BreakRun());
    Shell->FinishRun();
    EXPECT_EQ(AnswerRow(), "BREAK");
    EXPECT_EQ(machine.LastAnswer(), 42.0);
    EXPECT_FALSE(Shell->ErrorDetail);
    Shell->RunsAtOnce = true;
    Do({"Y", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "0");
}

// The error detail names the macro line of each compile error and warning beside the message,
// which stays as the evaluator holds it.
TEST_F(CalcMachineTest, ErrorDetailNamesTheMacroLineOfEachMessage) {
    RCalcMachine& machine = Start();
    DefineMacro("$F", {"# a comment", "Y = 1/$1", "%PRINT:Y"});
    DefineMacro("$BROKEN", {"X = 1 +", "%IF X > 0", "Z=$F(0)", "%IF:1"});
    Do({"$BROKEN", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "ERROR 82");
    EXPECT_EQ(machine.ErrorDetailText(), "X = 1 +\n(E) Illegal equation (code:6)  [$BROKEN:1]\n"
                                         "%IF X > 0\n(E) Syntax error  [$BROKEN:2]\n"
                                         "(E) Unclosed %IF  [$BROKEN:4]");
    Do({"2*$F(0)", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "ERROR F");
    EXPECT_EQ(machine.ErrorDetailText(),
              "? WARNING   Group: 0 Pointer:000004 divide by zero in $F  [$F:2]\n"
              ">DEBUG_INFO Group: 0 Pointer:000010 Value: 1.00000000E+10 in $F  [$F:3]");
    EXPECT_EQ(machine.Evaluator->Messages.first(),
              "? WARNING   Group: 0 Pointer:000004 divide by zero in $F");
    // A typed line is its own statement: it names no line.
    Do({"7/0", "{Enter}"});
    EXPECT_EQ(machine.ErrorDetailText(), "? WARNING   Group: 0 Pointer:000004 divide by zero");
}

// "Trace the next run": the next calculation that runs a macro puts its trace into the error
// detail and the log, then the option is off again. A line without calls and a macro that does
// not compile run nothing, and leave it on.
TEST_F(CalcMachineTest, TheNextRunIsTracedIntoTheErrorDetailAndTheLog) {
    RCalcMachine& machine = Start();
    DefineMacro("$F", {"Y = $1 * 2"});
    DefineMacro("$BAD", {"Y="});
    machine.SetTraceNextRun(true);
    Do({"1+2", "{Enter}", "$BAD", "{Enter}"});
    EXPECT_TRUE(machine.IsTraceNextRunOn());
    EXPECT_FALSE(machine.ErrorDetailText().contains(TraceHeading));

    Do({"Z = $F(4) + 1", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "9");
    EXPECT_FALSE(machine.IsTraceNextRunOn());
    const QStringList trace = {TraceHeading, "line  Z = $F(4) + 1  -> calls $F(4)",
                               "  $F:1  Y = $1 * 2  -> 8", "line  Z = $F(4) + 1  -> 9"};
    EXPECT_EQ(machine.ErrorDetailText(), trace.join(u'\n'));
    EXPECT_TRUE(Shell->ErrorDetail) << "a trace alone has something to show";
    const QStringList log = ReadLines(Folder + "ZT.LOG");
    const qsizetype heading = log.indexOf(TraceHeading);
    ASSERT_GE(heading, 0) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.mid(heading, 5), trace + QStringList{"Answer: 9"});

    // The next run is not traced, and its error detail holds no trace.
    Do({"$F(1)", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "2");
    EXPECT_EQ(machine.ErrorDetailText(), "");
    EXPECT_FALSE(Shell->ErrorDetail);
    EXPECT_EQ(ReadLines(Folder + "ZT.LOG").count(TraceHeading), 1);

    // A macro run from the display is traced too. A run broken before its first statement
    // has an empty trace, which the error detail shows all the same; the option is spent.
    DefineMacro("$LOOP", {"K=0", "%WHILE:1", "K=K+1", "%WEND"});
    machine.SetTraceNextRun(true);
    Shell->RunsAtOnce = false;
    Do({"$LOOP", "{Enter}"});
    EXPECT_TRUE(machine.BreakRun());
    Shell->FinishRun();
    EXPECT_EQ(AnswerRow(), "BREAK");
    EXPECT_FALSE(machine.IsTraceNextRunOn());
    EXPECT_EQ(machine.ErrorDetailText(), TraceHeading);
    EXPECT_TRUE(Shell->ErrorDetail);

    Shell->RunsAtOnce = true;
    machine.SetTraceNextRun(true);
    DefineMacro("$TWO", {"K=2", "$F(K)"});
    Do({"$TWO", "{Enter}"});
    EXPECT_EQ(machine.ErrorDetailText(),
              QStringList({TraceHeading, "$TWO:1  K=2  -> 2", "$TWO:2  $F(K)  -> calls $F(2)",
                           "  $F:1  Y = $1 * 2  -> 4", "$TWO:2  $F(K)  -> 4"})
                  .join(u'\n'));
}

// --- Start and end ---

TEST_F(CalcMachineTest, SessionLogAndFilesMatchWhatWasDone) {
    RCalcMachine& machine = Start();
    Do({"X=1+2*3", "{Enter}"});
    DefineMacro("$M", {"Y=X*2"});
    Do({"$M", "{Enter}"});
    EXPECT_FALSE(machine.IsBusy());
    Do({"$NONE", "{Enter}"});
    ASSERT_NO_THROW(machine.SaveState());

    QStringList log = ReadLines(Folder + "ZT.LOG");
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log.first().endsWith(" Start"));
    EXPECT_TRUE(log.last().endsWith(" End"));
    log.removeFirst();
    log.removeLast();
    EXPECT_EQ(log, QStringList({"Immediate calculation", "___ISN@___PNT:__STATEMENT____________",
                                "     1@000001:  X=1+2*3", "Answer: 7", "Compiling $M",
                                "___ISN@___PNT:__STATEMENT____________", "     1@000001:  Y=X*2"}));
    EXPECT_EQ(ReadLines(Folder + "MACRO.DAT"), QStringList({"\\$M", "Y=X*2", "\\END"}));
    EXPECT_TRUE(ReadLines(Folder + "SNAPSHOT.DAT").join('\n').contains("X,7"));
    EXPECT_FALSE(machine.MacrosModified);
}

TEST_F(CalcMachineTest, LogIsKeptOrDeletedAtStartAsConfigured) {
    WriteFile("ZT.LOG", "old line\r\n");
    WriteFile("CONFIG.DAT", "LOG,0\r\n");
    Start();
    EXPECT_EQ(ReadLines(Folder + "ZT.LOG").first(), "old line");
    WriteFile("CONFIG.DAT", "LOG,1\r\n");
    Start();
    EXPECT_EQ(ReadLines(Folder + "ZT.LOG").size(), 1);
}

// A damaged file ends the start with its error, before anything is written: every file,
// the log included, stays byte for byte as it was.
TEST_F(CalcMachineTest, ADamagedFileStopsTheStartAndNoFileChanges) {
    struct DamageCase {
        QString File;
        QByteArray Bytes;
        const char* Error; // the end of the message
    };
    const DamageCase cases[] = {
        {"SNAPSHOT.DAT", "<VAR>\r\nA,1\r\n<ARRAY>\r\n</ARRAY>\r\n",
         "SNAPSHOT.DAT line 3: <ARRAY> comes before </VAR>"},
        {"SNAPSHOT.DAT", "<ARRAY>\r\nCUT,6\r\n1,2,3,4,5\r\n",
         "SNAPSHOT.DAT line 3: the file ends after 5 of the 6 values of the array \"CUT\""},
        {"SNAPSHOT.DAT", "<VAR>\r\nX\xE9,1\r\n</VAR>\r\n",
         "SNAPSHOT.DAT line 2: the line is not UTF-8 text"},
        {"SNAPSHOT.DAT", "VERSION,1\r\n[VARIABLE]\r\nX,abc\r\n",
         "SNAPSHOT.DAT line 2: \"[VARIABLE]\" has no value"},
        {"MACRO.DAT", QByteArray("\\$M\r\nA=1\r\n\\END\r\n\0\0\r\n", 19),
         "MACRO.DAT line 4: the line holds NUL bytes: the file is damaged"},
        {"CONFIG.DAT", "X,10\r\nY,20\r\nFORMAT,%.3f m\r\nLOG,yes\r\n",
         "CONFIG.DAT line 4: \"yes\" is not an integer"},
    };
    const QByteArray log("\xEF\xBB\xBF"
                         "earlier run\r\n");
    const QByteArray config("\xEF\xBB\xBFLOG,0\r\n");
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.Error);
        QDir(Folder).removeRecursively();
        WriteFile("ZT.LOG", log);
        if (c.File != "CONFIG.DAT")
            WriteFile("CONFIG.DAT", config);
        WriteFile(c.File, c.Bytes);
        const QStringList before = QDir(Folder).entryList(QDir::Files, QDir::Name);

        try {
            Start();
            ADD_FAILURE() << "the machine started";
        } catch (const RDataFileError& error) {
            EXPECT_EQ(error.Message(), Folder + QString::fromUtf8(c.Error));
        }
        EXPECT_EQ(QDir(Folder).entryList(QDir::Files, QDir::Name), before);
        EXPECT_EQ(ReadBytes(Folder + c.File), c.Bytes);
        EXPECT_EQ(ReadBytes(Folder + "ZT.LOG"), log);
        if (c.File != "CONFIG.DAT") {
            EXPECT_EQ(ReadBytes(Folder + "CONFIG.DAT"), config);
        }
    }
}

TEST_F(CalcMachineTest, EditedMacroIsStoredAtTheEnd) {
    RCalcMachine& machine = Start();
    Do({"[DEF]", "$KEEP", "{Enter}", "1+1"});
    ASSERT_NO_THROW(machine.SaveState());
    EXPECT_EQ(ReadLines(Folder + "MACRO.DAT"), QStringList({"\\$KEEP", "1+1", "\\END"}));
}

TEST_F(CalcMachineTest, AnEndThatCannotWriteLogsNoEndAndKeepsTheMacrosToSave) {
    RCalcMachine& machine = Start();
    DefineMacro("$M", {"X=1"});
    // A folder where the snapshot should go cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(Folder + "SNAPSHOT.DAT"));
    EXPECT_THROW(machine.SaveState(), RDataFileError);
    EXPECT_FALSE(ReadLines(Folder + "ZT.LOG").last().endsWith(" End"));
    EXPECT_TRUE(machine.MacrosModified);
    ASSERT_TRUE(QDir(Folder + "SNAPSHOT.DAT").removeRecursively());
    ASSERT_NO_THROW(machine.SaveState());
    EXPECT_EQ(ReadLines(Folder + "MACRO.DAT"), QStringList({"\\$M", "X=1", "\\END"}));
}

} // namespace
