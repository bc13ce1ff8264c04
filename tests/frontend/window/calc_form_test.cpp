// The calculator window driven as a user drives it: on-screen keys and the physical keyboard
// in, display rows, answers, clipboard, log and data files out.

#include "dialogs/about_dialog.h"
#include "dialogs/array_dialog.h"
#include "dialogs/config_dialog.h"
#include "dialogs/error_dialog.h"
#include "display/calc_panel.h"
#include "engine/equation_eval.h"
#include "frontend/core/document_opener.h"
#include "frontend/core/error_detail.h"
#include "frontend/core/key_layout.h"
#include "frontend/core/manual_path.h"
#include "frontend/core/text_file.h"
#include "frontend/window/body_picture.h"
#include "frontend/window/calc_form.h"
#include "frontend/window/calc_key.h"
#include "frontend/window/session_end.h"
#include "frontend/window/shared_body_picture.h"
#include "frontend/window/start_work.h"
#include "support/fake_opener.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QtMath>
#include <csignal>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <utility>

// Readable QStrings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
// PrintTo stands between these two macros because googletest finds it by argument-dependent
// lookup, in the namespace that holds QString.
QT_END_NAMESPACE

namespace {

// The window with the platform's boxes replaced by records of what they would show.
class RTestForm : public TCalcForm {
public:
    using TCalcForm::TCalcForm;

    // Both lists keep the messages in the order they came, so a test can check the number of boxes
    // as well as their texts.
    QStringList ErrorBoxes;
    QStringList MessageBoxes;
    // Runs while an error box would be open, as the box's own event loop would run it.
    std::function<void()> WhileErrorBoxOpen;

protected:
    // The message is recorded before the hook runs, so code inside the hook already finds it in
    // ErrorBoxes. std::exchange empties the hook before calling it: a box raised from within is
    // recorded but cannot run the hook again, and later boxes find none.
    void ShowErrorBox(const QString& message) override {
        ErrorBoxes.append(message);
        if (WhileErrorBoxOpen)
            std::exchange(WhileErrorBoxOpen, nullptr)();
    }
    void ShowMessageBox(const QString& message) override { MessageBoxes.append(message); }
};

// A file that cannot be opened reads as empty. Missing and empty files look alike here, so tests
// that care about the difference ask QFile::exists.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Calls such as first(), last() and at(0) on the result need at least one line, so a test that
// uses them relies on the file being there and not empty.
QStringList ReadLines(const QString& path) {
    return SplitTextLines(ReadBytes(path));
}

void WriteLines(const QString& path, const QStringList& lines) {
    WriteTextFile(path, lines);
}

class CalcFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Home.isValid());
        // The path ends in a slash because file names are appended to it directly, as in Folder +
        // "ZT.LOG". The folder does not exist yet; a test that writes files before the start has
        // to create it with mkpath.
        Folder = Home.path() + QStringLiteral("/Documents/NUMERANT/");
        // The clipboard belongs to the whole application, so text from an earlier test would still
        // be there.
        QGuiApplication::clipboard()->clear();
    }

    // The new window is complete before it replaces the old one, so for a moment both exist; a
    // test that wants the old one gone earlier calls Form.reset() first. References from an
    // earlier call dangle afterwards. If the constructor throws, Form keeps what it held.
    RTestForm& Start() {
        Form = std::make_unique<RTestForm>(Folder);
        return *Form;
    }

    // A key by the caption it shows now; the first in table order when several show it.
    RCalcKey* KeyShowing(const QString& caption) const {
        // Captions change with shift, so the search runs anew at each call: SpeedButton8 answers
        // to "7" without shift and to "&" with it.
        for (RCalcKey* key : Form->findChildren<RCalcKey*>()) {
            if (key->Caption() == caption)
                return key;
        }
        return nullptr;
    }

    // Steps: "[c]" clicks the key showing c; "{Name}" presses a physical key ({Shift} down,
    // {/Shift} up, {Left}, {Up}, {Right}, {Down}, {Home}, {End}, {Delete}, {Escape}, {Tab},
    // {Enter}, {Backspace}, {Copy}, {Paste}, {Ctrl+A}, {Ctrl+J}, {Ctrl+M}, {Ctrl+Z},
    // {Keypad Enter}); anything else is typed on the physical keyboard.
    void Do(const QStringList& steps) {
        for (const QString& step : steps) {
            if (step.size() > 2 && step.startsWith(u'[') && step.endsWith(u']')) {
                RCalcKey* key = KeyShowing(step.mid(1, step.size() - 2));
                ASSERT_NE(key, nullptr) << "no key shows " << step.toStdString();
                key->click();
            } else if (step.startsWith(u'{') && step.endsWith(u'}')) {
                Press(step.mid(1, step.size() - 2));
            } else {
                for (const QChar ch : step) {
                    // QTest knows the keys of ASCII only; the others come as a layout of the
                    // user's would give them, with a key code of none.
                    if (ch.unicode() < 0x80)
                        QTest::keyClick(Form.get(), ch.toLatin1());
                    else
                        QTest::sendKeyEvent(QTest::Click, Form.get(), Qt::Key_unknown, QString(ch),
                                            Qt::NoModifier);
                }
            }
        }
    }

    void Press(const QString& name) {
        RTestForm* form = Form.get();
        if (name == QStringLiteral("Shift"))
            QTest::keyPress(form, Qt::Key_Shift, Qt::ShiftModifier);
        else if (name == QStringLiteral("/Shift"))
            QTest::keyRelease(form, Qt::Key_Shift);
        else if (name == QStringLiteral("Left"))
            QTest::keyClick(form, Qt::Key_Left);
        else if (name == QStringLiteral("Right"))
            QTest::keyClick(form, Qt::Key_Right);
        else if (name == QStringLiteral("Up"))
            QTest::keyClick(form, Qt::Key_Up);
        else if (name == QStringLiteral("Down"))
            QTest::keyClick(form, Qt::Key_Down);
        else if (name == QStringLiteral("Home"))
            QTest::keyClick(form, Qt::Key_Home);
        else if (name == QStringLiteral("End"))
            QTest::keyClick(form, Qt::Key_End);
        else if (name == QStringLiteral("Delete"))
            QTest::keyClick(form, Qt::Key_Delete);
        else if (name == QStringLiteral("Escape"))
            QTest::keyClick(form, Qt::Key_Escape);
        else if (name == QStringLiteral("Tab"))
            QTest::keyClick(form, Qt::Key_Tab);
        else if (name == QStringLiteral("Enter"))
            QTest::keyClick(form, Qt::Key_Return);
        else if (name == QStringLiteral("Backspace"))
            QTest::keyClick(form, Qt::Key_Backspace);
        else if (name == QStringLiteral("Copy"))
            QTest::keyClick(form, Qt::Key_C, Qt::ControlModifier);
        else if (name == QStringLiteral("Paste"))
            QTest::keyClick(form, Qt::Key_V, Qt::ControlModifier);
        // The X server gives these control keys their control characters as text.
        else if (name == QStringLiteral("Ctrl+A"))
            QTest::sendKeyEvent(QTest::Click, form, Qt::Key_A, QStringLiteral("\x01"),
                                Qt::ControlModifier);
        else if (name == QStringLiteral("Ctrl+Z"))
            QTest::sendKeyEvent(QTest::Click, form, Qt::Key_Z, QStringLiteral("\x1a"),
                                Qt::ControlModifier);
        else if (name == QStringLiteral("Ctrl+J"))
            QTest::sendKeyEvent(QTest::Click, form, Qt::Key_J, QStringLiteral("\n"),
                                Qt::ControlModifier);
        else if (name == QStringLiteral("Keypad Enter"))
            QTest::sendKeyEvent(QTest::Click, form, Qt::Key_Enter, QStringLiteral("\r"),
                                Qt::KeypadModifier);
        else if (name == QStringLiteral("Ctrl+M"))
            QTest::sendKeyEvent(QTest::Click, form, Qt::Key_M, QStringLiteral("\r"),
                                Qt::ControlModifier);
        else
            FAIL() << "unknown key " << name.toStdString();
    }

    QString Row(int row) const {
        QString text = Form->Machine.Text().CellRow(row);
        while (text.endsWith(u' '))
            text.chop(1);
        return text;
    }

    QString AnswerRow() const { return Row(Form->Machine.Text().Rows - 1).trimmed(); }

    // Events are processed while waiting, in turns of at most 10 ms, because a plain sleep would
    // stop the window's own work. After 20 seconds the wait gives up. The state is asked once more
    // for the result, so a run that ends right at the deadline still counts as finished.
    bool WaitUntilIdle() {
        QDeadlineTimer deadline(20000);
        while (Form->IsBusy() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return !Form->IsBusy();
    }

    // Types a macro as a user would: DEF, the name line, the lines with Enter between them but not
    // after the last, and DEF again to store it. The window must be idle and outside DEF mode,
    // since DEF switches the mode both ways. The name should be new: for an existing macro the
    // stored lines open, and the text would be typed into those.
    void DefineMacro(const QString& name, const QStringList& lines) {
        Do({QStringLiteral("[DEF]"), name, QStringLiteral("{Enter}")});
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                Do({QStringLiteral("{Enter}")});
            Do({lines.at(i)});
        }
        Do({QStringLiteral("[DEF]")});
    }

    // Declared before Form and therefore destroyed after it, so the folder outlives the window
    // that uses it.
    QTemporaryDir Home;
    QString Folder;
    std::unique_ptr<RTestForm> Form;
};

