#include "dialog_fixture.h"
#include "dialogs/config_dialog.h"
#include "frontend/core/macro_import.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class ConfigDialogTest : public ::testing::Test {
protected:
    // Writes the bytes unchanged, so a test controls line ends and encoding. The QFile goes out of
    // scope on return, which closes it and flushes the bytes before the import reads them.
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = Folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Shows the dialog as the window does and presses one of its buttons.
    void ShowAndPress(QPushButton* button) {
        Form.FormShow();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QStringList MemoLines() const {
        // Skipping empty parts makes an empty memo an empty list; a plain split would give one
        // empty string.
        return Form.Memo1->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir Folder;
    RFakeHost Host;
    TForm2 Form{Host, nullptr};
};

// What the dialog shows for the format stored in the window.
struct PreviewCase {
    const char* Format;
    bool NoFormatSelected;
    const char* Caption;
    bool OkEnabled;
};

TEST_F(ConfigDialogTest, ShowsTheStoredFormatWithItsPreview) {
    // An empty format stands for no format and shows 14 significant digits here. %10.2E gives
    // 1.23E+02, eight characters padded to ten, hence the two extra blanks. Text without any
    // conversion is valid, while an integer conversion or a second conversion is refused, since
    // the preview prints one floating-point value.
    const PreviewCase cases[] = {
        {"", true, "Format : 123.45678901234", true},
        {"%.3f", false, "Format : 123.457", true},
        {"%.12g", false, "Format : 123.456789012", true},
        {"abc", false, "Format : abc", true},
        {"%10.2E m", false, "Format :   1.23E+02 m", true},
        {"%.3d", false, "Format : ", false},
        {"%g %g", false, "Format : ", false},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.Format);
        Host.FormatString = QString::fromUtf8(c.Format);
        Form.FormShow();
        EXPECT_EQ(Form.RadioButton1->isChecked(), c.NoFormatSelected);
        EXPECT_EQ(Form.RadioButton2->isChecked(), !c.NoFormatSelected);
        EXPECT_EQ(Form.Edit1->isEnabled(), !c.NoFormatSelected);
        EXPECT_EQ(Form.GroupBox1->title(), QString::fromUtf8(c.Caption));
        EXPECT_EQ(Form.Button1->isEnabled(), c.OkEnabled);
        EXPECT_EQ(Form.FormatValid, c.OkEnabled);
        Form.Button2Click();
    }
}

TEST_F(ConfigDialogTest, NoFormatKeepsTheEditTextAndSwitchingBackPreviewsIt) {
    Form.FormShow();
    // The stored format is empty, so this text is the dialog's own suggestion, kept ready for the
    // other radio button.
    EXPECT_EQ(Form.Edit1->text(), "%.12g");
    QTest::mouseClick(Form.RadioButton2, Qt::LeftButton);
    EXPECT_TRUE(Form.Edit1->isEnabled());
    EXPECT_EQ(Form.GroupBox1->title(), "Format : 123.456789012");
    QTest::mouseClick(Form.RadioButton1, Qt::LeftButton);
    EXPECT_FALSE(Form.Edit1->isEnabled());
    EXPECT_EQ(Form.Edit1->text(), "%.12g");
    EXPECT_EQ(Form.GroupBox1->title(), "Format : 123.45678901234");
}

TEST_F(ConfigDialogTest, TypingChangesThePreviewButNotTheOkButton) {
    Host.FormatString = QStringLiteral("%.3f");
    Form.FormShow();
    Form.Edit1->clear();
    QTest::keyClicks(Form.Edit1, QStringLiteral("%.3d"));
    EXPECT_EQ(Form.GroupBox1->title(), "Format : ");
    EXPECT_FALSE(Form.FormatValid);
    EXPECT_TRUE(Form.Button1->isEnabled());

    // A click on the selected radio button makes OK follow the check again.
    QTest::mouseClick(Form.RadioButton2, Qt::LeftButton);
    EXPECT_FALSE(Form.Button1->isEnabled());
    Form.Edit1->clear();
    QTest::keyClicks(Form.Edit1, QStringLiteral("%.1f"));
    EXPECT_EQ(Form.GroupBox1->title(), "Format : 123.5");
    // The format is valid again, but OK stays disabled until a radio button is clicked.
    EXPECT_FALSE(Form.Button1->isEnabled());
    QTest::mouseClick(Form.RadioButton2, Qt::LeftButton);
    EXPECT_TRUE(Form.Button1->isEnabled());
}

