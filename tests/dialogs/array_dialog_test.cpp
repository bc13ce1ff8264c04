#include "dialog_fixture.h"
#include "dialogs/array_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// An array as the evaluator gives it back.
struct ArrayState {
    QString Name;
    std::vector<double> Values;

    friend bool operator==(const ArrayState&, const ArrayState&) = default;
};

// GoogleTest finds this overload by the argument's type, so a failed comparison prints, for
// example, A(3){1 2 3 } instead of raw bytes.
void PrintTo(const ArrayState& array, std::ostream* out) {
    *out << array.Name.toStdString() << '(' << array.Values.size() << "){";
    for (const double value : array.Values) {
        *out << value << ' ';
    }
    *out << '}';
}

class ArrayDialogTest : public ::testing::Test {
protected:
    void Define(const QString& name, const std::vector<double>& values) {
        ASSERT_EQ(Host.Evaluator.DefineArray(name, static_cast<int>(values.size()), values.data()),
                  0);
    }

    // Asks for positions 0, 1, 2 and so on until GetArray gives null, which marks the end.
    // GetArray also fills name and size, and the unique_ptr frees each returned buffer once its
    // values are copied.
    std::vector<ArrayState> EvaluatorArrays() const {
        std::vector<ArrayState> arrays;
        QString name;
        int size = 0;
        for (int position = 0;; ++position) {
            const std::unique_ptr<double[]> values = Host.Evaluator.GetArray(position, name, size);
            if (!values) {
                return arrays;
            }
            arrays.push_back({name, std::vector<double>(values.get(), values.get() + size)});
        }
    }

    QStringList ListLines() const {
        QStringList lines;
        for (int row = 0; row < Form.ListBox1->count(); ++row) {
            lines.append(Form.ListBox1->item(row)->text());
        }
        return lines;
    }

    QStringList WorkingNames() const {
        QStringList names;
        for (const RLocalArray& array : Form.WorkingArrays) {
            names.append(array.Name);
        }
        return names;
    }

    void Type(const QString& name, const QString& size) {
        Form.LabeledEdit1->setText(name);
        Form.LabeledEdit2->setText(size);
    }

    // Presses Add and gives back the message it showed, if any.
    QString PressAdd() {
        // Has to live during the click, because a message box blocks until it is answered. A
        // disabled button ignores the click and also yields an empty string, so an empty result
        // alone does not prove that an array was added.
        RMessageBoxAnswerer answerer;
        QTest::mouseClick(Form.SpeedButton1, Qt::LeftButton);
        return answerer.Texts.join(u'|');
    }