// --- Keys ---

struct KeyCase {
    const char* Name;
    QStringList Steps;
    QString Row0;   // the first row as shown, trailing blanks cut
    QString Answer; // the bottom row, trimmed
    // What the clipboard must hold after the steps. The default is the marker the test puts there
    // beforehand, so a case that names no text shows that its steps left the clipboard alone.
    QString Clipboard = QStringLiteral("(untouched)");
};

// What the window passes on to the machine, whose tests cover what the keys then do: clicks
// on the face by the key's caption, and the physical keyboard's events as Qt delivers them.
TEST_F(CalcFormTest, ClicksAndPhysicalKeysReachTheMachine) {
    const QString untouched = QStringLiteral("(untouched)");
    const KeyCase cases[] = {
        {"typed line", {"1+2", "{Enter}"}, "1+2", "3"},
        {"on-screen keys", {"[1]", "[+]", "[2]", "[enter]"}, "1+2", "3"},
        {"the keypad's enter", {"6*7", "{Keypad Enter}"}, "6*7", "42"},
        {"ctrl+m is enter", {"2+2", "{Ctrl+M}"}, "2+2", "4"},
        {"a line break is shown as the mark", {"1", "{Ctrl+J}", "2"}, "1?2", ""},
        {"keys without a meaning put nothing",
         {"1", "{Escape}", "{Tab}", "{Ctrl+A}", "{Ctrl+Z}", "2"},
         "12",
         ""},
        {"delete, home and end",
         {"12345", "{Home}", "{Delete}", "{End}", "{Left}", "{Delete}", "6"},
         "2346",
         ""},
        {"letters without a glyph", {u"\u00E9\u20AC"_qs}, "??", ""},
        {"letters are capitals", {"abc"}, "ABC", ""},
        {"backspace", {"123", "[bs]", "{Backspace}"}, "1", ""},
        {"shift held gives the shifted key", {"{Shift}", "[&]", "{/Shift}", "[7]"}, "&7", ""},
        {"ctrl+c copies the answer", {"2^10", "{Enter}", "{Copy}"}, "2^10", "1024", "1024"},
        {"ctrl+v pastes", {"{Paste}"}, "(UNTOUCHED)", "", "(untouched)"},
        {"physical arrows move without a fresh line", {"12", "{Left}", "{Left}", "9"}, "912", ""},
        {"up and down", {"[DEF]", "$A", "{Enter}", "1", "{Enter}", "2", "{Up}", "3"}, "13", ""},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        QGuiApplication::clipboard()->setText(untouched);
        Do(c.Steps);
        EXPECT_EQ(Row(0), c.Row0);
        EXPECT_EQ(AnswerRow(), c.Answer);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.Clipboard);
        EXPECT_FALSE(Form->Machine.IsShiftOn() || Form->KeyNamed("SpeedButton8")->Caption() != "7")
            << "the keyboard is left shifted";
    }
    // A held Shift key repeats as a release and a press, both marked as repeats: the shift
    // stays on until the key really goes up.
    Start();
    QTest::keyPress(Form.get(), Qt::Key_Shift, Qt::ShiftModifier);
    for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
        QKeyEvent repeat(type, Qt::Key_Shift, Qt::ShiftModifier, QString(), true);
        QApplication::sendEvent(Form.get(), &repeat);
    }
    EXPECT_TRUE(Form->Machine.IsShiftOn());
    QTest::keyRelease(Form.get(), Qt::Key_Shift);
    EXPECT_FALSE(Form->Machine.IsShiftOn());
}

