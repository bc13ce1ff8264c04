// The manual's PDF dated by the source rather than the clock: the dates Qt writes are replaced
// in place, and SOURCE_DATE_EPOCH is read as Debian's reproducible builds mean it.

#include "tools/pdf_dates.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// 2026-12-15 19:43:51 UTC.
const QDateTime Date = QDateTime::fromSecsSinceEpoch(1797363831, QTimeZone::utc());

TEST(PdfDates, EveryDateOfTheInformationIsReplacedInPlace) {
    struct RCase {
        const char* Pdf;
        const char* Stamped;
    } const cases[] = {
        // As Qt 6.4 writes it.
        {"<<\n/Title (T)\n/CreationDate (D:20270101015253Z)\n>>\nxref",
         "<<\n/Title (T)\n/CreationDate (D:20261215194351Z)\n>>\nxref"},
        // As later Qt writes it: a modification date too, and a zone given as an offset.
        {"/CreationDate (D:20270101025253+01'00')\n/ModDate (D:20270101025253+01'00')",
         "/CreationDate (D:20261215194351+00'00')\n/ModDate (D:20261215194351+00'00')"},
        {"/CreationDate (D:20261231190000-05'00')", "/CreationDate (D:20261215194351+00'00')"},
        {"/CreationDate (D:20270101015253)", "/CreationDate (D:20261215194351)"},
    };
    for (const RCase& c : cases) {
        QByteArray pdf(c.Pdf);
        EXPECT_TRUE(SetPdfDates(pdf, Date)) << c.Pdf;
        EXPECT_EQ(pdf, QByteArray(c.Stamped));
    }
}

TEST(PdfDates, WithoutACreationDateNothingChanges) {
    for (const char* text : {"%PDF-1.4\n<<\n/Title (T)\n>>", "/CreationDate (D:2027)",
                             "/CreationDate (20270101015253Z)", "/ModDate (D:20270101015253Z)"}) {
        QByteArray pdf(text);
        EXPECT_FALSE(SetPdfDates(pdf, Date)) << text;
        EXPECT_EQ(pdf, QByteArray(text));
    }
}

// Bytes of every value pass through untouched, those that are no text included.
TEST(PdfDates, BinaryContentAroundTheDateIsKept) {
    static const char before[] = "\x00\xff\xe2\x80\x9c/CreationDate (D:20270101015253Z)\x80\x00";
    static const char after[] = "\x00\xff\xe2\x80\x9c/CreationDate (D:20261215194351Z)\x80\x00";
    QByteArray pdf(before, sizeof before - 1);
    ASSERT_TRUE(SetPdfDates(pdf, Date));
    EXPECT_EQ(pdf, QByteArray(after, sizeof after - 1));
}

class SourceDateEpochTest : public ::testing::Test {
protected:
    void SetUp() override {
        Saved = qgetenv("SOURCE_DATE_EPOCH");
        WasSet = qEnvironmentVariableIsSet("SOURCE_DATE_EPOCH");
    }
    void TearDown() override {
        if (WasSet)
            qputenv("SOURCE_DATE_EPOCH", Saved);
        else
            qunsetenv("SOURCE_DATE_EPOCH");
    }

    QByteArray Saved;
    bool WasSet = false;
};

TEST_F(SourceDateEpochTest, NamesATimeInSecondsSince1970) {
    QString error;
    qunsetenv("SOURCE_DATE_EPOCH");
    EXPECT_FALSE(SourceDateEpoch(error).has_value());
    EXPECT_TRUE(error.isEmpty());

    qputenv("SOURCE_DATE_EPOCH", "1797363831");
    EXPECT_EQ(SourceDateEpoch(error), Date);
    EXPECT_TRUE(error.isEmpty());
    qputenv("SOURCE_DATE_EPOCH", "0");
    EXPECT_EQ(SourceDateEpoch(error), QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()));
}

TEST_F(SourceDateEpochTest, AnythingElseIsRefusedWithTheReason) {
    for (const char* value :
         {"", "abc", "-1", "1e9", " 1797363831", "1797363831 ", "0x10", "999999999999"}) {
        qputenv("SOURCE_DATE_EPOCH", value);
        QString error;
        EXPECT_FALSE(SourceDateEpoch(error).has_value()) << value;
        EXPECT_TRUE(error.startsWith(QStringLiteral("SOURCE_DATE_EPOCH is not a number")))
            << value << ": " << error.toStdString();
    }
}

} // namespace
