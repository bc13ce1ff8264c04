/*
 * Looks for the manual beside the executable first, then in the installation's share folder.
 */
#include "frontend/core/manual_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString ManualFileName = QStringLiteral("ZT_Manual.PDF");

} // namespace

QString InstalledManualPath() {
    // Cleaning resolves the "..": an executable in /usr/bin gives /usr/share/zt9/ZT_Manual.PDF.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/zt9/") + ManualFileName);
}

QString ManualPath() {
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(ManualFileName);
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = InstalledManualPath();
    return QFileInfo::exists(installed) ? installed : QString();
}