TEST_F(ConfigDialogTest, OkStoresTheFormatTrimmedEvenWhenInvalid) {
    const char* const typed[][2] = {
        {"  %.3f  ", "%.3f"},
        {"\t%.3d ", "%.3d"},
        {"%.12g", "%.12g"},
    };
    for (const auto& [text, stored] : typed) {
        SCOPED_TRACE(text);
        Host.FormatString = QStringLiteral("%g");
        Form.FormShow();
        // Setting the text leaves OK enabled even for %.3d, which is why an invalid format can be
        // stored at all.
        Form.Edit1->setText(QString::fromUtf8(text));
        QTest::mouseClick(Form.Button1, Qt::LeftButton);
        EXPECT_EQ(Host.FormatString, QString::fromUtf8(stored));
    }
}

TEST_F(ConfigDialogTest, OkStoresNoFormatAndTheLogOptionAndMarksTheMacros) {
    Host.FormatString = QStringLiteral("%.3f");
    Host.DeleteLogAtStart = 1;
    Form.FormShow();
    EXPECT_TRUE(Form.CheckBox1->isChecked());
    QTest::mouseClick(Form.RadioButton1, Qt::LeftButton);
    QTest::mouseClick(Form.CheckBox1, Qt::LeftButton);
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    EXPECT_EQ(Host.FormatString, QString());
    EXPECT_EQ(Host.DeleteLogAtStart, 0);
    // Set although this showing imported no macro, so the flag does not mean that the macros
    // differ.
    EXPECT_TRUE(Host.MacrosModified);

    Form.FormShow();
    EXPECT_FALSE(Form.CheckBox1->isChecked());
    EXPECT_TRUE(Form.RadioButton1->isChecked());
}

TEST_F(ConfigDialogTest, CancelChangesNothing) {
    Host.FormatString = QStringLiteral("%.3f");
    Host.Macros = {{QStringLiteral("$A"), {QStringLiteral("1")}}};
    const RMacroList before = Host.Macros;
    Form.FormShow();
    Form.Edit1->setText(QStringLiteral("%e"));
    Form.CheckBox1->setChecked(false);
    // Replaces $A and adds an empty $B in the working copy, so there is something for Cancel to
    // discard.
    Form.ImportMacroFile(WriteFile("m.txt", "\\$A\n2\n\\END\n\\$B\n\\END\n"));
    QTest::mouseClick(Form.Button2, Qt::LeftButton);
    EXPECT_EQ(Host.FormatString, "%.3f");
    EXPECT_EQ(Host.DeleteLogAtStart, 1);
    EXPECT_EQ(Host.Macros, before);
    EXPECT_FALSE(Host.MacrosModified);
    EXPECT_TRUE(Form.WorkingMacros.isEmpty());

    // The next showing starts again from the window's macros.
    Form.FormShow();
    EXPECT_TRUE(Form.Memo1->isHidden());
    EXPECT_EQ(Form.WorkingMacros, before);
}

TEST_F(ConfigDialogTest, ImportInsertsThenReplacesUpperCased) {
    const QString path = WriteFile("abc.txt", "\\$ab\r\n1+2\r\n\\end\r\n");
    Form.FormShow();
    EXPECT_TRUE(Form.Memo1->isHidden());
    Form.ImportMacroFile(path);
    EXPECT_FALSE(Form.Memo1->isHidden());
    EXPECT_EQ(MemoLines(), QStringList{"$AB inserted"});
    const RMacroList expected = {{QStringLiteral("$AB"), {QStringLiteral("1+2")}}};
    EXPECT_EQ(Form.WorkingMacros, expected);

    Form.ImportMacroFile(path);
    EXPECT_EQ(MemoLines(), (QStringList{"$AB inserted", "$AB replaced"}));
    EXPECT_EQ(Form.WorkingMacros, expected);

    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    EXPECT_EQ(Host.Macros, expected);
    EXPECT_TRUE(Host.MacrosModified);
}

