#pragma once

#include "dialogs/dialog_host.h"

#include <QDialog>
#include <QString>

class QLabel;
class RDocumentOpener;

// "Version %d.%d.%d.%d" of a packed version number: major x 1000000 + minor x 10000 +
// release x 100 + build. Minor, release and build show correctly up to 99 each.
QString VersionLine(int versionNumber);

// The About box: the product title, the version, a notice and, when the build names a web
// site, a link to it.
//
// The window makes it at its first use, with itself as host and parent, and keeps it; it opens
// it on a double click with Execute(). Its closing tells the window to ignore the next mouse
// press.
class TForm5 : public QDialog {
    Q_OBJECT

public:
    // The link's target, a build setting (ZT9_ABOUT_LINK, else ZT9_HOMEPAGE); empty when the
    // build names no web site.
    static QString LinkTarget();

    TForm5(RDialogHost& host, QWidget* parent);

    // The link to target, which is also its tip and its description; an empty target shows
    // no link at all. The box is made with LinkTarget().
    void ShowLink(const QString& target);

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
