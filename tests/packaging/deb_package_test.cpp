// The Debian package as a user gets it: cpack builds it, it unpacks into a scratch root,
// zt9-calc runs from there, and lintian finds no error in it.

#include "support/run_program.h"
#include "zt9_version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

namespace {

// Building and checking a package takes a while on a loaded machine.
constexpr int ProgramTimeoutMs = 240000;

// The project has no maintainer address of its own: the packager gives one, as here.
const QString Maintainer = QStringLiteral("ZT-9 package test <zt9-test@example.org>");

QStringList CpackArguments(const QString& folder, const QString& maintainer) {
    return {QStringLiteral("-G"),       QStringLiteral("DEB"),
            QStringLiteral("--config"), QStringLiteral(ZT9_BINARY_DIR "/CPackConfig.cmake"),
            QStringLiteral("-B"),       folder,
            QStringLiteral("-D"),       QStringLiteral("CPACK_PACKAGE_CONTACT=") + maintainer};
}

RRun RunProgram(const QString& program, const QStringList& arguments) {
    return ::RunProgram(program, arguments, ProgramTimeoutMs);
}

class DebPackageTest : public ::testing::Test {
protected:
    // One package for all the checks: building it is the slow part.
    static void SetUpTestSuite() {
        Scratch = new QTemporaryDir;
        const RRun cpack =
            RunProgram(QStringLiteral("cpack"), CpackArguments(Scratch->path(), Maintainer));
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
    EXPECT_EQ(Field("Maintainer"), Maintainer);
    EXPECT_EQ(Field("Homepage"), QStringLiteral(ZT9_HOMEPAGE)) << "none unless the build has one";
    // dpkg-shlibdeps reads them off the programs, with versions; the SVG plugins, which draw
    // the window's icon, are linked by nothing.
    const QString depends = Field("Depends");
    for (const char* library :
         {"libc6 (>=", "libqt6core6 (>=", "libedit2 (>=", "libstdc++6", "libqt6svg6"})
        EXPECT_TRUE(depends.contains(QString::fromUtf8(library)))
            << library << " in " << depends.toStdString();
}

// The members of an ar archive, as a .deb is one: each name with its modification time.
QList<std::pair<QByteArray, qint64>> ArMembers(const QByteArray& archive) {
    QList<std::pair<QByteArray, qint64>> members;
    constexpr qsizetype HeaderSize = 60;
    if (!archive.startsWith("!<arch>\n"))
        return members;
    for (qsizetype at = 8; at + HeaderSize <= archive.size();) {
        const QByteArray header = archive.mid(at, HeaderSize);
        const qint64 size = header.mid(48, 10).trimmed().toLongLong();
        members.append({header.left(16).trimmed(), header.mid(16, 12).trimmed().toLongLong()});
        at += HeaderSize + size + (size % 2);
    }
    return members;
}

// Two packages built from one build tree in two folders, at two times (building one takes
// seconds), are the same bytes; their archives and files carry the source's date, which cpack
// is given unless the packager sets SOURCE_DATE_EPOCH.
TEST_F(DebPackageTest, TwoPackagesOfOneSourceAreTheSameBytes) {
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("another/package/folder"));
    const RRun cpack = RunProgram(QStringLiteral("cpack"), CpackArguments(folder, Maintainer));
    ASSERT_EQ(cpack.ExitCode, 0) << cpack.Output.toStdString();
    QFile once(*Deb);
    QFile again(folder + QStringLiteral("/") + QFileInfo(*Deb).fileName());
    ASSERT_TRUE(once.open(QIODevice::ReadOnly));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly)) << cpack.Output.toStdString();
    const QByteArray bytes = once.readAll();
    EXPECT_TRUE(bytes == again.readAll()) << "the two packages differ";

    const qint64 epoch = qEnvironmentVariableIsSet("SOURCE_DATE_EPOCH")
                             ? qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong()
                             : ZT9_SOURCE_DATE_EPOCH;
    const auto members = ArMembers(bytes);
    ASSERT_EQ(members.size(), 3);
    for (const auto& [name, time] : members)
        EXPECT_EQ(time, epoch) << name.toStdString();
}

TEST(DebPackageMaintainer, PackageWithoutAMaintainerIsRefusedWithTheReason) {
    QTemporaryDir scratch;
    const RRun cpack = RunProgram(QStringLiteral("cpack"), CpackArguments(scratch.path(), {}));
    EXPECT_NE(cpack.ExitCode, 0);
    EXPECT_TRUE(cpack.Output.contains(QStringLiteral("-DZT9_MAINTAINER=")))
        << cpack.Output.toStdString();
    EXPECT_TRUE(QDir(scratch.path()).entryList({QStringLiteral("*.deb")}).isEmpty());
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
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("usr/bin/../share/zt9/ZT_Manual.PDF"))));
    EXPECT_TRUE(
        QFileInfo(root.filePath(QStringLiteral("usr/share/doc/zt9/ZT_Manual.PDF"))).isSymLink());
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("usr/share/doc/zt9/copyright"))));
    // The changelog entry is signed by the maintainer who built the package.
    const RRun changelog = RunProgram(
        QStringLiteral("zcat"), {root.filePath(QStringLiteral("usr/share/doc/zt9/changelog.gz"))});
    EXPECT_EQ(changelog.ExitCode, 0);
    EXPECT_TRUE(changelog.Output.contains(QStringLiteral("\n -- ") + Maintainer + "  "))
        << changelog.Output.toStdString();
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("usr/share/man/man1/zt9-calc.1.gz"))));

    // The macro library, which the calculator's user imports from there.
    const RRun library =
        RunProgram(calc, {QStringLiteral("--data"), data.path(), QStringLiteral("--import"),
                          root.filePath(QStringLiteral("usr/share/zt9/macros/LIBRARY.TXT")),
                          QStringLiteral("$HYP(5,12)")});
    EXPECT_EQ(library.ExitCode, 0) << library.Output.toStdString();
    EXPECT_TRUE(library.Output.contains(QStringLiteral("\n$HYP inserted\n")))
        << library.Output.toStdString();
    EXPECT_TRUE(library.Output.endsWith(QStringLiteral("\n13\n"))) << library.Output.toStdString();
}

TEST_F(DebPackageTest, LintianFindsNoError) {
    // Lintian reads no settings of the home or of /etc (--no-user-dirs), and keeps its
    // temporary files, some of which it leaves behind, in a folder of the test's own.
    QTemporaryDir temporary;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    environment.remove(QStringLiteral("LINTIAN_CFG"));
    const RRun lintian =
        ::RunProgram(QStringLiteral("lintian"), {QStringLiteral("--no-user-dirs"), *Deb},
                     ProgramTimeoutMs, environment);
    EXPECT_EQ(lintian.ExitCode, 0) << lintian.Output.toStdString();
    for (const QString& line : lintian.Output.split(u'\n'))
        EXPECT_FALSE(line.startsWith(QStringLiteral("E:"))) << line.toStdString();
}

} // namespace
