#pragma once

#include "dialogs/dialog_host.h"

#include <QDialog>

class QPlainTextEdit;
class QStatusBar;

// The error detail dialog: the compile errors, warnings and debug lines of the last
// calculation, as the evaluator's Messages held them when the dialog opened, each with the macro
// line it comes from, and the trace of the calculation when it was traced.
//
// The window makes it at its first use, with itself as host and parent, and keeps it; it opens
// it from its "Error detail" button with Execute().
class TForm3 : public QDialog {
    Q_OBJECT

public:
    TForm3(RDialogHost& host, QWidget* parent);

    // Takes the text of Messages, shows the dialog modally centred on the parent window and
    // returns when its close box closes it. While the window is busy with a macro it returns
    // QDialog::Rejected at once without showing anything, since the running macro appends to
    // Messages.
    int Execute();

    void FormShow();

    QPlainTextEdit* Memo1;
    QStatusBar* StatusBar1;

private:
    RDialogHost& Host;
};