TEST_F(CalcFormTest, ShiftChangesTheCaptionsOfItsKeysOnly) {
    RTestForm& form = Start();
    Do({"{Shift}"});
    EXPECT_TRUE(form.Machine.IsShiftOn());
    EXPECT_EQ(form.KeyNamed("SpeedButton53")->Caption(), "paste");
    EXPECT_EQ(form.KeyNamed("SpeedButton79")->Caption(), "reset");
    EXPECT_EQ(form.KeyNamed("SpeedButton8")->Caption(), "&");
    EXPECT_EQ(form.KeyNamed("SpeedButton26")->Caption(), "|");
    EXPECT_EQ(form.KeyNamed("SpeedButton14")->Caption(), "Q");
    EXPECT_EQ(form.KeyNamed("SpeedButton59")->Caption(), "7");
    Do({"{/Shift}"});
    EXPECT_FALSE(form.Machine.IsShiftOn());
    EXPECT_EQ(form.KeyNamed("SpeedButton53")->Caption(), "copy");
    EXPECT_EQ(form.KeyNamed("SpeedButton79")->Caption(), "clear");

    // Shifted captions against the unshifted ones, over the whole table. A screen reader reads
    // the caption the key shows, and reads both shift keys as on.
    Do({"[shift]"});
    for (const RKeyDef& def : CalculatorKeys()) {
        RCalcKey* key = form.KeyNamed(def.Name);
        EXPECT_EQ(key->Caption(), def.ShiftedCaption) << def.Name;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(key);
        ASSERT_NE(read, nullptr) << def.Name;
        EXPECT_EQ(read->text(QAccessible::Name), AccessibleKeyName(def.ShiftedCaption)) << def.Name;
        EXPECT_EQ(read->text(QAccessible::Description), def.Caption == "shift" ? "on" : "")
            << def.Name;
    }
    EXPECT_EQ(form.KeyNamed("SpeedButton75")->accessibleName(), "Left");
    // A character typed with shift lets it go, and the names follow.
    Do({"[!]"});
    EXPECT_EQ(form.KeyNamed("SpeedButton52")->accessibleDescription(), "");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.KeyNamed("SpeedButton2"))
                  ->text(QAccessible::Name),
              "1");
    EXPECT_EQ(Row(0), "!");
}

// --- Macro runs on the calculation thread ---

