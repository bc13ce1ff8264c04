#include "compiler/immediate.h"
#include "compiler/listing.h"
#include "compiler/statement_compiler.h"
#include "compiler_fixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class ListingTest : public CompilerFixture {
protected:
    void SetUp() override {
        CompilerFixture::SetUp();
        ASSERT_TRUE(Folder.isValid());
        Path = Folder.filePath(QStringLiteral("ZT.LOG"));
        Evaluator->ListingPath = Path;
    }

    QByteArray FileBytes() const {
        QFile file(Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir Folder;
    QString Path;
};

const QByteArray Bom("\xEF\xBB\xBF");

TEST_F(ListingTest, EntryFormatsAndByteOrderMarkOnce) {
    WriteListingEntry(*Evaluator, 11, 339, QStringLiteral("X=1"));
    WriteListingEntry(*Evaluator, 4, 0, QStringLiteral("Y = 1 + &\n  2 &\n  3"));
    WriteListingEntry(*Evaluator, 0, 9, QString());
    WriteListingEntry(*Evaluator, 1234566, 1234566, QString::fromUtf16(u"\u00e9t\u00e9=1"));
    const QByteArray expected = Bom + "    12@000340:  X=1\r\n"
                                      "     5@000001:  Y = 1 + &\r\n"
                                      "     6@      :    2 &\r\n"
                                      "     7@      :    3\r\n"
                                      "     1@000010:  \r\n"
                                      "1234567@1234567:  \xC3\xA9t\xC3\xA9=1\r\n";
    EXPECT_EQ(FileBytes(), expected);
}

TEST_F(ListingTest, AppendsToAnExistingLogWithoutAMark) {
    {
        QFile file(Path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bom + "Immediate calculation\r\n");
    }
    EXPECT_EQ(CalculateImmediate(*Evaluator, QStringLiteral("1+2")), 0);
    EXPECT_EQ(FileBytes(), Bom + "Immediate calculation\r\n     1@000001:  1+2\r\n");
}

TEST_F(ListingTest, EmptyOrBlankPathWritesNothing) {
    for (const QString& path : {QString(), QStringLiteral("  \t ")}) {
        Evaluator->ListingPath = path;
        WriteListingEntry(*Evaluator, 0, 0, QStringLiteral("X=1"));
    }
    EXPECT_FALSE(QFile::exists(Path));
    EXPECT_TRUE(QDir(Folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // A folder that does not exist loses the entry without complaint.
    Evaluator->ListingPath = Folder.filePath(QStringLiteral("missing/ZT.LOG"));
    WriteListingEntry(*Evaluator, 0, 0, QStringLiteral("X=1"));
}

TEST_F(ListingTest, MacroListingShowsEveryStatementAtItsCompilePosition) {
    CompileMacro(*Evaluator,
                 {"# sum", "S=0", "%WHILE:S<3   ", "  S = S + &", "    1", "%WEND", "X=1 &"});
    const QByteArray expected = Bom + "     1@000001:  # sum\r\n"
                                      "     2@000001:  S=0\r\n"
                                      "     3@000006:  %WHILE:S<3\r\n"
                                      "     4@000012:    S = S + &\r\n"
                                      "     5@      :      1\r\n"
                                      "     6@000020:  %WEND\r\n";
    EXPECT_EQ(FileBytes(), expected);
}

} // namespace
