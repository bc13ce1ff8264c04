// What a screen reader reads of the dialogs as they are worked from the keyboard, beyond the
// names and the Tab order: each dialog's name, the state an option shows when its mnemonic
// gives it the focus, the format group read once around its controls, and the arrays list's
// current line, picked by the arrow keys before Space selects it.

#include "dialog_fixture.h"
#include "dialogs/about_dialog.h"
#include "dialogs/array_dialog.h"
#include "dialogs/config_dialog.h"
#include "dialogs/error_dialog.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <vector>

namespace {

QAccessibleInterface* Read(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Keeps whether a button was checked at the moment the focus reached it.
class RCheckedAtFocus : public QObject {
public:
    explicit RCheckedAtFocus(QAbstractButton& button) : Button(button) {
        button.installEventFilter(this);
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::FocusIn)
            Seen.push_back(Button.isChecked());
        return false;
    }

    QAbstractButton& Button;
    std::vector<bool> Seen;
};

class DialogReadingTest : public ::testing::Test {
protected:
    RFakeHost Host;
};

TEST_F(DialogReadingTest, EachDialogIsNamedForWhatItIs) {
    struct NameCase {
        QDialog* Dialog;
        const char* Title;
        const char* Name;
    };
    TForm2 config(Host, nullptr);
    TForm6 arrays(Host, nullptr);
    TForm3 error(Host, nullptr);
    TForm5 about(Host, nullptr);
    // The configuration dialog's title bar shows only the program's name.
    const std::vector<NameCase> cases = {
        {&config, "ZT-9", "Configuration"},
        {&arrays, "Array setting", "Array setting"},
        {&error, "Error detail", "Error detail"},
        {&about, "About ZT-9", "About ZT-9"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Dialog->windowTitle(), c.Title);
        EXPECT_EQ(Read(c.Dialog)->role(), QAccessible::Dialog);
        EXPECT_EQ(Read(c.Dialog)->text(QAccessible::Name), c.Name);
    }
}

TEST_F(DialogReadingTest, AMnemonicChecksItsOptionBeforeItGivesItTheFocus) {
    Host.FormatString = "%.3f";
    TForm2 config(Host, nullptr);
    config.FormShow();
    config.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&config));
    struct MnemonicCase {
        Qt::Key Key;
        QAbstractButton* Button;
        bool CheckedAtFocus;
    };
    const bool ticked = config.CheckBox1->isChecked();
    const std::vector<MnemonicCase> cases = {
        {Qt::Key_N, config.RadioButton1, true},
        {Qt::Key_F, config.RadioButton2, true},
        {Qt::Key_D, config.CheckBox1, !ticked},
    };
    for (const MnemonicCase& c : cases) {
        SCOPED_TRACE(c.Button->text().toStdString());
        RCheckedAtFocus seen(*c.Button);
        Press(c.Key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), c.Button);
        ASSERT_EQ(seen.Seen.size(), 1u);
        EXPECT_EQ(seen.Seen.front(), c.CheckedAtFocus);
    }
    // What the options did is done at once, as a click does it.
    EXPECT_TRUE(config.Edit1->isEnabled());
    EXPECT_EQ(config.GroupBox1->title(), "Format : 123.457");
    config.reject();
}

TEST_F(DialogReadingTest, TheFormatGroupIsReadOnceAroundItsControls) {
    TForm2 config(Host, nullptr);
    config.FormShow();
    QAccessibleInterface* group = Read(config.GroupBox1);
    for (QWidget* control :
         {static_cast<QWidget*>(config.RadioButton1), static_cast<QWidget*>(config.RadioButton2),
          static_cast<QWidget*>(config.Edit1)}) {
        QAccessibleInterface* read = Read(control);
        SCOPED_TRACE(read->text(QAccessible::Name).toStdString());
        // Not named by the group: a screen reader reads the group as their container.
        for (const auto& [label, relation] : read->relations(QAccessible::Label))
            EXPECT_NE(label->object(), config.GroupBox1);
        bool inGroup = false;
        for (QAccessibleInterface* up = read->parent(); up != nullptr; up = up->parent()) {
            if (up->object() == config.GroupBox1)
                inGroup = true;
            if (up->object() == &config)
                break;
        }
        EXPECT_TRUE(inGroup);
    }
    EXPECT_EQ(group->text(QAccessible::Name), "Format : 123.45678901234");
    // Nothing between the group and its controls bears the group's name.
    for (int i = 0; i < group->childCount(); ++i)
        EXPECT_NE(group->child(i)->text(QAccessible::Name), group->text(QAccessible::Name));
}