// The window runs a macro on a thread of its own and hands its end back to the machine: an
// answer, a warning, and a fault raised on that thread.
TEST_F(CalcFormTest, MacrosRunOnTheCalculationThread) {
    RTestForm& form = Start();
    DefineMacro("$FIVE", {"X=5"});
    DefineMacro("$WARN", {"Y=1/0", "Y=2"});
    DefineMacro("$FAULT", {"Z=1E300", "Z=Z*Z"});

    struct RunCase {
        QString Line;
        QString Answer;
        double LastAnswer;
        bool ErrorDetail;
    };
    const RunCase cases[] = {
        {"$FIVE", "5", 5, false},
        {"$WARN", "ERROR F", 5, true},
        {"$FAULT", "ERROR F", 5, true},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        Do({c.Line, "{Enter}"});
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(AnswerRow(), c.Answer);
        EXPECT_EQ(form.LastAnswer(), c.LastAnswer);
        EXPECT_EQ(form.SpeedButton80->isEnabled(), c.ErrorDetail);
        EXPECT_TRUE(form.ErrorBoxes.isEmpty());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // The fault that ended the last run is named in the messages.
    EXPECT_TRUE(form.Machine.Evaluator->Messages.join('\n').contains("Floating point overflow"))
        << form.Machine.Evaluator->Messages.join('\n').toStdString();
}

// Waits until the process has used a fifth of a second of processor time more than at the
// call: only a macro spinning on the calculation thread gets there while this thread waits.
bool WaitForTheRunToSpin() {
    const std::clock_t wanted = std::clock() + CLOCKS_PER_SEC / 5;
    QDeadlineTimer deadline(60000);
    while (std::clock() < wanted && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        // Asleep, this thread adds next to nothing to the processor time.
        QThread::msleep(10);
    }
    return std::clock() >= wanted;
}

// The error detail window's text as it opens from its button.
QString ErrorDetailShown(RTestForm& form) {
    QString shown;
    QTimer::singleShot(0, &form, [&shown] {
        if (auto* dialog = qobject_cast<TForm3*>(QApplication::activeModalWidget())) {
            shown = dialog->Memo1->toPlainText();
            dialog->close();
        }
    });
    form.SpeedButton80->click();
    return shown;
}

// A line that calls a macro runs on the calculation thread as a macro does: the window is busy
// and its keys dead, OFF breaks it 200 calls deep and every caller stops with it; a call too
// deep and calls the compiler refuses reach the answer row, with their messages in the error
// detail.
TEST_F(CalcFormTest, LinesThatCallMacrosRunOnTheCalculationThread) {
    RTestForm& form = Start();
    DefineMacro("$SPIN",
                {"%IF:$1>0", "D=$1", "X=$SPIN($1-1)", "%ELSE", "%WHILE:1", "%WEND", "%ENDIF"});
    DefineMacro("$DEEP", {"X=$DEEP($1+1)"});
    Do({"6*7", "{Enter}", "Y=1+$SPIN(200)", "{Enter}"});
    ASSERT_TRUE(form.IsBusy());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    EXPECT_FALSE(form.SpeedButton80->isEnabled());
    ASSERT_TRUE(WaitForTheRunToSpin());
    const QString before = Row(0);
    Do({"123", "[4]", "[enter]", "[DEF]"});
    EXPECT_EQ(Row(0), before) << "the keys are dead while the line runs";
    form.KeyNamed("SpeedButton70")->click();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(AnswerRow(), "BREAK");
    EXPECT_EQ(form.LastAnswer(), 42.0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Do({"D", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "1") << "the 200 calls ran before the break";
    Do({"Y", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "0") << "every caller stopped with the innermost";

    struct RunCase {
        QString Line;
        QString Answer;
        QString Detail;
    };
    const RunCase cases[] = {
        {"$DEEP(1)", "ERROR 83",
         "? ERROR     Group: 0 Pointer:000005 calls nested deeper than 1000 in $DEEP  [$DEEP:1]"},
        {"$NOSUCH(1)", "ERROR 13", "$NOSUCH(1)\n(E) Unknown macro :$NOSUCH"},
        {"$DEEP(1,2,3,4,5,6,7,8,9,10)", "ERROR 14",
         "$DEEP(1,2,3,4,5,6,7,8,9,10)\n(E) Too many arguments :$DEEP"},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        Do({c.Line, "{Enter}"});
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(AnswerRow(), c.Answer);
        ASSERT_TRUE(form.SpeedButton80->isEnabled());
        EXPECT_EQ(ErrorDetailShown(form), c.Detail);
    }
}

// "Trace the next run" in the window's menu: a checkable entry that shows the machine's state,
// and whose run puts its trace into the error detail window, turning itself off.
TEST_F(CalcFormTest, TraceTheNextRunFromTheMenu) {
    RTestForm& form = Start();
    DefineMacro("$F", {"Y = $1 * 2"});
    QMenu* menu = form.WindowMenu();
    QAction* trace = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == "&Trace the next run")
            trace = action;
    }
    ASSERT_NE(trace, nullptr);
    EXPECT_TRUE(trace->isCheckable());
    emit menu->aboutToShow();
    EXPECT_FALSE(trace->isChecked());
    trace->trigger();
    EXPECT_TRUE(form.Machine.IsTraceNextRunOn());
    emit menu->aboutToShow();
    EXPECT_TRUE(trace->isChecked());

    Do({"1+2", "{Enter}"});
    EXPECT_TRUE(form.Machine.IsTraceNextRunOn()) << "a line without calls runs no macro";
    Do({"Z=$F(4)+1", "{Enter}"});
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(AnswerRow(), "9");
    emit menu->aboutToShow();
    EXPECT_FALSE(trace->isChecked());
    EXPECT_EQ(ErrorDetailShown(form),
              QStringList({TraceHeading, "line  Z=$F(4)+1  -> calls $F(4)",
                           "  $F:1  Y = $1 * 2  -> 8", "line  Z=$F(4)+1  -> 9"})
                  .join(u'\n'));

    // Unchecked from the menu before a run, the option traces nothing.
    trace->trigger();
    trace->trigger();
    EXPECT_FALSE(form.Machine.IsTraceNextRunOn());
    Do({"$F(1)", "{Enter}"});
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_FALSE(form.SpeedButton80->isEnabled());
}

TEST_F(CalcFormTest, OffBreaksAnEndlessMacroAndKeysAreDeadMeanwhile) {
    RTestForm& form = Start();
    DefineMacro("$LOOP", {"I=0", "%WHILE:1", "I=I+1", "%WEND"});
    Do({"7*6", "{Enter}"});
    Do({"$LOOP", "{Enter}"});
    ASSERT_TRUE(form.IsBusy());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);

    const QString before = Row(0);
    Do({"123", "[4]", "[enter]", "[DEF]", "{Enter}", "[shift]", "[clear]"});
    EXPECT_EQ(Row(0), before);
    EXPECT_FALSE(form.Machine.IsShiftOn());
    EXPECT_EQ(form.KeyNamed("SpeedButton52")->accessibleDescription(), "")
        << "a dead shift key reads as on";
    EXPECT_EQ(form.Machine.State.Macros.size(), 1);

    form.KeyNamed("SpeedButton70")->click();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(AnswerRow(), "BREAK");
    EXPECT_EQ(form.LastAnswer(), 42.0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(QFile::exists(Folder + "SNAPSHOT.DAT"));

    // Not busy any more: OFF shuts down and saves.
    form.KeyNamed("SpeedButton70")->click();
    EXPECT_TRUE(QFile::exists(Folder + "SNAPSHOT.DAT"));
}

// --- Lifecycle ---

TEST_F(CalcFormTest, FirstStartCreatesTheFolderAndOffSavesTheState) {
    QString nested = Home.path() + QStringLiteral("/no/such/Documents/NUMERANT/");
    // Several levels of this path are missing, so the start has to create the parents too and not
    // just the last folder.
    Folder = nested;
    RTestForm& form = Start();
    EXPECT_TRUE(QDir(nested).exists());
    EXPECT_EQ(ReadLines(nested + "ZT.LOG").size(), 1);
    EXPECT_TRUE(ReadLines(nested + "ZT.LOG").at(0).endsWith(" Start"));

    form.move(40, 30);
    form.KeyNamed("SpeedButton70")->click();
    EXPECT_TRUE(form.isHidden());
    EXPECT_TRUE(QFile::exists(nested + "SNAPSHOT.DAT"));
    EXPECT_FALSE(QFile::exists(nested + "MACRO.DAT")) << "nothing changed the macros";
    // X and Y are the window's place when OFF was clicked, here the one set by move. No CONFIG.DAT
    // was there to read, so the other two lines show the defaults: no user format, and LOG at 1.
    EXPECT_EQ(ReadLines(nested + "CONFIG.DAT"), QStringList({"X,40", "Y,30", "FORMAT,", "LOG,1"}));
    const QStringList log = ReadLines(nested + "ZT.LOG");
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log.at(1).endsWith(" End"));
}

// A damaged file ends the window's start with its error, and no file changes.
TEST_F(CalcFormTest, ADamagedFileStopsTheStartAndNoFileChanges) {
    const QByteArray damaged("<VAR>\r\nA,1\r\n<ARRAY>\r\n</ARRAY>\r\n");
    const QByteArray log("earlier run\r\n");
    ASSERT_TRUE(QDir().mkpath(Folder));
    for (const auto& [name, bytes] :
         {std::pair{"SNAPSHOT.DAT", damaged}, std::pair{"ZT.LOG", log}}) {
        QFile file(Folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    try {
        Start();
        ADD_FAILURE() << "the window started";
    } catch (const RDataFileError& error) {
        EXPECT_EQ(error.Message(), Folder + "SNAPSHOT.DAT line 3: <ARRAY> comes before </VAR>");
    }
    EXPECT_EQ(QDir(Folder).entryList(QDir::Files, QDir::Name),
              QStringList({"SNAPSHOT.DAT", "ZT.LOG"}));
    EXPECT_EQ(ReadBytes(Folder + "SNAPSHOT.DAT"), damaged);
    EXPECT_EQ(ReadBytes(Folder + "ZT.LOG"), log);
}

// Files as earlier versions wrote them start the window, and OFF writes back all they held.
TEST_F(CalcFormTest, FilesOfEarlierVersionsStartAndOffKeepsWhatTheyHeld) {
    QDir().mkpath(Folder);
    WriteLines(Folder + "SNAPSHOT.DAT", {"<VERSION>", "01000000", "</VERSION>", "<THEME>", "dark",
                                         "</THEME>", "<VAR>", "R,2", "</VAR>"});
    WriteLines(Folder + "MACRO.DAT", {"$AREA", "A=PAI*R^2", "\\END", "X=2", "Y=3", "\\END"});
    WriteLines(Folder + "CONFIG.DAT", {"X,0", "THEME,dark", "FORMAT,%.3f m", "LOG,1"});
    RTestForm& form = Start();
    Do({"$AREA", "{Enter}"});
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(AnswerRow(), "12.566 M");
    DefineMacro("$B", {"B=1"});
    ASSERT_TRUE(form.Shutdown());

    const QStringList snapshot = ReadLines(Folder + "SNAPSHOT.DAT");
    EXPECT_EQ(snapshot.mid(3), QStringList({"<VAR>", "R,2", "A,12.5663706143592", "</VAR>",
                                            "<ARRAY>", "</ARRAY>", "<THEME>", "dark", "</THEME>"}));
    EXPECT_EQ(ReadLines(Folder + "MACRO.DAT"),
              QStringList({"\\$AREA", "A=PAI*R^2", "\\END", "\\X=2", "Y=3", "\\END", "\\$B", "B=1",
                           "\\END"}));
    EXPECT_EQ(ReadLines(Folder + "CONFIG.DAT").mid(2), QStringList({"FORMAT,\"%.3f m\"", "LOG,1"}));
}

TEST_F(CalcFormTest, ShutdownThatCannotWriteKeepsRunning) {
    RTestForm& form = Start();
    Do({"X=3", "{Enter}"});
    // A folder where the snapshot should go cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(Folder + "SNAPSHOT.DAT"));
    // The window has to be visible beforehand, or the check that a failed shutdown leaves it open
    // would prove nothing.
    form.show();
    EXPECT_FALSE(form.Shutdown());
    ASSERT_EQ(form.ErrorBoxes.size(), 1);
    EXPECT_TRUE(form.ErrorBoxes.at(0).contains("SNAPSHOT.DAT"));
    EXPECT_TRUE(form.isVisible());
    // A snapshot that cannot be written ends the save: no End line goes into the log, and
    // CONFIG.DAT is not written either.
    EXPECT_FALSE(ReadLines(Folder + "ZT.LOG").last().endsWith(" End"));
    EXPECT_FALSE(QFile::exists(Folder + "CONFIG.DAT"));
    // Once the cause is gone, OFF saves.
    ASSERT_TRUE(QDir(Folder + "SNAPSHOT.DAT").removeRecursively());
    // The failed attempt leaves nothing that blocks a later one: the same window can be shut down
    // again.
    EXPECT_TRUE(form.Shutdown());
    EXPECT_TRUE(QFile::exists(Folder + "CONFIG.DAT"));
}

TEST_F(CalcFormTest, EndOfSessionWhileASaveErrorIsShownAddsNoSecondBox) {
    RTestForm& form = Start();
    ASSERT_TRUE(QDir().mkpath(Folder + "SNAPSHOT.DAT"));
    form.show();
    // As the window is wired at start: the end of the session saves like OFF.
    RSessionEndNotifier sessionEnd;
    QObject::connect(&sessionEnd, &RSessionEndNotifier::SessionEnding, &form,
                     [&form] { form.Shutdown(); });
    // Slots run in the order they were connected. The spy comes after the shutdown slot, so once
    // its count has grown, Shutdown has already answered that signal.
    QSignalSpy ending(&sessionEnd, &RSessionEndNotifier::SessionEnding);
    // Runs inside the first Shutdown, while its error box counts as open. Each signal is awaited
    // before the next is raised, so the two requests arrive one by one. An assertion that fails
    // here leaves only this lambda.
    form.WhileErrorBoxOpen = [&ending] {
        for (const int signalNumber : {SIGTERM, SIGHUP}) {
            const qsizetype before = ending.size();
            // A real signal is sent to the test program itself. By default either one would end
            // it, so the notifier must be alive at this point.
            ASSERT_EQ(::raise(signalNumber), 0);
            // The count is compared first, because wait sees only signals that come after it has
            // begun, and this one may have arrived already.
            ASSERT_TRUE(ending.size() > before || ending.wait(5000));
        }
    };
    EXPECT_FALSE(form.Shutdown());
    // Both requests reached the window, so the single box below is not due to a signal that got
    // lost.
    EXPECT_EQ(ending.size(), 2);
    EXPECT_EQ(form.ErrorBoxes.size(), 1) << "one box at a time";
    EXPECT_TRUE(form.isVisible());

    // Once that box is closed, the next request tries again and tells again.
    EXPECT_FALSE(form.Shutdown());
    // The hook was used up by the first box, so this one is recorded without raising signals
    // again.
    EXPECT_EQ(form.ErrorBoxes.size(), 2);
    ASSERT_TRUE(QDir(Folder + "SNAPSHOT.DAT").removeRecursively());
    EXPECT_TRUE(form.Shutdown());
}

TEST_F(CalcFormTest, ShutdownWhileAMacroRunsStopsItFirst) {
    RTestForm& form = Start();
    DefineMacro("$LOOP", {"I=0", "%WHILE:1", "I=I+1", "%WEND"});
    Do({"$LOOP", "{Enter}"});
    ASSERT_TRUE(form.IsBusy());
    EXPECT_TRUE(form.Shutdown());
    EXPECT_FALSE(form.Machine.Evaluator->IsRunning());
    EXPECT_TRUE(QFile::exists(Folder + "SNAPSHOT.DAT"));
    EXPECT_EQ(ReadLines(Folder + "MACRO.DAT").first(), "\\$LOOP");
}

// A close request of the window system ends the calculator as OFF does: a running macro is
// stopped, everything is saved, and the end is logged once, whichever way comes first.
TEST_F(CalcFormTest, ACloseRequestSavesAsOffDoes) {
    struct CloseCase {
        const char* Name;
        std::function<bool(RTestForm&)> Close;
    };
    const CloseCase cases[] = {
        {"the window manager's close",
         [](RTestForm& form) { return form.windowHandle()->close(); }},
        {"the widget's close", [](RTestForm& form) { return form.close(); }},
        {"OFF, then a close request",
         [](RTestForm& form) {
             form.KeyNamed("SpeedButton70")->click();
             return form.close() && form.isHidden();
         }},
        {"the end of the session, then a close request",
         [](RTestForm& form) {
             RSessionEndNotifier sessionEnd;
             QObject::connect(&sessionEnd, &RSessionEndNotifier::SessionEnding, &form,
                              [&form] { form.Shutdown(); });
             QSignalSpy ending(&sessionEnd, &RSessionEndNotifier::SessionEnding);
             ::raise(SIGTERM);
             return ending.wait(5000) && form.isHidden() && form.close();
         }},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(Folder).removeRecursively();
        RTestForm& form = Start();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        Do({"X=3", "{Enter}"});
        DefineMacro("$M", {"X*2"});
        EXPECT_TRUE(c.Close(form));
        EXPECT_TRUE(form.isHidden());
        EXPECT_TRUE(ReadLines(Folder + "SNAPSHOT.DAT").contains("X,3"));
        EXPECT_EQ(ReadLines(Folder + "MACRO.DAT"), QStringList({"\\$M", "X*2", "\\END"}));
        const QStringList log = ReadLines(Folder + "ZT.LOG");
        EXPECT_EQ(log.filter(QRegularExpression(" End$")).size(), 1)
            << log.join('\n').toStdString();
        EXPECT_TRUE(form.ErrorBoxes.isEmpty());
    }
}

TEST_F(CalcFormTest, ACloseRequestThatCannotSaveKeepsTheWindowOpen) {
    RTestForm& form = Start();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(QDir().mkpath(Folder + "SNAPSHOT.DAT"));
    EXPECT_FALSE(form.windowHandle()->close());
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(form.ErrorBoxes.size(), 1);
    EXPECT_TRUE(form.ErrorBoxes.at(0).contains("SNAPSHOT.DAT"));
    EXPECT_FALSE(ReadLines(Folder + "ZT.LOG").last().endsWith(" End"));
    ASSERT_TRUE(QDir(Folder + "SNAPSHOT.DAT").removeRecursively());
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(QFile::exists(Folder + "SNAPSHOT.DAT"));
    EXPECT_TRUE(ReadLines(Folder + "ZT.LOG").last().endsWith(" End"));
}

TEST_F(CalcFormTest, ACloseRequestWhileAMacroRunsStopsItFirst) {
    RTestForm& form = Start();
    form.show();
    DefineMacro("$LOOP", {"I=0", "%WHILE:1", "I=I+1", "%WEND"});
    Do({"$LOOP", "{Enter}"});
    ASSERT_TRUE(form.IsBusy());
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.Machine.Evaluator->IsRunning());
    EXPECT_EQ(ReadLines(Folder + "MACRO.DAT").first(), "\\$LOOP");
    EXPECT_TRUE(ReadLines(Folder + "ZT.LOG").last().endsWith(" End"));
}

// Ctrl+Z and the first entry of the window's menu take back the last reset, clear of a macro
// or import, and the entry names what it takes back.
TEST_F(CalcFormTest, CtrlZAndTheMenuUndoTheLastStep) {
    RTestForm& form = Start();
    QMenu* menu = form.WindowMenu();
    QAction* undo = menu->actions().first();
    const auto shown = [menu, undo] {
        emit menu->aboutToShow();
        return (undo->isEnabled() ? QStringLiteral("on ") : QStringLiteral("off ")) + undo->text();
    };
    EXPECT_EQ(shown(), "off &Undo\tCtrl+Z");

    Do({"X=5", "{Enter}"});
    DefineMacro("$A", {"A=1"});
    DefineMacro("$B", {"B=2"});
    Do({"[shift]", "[reset]"});
    EXPECT_TRUE(form.Machine.State.Macros.isEmpty());
    EXPECT_EQ(shown(), "on &Undo reset\tCtrl+Z");
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(form.Machine.State.Macros.size(), 2);
    EXPECT_EQ(form.Machine.State.Macros.at(1), RMacro({"$B", {"B=2"}}));
    Do({"X", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "5");
    EXPECT_EQ(shown(), "off &Undo\tCtrl+Z");

    // In DEF mode, from the menu.
    Do({"[DEF]", "$A", "{Enter}", "{End}", "+1", "[clear]"});
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(shown(), "on &Undo clear $A\tCtrl+Z");
    undo->trigger();
    EXPECT_EQ(Row(0), "A=1+1");
    EXPECT_EQ(form.Machine.Text().CursorColumn, 5);
    Do({"[DEF]"});

    // An import through the configuration dialog.
    const QString file = Home.filePath("import.txt");
    WriteLines(file, {"\\$B", "B=20", "\\END", "\\$C", "C=3", "\\END"});
    QTimer::singleShot(0, &form, [&form, file] {
        form.Form2->ImportMacroFile(file);
        form.Form2->Button1->click();
    });
    form.KeyNamed("SpeedButton81")->click();
    ASSERT_EQ(form.Machine.State.Macros.size(), 3);
    EXPECT_EQ(shown(), "on &Undo import\tCtrl+Z");
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form.Machine.State.Macros, RMacroList({{"$A", {"A=1+1"}}, {"$B", {"B=2"}}}));

    // The data that came back is what OFF saves.
    form.KeyNamed("SpeedButton70")->click();
    EXPECT_EQ(ReadLines(Folder + "MACRO.DAT"),
              QStringList({"\\$A", "A=1+1", "\\END", "\\$B", "B=2", "\\END"}));
    EXPECT_TRUE(ReadLines(Folder + "SNAPSHOT.DAT").contains("X,5"));
}

// --- The window ---

TEST_F(CalcFormTest, WindowShapeKeysAndNames) {
    RTestForm& form = Start();
    EXPECT_EQ(form.windowTitle(), "ZT-9");
    EXPECT_EQ(form.size(), QSize(560, 250));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.mask(), BodyOutline());
    // The point (0, 0) lies in a corner cut off by the rounding, while (8, 0) is on the top edge
    // beside it.
    EXPECT_FALSE(BodyOutline().contains(QPoint(0, 0)));
    EXPECT_TRUE(BodyOutline().contains(QPoint(8, 0)));
    // The outline reaches one row below the window, whose last row is 249. A mask may extend
    // beyond its window.
    EXPECT_TRUE(BodyOutline().contains(QPoint(280, 250)));

    const QList<RCalcKey*> keys = form.findChildren<RCalcKey*>();
    EXPECT_EQ(keys.size(), 83);
    // KeyNamed finds a key by its object name, so two keys with one name could not be told apart.
    // As many different names as keys rules that out.
    QSet<QString> names;
    for (const RCalcKey* key : keys) {
        SCOPED_TRACE(key->objectName().toStdString());
        names.insert(key->objectName());
        // A key that took the focus when clicked would draw the physical keyboard's input away
        // from the window.
        EXPECT_EQ(key->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(key->accessibleName().isEmpty());
        EXPECT_TRUE(QRect(0, 0, 560, 250).contains(key->geometry()));
    }
    EXPECT_EQ(names.size(), 83);
    EXPECT_EQ(form.KeyNamed("SpeedButton66")->geometry(), QRect(528, 160, 25, 73));
    EXPECT_EQ(form.KeyNamed("SpeedButton54")->accessibleName(), "Space");
    EXPECT_EQ(form.KeyNamed("SpeedButton75")->accessibleName(), "Left");
    EXPECT_EQ(form.KeyNamed("SpeedButton81")->toolTip(), "Configuration");
    EXPECT_EQ(form.KeyNamed("SpeedButton80")->toolTip(), "Error detail");
    EXPECT_EQ(form.KeyNamed("SpeedButton82")->toolTip(), "User Manual");
    EXPECT_EQ(form.Display->geometry(), QRect(8, 8, 400, 100));
    EXPECT_EQ(form.Display->focusPolicy(), Qt::NoFocus);

    // A screen reader finds one frame, and in it the display as text at the display's place.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "ZT-9");
    QAccessibleInterface* display = QAccessible::queryAccessibleInterface(form.Display);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->role(), QAccessible::EditableText);
    EXPECT_EQ(display->text(QAccessible::Name), "Display");
    EXPECT_EQ(display->parent()->object(), &form);
    ASSERT_NE(display->textInterface(), nullptr);
}

// What a screen reader reads of the display through a calculation, an error and DEF mode.
TEST_F(CalcFormTest, DisplayReadsAsAScreenReaderHearsIt) {
    RTestForm& form = Start();
    QAccessibleInterface* display = QAccessible::queryAccessibleInterface(form.Display);
    ASSERT_NE(display, nullptr);
    QAccessibleTextInterface* text = display->textInterface();
    ASSERT_NE(text, nullptr);
    // Reads the whole text anew at each call, so one lambda serves for all states of the display.
    const auto all = [text] { return text->text(0, text->characterCount()); };

    Do({"1+2*3"});
    // The rows are joined by line feeds without their trailing blanks, so one filled row and two
    // empty ones give "1+2*3\n\n". The cursor position 5 is the place behind the last character.
    EXPECT_EQ(all(), "1+2*3\n\n");
    EXPECT_EQ(text->cursorPosition(), 5);
    Do({"{Enter}"});
    // Blanks in front are kept because they carry the alignment: 23 of them and the "7" fill the
    // bottom row.
    EXPECT_EQ(all(), "1+2*3\n\n" + QString(23, u' ') + "7");
    Do({"1/0", "{Enter}"});
    EXPECT_EQ(all().split(u'\n').last().trimmed(), "ERROR F");
    EXPECT_EQ(display->text(QAccessible::Description), "");

    Do({"[DEF]"});
    EXPECT_EQ(display->text(QAccessible::Description), "DEF mode");
    Do({"$AREA", "[enter]"});
    // The description names the mode and, once a name line has been entered, the macro being
    // edited; outside DEF mode it is empty.
    EXPECT_EQ(display->text(QAccessible::Description), "DEF mode, $AREA");
    Do({"R=2"});
    EXPECT_EQ(all(), "R=2\n\n");
    Do({"[DEF]"});
    EXPECT_EQ(display->text(QAccessible::Description), "");
}

TEST_F(CalcFormTest, FirstPaintRestoresASavedPlaceOnAScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct PlaceCase {
        int X;
        int Y;
        bool Restored;
    };
    // The second place lies 5000 pixels beyond the right edge of the primary screen, as if it had
    // been saved on a screen since removed. The window must not go where nobody can reach it.
    const PlaceCase cases[] = {{100, 50, true}, {screen.width() + 5000, 10, false}};
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.X);
        QDir().mkpath(Folder);
        WriteLines(Folder + "CONFIG.DAT",
                   {QStringLiteral("X,%1").arg(c.X), QStringLiteral("Y,%1").arg(c.Y)});
        RTestForm& form = Start();
        // Taken before the first paint, because the saved place is applied only then. A place that
        // is refused leaves the window here.
        const QPoint centred = form.pos();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Paints at once, so the checks below do not depend on when the window system asks for the
        // first paint.
        form.repaint();
        EXPECT_FALSE(form.RestorePositionPending);
        EXPECT_EQ(form.pos(), c.Restored ? QPoint(c.X, c.Y) : centred);
        Form.reset();
    }
}

