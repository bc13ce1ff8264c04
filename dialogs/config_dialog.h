#pragma once

#include "dialogs/dialog_host.h"
#include "dialogs/speed_button.h"
#include "frontend/core/macro_store.h"

#include <QDialog>

class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The configuration dialog: the answer format with a live preview, the log option, and the
// import of macros from text files and their export to one.
//
// The window makes it at its first use, with itself as host and parent, and keeps it; it opens
// it from its "Configuration" button with Execute(). Imports go into WorkingMacros, a copy of
// the macro store taken when the dialog opens; only OK writes the settings and, after an
// import, the macro store back to the window.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    // Every format preview shows this number.
    static constexpr double SampleValue = 123.45678901234;

    TForm2(RDialogHost& host, QWidget* parent);

    // Fills the dialog from the window's settings and macros, shows it modally centred on the
    // parent window, and returns once OK (QDialog::Accepted) or Cancel (QDialog::Rejected)
    // has closed it. May be called while a macro runs: nothing here touches the evaluator.
    int Execute();

    // Event handlers, named after their control and event.
    void FormShow();
    void RadioButton2Click(); // both radio buttons
    void Edit1Change();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void Button1Click();
    void Button2Click();
    void FormClose();

    // Merges the macro blocks of a text file into WorkingMacros by name and lists each one in
    // Memo1 as inserted or replaced. A file that cannot be read as UTF-8 text shows "Macro load
    // error" with the reason, and leaves WorkingMacros and Memo1 as they were.
    void ImportMacroFile(const QString& path);
    // Writes WorkingMacros, the macros as OK would store them, to a file in the import format,
    // and says how many it wrote and which of them an import would not read back as they are.
    // A file that cannot be written shows "Macro save error" with the reason; an old file of
    // that name then stays as it was.
    void ExportMacroFile(const QString& path);

    QGroupBox* GroupBox1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QLineEdit* Edit1;
    QGroupBox* GroupBox2;
    QCheckBox* CheckBox1;
    QGroupBox* GroupBox3;
    RSpeedButton* SpeedButton1;
    RSpeedButton* SpeedButton2; // "Export MACRO ..."
    // Shown from the first import of a showing on, which is also how OK knows that the macro
    // store is to be replaced.
    QPlainTextEdit* Memo1;
    QPushButton* Button1;
    QPushButton* Button2;
    QFileDialog* OpenDialog1;
    QFileDialog* SaveDialog1; // set up by SpeedButton2Click

    // Whether the last format check accepted Edit1 (or "No format" is selected).
    bool FormatValid = false;
    // The macro store as it will be after OK, while the dialog is open; empty otherwise.
    RMacroList WorkingMacros;

protected:
    void done(int result) override;

private:
    RDialogHost& Host;
};
