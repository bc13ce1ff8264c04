#pragma once

#include "tests/support/missing_locale.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

// A fresh folder per test, with helpers to put exact bytes into files and read them back.
class FileFixture : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return Folder.filePath(name); }

    void WriteBytes(const QString& path, const QByteArray& bytes) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static QByteArray ReadBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Names in the folder, for checking that a save left no temporary file behind.
    QStringList FolderEntries() const {
        return QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir Folder;
};

// Switches the C library to a locale with a decimal comma for the lifetime of the object.
class DecimalCommaLocale {
public:
    DecimalCommaLocale() {
        Saved = std::setlocale(LC_ALL, nullptr);
        Active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~DecimalCommaLocale() { std::setlocale(LC_ALL, Saved.c_str()); }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool IsActive() const { return Active; }

private:
    std::string Saved;
    bool Active = false;
};

#define ZT9_USE_DECIMAL_COMMA(guard)                                                               \
    DecimalCommaLocale guard;                                                                      \
    if (!(guard).IsActive()) {                                                                     \
        ZT9_MISSING_LOCALE("de_DE.UTF-8")                                                          \
    }