TEST(BodyPicture, EachRatioIsDrawnAtItsOwnResolution) {
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage body = RenderCalculatorBody(DisplayPlace, ratio);
        EXPECT_EQ(body.size(), QSize(qCeil(BodyWidth * ratio), qCeil(BodyHeight * ratio)));
        EXPECT_EQ(body.devicePixelRatio(), ratio);
    }
}

// The start-up thread and the window's thread share the drawing of the body in bands: the
// picture must be the one drawing's to the pixel, whoever draws which band.
TEST(BodyPicture, BandsDrawnByTwoThreadsAreTheWholeDrawing) {
    for (const qreal ratio : {1.0, 1.25, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage whole = RenderCalculatorBody(DisplayPlace, ratio);
        {
            RSharedBodyPicture shared(DisplayPlace, ratio);
            std::thread other([&shared] { shared.DrawBands(); });
            const QImage banded = shared.Finish();
            other.join();
            EXPECT_TRUE(banded == whole) << "drawn by two threads";
        }
        {
            RSharedBodyPicture shared(DisplayPlace, ratio);
            EXPECT_TRUE(shared.Finish() == whole) << "drawn by one";
        }
    }
}

TEST(BodyPicture, StartWorkLeftBeforeTheFirstFrameEnds) {
    // A window closed before its first paint: the thread's bands are given up, and nothing
    // waits for them.
    for (int i = 0; i < 3; ++i) {
        RStartWork work(DisplayPlace, 1.0);
        if (i == 1)
            work.Body().Abandon();
    }
    RStartWork work(DisplayPlace, 1.0);
    EXPECT_TRUE(work.Body().Finish() == RenderCalculatorBody(DisplayPlace, 1.0));
}

TEST_F(CalcFormTest, DoubleClickOpensAboutAndTheNextPressStartsNoDrag) {
    RTestForm& form = Start();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QWidget* opened = nullptr;
    // The dialog runs an event loop of its own inside the double click, so that call does not
    // return while the dialog is open. The timer fires within that loop, notes which dialog is up
    // and closes it with Escape; without it the test would hang.
    QTimer::singleShot(0, &form, [&opened] {
        opened = QApplication::activeModalWidget();
        if (opened != nullptr)
            QTest::keyClick(opened, Qt::Key_Escape);
    });
    QTest::mouseDClick(form.Display, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(opened, static_cast<QWidget*>(form.Form5))
        << "a double click on the display reaches the window";
    EXPECT_TRUE(form.IgnoreNextMouseDown);

    // The first press after the dialog only uses up the flag and starts no drag. The second, at
    // the same place, starts one, so the place itself is not what prevented it.
    QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(300, 240));
    EXPECT_FALSE(form.IgnoreNextMouseDown);
    EXPECT_FALSE(form.Dragging);
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(300, 240));

    QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(300, 240));
    EXPECT_TRUE(form.Dragging);
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(300, 240));
    EXPECT_FALSE(form.Dragging);
}

