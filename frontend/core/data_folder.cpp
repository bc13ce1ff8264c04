/*
 * Builds the data folder's path from the system's documents location, keeping an empty path empty
 * so that it does not become the root folder "/".
 */
#include "frontend/core/data_folder.h"

#include <QStandardPaths>

QString DefaultDataFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return QString();
    return WithTrailingSlash(documents) + QStringLiteral("NUMERANT/");
}

QString WithTrailingSlash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}
