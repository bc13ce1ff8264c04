// The display as assistive technology reads it, through Qt's accessibility interfaces in
// process: its role, name, text, caret and strip, the cells' places on the screen, and the
// events each change sends.

#include "display/calc_panel.h"
#include "display/display_announcer.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to live in the namespace of
// QString. These macros open that namespace when Qt is built with one and expand to nothing
// otherwise. With it, a failed comparison prints the quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// News reduced to text for comparison: "insert 0 '1'", "remove 0 '12'", "replace 3 '4'>'56'",
// "caret 2", "description", "answer '7'".
QStringList Described(const std::vector<RDisplayNews>& news) {
    QStringList out;
    for (const RDisplayNews& item : news) {
        switch (item.What) {
        case RDisplayNews::Kind::TextInserted:
            out.append(QStringLiteral("insert %1 '%2'").arg(item.Position).arg(item.Inserted));
            break;
        case RDisplayNews::Kind::TextRemoved:
            out.append(QStringLiteral("remove %1 '%2'").arg(item.Position).arg(item.Removed));
            break;
        case RDisplayNews::Kind::TextReplaced:
            // The two texts go in through one arg call, which fills both places in a single pass.
            // Chained calls would take a "%3" inside the removed text for a place marker.
            out.append(QStringLiteral("replace %1 '%2'>'%3'")
                           .arg(item.Position)
                           .arg(item.Removed, item.Inserted));
            break;
        case RDisplayNews::Kind::CaretMoved:
            out.append(QStringLiteral("caret %1").arg(item.Position));
            break;
        case RDisplayNews::Kind::DescriptionChanged:
            out.append(QStringLiteral("description"));
            break;
        case RDisplayNews::Kind::Answer:
            out.append(QStringLiteral("answer '%1'").arg(item.Inserted));
            break;
        case RDisplayNews::Kind::Focus:
            out.append(QStringLiteral("focus"));
            break;
        }
    }
    return out;
}

// Answers are right-aligned in rows of 24 columns, so the expected texts pad with 24 minus the
// answer's length: 23 blanks before "7".
QString Blanks(int n) {
    return QString(n, u' ');
}

// Brings the display into the answer state, where EditMode is 0. The redraw comes last so that it
// works from both the new result and the new mode.
void ShowAnswer(RDisplayText& text, const QString& answer) {
    text.ShowResult(answer);
    text.EditMode = 0;
    text.Redraw();
}

// The panel in a shown window at a known place, as the calculator has it.
class AccessibleDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // The panel was given the text in its constructor; this sets the opposite link, so that
        // changes to the text reach the panel. It has to precede any change a test makes.
        Shown.SetView(Panel);
        Window.setFixedSize(560, 250);
        Window.move(100, 50);
        // CharactersSitInTheirCellsOnTheScreen works out its origin from this same (8, 8), so the
        // two must change together.
        Panel->move(8, 8);
        Panel->setAccessibleName(QStringLiteral("Display"));
        Window.show();
    }

    QAccessibleInterface* Interface() const { return QAccessible::queryAccessibleInterface(Panel); }
    QAccessibleTextInterface* Text() const { return Interface()->textInterface(); }
    QString AllText() const { return Text()->text(0, Text()->characterCount()); }

    // 24 columns by 3 rows; the offsets, paddings and cell sizes expected below all follow from
    // these. Shown is declared before Window because the panel, a child that Window deletes,
    // refers to it: Window is destroyed first.
    RDisplayText Shown{24, 3};
    QWidget Window;
    RCalcPanel* Panel = new RCalcPanel(&Window, 400, 100, Shown);
};

} // namespace

