// The dialogs used from the keyboard alone and read by assistive technology: a name for every
// control, Tab through the controls in the order of the layout, the captions' mnemonics, the
// speed buttons pressed by Return, and the texts a screen reader reads.

#include "dialog_fixture.h"
#include "dialogs/about_dialog.h"
#include "dialogs/array_dialog.h"
#include "dialogs/config_dialog.h"
#include "dialogs/error_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

QString NameOf(QWidget* widget) {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
    return read == nullptr ? QStringLiteral("<none>") : read->text(QAccessible::Name);
}

// Shows the dialog, waits until it has the keyboard, and presses Tab until the focus comes
// back to where it started, naming each control on the way.
QStringList TabStops(QDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QStringList names;
    QWidget* first = QApplication::focusWidget();
    if (first == nullptr)
        return {"<no focus>"};
    QWidget* now = first;
    do {
        names.append(NameOf(now));
        QTest::keyClick(now, Qt::Key_Tab);
        now = QApplication::focusWidget();
    } while (now != nullptr && now != first && names.size() < 20);
    return names;
}

// Presses a key with the focus wherever it is now, as the keyboard does.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

class DialogKeyboardTest : public ::testing::Test {
protected:
    RFakeHost Host;
};

TEST_F(DialogKeyboardTest, TabReachesEveryControlInTheOrderOfTheLayout) {
    struct TabCase {
        const char* Name;
        std::function<QDialog*()> Open;
        QStringList Stops;
    };
    Host.FormatString = "%.3f";
    ASSERT_EQ(Host.Evaluator.DefineArray("M", 3, nullptr), 0);
    TForm2 config(Host, nullptr);
    TForm6 arrays(Host, nullptr);
    TForm3 error(Host, nullptr);
    TForm5 about(Host, nullptr);
    const std::vector<TabCase> cases = {
        {"configuration, after an import",
         [&] {
             config.FormShow();
             config.Memo1->show();
             return &config;
         },
         // Of two radio buttons Tab stops at one; the arrow keys go to the other.
         {"OK", "Cancel", "No format", "Format string", "delete previous file every starting",
          "Import MACRO ...", "Export MACRO ...", "Imported macros"}},
        {"array settings, with a name, a size and a line selected",
         [&] {
             arrays.FormShow();
             arrays.LabeledEdit1->setText("V");
             arrays.LabeledEdit2->setText("7");
             arrays.ListBox1->item(0)->setSelected(true);
             return &arrays;
         },
         {"OK", "Cancel", "Arrays", "Array name", "Size", "Add", "Delete"}},
        {"error detail",
         [&] {
             error.FormShow();
             return &error;
         },
         {"Messages"}},
        {"About, with a web site",
         [&] {
             about.ShowLink("https://example.org/zt9/");
             about.FormShow();
             return &about;
         },
         {"Visit website ..."}},
        {"About, without one",
         [&] {
             about.ShowLink(QString());
             about.FormShow();
             return &about;
         },
         // Nothing to press: Escape and Enter reach the box itself.
         {"<no focus>"}},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QDialog* dialog = c.Open();
        EXPECT_EQ(TabStops(*dialog), c.Stops);
        dialog->reject();
    }
}

TEST_F(DialogKeyboardTest, MnemonicsTakeTheKeyboardToTheirControls) {
    TForm6 arrays(Host, nullptr);
    arrays.FormShow();
    arrays.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&arrays));
    Press(Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), arrays.LabeledEdit1);
    QTest::keyClicks(QApplication::focusWidget(), "v");
    Press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), arrays.LabeledEdit2);
    QTest::keyClicks(QApplication::focusWidget(), "7");
    // A button's mnemonic presses it as a click of the mouse would, a moment later.
    Press(Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(arrays.ListBox1->count(), 1, 20000);
    EXPECT_EQ(arrays.ListBox1->item(0)->text(), "V(7)");
    arrays.ListBox1->item(0)->setSelected(true);
    Press(Qt::Key_D, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(arrays.ListBox1->count(), 0, 20000);
    EXPECT_TRUE(arrays.isVisible());
    arrays.reject();

    Host.FormatString = "%.3f";
    TForm2 config(Host, nullptr);
    config.FormShow();
    config.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&config));
    const bool ticked = config.CheckBox1->isChecked();
    Press(Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(config.CheckBox1->isChecked() != ticked, 20000);
    Press(Qt::Key_N, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!config.Edit1->isEnabled(), 20000);
    EXPECT_TRUE(config.RadioButton1->isChecked());
    EXPECT_EQ(config.GroupBox1->title(), "Format : 123.45678901234");
    Press(Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(config.Edit1->isEnabled(), 20000);
    EXPECT_TRUE(config.RadioButton2->isChecked());
    EXPECT_EQ(config.GroupBox1->title(), "Format : 123.457");
    // The export's button opens the dialog that picks the file to write.
    QFileDialog* picker = nullptr;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (picker != nullptr) {
            EXPECT_EQ(picker->acceptMode(), QFileDialog::AcceptSave);
            picker->reject();
            poll.stop();
        }
    });
    poll.start();
    Press(Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(picker != nullptr, 20000);
    config.reject();
}