TEST_F(CalcFormTest, DialogButtonsOpenTheirDialogs) {
    RTestForm& form = Start();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Leaves messages behind, because without them the error detail button is disabled and a click
    // on it does nothing.
    Do({"1/0", "{Enter}"});
    // The dialogs may not exist before their first use.
    const std::pair<const char*, std::function<QWidget*()>> buttons[] = {
        {"SpeedButton81", [&form] { return static_cast<QWidget*>(form.Form2); }},
        {"SpeedButton83", [&form] { return static_cast<QWidget*>(form.Form6); }},
        {"SpeedButton80", [&form] { return static_cast<QWidget*>(form.Form3); }},
    };
    for (const auto& [name, dialog] : buttons) {
        SCOPED_TRACE(name);
        QWidget* opened = nullptr;
        // Set before the click, since the click returns only once the dialog has been closed.
        QTimer::singleShot(0, &form, [&opened] {
            opened = QApplication::activeModalWidget();
            if (opened != nullptr)
                QTest::keyClick(opened, Qt::Key_Escape);
        });
        form.KeyNamed(name)->click();
        // Checked on its own, because the comparison below would also hold if no dialog opened and
        // the window's pointer were still null.
        EXPECT_NE(opened, nullptr);
        EXPECT_EQ(opened, dialog());
    }
}

