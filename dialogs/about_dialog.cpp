/*
 * Builds a small fixed-size modal box with an icon, a version line and an optional link, and
 * refreshes it each time it opens. Execute runs FormShow first, so the icon and the version are
 * read from the application and the host at every opening, while the constructor sets the link. A
 * click on the link goes to LinkOpener, whose answer comes back by signal and may raise a message.
 * Closing goes through done, which notifies the host before the dialog ends.
 */
#include "dialogs/about_dialog.h"

#include "dialogs/dialog_look.h"
#include "engine/c_format.h"
#include "frontend/core/document_opener.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QUrl>

#ifndef ZT9_ABOUT_LINK
#error "ZT9_ABOUT_LINK, the About box's link target, comes from dialogs/CMakeLists.txt"
#endif

namespace {

// What the user is told when the desktop cannot open the link: the manual's own message for
// the manual, a message of the same kind for a web site.
QString OpenErrorOf(const QUrl& link) {
    return link.isLocalFile() ? QStringLiteral("Manual.PDF open error")
                              : QStringLiteral("Website open error");
}

} // namespace

QString TForm5::LinkTarget() {
    return QStringLiteral(ZT9_ABOUT_LINK);
}

QString VersionLine(int versionNumber) {
    const int v = versionNumber;
    return CFormat("Version %d.%d.%d.%d", v / 1000000, (v / 10000) % 100, (v / 100) % 100, v % 100);
}

TForm5::TForm5(RDialogHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Image1(new QLabel(this)), Label1(new QLabel(QStringLiteral("Numerant ZT-9"), this)),
      Label2(new QLabel(this)),
      Label3(new QLabel(QStringLiteral("GNU GPL 3 or later. No warranty."), this)),
      LinkLabel1(new QLabel(this)), LinkOpener(new RDocumentOpener(this)), Host(host) {
    setWindowTitle(QStringLiteral("About ZT-9"));
    setFont(SansFontOfPoints(8));
    setFixedSize(297, 125);

    Image1->setGeometry(8, 8, 32, 32);
    Label1->setGeometry(48, 8, 225, 17);
    Label1->setFont(SansFontOfPixels(16));
    Label2->setGeometry(48, 40, 225, 17);
    Label3->setGeometry(48, 71, 225, 17);

    LinkLabel1->setGeometry(48, 94, 225, 17);
    LinkLabel1->setTextFormat(Qt::RichText);
    LinkLabel1->setAccessibleName(QStringLiteral("Visit website ..."));
    // With this off, QLabel emits linkActivated instead of opening the link itself; otherwise
    // LinkLabel1LinkClick would not run and a failure would go unreported.
    LinkLabel1->setOpenExternalLinks(false);
    ShowLink(LinkTarget());
    Image1->setAccessibleName(QStringLiteral("ZT-9"));
    connect(LinkLabel1, &QLabel::linkActivated, this, &TForm5::LinkLabel1LinkClick);
    connect(LinkOpener, &RDocumentOpener::Finished, this, [this](const QUrl& link, bool ok) {
        // The answer can come after the box has been closed: the window then carries it.
        if (!ok)
            ShowPlainMessage(isVisible() ? this : parentWidget(), OpenErrorOf(link));
    });
}

void TForm5::ShowLink(const QString& target) {
    // "Visit website ..." that led anywhere else would mislead: no site, no link.
    LinkLabel1->setVisible(!target.isEmpty());
    // The target is escaped because it stands inside a quoted HTML attribute: a quotation mark in
    // it would end the href early.
    LinkLabel1->setText(
        target.isEmpty()
            ? QString()
            : QStringLiteral("<a href=\"%1\">Visit website ...</a>").arg(target.toHtmlEscaped()));
    LinkLabel1->setToolTip(target);
    LinkLabel1->setAccessibleDescription(target);
    LinkLabel1->setTextInteractionFlags(target.isEmpty() ? Qt::NoTextInteraction
                                                         : Qt::LinksAccessibleByMouse |
                                                               Qt::LinksAccessibleByKeyboard);
}

int TForm5::Execute() {
    FormShow();
    CentreOnParent(*this);
    return exec();
}

void TForm5::FormShow() {
    const QIcon icon = QApplication::windowIcon();
    Image1->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(32, 32));
    Label2->setText(VersionLine(Host.ProgramVersionNumber()));
}

void TForm5::FormClose() {
    Host.SetIgnoreNextMouseDown();
}

void TForm5::LinkLabel1LinkClick(const QString& link) {
    LinkOpener->Open(QUrl(link));
}

// QDialog brings accept, reject and the close button here, so this one override covers OK-like and
// cancelling ends alike. The host is told before exec returns to Execute.
void TForm5::done(int result) {
    FormClose();
    QDialog::done(result);
}
