// The desktop's opener as the calculator uses it, played by small shell scripts: what it is
// given, how its end is read, and that neither the window nor a viewer waits on the other.

#include "frontend/core/document_opener.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int DeadlineMs = 30000;

class DocumentOpenerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Folder.isValid()); }

    // An opener that records its arguments, one a line, and then runs body.
    QString Opener(const QString& name, const QString& body) {
        const QString path = Folder.filePath(name);
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n%2\n")
                         .arg(Folder.filePath(QStringLiteral("arguments")), body)
                         .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        return path;
    }

    QString Arguments() {
        QFile file(Folder.filePath(QStringLiteral("arguments")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir Folder;
};

TEST_F(DocumentOpenerTest, ReportsWhatTheOpenerSaysAtItsEnd) {
    const struct {
        const char* Body;
        bool Ok;
    } cases[] = {
        {"exit 0", true},
        {"exit 3", false}, // xdg-open: no program for the file
        {"exit 4", false}, // xdg-open: the program it chose failed
        {"kill -9 $$", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body);
        RDocumentOpener opener(nullptr, Opener(QStringLiteral("opener"), c.Body));
        QSignalSpy finished(&opener, &RDocumentOpener::Finished);
        const QUrl manual = QUrl::fromLocalFile(Folder.filePath(QStringLiteral("A B.PDF")));
        opener.Open(manual);
        ASSERT_TRUE(finished.wait(DeadlineMs));
        EXPECT_EQ(finished.at(0).at(0).toUrl(), manual);
        EXPECT_EQ(finished.at(0).at(1).toBool(), c.Ok);
        EXPECT_EQ(Arguments(), Folder.filePath(QStringLiteral("A B.PDF\n")))
            << "a local file goes by its path, as one argument";
    }
}

TEST_F(DocumentOpenerTest, WebLinksGoWholeAndOptionsNever) {
    RDocumentOpener opener(nullptr, Opener(QStringLiteral("opener"), QStringLiteral("exit 0")));
    QSignalSpy finished(&opener, &RDocumentOpener::Finished);
    opener.Open(QUrl(QStringLiteral("https://example.org/zt9/a b")));
    ASSERT_TRUE(finished.wait(DeadlineMs));
    EXPECT_TRUE(finished.at(0).at(1).toBool());
    EXPECT_EQ(Arguments(), QStringLiteral("https://example.org/zt9/a%20b\n"));

    QFile::remove(Folder.filePath(QStringLiteral("arguments")));
    opener.Open(QUrl(QStringLiteral("--help")));
    ASSERT_EQ(finished.size(), 2) << "refused at once";
    EXPECT_FALSE(finished.at(1).at(1).toBool());
    EXPECT_TRUE(Arguments().isEmpty()) << "the opener was not run";
}

TEST_F(DocumentOpenerTest, MissingOpenerIsAFailure) {
    RDocumentOpener opener(nullptr, Folder.filePath(QStringLiteral("no-such-opener")));
    QSignalSpy finished(&opener, &RDocumentOpener::Finished);
    opener.Open(QUrl::fromLocalFile(QStringLiteral("/tmp/x.pdf")));
    ASSERT_TRUE(finished.wait(DeadlineMs));
    EXPECT_FALSE(finished.at(0).at(1).toBool());
}

TEST_F(DocumentOpenerTest, NeitherTheCallerNorTheViewerWaitsForTheOther) {
    // Like xdg-open without a desktop environment: the viewer runs in the foreground, and the
    // opener ends only with it.
    const QString viewerPid = Folder.filePath(QStringLiteral("viewer.pid"));
    const QString go = Folder.filePath(QStringLiteral("go"));
    // The viewer also ends once the test's folder is gone, whatever the test's outcome.
    const QString opener =
        Opener(QStringLiteral("opener"),
               QStringLiteral("sh -c 'echo $$ > \"%1\"; while [ -d \"%2\" ] && [ ! -e \"%3\" ]; "
                              "do sleep 0.05; done'")
                   .arg(viewerPid, Folder.path(), go));

    {
        RDocumentOpener first(nullptr, opener);
        QSignalSpy finished(&first, &RDocumentOpener::Finished);
        first.Open(QUrl::fromLocalFile(QStringLiteral("/tmp/x.pdf")));
        EXPECT_TRUE(finished.isEmpty()) << "Open returns while the viewer is open";
        QFile(go).open(QIODevice::WriteOnly);
        ASSERT_TRUE(finished.wait(DeadlineMs));
        EXPECT_TRUE(finished.at(0).at(1).toBool());
    }

    QFile::remove(go);
    QFile::remove(viewerPid);
    {
        RDocumentOpener second(nullptr, opener);
        second.Open(QUrl::fromLocalFile(QStringLiteral("/tmp/x.pdf")));
        const QDeadlineTimer deadline(DeadlineMs);
        while (!QFile::exists(viewerPid) && !deadline.hasExpired())
            QTest::qWait(10);
        ASSERT_TRUE(QFile::exists(viewerPid));
    } // The calculator ends while the viewer is open.
    QFile pidFile(viewerPid);
    qint64 pid = 0;
    const QDeadlineTimer deadline(DeadlineMs);
    while (pid == 0 && !deadline.hasExpired()) {
        if (pidFile.open(QIODevice::ReadOnly)) {
            pid = pidFile.readAll().trimmed().toLongLong();
            pidFile.close();
        }
        if (pid == 0)
            QTest::qWait(10);
    }
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0) << "the viewer is still open";
    ::kill(static_cast<pid_t>(pid), SIGTERM);
}

} // namespace