TEST_F(ConfigDialogTest, ImportMergesByExactNameKeepingOrder) {
    Host.Macros = {{QStringLiteral("$X"), {QStringLiteral("X=1")}},
                   {QStringLiteral("$AB"), {QStringLiteral("OLD")}},
                   {QStringLiteral("$ab"), {QStringLiteral("lower")}}};
    Form.FormShow();
    // Names from the file are put in capitals and then compared exactly, so \$AB hits $AB and
    // leaves $ab alone. A replaced macro keeps its place, a new one goes to the end, and text
    // outside blocks is skipped.
    Form.ImportMacroFile(WriteFile("merge.txt", "notes before any block\n"
                                                "\\$new\nA=1\n\\END\n"
                                                "between blocks\n"
                                                "\\$AB\nB=2\nC=3\n\\END\n"));
    EXPECT_EQ(MemoLines(), (QStringList{"$NEW inserted", "$AB replaced"}));
    const RMacroList expected = {{QStringLiteral("$X"), {QStringLiteral("X=1")}},
                                 {QStringLiteral("$AB"), {"B=2", "C=3"}},
                                 {QStringLiteral("$ab"), {QStringLiteral("lower")}},
                                 {QStringLiteral("$NEW"), {QStringLiteral("A=1")}}};
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    EXPECT_EQ(Host.Macros, expected);
}

// The macro library that comes with the calculator joins the user's macros: the one of a
// library name is replaced in its place, and the user's others stay first.
TEST_F(ConfigDialogTest, ImportsTheMacroLibraryBesideTheUsersMacros) {
    const RMacro mine = {QStringLiteral("$MINE"), {QStringLiteral("Z = 42")}};
    Host.Macros = {mine, {QStringLiteral("$GCD"), {QStringLiteral("G = 1")}}};
    Form.FormShow();
    Form.ImportMacroFile(QStringLiteral(ZT9_LIBRARY_PATH));
    const QStringList lines = MemoLines();
    ASSERT_GT(lines.size(), 20);
    EXPECT_EQ(lines.first(), "$SOLVE inserted");
    EXPECT_EQ(lines.filter(" replaced"), QStringList{"$GCD replaced"});
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    ASSERT_EQ(Host.Macros.size(), lines.size() + 1);
    EXPECT_EQ(Host.Macros.at(0), mine);
    EXPECT_EQ(Host.Macros.at(1).Name, "$GCD");
    EXPECT_TRUE(Host.Macros.at(1).Lines.first().startsWith("# $GCD(A,B): "));
    EXPECT_EQ(Host.Macros.at(2).Name, "$SOLVE");
}

TEST_F(ConfigDialogTest, ImportFiltersEveryLineThroughTheDisplayCharacters) {
    Form.FormShow();
    // Copied from a document: a minus sign, a multiplication sign, a tab, a no-break space and
    // curly quotes, each as what it looks like; an accented letter, which the display cannot
    // show, as the mark that the compiler refuses.
    Form.ImportMacroFile(WriteFile("filter.txt", "\xEF\xBB\xBF\\$a b\n"
                                                 "d = a \xE2\x88\x92 b\xC3\x97"
                                                 "2\n"
                                                 "x\t= caf\xC3\xA9\xC2\xA0\xE2\x80\x9C\n"
                                                 "\n"
                                                 "\\End\n"
                                                 "\\$EMPTY\n\\END\n"
                                                 "\\$TAIL\rr=1\rs=2"));
    const RMacroList expected = {
        {QStringLiteral("$A B"),
         {QStringLiteral("D = A - B*2"), QStringLiteral("X = CAF? \""), QString()}},
        {QStringLiteral("$EMPTY"), {}},
        // A block that the end of the file cuts short keeps the lines read.
        {QStringLiteral("$TAIL"), {QStringLiteral("R=1"), QStringLiteral("S=2")}},
    };
    EXPECT_EQ(Form.WorkingMacros, expected);
    EXPECT_EQ(MemoLines(), (QStringList{"$A B inserted", "$EMPTY inserted", "$TAIL inserted"}));
}