// Return on a focused speed button presses it; it does not reach the dialog's default button,
// which would close the dialog.
TEST_F(DialogKeyboardTest, ReturnPressesTheFocusedSpeedButtonAndLeavesTheDialogOpen) {
    TForm6 arrays(Host, nullptr);
    arrays.FormShow();
    arrays.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&arrays));
    arrays.LabeledEdit1->setFocus();
    QTest::keyClicks(arrays.LabeledEdit1, "x");
    Press(Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "5");
    Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), arrays.SpeedButton1);
    Press(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(arrays.ListBox1->count(), 1, 20000);
    EXPECT_TRUE(arrays.isVisible());
    EXPECT_EQ(arrays.result(), QDialog::Rejected) << "OK was not pressed";

    // Return elsewhere still presses OK.
    arrays.LabeledEdit1->setFocus();
    Press(Qt::Key_Return);
    EXPECT_FALSE(arrays.isVisible());
    EXPECT_EQ(arrays.result(), QDialog::Accepted);
    QString name;
    int size = 0;
    EXPECT_NE(Host.Evaluator.GetArray(0, name, size), nullptr);
    EXPECT_EQ(name, "X");
    EXPECT_EQ(size, 5);
}

TEST_F(DialogKeyboardTest, ScreenReadersReadTheTextsAndTheListLines) {
    // The error detail: the messages, with a caret the arrow keys move.
    Host.Evaluator.AddMessage(QStringLiteral("X=1+"));
    Host.Evaluator.AddMessage(QStringLiteral("(E) Syntax error"));
    TForm3 error(Host, nullptr);
    error.FormShow();
    error.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&error));
    EXPECT_EQ(QApplication::focusWidget(), error.Memo1);
    QAccessibleInterface* messages = QAccessible::queryAccessibleInterface(error.Memo1);
    ASSERT_NE(messages->textInterface(), nullptr);
    EXPECT_EQ(messages->text(QAccessible::Name), "Messages");
    QAccessibleTextInterface* text = messages->textInterface();
    EXPECT_EQ(text->text(0, text->characterCount()), "X=1+\n(E) Syntax error");
    const int before = text->cursorPosition();
    Press(Qt::Key_Down);
    EXPECT_GT(text->cursorPosition(), before);
    error.reject();

    // The arrays list: one item a line, named as the line reads.
    ASSERT_EQ(Host.Evaluator.DefineArray("DATA", 10, nullptr), 0);
    ASSERT_EQ(Host.Evaluator.DefineArray("COEF", 4, nullptr), 0);
    TForm6 arrays(Host, nullptr);
    arrays.FormShow();
    arrays.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(arrays.ListBox1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Arrays");
    QStringList items;
    for (int i = 0; i < list->childCount(); ++i)
        items.append(list->child(i)->text(QAccessible::Name));
    EXPECT_EQ(items, QStringList({"COEF(4)", "DATA(10)"}));
    arrays.reject();

    // The format preview, ampersands and all, in the group's name and the edit's description.
    Host.FormatString = "%.1f & more";
    TForm2 config(Host, nullptr);
    config.FormShow();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(config.GroupBox1)->text(QAccessible::Name),
              "Format : 123.5 & more");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(config.Edit1)->text(QAccessible::Description),
              "Format : 123.5 & more");

    // The About box's link: its words, and where it leads.
    TForm5 about(Host, nullptr);
    about.ShowLink("https://example.org/zt9/");
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(about.LinkLabel1);
    EXPECT_EQ(link->text(QAccessible::Name), "Visit website ...");
    EXPECT_EQ(link->text(QAccessible::Description), "https://example.org/zt9/");
}

TEST_F(DialogKeyboardTest, TheAboutBoxsLinkOpensWithEnter) {
    TForm5 about(Host, nullptr);
    about.ShowLink("https://example.org/zt9/");
    about.FormShow();
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    QSignalSpy opened(about.LinkLabel1, &QLabel::linkActivated);
    // The box gives its one control the keyboard; Tab picks the link in it, Enter opens it.
    ASSERT_EQ(QApplication::focusWidget(), about.LinkLabel1);
    Press(Qt::Key_Tab);
    Press(Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().first().toString(), "https://example.org/zt9/");
    about.reject();
}

} // namespace
