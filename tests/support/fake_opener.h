#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A stand-in for the desktop's opener, first on PATH while it lives: it records its
// arguments in a file and ends with the given exit status.
class RFakeOpener {
public:
    explicit RFakeOpener(int exitStatus) : SavedPath(qgetenv("PATH")) {
        QFile script(Folder.filePath(QStringLiteral("xdg-open")));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit %2\n")
                         .arg(ArgumentsPath())
                         .arg(exitStatus)
                         .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        qputenv("PATH", Folder.path().toLocal8Bit() + ':' + SavedPath);
    }
    ~RFakeOpener() { qputenv("PATH", SavedPath); }

    QString Arguments() const {
        QFile file(ArgumentsPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString ArgumentsPath() const { return Folder.filePath(QStringLiteral("arguments")); }

    QTemporaryDir Folder;
    const QByteArray SavedPath;
};
