// The Debian package as a user gets it: cpack builds it, it unpacks into a scratch root,
// zt9-calc runs from there, and lintian finds no error in it.

#include "support/run_program.h"
#include "zt9_version.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Building and checking a package takes a while on a loaded machine.
constexpr int ProgramTimeoutMs = 240000;

RRun RunProgram(const QString& program, const QStringList& arguments) {
    return ::RunProgram(program, arguments, ProgramTimeoutMs);
}

class DebPackageTest : public ::testing::Test {
protected:
    // One package for all the checks: building it is the slow part.
    static void SetUpTestSuite() {
        Scratch = new QTemporaryDir;
        const RRun cpack =
            RunProgram(QStringLiteral("cpack"),
                       {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                        QStringLiteral(ZT9_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
                        Scratch->path()});
        ASSERT_EQ(cpack.ExitCode, 0) << cpack.Output.toStdString();
        const QStringList debs =
            QDir(Scratch->path())
                .entryList({QStringLiteral("zt9_" ZT9_VERSION_STRING "_*.deb")}, QDir::Files);
        ASSERT_EQ(debs.size(), 1) << cpack.Output.toStdString();
        Deb = new QString(Scratch->filePath(debs.first()));
    }
    static void TearDownTestSuite() {
        delete Deb;
        delete Scratch;
        Deb = nullptr;
    }
    void SetUp() override {
        if (Deb == nullptr)
            GTEST_SKIP() << "no package was built";
    }

    static QString Field(const char* name) {
        return RunProgram(QStringLiteral("dpkg-deb"),
                          {QStringLiteral("-f"), *Deb, QString::fromUtf8(name)})
            .Output.trimmed();
    }

    static inline QTemporaryDir* Scratch = nullptr;
    static inline QString* Deb = nullptr;
};

TEST_F(DebPackageTest, ControlNamesTheRuntimeLibraries) {
    EXPECT_EQ(Field("Package"), QStringLiteral("zt9"));
    EXPECT_EQ(Field("Version"), QStringLiteral(ZT9_VERSION_STRING));
    // dpkg-shlibdeps reads them off the programs, with versions.
    const QString depends = Field("Depends");
    for (const char* library : {"libc6 (>=", "libqt6core6 (>=", "libedit2 (>=", "libstdc++6"})
        EXPECT_TRUE(depends.contains(QString::fromUtf8(library)))
            << library << " in " << depends.toStdString();
}

TEST_F(DebPackageTest, UnpackedCalcRunsAndFindsTheManual) {
    QTemporaryDir root;
    const RRun unpack =
        RunProgram(QStringLiteral("dpkg"), {QStringLiteral("-x"), *Deb, root.path()});
    ASSERT_EQ(unpack.ExitCode, 0) << unpack.Output.toStdString();

    const QString calc = root.filePath(QStringLiteral("usr/bin/zt9-calc"));
    QTemporaryDir data;
    const RRun answer = RunProgram(calc, {QStringLiteral("--data"), data.path(),
                                          QStringLiteral("X=3"), QStringLiteral("X^2+1")});
    EXPECT_EQ(answer.ExitCode, 0) << answer.Output.toStdString();
    EXPECT_EQ(answer.Output, QStringLiteral("3\n10\n"));

    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("usr/bin/zt9"))));
    EXPECT_TRUE(
        QFile::exists(root.filePath(QStringLiteral("usr/bin/../share/doc/zt9/ZT_Manual.PDF"))));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("usr/share/doc/zt9/copyright"))));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("usr/share/man/man1/zt9-calc.1.gz"))));
}

TEST_F(DebPackageTest, LintianFindsNoError) {
    const RRun lintian = RunProgram(QStringLiteral("lintian"), {*Deb});
    EXPECT_EQ(lintian.ExitCode, 0) << lintian.Output.toStdString();
    for (const QString& line : lintian.Output.split(u'\n'))
        EXPECT_FALSE(line.startsWith(QStringLiteral("E:"))) << line.toStdString();
}

} // namespace
