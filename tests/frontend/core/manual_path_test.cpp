// Where the manual key looks for the manual, and what it tells the user when the manual does
// not open: the fixed text first, then what went wrong, where, and what to do.

#include "frontend/core/manual_path.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(ManualPath, LooksBesideTheProgramThenInTheInstalledDataFolder) {
    const QString program = QCoreApplication::applicationDirPath();
    EXPECT_EQ(ManualPlaces(),
              QStringList({program + "/ZT_Manual.PDF",
                           QDir::cleanPath(program + "/../share/zt9/ZT_Manual.PDF")}));
    EXPECT_EQ(ManualPlaces().last(), InstalledManualPath());
}

TEST(ManualPath, TheErrorSaysWhatIsMissingOrNeededAndWhere) {
    const QString missing = ManualOpenErrorMessage(QString());
    EXPECT_TRUE(missing.startsWith("Manual.PDF open error\n")) << missing.toStdString();
    EXPECT_TRUE(missing.contains("ZT_Manual.PDF is missing")) << missing.toStdString();
    // Each place on a line of its own, whole.
    for (const QString& place : ManualPlaces())
        EXPECT_TRUE(missing.contains("\n    " + place + "\n")) << missing.toStdString();
    EXPECT_TRUE(missing.contains("PDF viewer")) << missing.toStdString();

    const QString path = QStringLiteral("/usr/share/zt9/ZT_Manual.PDF");
    const QString noViewer = ManualOpenErrorMessage(path);
    EXPECT_TRUE(noViewer.startsWith("Manual.PDF open error\n")) << noViewer.toStdString();
    EXPECT_TRUE(noViewer.contains("\n    " + path + "\n")) << noViewer.toStdString();
    EXPECT_TRUE(noViewer.contains("a PDF viewer is needed")) << noViewer.toStdString();
    EXPECT_FALSE(noViewer.contains("missing")) << noViewer.toStdString();
}

} // namespace
