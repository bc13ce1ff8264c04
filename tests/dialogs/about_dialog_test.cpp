#include "dialog_fixture.h"
#include "dialogs/about_dialog.h"
#include "frontend/core/document_opener.h"
#include "support/fake_opener.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Each field takes two decimal digits from the right: 1020304 splits into 1, 02, 03 and 04, shown
// without leading zeros.
TEST(VersionLineTest, UnpacksTheVersionNumber) {
    const std::pair<int, const char*> cases[] = {
        {1020304, "Version 1.2.3.4"},
        {2001105, "Version 2.0.11.5"}, // 2.0.10.105: a build above 99 carries into the release
        {99999999, "Version 99.99.99.99"},
        {0, "Version 0.0.0.0"},
    };
    for (const auto& [number, line] : cases) {
        EXPECT_EQ(VersionLine(number), QString::fromUtf8(line)) << number;
    }
}

class AboutDialogTest : public ::testing::Test {
protected:
    // Declared before Form because members are built in order and Form's constructor takes it.
    RFakeHost Host;
    TForm5 Form{Host, nullptr};
};

TEST_F(AboutDialogTest, ShowsTitleVersionNoticeAndLink) {
    Host.VersionNumber = 2001105;
    Form.FormShow();
    EXPECT_EQ(Form.windowTitle(), "About ZT-9");
    EXPECT_EQ(Form.Label1->text(), "Numerant ZT-9");
    EXPECT_EQ(Form.Label2->text(), "Version 2.0.11.5");
    // The licence, whole on its one line.
    EXPECT_EQ(Form.Label3->text(), "GNU GPL 3 or later. No warranty.");
    EXPECT_LE(QFontMetrics(Form.Label3->font()).horizontalAdvance(Form.Label3->text()),
              Form.Label3->width());
    // The box is made with the build's web site, and without one it has no link.
    const QString target = TForm5::LinkTarget();
    EXPECT_EQ(target, QStringLiteral(ZT9_ABOUT_LINK));
    EXPECT_EQ(Form.LinkLabel1->isHidden(), target.isEmpty());
    EXPECT_EQ(Form.LinkLabel1->toolTip(), target);
    EXPECT_FALSE(QFontInfo(Form.Label1->font()).fixedPitch());
}

// A link shows only where it leads somewhere: "Visit website ..." without a web site used to
// open the manual instead.
TEST_F(AboutDialogTest, ShowsALinkOnlyToAWebSite) {
    const QString site = QStringLiteral("https://example.org/zt9/?a=1&b=2");
    Form.ShowLink(site);
    EXPECT_FALSE(Form.LinkLabel1->isHidden());
    EXPECT_TRUE(Form.LinkLabel1->text().contains("href=\"" + site.toHtmlEscaped() + "\""));
    EXPECT_TRUE(Form.LinkLabel1->text().contains("Visit website ..."));
    EXPECT_EQ(Form.LinkLabel1->toolTip(), site);
    EXPECT_EQ(Form.LinkLabel1->accessibleDescription(), site);

    Form.ShowLink(QString());
    EXPECT_TRUE(Form.LinkLabel1->isHidden());
    EXPECT_TRUE(Form.LinkLabel1->text().isEmpty());
    EXPECT_TRUE(Form.LinkLabel1->toolTip().isEmpty());
    RunModal(
        Form, [&] { return Form.Execute(); },
        [&] {
            EXPECT_FALSE(Form.LinkLabel1->isVisible());
            Form.close();
        });
}

TEST_F(AboutDialogTest, EveryWayOfClosingMakesTheWindowIgnoreTheNextPress) {
    const std::pair<const char*, std::function<void()>> closings[] = {
        {"close box", [this] { Form.close(); }},
        {"Escape", [this] { QTest::keyClick(&Form, Qt::Key_Escape); }},
    };
    for (const auto& [how, close] : closings) {
        SCOPED_TRACE(how);
        // Both rounds share one host, so without this reset the second could pass on the flag the
        // first one left.
        Host.IgnoreNextMouseDown = false;
        RunModal(
            Form, [&] { return Form.Execute(); },
            [&] {
                EXPECT_EQ(Form.Label2->text(), "Version 1.2.3.4");
                // Closing sets the flag; opening must not.
                EXPECT_FALSE(Host.IgnoreNextMouseDown);
                close();
            });
        EXPECT_FALSE(Form.isVisible());
        EXPECT_TRUE(Host.IgnoreNextMouseDown);
    }
}

TEST_F(AboutDialogTest, LinkTheDesktopCannotOpenIsReported) {
    const struct {
        const char* Link;
        int Status;
        const char* Message;
    } cases[] = {
        {"https://example.org/zt9/", 0, nullptr},
        {"https://example.org/zt9/", 3, "Website open error"},
        {"file:///usr/share/zt9/ZT_Manual.PDF", 3, "Manual.PDF open error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Link) + " " + std::to_string(c.Status));
        RFakeOpener opener(c.Status);
        RMessageBoxAnswerer answerer;
        QSignalSpy finished(Form.LinkOpener, &RDocumentOpener::Finished);
        Form.LinkLabel1LinkClick(QString::fromUtf8(c.Link));
        // wait() counts only signals that arrive after it starts, so Finished must come from the
        // event loop, not from within the click.
        ASSERT_TRUE(finished.wait(30000));
        EXPECT_EQ(opener.Arguments(), QUrl(QString::fromUtf8(c.Link)).isLocalFile()
                                          ? QStringLiteral("/usr/share/zt9/ZT_Manual.PDF\n")
                                          : QString::fromUtf8(c.Link) + u'\n');
        EXPECT_EQ(answerer.Texts,
                  c.Message == nullptr ? QStringList() : QStringList{QString::fromUtf8(c.Message)});
    }
}

} // namespace
