/*
 * Finds the user manual on disk and words the message for when it cannot be opened. ManualPlaces
 * is the one list behind both the search and the message, so the message names the very places
 * that were tried.
 */
#include "frontend/core/manual_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString ManualFileName = QStringLiteral("ZT_Manual.PDF");

} // namespace

QString InstalledManualPath() {
    // cleanPath resolves the ".." in the text: an executable in /usr/bin gives
    // /usr/share/zt9/ZT_Manual.PDF.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/zt9/") + ManualFileName);
}

QStringList ManualPlaces() {
    return {QDir(QCoreApplication::applicationDirPath()).filePath(ManualFileName),
            InstalledManualPath()};
}

QString ManualPath() {
    // The first hit wins, so a manual beside the executable is preferred to an installed one.
    for (const QString& place : ManualPlaces()) {
        if (QFileInfo::exists(place))
            return place;
    }
    return QString();
}

QString ManualOpenErrorMessage(const QString& path) {
    QString message = QStringLiteral("Manual.PDF open error\n\n");
    // An empty path is what ManualPath returns when it finds nothing.
    if (path.isEmpty()) {
        // Each place on a line of its own, so that a long path is never broken in two.
        message += QStringLiteral("The user manual %1 is missing. It is looked for at\n")
                       .arg(ManualFileName);
        for (const QString& place : ManualPlaces())
            message += QStringLiteral("    ") + QDir::toNativeSeparators(place) + u'\n';
        return message + QStringLiteral("Installing ZT-9 again puts it back; a PDF viewer is "
                                        "needed to read it.");
    }
    return message +
           QStringLiteral("The user manual is at\n    %1\nbut no program opened it: a PDF "
                          "viewer is needed.\nInstall one, or open the file with the viewer "
                          "you have.")
               .arg(QDir::toNativeSeparators(path));
}