class ArraysListTest : public DialogReadingTest {
protected:
    void SetUp() override {
        ASSERT_EQ(Host.Evaluator.DefineArray("DATA", 10, nullptr), 0);
        ASSERT_EQ(Host.Evaluator.DefineArray("COEF", 4, nullptr), 0);
        ASSERT_EQ(Host.Evaluator.DefineArray("B", 2, nullptr), 0);
        Arrays.FormShow();
        Arrays.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Arrays));
    }

    // The list entered from Cancel, as Tab enters it.
    void EnterList() {
        Arrays.Button2->setFocus();
        Press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), Arrays.ListBox1);
    }

    QString Current() const {
        const QListWidgetItem* item = Arrays.ListBox1->currentItem();
        return item == nullptr ? QStringLiteral("<none>") : item->text();
    }

    TForm6 Arrays{Host, nullptr};
};

TEST_F(ArraysListTest, TheFirstArrowKeyPicksALineWithoutSelectingIt) {
    struct PickCase {
        Qt::Key Key;
        const char* Line;
    };
    for (const PickCase& c : std::vector<PickCase>{
             {Qt::Key_Down, "B(2)"},
             {Qt::Key_Home, "B(2)"},
             {Qt::Key_Up, "DATA(10)"},
             {Qt::Key_End, "DATA(10)"},
         }) {
        SCOPED_TRACE(c.Line);
        Arrays.FormShow();
        EnterList();
        EXPECT_EQ(Current(), "<none>") << "the list was entered with a current line";
        Press(c.Key);
        EXPECT_EQ(Current(), c.Line);
        EXPECT_TRUE(Arrays.ListBox1->selectedItems().isEmpty());
        EXPECT_FALSE(Arrays.SpeedButton2->isEnabled());
    }
}

TEST_F(ArraysListTest, SpaceSelectsThePickedLineAndTheArrowsGoOnAsInAnyList) {
    EnterList();
    Press(Qt::Key_Down);
    Press(Qt::Key_Space);
    ASSERT_EQ(Arrays.ListBox1->selectedItems().size(), 1);
    EXPECT_EQ(Arrays.ListBox1->selectedItems().first()->text(), "B(2)");
    EXPECT_TRUE(Arrays.SpeedButton2->isEnabled());
    Press(Qt::Key_Down);
    EXPECT_EQ(Current(), "COEF(4)");
    Press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Arrays.ListBox1->selectedItems().size(), 2);

    // Left and entered again, the list keeps its line and its selection.
    Press(Qt::Key_Tab);
    Press(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), Arrays.ListBox1);
    EXPECT_EQ(Current(), "DATA(10)");
    EXPECT_EQ(Arrays.ListBox1->selectedItems().size(), 2);
}

TEST_F(ArraysListTest, AnAddedLineLeavesTheFocusAndTheCurrentLineAlone) {
    Arrays.LabeledEdit1->setFocus();
    Arrays.LabeledEdit1->setText("V");
    Arrays.LabeledEdit2->setText("7");
    Arrays.SpeedButton1->click();
    EXPECT_TRUE(Arrays.ListBox1->findItems("V(7)", Qt::MatchExactly).size() == 1);
    EXPECT_EQ(QApplication::focusWidget(), Arrays.LabeledEdit1);
    EnterList();
    EXPECT_EQ(Current(), "<none>");
}

} // namespace
