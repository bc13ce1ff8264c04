#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// A program run to its end, with what it printed on standard output and error together, so
// that a failure shows the program's own words.
struct RRun {
    int ExitCode = -1;
    QString Output;
};

inline RRun
RunProgram(const QString& program, const QStringList& arguments, int timeoutMs,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(timeoutMs)) << program.toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// A program run to its end with input on its standard input, what it printed on standard output
// and on standard error kept apart.
struct RSeparateRun {
    int ExitCode = -1;
    QString Output;
    QString Errors;
};

inline RSeparateRun RunProgramWithInput(const QString& program, const QStringList& arguments,
                                        const QByteArray& input, int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted(10000)) << program.toStdString();
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(timeoutMs)) << program.toStdString();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}