TEST_F(ConfigDialogTest, ImportReadsBytesThatAreNotUtf8AsMarks) {
    Form.FormShow();
    RMessageBoxAnswerer answerer;
    // Latin-1, as many editors save: one mark for each accented letter.
    Form.ImportMacroFile(WriteFile("latin1.txt", "\\$CAF\xE9\n\xE9t\xE9=1\r\n\\END\n"
                                                 "\\$CUT\n\xC3"));
    EXPECT_TRUE(answerer.Texts.isEmpty());
    const RMacroList expected = {
        {QStringLiteral("$CAF?"), {QStringLiteral("?T?=1")}},
        {QStringLiteral("$CUT"), {QStringLiteral("?")}}, // a sequence the file's end cuts short
    };
    EXPECT_EQ(Form.WorkingMacros, expected);
    EXPECT_EQ(MemoLines(), (QStringList{"$CAF? inserted", "$CUT inserted"}));
}

TEST_F(ConfigDialogTest, ImportWithoutBlocksShowsTheEmptyListAndOkRewritesTheSameMacros) {
    Host.Macros = {{QStringLiteral("$A"), {QStringLiteral("1")}}};
    const RMacroList before = Host.Macros;
    Form.FormShow();
    // $A without the backslash opens no block, and the \END that follows has nothing to close.
    Form.ImportMacroFile(WriteFile("none.txt", "$A\n\\END\njust text\n"));
    EXPECT_FALSE(Form.Memo1->isHidden());
    EXPECT_TRUE(MemoLines().isEmpty());
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    EXPECT_EQ(Host.Macros, before);
    EXPECT_TRUE(Host.MacrosModified);
}