TEST_F(AccessibleDisplay, ReadsTheRowsTheCaretAndTheStrip) {
    QAccessibleInterface* display = Interface();
    ASSERT_NE(display, nullptr);
    ASSERT_NE(Text(), nullptr);
    EXPECT_EQ(display->role(), QAccessible::EditableText);
    EXPECT_EQ(display->text(QAccessible::Name), "Display");
    EXPECT_TRUE(display->state().multiLine);
    EXPECT_TRUE(display->state().focusable);
    EXPECT_TRUE(display->state().editable) << "every key edits it";
    // The rows are joined by line breaks even when empty, so three blank rows read as two
    // characters.
    EXPECT_EQ(AllText(), "\n\n");
    EXPECT_EQ(Text()->cursorPosition(), 0);

    Shown.InsertText("1+2*3");
    EXPECT_EQ(AllText(), "1+2*3\n\n");
    // Five characters typed and the two line breaks.
    EXPECT_EQ(Text()->characterCount(), 7);
    EXPECT_EQ(Text()->cursorPosition(), 5);
    EXPECT_EQ(Text()->text(2, 4), "2*");
    EXPECT_EQ(Text()->text(0, -1), "1+2*3\n\n") << "-1 reads to the end";
    // Offsets outside the text are held to it: 99 becomes the end, and -3 in the next check
    // becomes 0.
    EXPECT_EQ(Text()->text(5, 99), "\n\n");
    EXPECT_EQ(Text()->text(-3, 1), "1");

    ShowAnswer(Shown, "7");
    // The answer fills the third row to its full width, which makes 5 + 1 + 0 + 1 + 24 = 31
    // characters, and the caret stands at 31.
    EXPECT_EQ(AllText(), "1+2*3\n\n" + Blanks(23) + "7");
    EXPECT_EQ(Text()->cursorPosition(), Text()->characterCount()) << "the answer is read last";
    int start = -1;
    int end = -1;
    // The caret is past the last character, so the offset before it is used to ask for the line
    // that holds the answer.
    EXPECT_EQ(
        Text()
            ->textAtOffset(Text()->cursorPosition() - 1, QAccessible::LineBoundary, &start, &end)
            .trimmed(),
        "7");

    // The answer's row is selected, and only the keys change what is: the caret cannot be set,
    // nor a selection made, from outside.
    const auto selected = [this] {
        int from = -1;
        int to = -1;
        Text()->selection(0, &from, &to);
        return Text()->selectionCount() == 1 ? Text()->text(from, to) : QString("(none)");
    };
    EXPECT_EQ(selected(), Blanks(23) + "7");
    Text()->setCursorPosition(0);
    Text()->addSelection(0, 3);
    Text()->removeSelection(0);
    EXPECT_EQ(Text()->cursorPosition(), Text()->characterCount());
    EXPECT_EQ(selected(), Blanks(23) + "7");
    Shown.CursorLeft();
    EXPECT_EQ(selected(), "(none)") << "the line back for editing";
    // Thirty digits take two rows: the last 24 fill the bottom one and the first 6 stand at the
    // right of the row above, after 18 blanks. The selection spans both and the line break between
    // them.
    ShowAnswer(Shown, QString(30, u'9'));
    EXPECT_EQ(selected(), Blanks(18) + "999999\n" + QString(24, u'9')) << "an answer of two rows";
    Shown.InsertText("1");
    EXPECT_EQ(selected(), "(none)") << "a paste in the answer state draws the line over the answer";

    EXPECT_EQ(display->text(QAccessible::Description), "");
    Shown.ClearText();
    Shown.ToggleDefIndicator();
    Shown.StatusText = "$AREA";
    Shown.DrawStatusText();
    // Thirty characters don't fit in 24 columns and the caret is after the last one, so text is
    // hidden on the left only.
    Shown.InsertText(QString(30, u'A'));
    EXPECT_EQ(display->text(QAccessible::Description), "more text left, DEF mode, $AREA");
    // Back to column 4: the window follows the cursor to column 4 and the line goes on past it.
    for (int n = 0; n < 26; ++n)
        Shown.CursorLeft();
    EXPECT_EQ(display->text(QAccessible::Description),
              "more text left, more text right, DEF mode, $AREA");
}

TEST_F(AccessibleDisplay, CharactersSitInTheirCellsOnTheScreen) {
    Shown.InsertText("AB");
    Shown.SplitLine();
    Shown.InsertChar(u'C');
    // Offsets count the line breaks: A is 0, B is 1, the break 2, C is 3. Offset 4 is the end of
    // the second row, where the caret is, and 5 the empty third row.
    ASSERT_EQ(AllText(), "AB\nC\n");

    const QPoint origin = Window.mapToGlobal(QPoint(8, 8));
    EXPECT_EQ(Interface()->rect(), QRect(origin, QSize(400, 100)));
    // Cells are 400 / 24 pixels wide and 89 / 3 high, below the strip of 11.
    const auto cell = [origin](int row, int column) {
        return QRect(origin + QPoint(qRound(column * 400.0 / 24), qRound(11 + row * 89.0 / 3)),
                     QSize(17, 30));
    };
    EXPECT_EQ(Text()->characterRect(0).topLeft(), cell(0, 0).topLeft());
    EXPECT_EQ(Text()->characterRect(1).topLeft(), cell(0, 1).topLeft());
    EXPECT_EQ(Text()->characterRect(3).topLeft(), cell(1, 0).topLeft());
    EXPECT_EQ(Text()->characterRect(4).topLeft(), cell(1, 1).topLeft()) << "the caret's cell";
    EXPECT_EQ(Text()->characterRect(0).size(), QSize(17, 30));

    EXPECT_EQ(Text()->offsetAtPoint(cell(0, 1).center()), 1);
    EXPECT_EQ(Text()->offsetAtPoint(cell(1, 0).center()), 3);
    EXPECT_EQ(Text()->offsetAtPoint(cell(1, 20).center()), 4) << "right of a row: its end";
    EXPECT_EQ(Text()->offsetAtPoint(cell(2, 3).center()), 5);
    EXPECT_EQ(Text()->offsetAtPoint(origin + QPoint(100, 5)), -1) << "the strip holds no text";
    EXPECT_EQ(Text()->offsetAtPoint(origin - QPoint(3, 3)), -1);
}