TEST_F(CalcFormTest, ArrayButtonRestsWhileAMacroRuns) {
    RTestForm& form = Start();
    DefineMacro("$LOOP", {"I=0", "%WHILE:1", "I=I+1", "%WEND"});
    Do({"$LOOP", "{Enter}"});
    ASSERT_TRUE(form.IsBusy());
    EXPECT_FALSE(form.KeyNamed("SpeedButton83")->isEnabled());
    EXPECT_FALSE(form.SpeedButton80->isEnabled());
    // Breaks the loop, which has no other end; without this click the wait would run into its
    // deadline.
    form.KeyNamed("SpeedButton70")->click();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(form.KeyNamed("SpeedButton83")->isEnabled());
}

TEST_F(CalcFormTest, OpacityFollowsTheApplicationState) {
    RTestForm& form = Start();
    // The handlers are called directly, so the test does not depend on the window system moving
    // the focus between programs.
    form.ApplicationEvents1Deactivate();
    // 100 of 255 is about 0.392. The tolerance leaves room for the rounding of a stored opacity.
    EXPECT_NEAR(form.windowOpacity(), 100.0 / 255.0, 0.01);
    form.ApplicationEvents1Activate();
    EXPECT_EQ(form.windowOpacity(), 1.0);
}

TEST_F(CalcFormTest, ManualKeySaysWhenTheManualCannotOpen) {
    RTestForm& form = Start();
    const QString manual = QCoreApplication::applicationDirPath() + "/ZT_Manual.PDF";
    QFile::remove(manual);
    {
        RFakeOpener opener(0);
        form.KeyNamed("SpeedButton82")->click();
        EXPECT_EQ(form.MessageBoxes, QStringList({ManualOpenErrorMessage(QString())}));
        EXPECT_TRUE(form.MessageBoxes.value(0).contains(manual + "\n"));
        EXPECT_TRUE(opener.Arguments().isEmpty()) << "a missing manual is not handed over";
    }

    QFile file(manual);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // 3 is xdg-open's answer when no program opens PDF files.
    for (const int status : {0, 3}) {
        SCOPED_TRACE(status);
        form.MessageBoxes.clear();
        RFakeOpener opener(status);
        QSignalSpy finished(form.ManualOpener, &RDocumentOpener::Finished);
        form.KeyNamed("SpeedButton82")->click();
        ASSERT_TRUE(finished.wait(30000));
        EXPECT_EQ(opener.Arguments(), manual + "\n");
        EXPECT_EQ(form.MessageBoxes,
                  status == 0 ? QStringList() : QStringList({ManualOpenErrorMessage(manual)}));
    }
    QFile::remove(manual);
}

