// cmake --install as a user or a packager runs it: the programs, the manual, the manual pages
// and the desktop integration land where the desktop and the calculator look for them, and
// the desktop's own validators accept them.

#include "support/run_program.h"
#include "zt9_version.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Building and checking a package takes a while on a loaded machine.
constexpr int ProgramTimeoutMs = 120000;

RRun RunProgram(const QString& program, const QStringList& arguments) {
    return ::RunProgram(program, arguments, ProgramTimeoutMs);
}

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Prefix = new QTemporaryDir;
        const RRun install = RunProgram(
            QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(ZT9_BINARY_DIR),
                                      QStringLiteral("--prefix"), Prefix->path()});
        ASSERT_EQ(install.ExitCode, 0) << install.Output.toStdString();
    }
    static void TearDownTestSuite() { delete Prefix; }

    static QString Installed(const QString& path) { return Prefix->filePath(path); }

    static inline QTemporaryDir* Prefix = nullptr;
    const QString Id = QStringLiteral(ZT9_APP_ID);
};

TEST_F(InstallTest, EveryFileLandsInItsPlace) {
    const QStringList files = {
        QStringLiteral("bin/zt9"),
        QStringLiteral("bin/zt9-calc"),
        QStringLiteral("share/zt9/ZT_Manual.PDF"),
        QStringLiteral("share/zt9/macros/LIBRARY.TXT"),
        QStringLiteral("share/doc/zt9/ZT_Manual.PDF"),
        QStringLiteral("share/doc/zt9/copyright"),
        QStringLiteral("share/man/man1/zt9.1.gz"),
        QStringLiteral("share/man/man1/zt9-calc.1.gz"),
        QStringLiteral("share/applications/") + Id + QStringLiteral(".desktop"),
        QStringLiteral("share/metainfo/") + Id + QStringLiteral(".metainfo.xml"),
        QStringLiteral("share/icons/hicolor/scalable/apps/") + Id + QStringLiteral(".svg"),
    };
    for (const QString& file : files)
        EXPECT_TRUE(QFileInfo(Installed(file)).isFile()) << file.toStdString();
    EXPECT_TRUE(QFileInfo(Installed(QStringLiteral("bin/zt9-calc"))).isExecutable());

    // The calculator looks for its manual in ../share/zt9/ beside its own folder; the
    // documentation folder, which minimal systems drop, only links to it, by a relative link.
    const QString binFolder = QFileInfo(Installed(QStringLiteral("bin/zt9"))).absolutePath();
    EXPECT_TRUE(QFile::exists(binFolder + QStringLiteral("/../share/zt9/ZT_Manual.PDF")));
    const QFileInfo docLink(Installed(QStringLiteral("share/doc/zt9/ZT_Manual.PDF")));
    EXPECT_TRUE(docLink.isSymLink());
    EXPECT_EQ(docLink.symLinkTarget(),
              QFileInfo(Installed(QStringLiteral("share/zt9/ZT_Manual.PDF"))).absoluteFilePath());
    EXPECT_EQ(std::filesystem::read_symlink(docLink.filePath().toStdString()).string(),
              "../../zt9/ZT_Manual.PDF");
}