    void Select(const QStringList& lines) {
        for (const QString& line : lines) {
            const QList<QListWidgetItem*> found = Form.ListBox1->findItems(line, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << line.toStdString();
            // Adds to the selection instead of replacing it, since the list allows extended
            // selection.
            found.first()->setSelected(true);
        }
    }

    RFakeHost Host;
    TForm6 Form{Host, nullptr};
};

TEST_F(ArrayDialogTest, ShowsTheEvaluatorsArraysSortedByTheList) {
    Define(QStringLiteral("ZED"), {1, 2, 3});
    Define(QStringLiteral("alpha"), {4, 5});
    Define(QStringLiteral("B"), {6});
    Define(QStringLiteral("A1"), std::vector<double>(10, 0.5));
    Form.FormShow();
    // The list ignores case, which puts alpha before B; by character code it would come after ZED.
    // The working copy stays in the evaluator's order, so a row number is no index into it: A1 is
    // row 0 here but sits at index 3 in the copy.
    EXPECT_EQ(ListLines(), (QStringList{"A1(10)", "alpha(2)", "B(1)", "ZED(3)"}));
    EXPECT_EQ(WorkingNames(), (QStringList{"ZED", "alpha", "B", "A1"}));
    EXPECT_EQ(Form.WorkingArrays[1].Data, (std::vector<double>{4, 5}));
    EXPECT_FALSE(Form.SpeedButton2->isEnabled());
    EXPECT_FALSE(Form.SpeedButton1->isEnabled());
    EXPECT_EQ(Form.ListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(ArrayDialogTest, AddIsEnabledByANameAndAPositiveSize) {
    struct Case {
        const char* Name;
        const char* Size;
        bool Enabled;
    };
    // The button asks only for a name that is not blank and a whole number from 1 to 1000000;
    // 99999999999 does not even fit a 32-bit int. "A B" passes here because the form of the name
    // is checked when Add is pressed.
    const Case cases[] = {
        {"", "5", false},    {"   ", "5", false},     {"x", "", false},
        {"x", "0", false},   {"x", "-3", false},      {"x", "abc", false},
        {"x", "2.5", false}, {"x", "1000001", false}, {"x", "99999999999", false},
        {"x", "5", true},    {"x", "1000000", true},  {"A B", "5", true},
        {" x", "1", true},
    };
    Form.FormShow();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " / " + c.Size);
        Type(QString::fromUtf8(c.Name), QString::fromUtf8(c.Size));
        EXPECT_EQ(Form.SpeedButton1->isEnabled(), c.Enabled);
    }
}

// A size that keeps Add disabled says why, under Add and as the size box's description; an
// empty size box says nothing until Enter asks for it.
TEST_F(ArrayDialogTest, ASizeThatCannotBeAddedSaysWhy) {
    const QString whole = QStringLiteral("The size must be a whole number.");
    const QString positive = QStringLiteral("The size must be at least 1.");
    const QString largest = QStringLiteral("The largest size is 1000000.");
    const std::pair<const char*, QString> cases[] = {
        {"", QString()},
        {"5", QString()},
        {" 7 ", QString()},
        {"1000000", QString()},
        {"0", positive},
        {"-99999999999999999999", positive},
        {"-3", positive},
        {"abc", whole},
        {"2.5", whole},
        {"1e3", whole},
        {"5x", whole},
        {"1000001", largest},
        {"100000000", largest},
        {"99999999999", largest},
        {"123456789012345678901234567890", largest},
    };
    Form.FormShow();
    for (const auto& [size, reason] : cases) {
        SCOPED_TRACE(size);
        Type(QStringLiteral("x"), QString::fromUtf8(size));
        EXPECT_EQ(Form.ReasonLabel->text(), reason);
        EXPECT_EQ(Form.LabeledEdit2->accessibleDescription(), reason);
        EXPECT_EQ(Form.SpeedButton1->isEnabled(), reason.isEmpty() && *size != '\0');
    }
}

TEST_F(ArrayDialogTest, AddAppendsAnUpperCasedArrayOfZeros) {
    Define(QStringLiteral("B"), {6});
    Form.FormShow();
    Type(QStringLiteral("x"), QStringLiteral("5"));
    EXPECT_EQ(PressAdd(), QString());
    EXPECT_EQ(ListLines(), (QStringList{"B(1)", "X(5)"}));
    ASSERT_EQ(Form.WorkingArrays.size(), 2u);
    EXPECT_EQ(Form.WorkingArrays[1].Name, "X");
    EXPECT_EQ(Form.WorkingArrays[1].Size, 5);
    EXPECT_EQ(Form.WorkingArrays[1].Data, std::vector<double>(5, 0.0));
    // The edit boxes keep their text for the next addition.
    EXPECT_EQ(Form.LabeledEdit1->text(), "x");
    EXPECT_EQ(Form.LabeledEdit2->text(), "5");

    // X was added in this showing and B came from the evaluator; both count as taken, in either
    // case.
    for (const char* again : {"X", "x", "b"}) {
        SCOPED_TRACE(again);
        Type(QString::fromUtf8(again), QStringLiteral("3"));
        EXPECT_EQ(PressAdd(), "Already exists");
    }
    EXPECT_EQ(ListLines(), (QStringList{"B(1)", "X(5)"}));
}

// The evaluator compares keys in capitals, where "ß" is "SS": a second array that it would
// refuse must not enter the working copy, or OK would drop it without a word.
TEST_F(ArrayDialogTest, AddComparesNamesAsTheEvaluatorDoes) {
    Define(QStringLiteral(u"ß"), {7});
    Form.FormShow();
    Type(QStringLiteral("ss"), QStringLiteral("2"));
    EXPECT_EQ(PressAdd(), "Already exists");
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    // The round trip through OK leaves the stored name as it was, not in capitals.
    EXPECT_EQ(EvaluatorArrays(), (std::vector<ArrayState>{{QStringLiteral(u"ß"), {7}}}));
}

TEST_F(ArrayDialogTest, AddRefusesAnythingButOneName) {
    Form.FormShow();
    // PAI is refused in each of the three spellings, yet PAI2 below is accepted, so it is the
    // whole name that is reserved. Blanks at either end are not trimmed away but make the name
    // invalid.
    for (const char* name : {"pai", "Pai", "PAI", "1A", "A B", "A ", " A", "A(3)", "$A", "-"}) {
        SCOPED_TRACE(name);
        Type(QString::fromUtf8(name), QStringLiteral("3"));
        ASSERT_TRUE(Form.SpeedButton1->isEnabled());
        EXPECT_EQ(PressAdd(), "Invalid array name");
    }
    EXPECT_TRUE(Form.WorkingArrays.empty());
    EXPECT_EQ(Form.ListBox1->count(), 0);
    Type(QStringLiteral("PAI2"), QStringLiteral("3"));
    EXPECT_EQ(PressAdd(), QString());
}

TEST_F(ArrayDialogTest, DeleteAndOkKeepTheValuesOfTheArraysThatStay) {
    Define(QStringLiteral("A"), {1, 2, 3});
    Define(QStringLiteral("B"), {4, 5});
    Define(QStringLiteral("C"), {6});
    Form.FormShow();
    Select({QStringLiteral("A(3)"), QStringLiteral("C(1)")});
    EXPECT_TRUE(Form.SpeedButton2->isEnabled());
    QTest::mouseClick(Form.SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(ListLines(), QStringList{"B(2)"});
    EXPECT_EQ(WorkingNames(), QStringList{"B"});
    EXPECT_FALSE(Form.SpeedButton2->isEnabled());

    Type(QStringLiteral("d"), QStringLiteral("2"));
    EXPECT_EQ(PressAdd(), QString());
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    const std::vector<ArrayState> expected = {{"B", {4, 5}}, {"D", {0, 0}}};
    EXPECT_EQ(EvaluatorArrays(), expected);
    EXPECT_TRUE(Form.WorkingArrays.empty());
}

TEST_F(ArrayDialogTest, DeleteRemovesTheArrayShownWhateverItsName) {
    // A snapshot file may bring names that are not one token of the language.
    Define(QStringLiteral("A B"), {1});
    Define(QStringLiteral("A"), {2});
    Form.FormShow();
    // The name in this line contains a blank and starts like the other array's name, so the row
    // must lead to its array without cutting the text at the blank.
    Select({QStringLiteral("A B(1)")});
    QTest::mouseClick(Form.SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(WorkingNames(), QStringList{"A"});
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    EXPECT_EQ(EvaluatorArrays(), (std::vector<ArrayState>{{"A", {2}}}));
}

TEST_F(ArrayDialogTest, CancelAndTheCloseBoxLeaveTheEvaluatorAlone) {
    Define(QStringLiteral("A"), {1, 2, 3});
    Define(QStringLiteral("B"), {4, 5});
    const std::vector<ArrayState> before = EvaluatorArrays();
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        Form.FormShow();
        // Without this the form would be hidden from the start and the visibility check below
        // would prove nothing.
        Form.show();
        Select({QStringLiteral("A(3)")});
        QTest::mouseClick(Form.SpeedButton2, Qt::LeftButton);
        Type(QStringLiteral("N"), QStringLiteral("4"));
        EXPECT_EQ(PressAdd(), QString());
        if (closeBox) {
            Form.close();
        } else {
            QTest::mouseClick(Form.Button2, Qt::LeftButton);
        }
        EXPECT_FALSE(Form.isVisible());
        EXPECT_EQ(EvaluatorArrays(), before);
        EXPECT_TRUE(Form.WorkingArrays.empty());
    }
    // The next showing starts afresh from the evaluator.
    Form.FormShow();
    EXPECT_EQ(ListLines(), (QStringList{"A(3)", "B(2)"}));
}

// Typing a name and a size and pressing Enter makes the array: Enter adds what is typed, then
// presses OK. What cannot be added keeps the dialog open, says why and takes the keyboard to
// the box at fault; Enter with nothing typed is OK as ever.
TEST_F(ArrayDialogTest, EnterAddsWhatIsTypedBeforeItCloses) {
    struct Case {
        const char* Name;
        const char* Size;
        bool Closes;
        const char* Message; // a message box, or the reason under Add
        std::vector<ArrayState> After;
    };
    const Case cases[] = {
        {"d", "3", true, "", {{"B", {6, 7}}, {"D", {0, 0, 0}}}},
        {"", "", true, "", {{"B", {6, 7}}}},
        {"  ", " ", true, "", {{"B", {6, 7}}}},
        // The array is in the list as typed: Enter after Add, say.
        {"b", "2", true, "", {{"B", {6, 7}}}},
        {"b", "3", false, "Already exists", {{"B", {6, 7}}}},
        {"d", "2.5", false, "The size must be a whole number.", {{"B", {6, 7}}}},
        {"d", "", false, "Type the number of elements in Size.", {{"B", {6, 7}}}},
        {"", "4", false, "Type a name in Array name.", {{"B", {6, 7}}}},
        {"1A", "4", false, "Invalid array name", {{"B", {6, 7}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " / " + c.Size);
        Host.Evaluator.ClearArrays();
        Define(QStringLiteral("B"), {6, 7});
        RMessageBoxAnswerer answerer;
        bool stayed = false;
        QWidget* focused = nullptr;
        const int result = RunModal(
            Form, [&] { return Form.Execute(); },
            [&] {
                Type(QString::fromUtf8(c.Name), QString::fromUtf8(c.Size));
                Form.LabeledEdit2->setFocus();
                QTest::keyClick(Form.LabeledEdit2, Qt::Key_Return);
                stayed = Form.isVisible();
                focused = QApplication::focusWidget();
                if (stayed)
                    Form.reject();
            });
        EXPECT_EQ(result, c.Closes ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(stayed, !c.Closes);
        const QString message = QString::fromUtf8(c.Message);
        if (message.startsWith(QStringLiteral("Type"))) {
            EXPECT_EQ(Form.ReasonLabel->text(), message);
            EXPECT_TRUE(answerer.Texts.isEmpty());
            EXPECT_EQ(focused, *c.Name == '\0' ? Form.LabeledEdit1 : Form.LabeledEdit2);
        } else if (message.startsWith(QStringLiteral("The size"))) {
            EXPECT_EQ(Form.ReasonLabel->text(), message);
            EXPECT_EQ(focused, Form.LabeledEdit2);
        } else {
            EXPECT_EQ(answerer.Texts.join(u'|'), message);
        }
        EXPECT_EQ(EvaluatorArrays(), c.After);
    }
}

TEST_F(ArrayDialogTest, DoesNotOpenWhileAMacroRuns) {
    Define(QStringLiteral("A"), {1, 2, 3});
    const std::vector<ArrayState> before = EvaluatorArrays();
    Host.Busy = true;
    bool opened = false;
    EXPECT_EQ(RunModal(
                  Form, [&] { return Form.Execute(); }, [&] { opened = true; }),
              QDialog::Rejected);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(Form.isVisible());
    // OK pressed by other means during a run does not touch the arrays either.
    Form.WorkingArrays.clear();
    // With an empty working copy, a write by OK would wipe out A; that A survives shows that
    // Button1Click heeds the busy state.
    Form.Button1Click();
    EXPECT_EQ(EvaluatorArrays(), before);

    Host.Busy = false;
    const int result = RunModal(
        Form, [&] { return Form.Execute(); },
        [&] {
            opened = true;
            EXPECT_EQ(ListLines(), QStringList{"A(3)"});
            // Return reaches OK as the default button, which writes the same array back.
            QTest::keyClick(&Form, Qt::Key_Return);
        });
    EXPECT_TRUE(opened);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(EvaluatorArrays(), before);
}

} // namespace