// Without a mouse: F1 is the manual key, and the window's menu holds every button of the face
// and the About box, each resting when its button rests.
TEST_F(CalcFormTest, WindowButtonsAreReachableFromTheKeyboard) {
    RTestForm& form = Start();
    QMenu* menu = form.WindowMenu();
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->text());
    EXPECT_EQ(texts, QStringList({"&Undo\tCtrl+Z", "", "&Error detail", "&Configuration", "&Arrays",
                                  "&Trace the next run", "User &Manual\tF1", "A&bout", "", "&Hide",
                                  "O&ff"}));

    const auto enabled = [menu](const QString& text) {
        emit menu->aboutToShow();
        for (const QAction* action : menu->actions()) {
            if (action->text() == text)
                return action->isEnabled();
        }
        return false;
    };
    EXPECT_FALSE(enabled("&Error detail")) << "no messages yet";
    Do({"7/0", "{Enter}"});
    EXPECT_TRUE(enabled("&Error detail"));
    DefineMacro("$LOOP", {"I=0", "%WHILE:1", "I=I+1", "%WEND"});
    Do({"$LOOP", "{Enter}"});
    ASSERT_TRUE(form.IsBusy());
    EXPECT_FALSE(enabled("&Arrays")) << "the array dialog rests while a macro runs";
    form.KeyNamed("SpeedButton70")->click();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(enabled("&Arrays"));

    const QString manual = QCoreApplication::applicationDirPath() + "/ZT_Manual.PDF";
    QFile::remove(manual);
    form.MessageBoxes.clear();
    QTest::keyClick(&form, Qt::Key_F1);
    EXPECT_EQ(form.MessageBoxes, QStringList({ManualOpenErrorMessage(QString())}));

    // OFF from the menu saves and ends, as the key does.
    for (QAction* action : menu->actions()) {
        if (action->text() == "O&ff")
            action->trigger();
    }
    EXPECT_TRUE(QFile::exists(Folder + "SNAPSHOT.DAT"));
}

// Shift+F10 opens the menu, which takes the Shift key's release. The keys show their own
// captions again once it closes, and the next click on "clear" is no reset.
TEST_F(CalcFormTest, TheMenuOfShiftF10LeavesNoShiftBehind) {
    RTestForm& form = Start();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    Do({"X=5", "{Enter}", "{Shift}"});
    ASSERT_TRUE(form.Machine.IsShiftOn());
    // F10 alone, with Shift held: a click would release Shift as well.
    QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&form, &f10);
    QMenu* menu = form.WindowMenu();
    ASSERT_TRUE(menu->isVisible());

    // The application lists the open menu among its children, where a screen reader looks for
    // the object that has the focus.
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(menu);
    const int index = application->indexOfChild(read);
    ASSERT_GE(index, 0);
    EXPECT_EQ(application->child(index), read);
    EXPECT_EQ(read->parent(), application);

    QTest::keyRelease(menu, Qt::Key_Shift);
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_FALSE(menu->isVisible());
    EXPECT_EQ(application->indexOfChild(read), -1);
    EXPECT_FALSE(form.Machine.IsShiftOn());
    EXPECT_EQ(form.KeyNamed("SpeedButton79")->Caption(), "clear");
    Do({"[clear]", "X", "{Enter}"});
    EXPECT_EQ(AnswerRow(), "5");

    // A shift latched by its key on the face stays latched across the menu. The Menu key opens
    // it from its press, in turn with the keys before it; the window system's own context menu
    // event for that key, which overtakes them, opens nothing.
    Do({"[shift]"});
    QContextMenuEvent fromTheWindowSystem(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QCoreApplication::sendEvent(&form, &fromTheWindowSystem);
    EXPECT_FALSE(menu->isVisible());
    QTest::keyClick(&form, Qt::Key_Menu);
    ASSERT_TRUE(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(form.Machine.IsShiftOn());
}

} // namespace