// What the panel tells assistive technology after each change, as a second announcer beside
// the panel's own finds it. (The offscreen platform has no accessibility bridge, so the events
// themselves are checked on the accessibility bus, by the end-to-end test.)
TEST_F(AccessibleDisplay, NewsTellsWhatChangedOnTheDisplay) {
    // Setup runs before the listener takes its first look and Change after it, so Expected lists
    // the news of Change alone.
    struct EventCase {
        const char* Name;
        std::function<void(RDisplayText&)> Setup;
        std::function<void(RDisplayText&)> Change;
        QStringList Expected;
    };
    // Positions are offsets into the whole text. For "an answer", the text grows from the 7
    // characters of "1+2*3\n\n" to 31, so the padded row is inserted at 7. News that comes with an
    // answer is a removal and an insertion, with the bare answer last; other exchanges of text are
    // one replacement. In the scrolling case the 24th character shifts the window by one: the row
    // then shows 22 A's and the B, and the caret keeps its column, so no caret news is due.
    const std::vector<EventCase> cases = {
        {"typing",
         [](RDisplayText&) {},
         [](RDisplayText& p) { p.InsertChar(u'1'); },
         {"insert 0 '1'", "caret 1"}},
        {"typing in the middle",
         [](RDisplayText& p) {
             // Leaves the caret between "1" and "3", at offset 1.
             p.InsertText("13");
             p.CursorLeft();
         },
         [](RDisplayText& p) { p.InsertChar(u'2'); },
         {"insert 1 '2'", "caret 2"}},
        {"backspace",
         [](RDisplayText& p) { p.InsertText("12"); },
         [](RDisplayText& p) { p.Backspace(); },
         {"remove 1 '2'", "caret 1"}},
        {"a cursor move",
         [](RDisplayText& p) { p.InsertText("12"); },
         [](RDisplayText& p) { p.CursorLeft(); },
         {"caret 1"}},
        {"an answer",
         [](RDisplayText& p) { p.InsertText("1+2*3"); },
         [](RDisplayText& p) { ShowAnswer(p, "7"); },
         {"insert 7 '" + Blanks(23) + "7'", "caret 31", "answer '7'"}},
        {"an answer of two rows",
         [](RDisplayText& p) { p.InsertText("1"); },
         [](RDisplayText& p) { ShowAnswer(p, QString(30, u'9')); },
         {"remove 2 '\n'", "insert 2 '" + Blanks(18) + "999999\n" + QString(24, u'9') + "'",
          "caret 51", "answer '" + QString(30, u'9') + "'"}},
        {"an answer after a blank typed last",
         [](RDisplayText& p) { p.InsertText("1+2 "); },
         [](RDisplayText& p) { ShowAnswer(p, "3"); },
         {"remove 3 ' '", "insert 5 '" + Blanks(23) + "3'", "caret 29", "answer '3'"}},
        {"an error in place of an answer",
         [](RDisplayText& p) {
             // Both answers fill the same 24-column row from offset 5, so the caret stays at 29
             // and no caret news is expected.
             p.InsertText("1/0");
             ShowAnswer(p, "1");
         },
         [](RDisplayText& p) { ShowAnswer(p, "ERROR F"); },
         {"remove 5 '" + Blanks(23) + "1'", "insert 5 '" + Blanks(17) + "ERROR F'",
          "answer 'ERROR F'"}},
        {"the left arrow after an answer",
         [](RDisplayText& p) {
             // Only the third row disappears, yet the news is expected to replace the text from 0,
             // which tells the line that is back for editing too. The caret goes from 28 to 2.
             p.InsertText("12");
             ShowAnswer(p, "12");
         },
         [](RDisplayText& p) { p.CursorLeft(); },
         {"replace 0 '12\n\n" + Blanks(22) + "12'>'12\n\n'", "caret 2"}},
        {"a fresh line after an answer",
         [](RDisplayText& p) {
             // The same start as the case above, but the line goes as well, which leaves three
             // empty rows and the caret at 0.
             p.InsertText("12");
             ShowAnswer(p, "12");
         },
         [](RDisplayText& p) {
             p.ClearText();
             p.Redraw();
         },
         {"replace 0 '12\n\n" + Blanks(22) + "12'>'\n\n'", "caret 0"}},
        {"a redraw that changes nothing",
         [](RDisplayText& p) { p.InsertText("12"); },
         [](RDisplayText& p) { p.Redraw(); },
         {}},
        {"DEF on",
         [](RDisplayText&) {},
         [](RDisplayText& p) { p.ToggleDefIndicator(); },
         {"description"}},
        {"the status text",
         [](RDisplayText& p) { p.ToggleDefIndicator(); },
         [](RDisplayText& p) {
             // DEF is already on from the setup, so the description changes from one non-empty
             // text to another.
             p.StatusText = "$A";
             p.DrawStatusText();
         },
         {"description"}},
        {"scrolling to the right",
         [](RDisplayText& p) { p.InsertText(QString(23, u'A')); },
         [](RDisplayText& p) { p.InsertChar(u'B'); },
         {"replace 22 'A'>'B'", "description"}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // All cases share one display, so what an earlier one left is undone here. EditMode must
        // be set back because ShowAnswer leaves it at 0.
        Shown.ClearText();
        Shown.EditMode = 1;
        Shown.StatusText.clear();
        Shown.DrawStatusText();
        // The indicator can only be toggled, so it is touched only when on; an unconditional call
        // would switch it on in every other case.
        if (Shown.DefMode != 0)
            Shown.ToggleDefIndicator();
        Shown.Redraw();
        c.Setup(Shown);
        RDisplayAnnouncer listener;
        // The first Update records the display as Setup left it and its news is dropped; the
        // second one reports the difference from that.
        listener.Update(*Panel);
        c.Change(Shown);
        EXPECT_EQ(Described(listener.Update(*Panel)), c.Expected);
    }
}

// While the window's focus is elsewhere (its menu, a dialog), a screen reader listens there:
// the display holds its news, and when the focus comes back it tells of the focus alone, to be
// read as it then is.
TEST_F(AccessibleDisplay, NewsWaitsWhileTheFocusIsAway) {
    RDisplayAnnouncer listener;
    listener.Update(*Panel);
    listener.FocusLeft();
    Shown.InsertText("1+2*3");
    ShowAnswer(Shown, "7");
    // Nothing is reported while the focus is away, although both the text and the caret have
    // changed.
    EXPECT_EQ(Described(listener.Update(*Panel)), QStringList());
    EXPECT_EQ(Described(listener.FocusReturned(*Panel)), QStringList({"focus"}));
    EXPECT_EQ(Described(listener.Update(*Panel)), QStringList())
        << "what changed meanwhile is read with the focus";
    // News flows again after the return, measured from the answer that was on the display when the
    // focus came back.
    Shown.CursorLeft();
    EXPECT_EQ(Described(listener.Update(*Panel)),
              QStringList({"replace 0 '1+2*3\n\n" + Blanks(23) + "7'>'1+2*3\n\n'", "caret 5"}));

    // The panel follows its window's focus, a popup menu's going and coming included.
    Window.setFocusPolicy(Qt::StrongFocus);
    Window.activateWindow();
    // A widget holds the keyboard focus only in an active window, so the checks below depend on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    Window.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &Window);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Interface()->state().focused);
    // Sends the event straight to the window, as a popup menu would cause it. Qt's own focus
    // widget doesn't change, so the focused state checked below has to come from the panel
    // watching its window.
    const auto focus = [this](QEvent::Type type) {
        QFocusEvent event(type, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(&Window, &event);
    };
    focus(QEvent::FocusOut);
    EXPECT_FALSE(Panel->FocusTold());
    EXPECT_FALSE(Interface()->state().focused);
    focus(QEvent::FocusIn);
    // The focus-out is checked at once, but the focus-in only after the queued events have run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Panel->FocusTold());
    EXPECT_TRUE(Interface()->state().focused);

    // OFF broke a run from the menu: the focus is told once "BREAK" is drawn.
    focus(QEvent::FocusOut);
    // Must come before the focus-in: while an answer is expected, the returning focus is held
    // back, even after the queued events have run.
    Panel->ExpectAnswer(true);
    focus(QEvent::FocusIn);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Panel->FocusTold());
    ShowAnswer(Shown, "BREAK");
    // Ends the wait and tells the held focus within the call, so "BREAK" has to be drawn before
    // it.
    Panel->ExpectAnswer(false);
    EXPECT_TRUE(Panel->FocusTold());
}
