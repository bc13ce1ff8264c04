// zt9 answers --help and --version as a desktop program does: at once, on standard output,
// before it opens a window, looks for another instance or touches a file.

#include "zt9_version.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(CommandLine, HelpAndVersionAreAnsweredWithoutADisplayOrAFile) {
    struct RCase {
        QStringList Arguments;
        QString Expected; // a line of the output
    };
    const QString version = QStringLiteral("zt9 (ZT-9) " ZT9_VERSION_STRING);
    const QString usage = QStringLiteral("usage: zt9 [--help] [--version]");
    const RCase cases[] = {
        {{QStringLiteral("--help")}, usage},
        {{QStringLiteral("-h")}, usage},
        {{QStringLiteral("--version")}, version},
        {{QStringLiteral("-v")}, version},
        // Qt's own options around them change nothing.
        {{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--version")},
         version},
    };
    for (const RCase& run : cases) {
        SCOPED_TRACE(run.Arguments.join(u' ').toStdString());
        QTemporaryDir home;
        QTemporaryDir runtime;
        ASSERT_TRUE(home.isValid() && runtime.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // Were a window to be opened, this would end the program with an error.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            environment.remove(QString::fromLatin1(name));

        QProcess zt9;
        zt9.setProcessEnvironment(environment);
        zt9.setWorkingDirectory(home.path());
        zt9.start(QStringLiteral(ZT9_PATH), run.Arguments);
        ASSERT_TRUE(zt9.waitForFinished(60000));
        EXPECT_EQ(zt9.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(zt9.exitCode(), 0);
        const QString output = QString::fromLocal8Bit(zt9.readAllStandardOutput());
        EXPECT_TRUE(output.split(u'\n').contains(run.Expected)) << output.toStdString();
        EXPECT_TRUE(zt9.readAllStandardError().isEmpty());
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
        EXPECT_TRUE(QDir(home.path()).entryList(all).isEmpty());
        EXPECT_TRUE(QDir(runtime.path()).entryList(all).isEmpty());
    }
}

} // namespace
