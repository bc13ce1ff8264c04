// The dialogs' edit box as assistive technology reads it, and the order of what entering and
// leaving it tells: its text whole in one span of attributes, edits made through the bus as
// typing makes them, its characters' places, and the selection made after the focus.

#include "dialog_fixture.h"
#include "dialogs/edit_box.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

QAccessibleInterface* Read(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

// Two boxes in a shown window, as the array dialog has its name and size.
class EditBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&Window);
        layout->addWidget(First);
        layout->addWidget(Second);
        First->setAccessibleName(QStringLiteral("Array name"));
        Second->setAccessibleName(QStringLiteral("Size"));
        Window.show();
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    }

    QWidget Window;
    REditBox* First = new REditBox(&Window);
    REditBox* Second = new REditBox(&Window);
};

TEST_F(EditBoxTest, ReadsItsWholeTextAsOneSpanWithoutAttributes) {
    // Qt's line edit gives an empty span at every offset, and a screen reader that reads the
    // spans one after the other loses the last character.
    for (const QString& text :
         {QStringLiteral("%.12g"), QStringLiteral("v"), QStringLiteral("A B"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        First->setText(text);
        QAccessibleTextInterface* read = Read(First)->textInterface();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->characterCount(), text.size());
        EXPECT_EQ(read->text(0, -1), text);
        EXPECT_EQ(Read(First)->text(QAccessible::Value), text);
        for (int offset = 0; offset <= text.size(); ++offset) {
            int start = -1;
            int end = -1;
            EXPECT_EQ(read->attributes(offset, &start, &end), QString());
            EXPECT_EQ(start, 0) << "offset " << offset;
            EXPECT_EQ(end, text.size()) << "offset " << offset;
        }
    }
}

TEST_F(EditBoxTest, IsEditableTextUnlessReadOnlyAndKeepsItsLabelsName) {
    QAccessibleInterface* box = Read(First);
    EXPECT_EQ(box->role(), QAccessible::EditableText);
    EXPECT_EQ(box->text(QAccessible::Name), "Array name");
    EXPECT_TRUE(box->state().editable);
    EXPECT_FALSE(box->state().readOnly);
    First->setReadOnly(true);
    EXPECT_FALSE(box->state().editable);
    EXPECT_TRUE(box->state().readOnly);
}

TEST_F(EditBoxTest, EditsThroughTheBusAsTypingDoes) {
    First->setText(QStringLiteral("old"));
    QAccessibleEditableTextInterface* edit = Read(First)->editableTextInterface();
    QAccessibleTextInterface* read = Read(First)->textInterface();
    ASSERT_NE(edit, nullptr);
    // A client's "set the text" replaces the whole text.
    edit->replaceText(0, read->characterCount(), QStringLiteral("v"));
    EXPECT_EQ(First->text(), "v");
    edit->insertText(1, QStringLiteral("7"));
    EXPECT_EQ(First->text(), "v7");
    edit->deleteText(0, 1);
    EXPECT_EQ(First->text(), "7");
    // Offsets beyond the text and ends of -1 are held to it.
    edit->replaceText(5, -1, QStringLiteral("x"));
    EXPECT_EQ(First->text(), "7x");
    First->undo();
    EXPECT_EQ(First->text(), "7");

    read->setSelection(0, 0, 1);
    int start = -1;
    int end = -1;
    read->selection(0, &start, &end);
    EXPECT_EQ(read->selectionCount(), 1);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1);

    First->setReadOnly(true);
    edit->replaceText(0, 1, QStringLiteral("changed"));
    Read(First)->setText(QAccessible::Value, QStringLiteral("changed"));
    EXPECT_EQ(First->text(), "7");
}

TEST_F(EditBoxTest, CharactersLieLeftToRightInsideTheBox) {
    First->setText(QStringLiteral("%.12g"));
    First->setCursorPosition(2);
    QAccessibleTextInterface* read = Read(First)->textInterface();
    const QRect box(First->mapToGlobal(QPoint(0, 0)), First->size());
    int lastLeft = -1;
    for (int offset = 0; offset < 5; ++offset) {
        SCOPED_TRACE(offset);
        const QRect character = read->characterRect(offset);
        EXPECT_TRUE(box.contains(character.center()));
        EXPECT_GT(character.left(), lastLeft);
        lastLeft = character.left();
        // The point in a character's middle is next to its own offset.
        const int found = read->offsetAtPoint(character.center());
        EXPECT_TRUE(found == offset || found == offset + 1) << "found " << found;
    }
    EXPECT_EQ(read->offsetAtPoint(box.bottomRight() + QPoint(50, 50)), -1);
}

TEST_F(EditBoxTest, TabSelectsTheTextOnlyAfterTheFocusHasBeenTold) {
    First->setText(QStringLiteral("v"));
    Second->setText(QStringLiteral("7"));
    First->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(First, Qt::Key_Tab);
    // Qt tells of the focus within the Tab; the selection is made once it has returned.
    ASSERT_EQ(QApplication::focusWidget(), Second);
    EXPECT_FALSE(Second->hasSelectedText());
    QTRY_COMPARE_WITH_TIMEOUT(Second->selectedText(), "7", 20000);

    QTest::keyClick(Second, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), First);
    EXPECT_FALSE(First->hasSelectedText());
    QTRY_COMPARE_WITH_TIMEOUT(First->selectedText(), "v", 20000);
}

TEST_F(EditBoxTest, LeavingKeepsTheSelectionAndComingBackKeepsIt) {
    Second->setText(QStringLiteral("17"));
    Second->setFocus(Qt::OtherFocusReason);
    Second->setSelection(1, 1);
    QTest::keyClick(Second, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), First);
    // Cleared on the way out, the selection would be read as "unselected" before the box
    // that has the focus now.
    EXPECT_EQ(Second->selectedText(), "7");
    QTest::keyClick(First, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(Second->selectedText(), "7");
}

TEST_F(EditBoxTest, FocusGivenOtherwiseSelectsNothingAsInQt) {
    First->setText(QStringLiteral("v"));
    First->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(First->hasSelectedText());
}

} // namespace
