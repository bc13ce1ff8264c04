/*
 * Checks how the error detail dialog shows the evaluator's messages. Each test puts messages into
 * a fake host's evaluator, lets the dialog copy them into its memo, and compares the memo with the
 * list. Two tests call FormShow directly, which fills the memo without opening a window; the other
 * two go through Execute, to see the dialog run modally or refuse to open.
 */
#include "dialog_fixture.h"
#include "dialogs/error_dialog.h"

#include <QFontInfo>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

class ErrorDialogTest : public ::testing::Test {
protected:
    RFakeHost Host;
    // Form is constructed from Host, so Host must stay declared before it: members are initialised
    // in order of declaration and destroyed in reverse.
    TForm3 Form{Host, nullptr};
};

TEST_F(ErrorDialogTest, ShowsMessagesAsTheyWereWhenOpened) {
    Host.Evaluator.AddMessage(QStringLiteral("X=1+"));
    Host.Evaluator.AddMessage(QStringLiteral("(E) Syntax error"));
    Host.Evaluator.AddMessage(QStringLiteral("? WARNING Division by zero"));
    Form.FormShow();
    EXPECT_EQ(Form.Memo1->toPlainText(), "X=1+\n(E) Syntax error\n? WARNING Division by zero");
    EXPECT_TRUE(Form.Memo1->isReadOnly());
    EXPECT_EQ(Form.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(QFontInfo(Form.Memo1->font()).fixedPitch());
    EXPECT_EQ(Form.windowTitle(), "Error detail");

    // A snapshot: later messages show at the next opening only.
    Host.Evaluator.AddMessage(QStringLiteral(">DEBUG_INFO 1"));
    // The evaluator holds four messages by now; the memo still has one block for each of the first
    // three.
    EXPECT_EQ(Form.Memo1->document()->blockCount(), 3);

    // FormShow replaces the memo's contents and does not append: with the list emptied, the old
    // lines must go.
    Host.Evaluator.Messages.clear();
    Form.FormShow();
    EXPECT_EQ(Form.Memo1->toPlainText(), QString());
}

// A line that a macro's statement added names the macro and line beside it; the messages
// themselves stay as they are.
TEST_F(ErrorDialogTest, NamesTheMacroLineOfEachPlacedMessage) {
    Host.Evaluator.AddMessage(QStringLiteral("Y="));
    // The line is passed counting from 0 and shown counting from 1, so 3 appears as "[$F:4]".
    Host.Evaluator.AddMessage(QStringLiteral("(E) Illegal equation (code:6) in $F"),
                              QStringLiteral("$F"), 3);
    // With an empty macro name the message gets no suffix.
    Host.Evaluator.AddMessage(QStringLiteral("? WARNING   Group: 0 Pointer:000004 divide by zero"),
                              QString(), 0);
    Form.FormShow();
    EXPECT_EQ(Form.Memo1->toPlainText(), "Y=\n(E) Illegal equation (code:6) in $F  [$F:4]\n"
                                         "? WARNING   Group: 0 Pointer:000004 divide by zero");
    EXPECT_EQ(Host.Evaluator.Messages.at(1), "(E) Illegal equation (code:6) in $F");
}

TEST_F(ErrorDialogTest, HoldsTheLargestMessageListAndScrollsToItsEnd) {
    // Goes five past the limit. The first message must survive and the last block must be the note
    // about dropped ones, so it is the late messages that are lost.
    for (int i = 1; i <= REquationEval::MaxMessages + 5; ++i) {
        Host.Evaluator.AddMessage(QStringLiteral("? WARNING line %1").arg(i));
    }
    const int result = RunModal(
        Form, [&] { return Form.Execute(); },
        [&] {
            QPlainTextEdit* memo = Form.Memo1;
            EXPECT_EQ(memo->document()->blockCount(), Host.Evaluator.Messages.size());
            EXPECT_GE(memo->document()->blockCount(), REquationEval::MaxMessages);
            EXPECT_EQ(memo->document()->firstBlock().text(), "? WARNING line 1");
            EXPECT_TRUE(memo->document()->lastBlock().text().contains("dropped"));
            memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
            // QPlainTextEdit scrolls vertically by lines, not pixels, so this maximum stands for
            // more than 9000 lines above the last page.
            EXPECT_GT(memo->verticalScrollBar()->maximum(), 9000);
            // Closing a QDialog rejects it, which ends the modal loop and gives the result checked
            // below.
            Form.close();
        });
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST_F(ErrorDialogTest, DoesNotOpenWhileAMacroRuns) {
    Host.Evaluator.AddMessage(QStringLiteral(">DEBUG_INFO 1"));
    Host.Busy = true;
    // Rejected is also what an opened and closed dialog returns, so this flag is needed to tell
    // that it never opened.
    bool opened = false;
    EXPECT_EQ(RunModal(
                  Form, [&] { return Form.Execute(); }, [&] { opened = true; }),
              QDialog::Rejected);
    EXPECT_FALSE(opened);
    EXPECT_EQ(Form.Memo1->toPlainText(), QString());
}

} // namespace