// Two clones in two folders install the same files: none names the folders the build ran in,
// neither a text nor a program (its strings, its debug information, the file names of its
// checks). The sanitizers' own records of where a check sits keep the path the compiler was
// given, which GCC does not map: their programs, which no package holds, are left out.
TEST_F(InstallTest, NoInstalledFileNamesTheBuildFolders) {
    const QByteArray folders[] = {QByteArrayLiteral(ZT9_SOURCE_DIR),
                                  QByteArrayLiteral(ZT9_BINARY_DIR)};
    QStringList files;
    for (QDirIterator it(Prefix->path(), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        files.append(QDir(Prefix->path()).relativeFilePath(path));
        if (ZT9_SANITIZE && files.last().startsWith(QStringLiteral("bin/")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QByteArray content = file.readAll();
        if (path.endsWith(QStringLiteral(".gz")))
            content = RunProgram(QStringLiteral("zcat"), {path}).Output.toUtf8();
        for (const QByteArray& folder : folders)
            EXPECT_FALSE(content.contains(folder))
                << path.toStdString() << " names " << folder.toStdString();
    }
    for (const char* file :
         {"bin/zt9", "bin/zt9-calc", "share/zt9/ZT_Manual.PDF", "share/man/man1/zt9-calc.1.gz"})
        EXPECT_TRUE(files.contains(QString::fromUtf8(file))) << file;
}

TEST_F(InstallTest, InstalledCalcRunsFromItsPlace) {
    const QString calc = Installed(QStringLiteral("bin/zt9-calc"));
    EXPECT_EQ(RunProgram(calc, {QStringLiteral("--version")}).Output.trimmed(),
              QStringLiteral("zt9-calc (ZT-9) " ZT9_VERSION_STRING));
    QTemporaryDir data;
    const RRun answer =
        RunProgram(calc, {QStringLiteral("--data"), data.path(), QStringLiteral("2*PAI")});
    EXPECT_EQ(answer.ExitCode, 0);
    EXPECT_EQ(answer.Output.trimmed(), QStringLiteral("6.28318530717959"));

    // The macro library, where the manual says it is, imports and runs.
    const RRun library =
        RunProgram(calc, {QStringLiteral("--data"), data.path(), QStringLiteral("--import"),
                          Installed(QStringLiteral("share/zt9/macros/LIBRARY.TXT")),
                          QStringLiteral("$GCD(1071,462)")});
    EXPECT_EQ(library.ExitCode, 0) << library.Output.toStdString();
    EXPECT_TRUE(library.Output.startsWith(QStringLiteral("$SOLVE inserted\n")))
        << library.Output.toStdString();
    EXPECT_TRUE(library.Output.endsWith(QStringLiteral("\n21\n"))) << library.Output.toStdString();
}

// The programs find the system's libraries through the system's own search: a run path would
// send the loader elsewhere first, and an empty entry in it (as CMake leaves in the build tree
// to make room for one) into whatever folder the program was started from.
TEST_F(InstallTest, ProgramsCarryNoRunPath) {
    for (const QString& program :
         {Installed(QStringLiteral("bin/zt9")), Installed(QStringLiteral("bin/zt9-calc")),
          QStringLiteral(ZT9_BINARY_DIR "/app/zt9"),
          QStringLiteral(ZT9_BINARY_DIR "/tools/zt9-calc")}) {
        const RRun dynamic = RunProgram(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
        ASSERT_EQ(dynamic.ExitCode, 0) << program.toStdString();
        EXPECT_FALSE(dynamic.Output.contains(QStringLiteral("RUNPATH")) ||
                     dynamic.Output.contains(QStringLiteral("RPATH")))
            << program.toStdString() << "\n"
            << dynamic.Output.toStdString();
    }
}

TEST_F(InstallTest, DesktopEntryAndMetainfoPassTheirValidators) {
    const QString desktop =
        Installed(QStringLiteral("share/applications/") + Id + QStringLiteral(".desktop"));
    const RRun entry = RunProgram(QStringLiteral("desktop-file-validate"), {desktop});
    EXPECT_EQ(entry.ExitCode, 0) << entry.Output.toStdString();
    EXPECT_TRUE(entry.Output.trimmed().isEmpty()) << entry.Output.toStdString();

    // The tree check also finds the desktop entry and the icon that the metainfo names.
    const RRun tree = RunProgram(QStringLiteral("appstreamcli"),
                                 {QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                                  QStringLiteral("--pedantic"), Prefix->path()});
    EXPECT_EQ(tree.ExitCode, 0) << tree.Output.toStdString();

    QFile metainfo(
        Installed(QStringLiteral("share/metainfo/") + Id + QStringLiteral(".metainfo.xml")));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(metainfo.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("<release version=\"" ZT9_VERSION_STRING "\"")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("<project_license>GPL-3.0-or-later</project_license>")));
    // The homepage and the screenshot it serves are named only when the build has one.
    const QString homepage = QStringLiteral(ZT9_HOMEPAGE);
    EXPECT_EQ(text.contains(QStringLiteral("<url type=\"homepage\">")), !homepage.isEmpty());
    EXPECT_EQ(text.contains(QStringLiteral("/docs/images/zt9-window.png</image>")),
              !homepage.isEmpty());
}

TEST_F(InstallTest, CopyrightNamesAContactOnlyWhenThereIsOne) {
    QFile copyright(Installed(QStringLiteral("share/doc/zt9/copyright")));
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(copyright.readAll());
    const QString maintainer = QStringLiteral(ZT9_MAINTAINER);
    EXPECT_EQ(text.contains(QStringLiteral("Upstream-Contact:")), !maintainer.isEmpty());
    if (!maintainer.isEmpty()) {
        EXPECT_TRUE(text.contains(QStringLiteral("Upstream-Contact: ") + maintainer + u'\n'));
    }
    // One blank line between the header and the files, as the format wants.
    EXPECT_TRUE(text.contains(QStringLiteral("\n\nFiles: *\n")));
    // The licence, by Debian's name, with the text Debian keeps of it.
    EXPECT_TRUE(text.contains(QStringLiteral("\nLicense: GPL-3+\n\nLicense: GPL-3+\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"/usr/share/common-licenses/GPL-3\".\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("\n\n\n")));
}

TEST_F(InstallTest, IconIsASquareScalableDrawing) {
    QFile icon(Installed(QStringLiteral("share/icons/hicolor/scalable/apps/") + Id +
                         QStringLiteral(".svg")));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    QXmlStreamReader svg(&icon);
    ASSERT_TRUE(svg.readNextStartElement());
    EXPECT_EQ(svg.name(), QStringLiteral("svg"));
    EXPECT_EQ(svg.attributes().value(QStringLiteral("viewBox")), QStringLiteral("0 0 128 128"));
    int shapes = 0;
    while (!svg.atEnd()) {
        if (svg.readNext() == QXmlStreamReader::StartElement &&
            svg.name() == QStringLiteral("rect"))
            ++shapes;
    }
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    EXPECT_GT(shapes, 0);
}

} // namespace
