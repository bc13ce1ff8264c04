#include "command_line.h"
#include "dialogs/dialog_look.h"
#include "frontend/core/data_folder.h"
#include "frontend/window/body_picture.h"
#include "frontend/window/built_face.h"
#include "frontend/window/calc_form.h"
#include "frontend/window/instance_guard.h"
#include "frontend/window/session_end.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QSessionManager>
#include <cstdio>
#include <dlfcn.h>
#include <exception>
#include <fontconfig/fontconfig.h>
#include <future>
#include <latch>
#include <thread>

namespace {

// A Wayland client can neither place its window nor make it translucent, and the calculator
// does both; XWayland can. The user's own choice of platform always wins.
void PreferX11OnWayland() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

// Qt maps the X11 platform's two dozen libraries while it makes the application. Mapping
// while a second thread of the process runs on the other core interrupts that core for every
// change of the address space (some 2 ms in all on a two-core machine); mapped here, before the
// font thread starts, they cost only their own loading. Kept loaded, as Qt keeps its platform
// plugin; where the library is missing this loads nothing.
void LoadX11LibrariesEarly() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool x11 =
        platform.isEmpty() ? qEnvironmentVariableIsSet("DISPLAY") : platform.startsWith("xcb");
    if (x11)
        dlopen("libQt6XcbQpa.so.6", RTLD_LAZY | RTLD_LOCAL);
}

// The window's own face, shrunk, is its icon on the task bar and in the About box, unless
// the desktop's icon theme has the installed one.
QIcon WindowIcon(QWidget& window) {
    const QIcon themed = QIcon::fromTheme(QStringLiteral(ZT9_APP_ID));
    if (!themed.isNull())
        return themed;
    constexpr int Side = 64;
    QPixmap face = window.grab().scaledToWidth(Side, Qt::SmoothTransformation);
    QPixmap square(Side, Side);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawPixmap(0, (Side - face.height()) / 2, face);
    painter.end();
    return QIcon(square);
}

void ShowStartError(const QString& message) {
    ShowFittedMessage(nullptr, QMessageBox::Critical, message);
}

// Without this box a second start that cannot reach the first (from another session, say)
// would end without a sign.
void ShowAlreadyRunning(const QString& dataFolder) {
    ShowFittedMessage(
        nullptr, QMessageBox::Information,
        QStringLiteral("ZT-9 is already running on the data folder\n%1\nbut its window "
                       "cannot be reached from here.")
            .arg(QDir::toNativeSeparators(QDir(dataFolder).absolutePath())));
}

} // namespace

int main(int argc, char** argv) {
    if (AnswerCommandLine(argc, argv, stdout))
        return 0;
    PreferX11OnWayland();
    LoadX11LibrariesEarly();
    // Reading the system's font configuration is the longest single step of a start, and the
    // window needs it only for its captions. Fontconfig parses its files while Qt starts, and
    // Qt's font database, which may be used from any thread, is filled from them as soon as
    // the application exists. The face the captions are drawn in then tells the window whether
    // its first frame can be the face it was built with (TCalcForm::OfferBuiltFace).
    std::latch applicationMade(1);
    std::promise<QString> captionFamily;
    std::thread fontReader([&applicationMade, &captionFamily] {
        FcInit();
        applicationMade.wait();
        captionFamily.set_value(CaptionFamilyInUse());
    });

    QApplication application(argc, argv);
    applicationMade.count_down();
    // Before the application goes, which the font database needs.
    const auto joinFontReader = qScopeGuard([&fontReader] { fontReader.join(); });
    QApplication::setApplicationName(QStringLiteral("zt9"));
    QApplication::setDesktopFileName(QStringLiteral(ZT9_APP_ID));

    const QString dataFolder = DefaultDataFolder();
    RInstanceGuard guard(dataFolder);
    switch (guard.Acquire()) {
    case RInstanceGuard::RStart::Sole:
        break;
    case RInstanceGuard::RStart::OtherActivated:
        return 0;
    case RInstanceGuard::RStart::OtherUnreachable:
        ShowAlreadyRunning(dataFolder);
        return 0;
    }

    try {
        TCalcForm form(dataFolder);
        form.OfferBuiltFace(BuiltFace(), captionFamily.get_future().share());
        QObject::connect(&guard, &RInstanceGuard::ActivationRequested, &form, [&form] {
            form.showNormal();
            form.raise();
            form.activateWindow();
        });

        // The end of the user's session saves like OFF.
        RSessionEndNotifier sessionEnd;
        QObject::connect(&sessionEnd, &RSessionEndNotifier::SessionEnding, &form,
                         [&form] { form.Shutdown(); });
        QObject::connect(&application, &QGuiApplication::commitDataRequest, &form,
                         [&form](QSessionManager&) { form.Shutdown(); });

        form.show();
        QObject::connect(&form, &TCalcForm::FirstFrameShown, &form,
                         [&form] { QApplication::setWindowIcon(WindowIcon(form)); });
        QApplication::exec();
    } catch (const std::exception& error) {
        ShowStartError(QString::fromUtf8(error.what()));
    }
    return 0;
}
