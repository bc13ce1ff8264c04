#pragma once

#include "dialogs/dialog_host.h"

#include <QDialog>
#include <QString>

class QLabel;
class RDocumentOpener;

// "Version %d.%d.%d.%d" of a packed version number: major x 1000000 + minor x 10000 +
// release x 100 + build. Minor, release and build show correctly up to 99 each.
QString VersionLine(int versionNumber);

// The About box: the product title, the version, a notice and a link.
//
// The window makes it at its first use, with itself as host and parent, and keeps it; it opens
// it on a double click with Execute(). Its closing tells the window to ignore the next mouse
// press.
class TForm5 : public QDialog {
    Q_OBJECT

public:
    // The link's target, a build setting (ZT9_ABOUT_LINK, else ZT9_HOMEPAGE), or without one
    // the manual; also the link's tip.
    static QString LinkTarget();

    TForm5(RDialogHost& host, QWidget* parent);

    // Shows the dialog modally centred on the parent window and returns when it is closed.
    int Execute();

    void FormShow();
    void FormClose();
    void LinkLabel1LinkClick(const QString& link);

    // The application's icon in the margin left of the texts; empty while none is set.
    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* LinkLabel1;
    // Hands the link to the desktop; when the desktop cannot open it, a message box says so.
    RDocumentOpener* LinkOpener;

protected:
    void done(int result) override;

private:
    RDialogHost& Host;
};
