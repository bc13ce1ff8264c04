#include "command_line.h"
#include "dialogs/dialog_look.h"
#include "frontend/core/data_folder.h"
#include "frontend/window/calc_form.h"
#include "frontend/window/instance_guard.h"
#include "frontend/window/session_end.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QSessionManager>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <optional>

namespace {

// A Wayland client can neither place its window nor make it translucent, and the calculator
// does both; XWayland can. The user's own choice of platform always wins.
void PreferX11OnWayland() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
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

using RStart = RInstanceGuard::RStart;

// zt9-calc mostly ends in a moment: until then a start waits without a word.
constexpr int QuietWaitMs = 2000;
constexpr int PollMs = 100;

// zt9-calc with --save or a macro option holds the data folder until it ends, and then the
// calculator may start: a start waits for that, quietly at first, then in a box that says what
// it waits for, whose Cancel ends the start. What the start then finds (the folder free, or a
// calculator started meanwhile); nothing when cancelled.
std::optional<RStart> WaitWhileCalcHolds(RInstanceGuard& guard, const QString& dataFolder) {
    std::optional<RStart> found;
    QEventLoop loop;
    QMessageBox box(QMessageBox::Information, QStringLiteral("ZT-9"), QString(),
                    QMessageBox::Cancel);
    box.setTextFormat(Qt::PlainText);
    QObject::connect(&box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const RStart start = guard.Acquire();
        if (start != RStart::CalcHolds) {
            found = start;
            loop.quit();
            return;
        }
        if (waited.elapsed() < QuietWaitMs)
            return;
        const QString text = QStringLiteral("zt9-calc (process %1) is using the data folder\n%2\n"
                                            "ZT-9 starts as soon as it has ended.")
                                 .arg(guard.CalcProcess())
                                 .arg(QDir::toNativeSeparators(QDir(dataFolder).absolutePath()));
        if (box.text() != text) {
            box.setText(text);
            FitMessageBoxToText(box);
        }
        box.show();
    });
    poll.start(PollMs);
    loop.exec();
    return found;
}

} // namespace

int main(int argc, char** argv) {
    if (AnswerCommandLine(argc, argv, stdout))
        return 0;
    PreferX11OnWayland();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zt9"));
    QApplication::setDesktopFileName(QStringLiteral(ZT9_APP_ID));

    const QString dataFolder = DefaultDataFolder();
    RInstanceGuard guard(dataFolder);
    RStart start = guard.Acquire();
    if (start == RStart::CalcHolds) {
        const std::optional<RStart> after = WaitWhileCalcHolds(guard, dataFolder);
        if (!after)
            return 0;
        start = *after;
    }
    switch (start) {
    case RStart::Sole:
        break;
    case RStart::OtherActivated:
    case RStart::CalcHolds:
        return 0;
    case RStart::OtherUnreachable:
        ShowAlreadyRunning(dataFolder);
        return 0;
    }

    try {
        TCalcForm form(dataFolder);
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