TEST_F(ConfigDialogTest, UnreadableImportShowsMacroLoadErrorAndChangesNothing) {
    struct Case {
        const char* Name;
        QByteArray Bytes;
        const char* Reason;
    };
    // The explicit length keeps the bytes from the NUL onwards; without it the array would end
    // after the 11 bytes of a complete, valid block. That block must not be imported either,
    // because the file is refused as a whole.
    const Case cases[] = {
        {"binary.txt", QByteArray("\\$A\n1\n\\END\n\0\x01\x02", 15), "not a text file"},
        {"missing.txt", QByteArray(), "does not exist"},
        {"", QByteArray(), "a folder"}, // the test's folder itself
        {"big.txt", QByteArray(), "larger than 16 MB"},
    };
    // Sparse: nothing of it is on the disk, yet it is one byte too many.
    QFile big(Folder.filePath("big.txt"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(MaxImportFileBytes + 1));
    big.close();
    Host.Macros = {{QStringLiteral("$A"), {QStringLiteral("1")}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Empty Bytes means that no file is written: the path then leads to nothing, to the folder
        // or to the sparse file made above.
        const QString path =
            c.Bytes.isEmpty() ? Folder.filePath(c.Name) : WriteFile(c.Name, c.Bytes);
        Form.FormShow();
        RMessageBoxAnswerer answerer;
        Form.ImportMacroFile(path);
        ASSERT_EQ(answerer.Texts.size(), 1);
        EXPECT_TRUE(answerer.Texts.at(0).startsWith("Macro load error\n"))
            << answerer.Texts.at(0).toStdString();
        EXPECT_TRUE(answerer.Texts.at(0).contains(c.Reason)) << answerer.Texts.at(0).toStdString();
        EXPECT_TRUE(Form.Memo1->isHidden());
        EXPECT_EQ(Form.WorkingMacros, Host.Macros);
        Form.Button2Click();
    }
}

TEST_F(ConfigDialogTest, ImportRefusesAPipeWithoutWaitingForAWriter) {
    const QString pipe = Folder.filePath("pipe.txt");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. An
    // import that waited would hang the test rather than fail it.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    Form.FormShow();
    RMessageBoxAnswerer answerer;
    Form.ImportMacroFile(pipe);
    ASSERT_EQ(answerer.Texts.size(), 1);
    EXPECT_TRUE(answerer.Texts.at(0).startsWith("Macro load error\n"));
    EXPECT_TRUE(Form.Memo1->isHidden());
}

TEST_F(ConfigDialogTest, ImportButtonOpensAFileDialogWhoseChoiceIsImported) {
    const QString path = WriteFile("chosen.txt", "\\$PICK\n7\n\\END\n");
    Form.FormShow();
    // The click below does not return until the file dialog closes, so the timer has to work from
    // inside the dialog's own event loop.
    QTimer poll;
    poll.setInterval(5);
    bool typed = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The timer keeps firing until the dialog is gone; the flag stops it from typing twice.
        if (dialog == nullptr || typed) {
            return;
        }
        typed = true;
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Text file (*.TXT)"});
        EXPECT_EQ(dialog->defaultSuffix(), "TXT");
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        // This child exists in the dialog drawn by Qt itself, so the test relies on that one and
        // not on a native dialog.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    poll.start();
    QTest::mouseClick(Form.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(typed);
    EXPECT_EQ(MemoLines(), QStringList{"$PICK inserted"});
}

// Export writes the macros as OK would store them, imports of this showing included, and an
// import of the file gives them back line for line: comments, blank and indented lines, a
// line longer than any display, an empty macro, and a line that reads as the end line, which
// gets a blank in front as in MACRO.DAT.
TEST_F(ConfigDialogTest, ExportWritesTheMacrosAndTheImportReadsThemBackUnchanged) {
    const QString longLine = QStringLiteral("Y = 1") + QStringLiteral(" + 1").repeated(100);
    Host.Macros = {
        {QStringLiteral("$AREA"),
         {QStringLiteral("# AREA OF A CIRCLE OF RADIUS R"), QString(), QStringLiteral("   "),
          QStringLiteral("  A = PAI * R^2   # INDENTED, BLANKS AFTER  ")}},
        {QStringLiteral("$EMPTY"), {}},
        {QStringLiteral("$LONG"), {longLine, QStringLiteral("\\END"), QStringLiteral("\\$X")}},
    };
    Form.FormShow();
    Form.ImportMacroFile(WriteFile("more.txt", "\\$more\n%print: 1\n\\end\n"));
    const QString path = Folder.filePath("shared.txt");
    RMessageBoxAnswerer answerer;
    Form.ExportMacroFile(path);
    EXPECT_EQ(answerer.Texts, QStringList{"4 macros exported\n" + path});

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QStringLiteral("\\$AREA\r\n# AREA OF A CIRCLE OF RADIUS R\r\n\r\n   \r\n"
                                        "  A = PAI * R^2   # INDENTED, BLANKS AFTER  \r\n"
                                        "\\END\r\n\\$EMPTY\r\n\\END\r\n\\$LONG\r\n") +
                         longLine +
                         QStringLiteral("\r\n \\END\r\n\\$X\r\n\\END\r\n"
                                        "\\$MORE\r\n%PRINT: 1\r\n\\END\r\n");
    EXPECT_EQ(file.readAll(), "\xEF\xBB\xBF" + text.toUtf8());

    RMacroList expected = Form.WorkingMacros;
    expected[2].Lines[1] = QStringLiteral(" \\END");
    TForm2 other(Host, nullptr);
    Host.Macros.clear();
    other.FormShow();
    other.ImportMacroFile(path);
    EXPECT_EQ(other.WorkingMacros, expected);
}

// Text that did not come from the display (MACRO.DAT edited by hand) may not read back as it
// is: the box names the macros that the import would change or pass over.
TEST_F(ConfigDialogTest, ExportNamesTheMacrosThatReadBackChanged) {
    Host.Macros = {{QStringLiteral("$Circle"), {QStringLiteral("A=1")}},
                   {QStringLiteral("$SAME"), {QStringLiteral("B=2")}},
                   {QStringLiteral("$TAB"), {QStringLiteral("\tC=3")}},
                   {QStringLiteral("NODOLLAR"), {QStringLiteral("D=4")}}};
    Form.FormShow();
    const QString path = Folder.filePath("changed.txt");
    RMessageBoxAnswerer answerer;
    Form.ExportMacroFile(path);
    ASSERT_EQ(answerer.Texts.size(), 1);
    EXPECT_TRUE(answerer.Texts.at(0).startsWith("4 macros exported\n" + path + "\n\n"))
        << answerer.Texts.at(0).toStdString();
    EXPECT_TRUE(answerer.Texts.at(0).endsWith(" read back changed: $Circle, $TAB, NODOLLAR"))
        << answerer.Texts.at(0).toStdString();
    // What the import does to a character the display cannot show, as it does it.
    EXPECT_TRUE(answerer.Texts.at(0).contains(" cannot show into ? or a look-alike it can show,"))
        << answerer.Texts.at(0).toStdString();
}

TEST_F(ConfigDialogTest, ExportThatCannotBeWrittenShowsMacroSaveError) {
    Host.Macros = {{QStringLiteral("$A"), {QStringLiteral("1")}}};
    const QString file = WriteFile("file.txt", "old text");
    const QString paths[] = {Folder.filePath("no/such/folder/out.txt"), Folder.path(),
                             file + QStringLiteral("/out.txt")};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        Form.FormShow();
        RMessageBoxAnswerer answerer;
        Form.ExportMacroFile(path);
        ASSERT_EQ(answerer.Texts.size(), 1);
        EXPECT_TRUE(answerer.Texts.at(0).startsWith("Macro save error\nCannot write \"" + path))
            << answerer.Texts.at(0).toStdString();
        Form.Button2Click();
    }
}

TEST_F(ConfigDialogTest, ExportButtonOpensASaveDialogThatAddsTheSuffix) {
    Host.Macros = {{QStringLiteral("$PICK"), {QStringLiteral("7")}}};
    Form.FormShow();
    QTimer poll;
    poll.setInterval(5);
    bool typed = false;
    RMessageBoxAnswerer answerer;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || typed) {
            return;
        }
        typed = true;
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Text file (*.TXT)"});
        EXPECT_EQ(dialog->defaultSuffix(), "TXT");
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(Folder.filePath("mine"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    poll.start();
    QTest::mouseClick(Form.SpeedButton2, Qt::LeftButton);
    EXPECT_TRUE(typed);
    EXPECT_EQ(answerer.Texts, QStringList{"1 macro exported\n" + Folder.filePath("mine.TXT")});
    EXPECT_TRUE(QFile::exists(Folder.filePath("mine.TXT")));
    // An export is no import: OK leaves the macro store alone.
    EXPECT_TRUE(Form.Memo1->isHidden());
}

TEST_F(ConfigDialogTest, ExecuteShowsModallyCentredOnTheWindow) {
    QWidget window;
    window.setGeometry(90, 150, 560, 250);
    window.show();
    // Needs a parent to be centred on, which the fixture's Form lacks. The format is set after
    // construction, so the preview shows that Execute reads the host anew.
    TForm2 form(Host, &window);
    Host.FormatString = QStringLiteral("%.3f");
    QPoint centre;
    const int result = RunModal(
        form, [&] { return form.Execute(); },
        [&] {
            centre = form.frameGeometry().center();
            EXPECT_EQ(form.GroupBox1->title(), "Format : 123.457");
            QTest::keyClick(&form, Qt::Key_Escape);
        });
    EXPECT_EQ(result, QDialog::Rejected);
    // Before its first showing a dialog has no frame to measure, so it may sit off by the
    // frame's width.
    EXPECT_LE((centre - window.frameGeometry().center()).manhattanLength(), 6);
    EXPECT_FALSE(Host.MacrosModified);
}

} // namespace
