// The manual pages as man shows them: clean troff, a whatis line, and every option that
// zt9 --help and zt9-calc --help name.

#include "zt9_version.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct RRun {
    int ExitCode = -1;
    QString Output;
    QString Errors;
};

// Runs a program to its end and collects its exit code and both output streams. A program that
// cannot start or needs over 60 seconds is recorded as a failure, but the result is still
// returned, since a fatal ASSERT is only possible in a void function.
RRun RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString Page(const char* name) {
    return QStringLiteral(ZT9_MAN_DIR "/") + QString::fromUtf8(name);
}

TEST(ManPages, FormatWithoutWarningsAndHaveAWhatisLine) {
    for (const char* name : {"zt9.1", "zt9-calc.1"}) {
        // -ww turns on all warnings and -z drops the formatted page, leaving only messages.
        // Warnings alone need not change the exit code, so the error output must be empty as well.
        const RRun groff = RunProgram(QStringLiteral("groff"),
                                      {QStringLiteral("-man"), QStringLiteral("-Tascii"),
                                       QStringLiteral("-ww"), QStringLiteral("-z"), Page(name)});
        EXPECT_EQ(groff.ExitCode, 0) << name;
        EXPECT_TRUE(groff.Errors.isEmpty()) << name << ": " << groff.Errors.toStdString();

        // lexgrog reads the name line as the whatis index does; " - " separates the name from its
        // description.
        const RRun whatis = RunProgram(QStringLiteral("lexgrog"), {Page(name)});
        EXPECT_EQ(whatis.ExitCode, 0) << name << ": " << whatis.Output.toStdString();
        EXPECT_TRUE(whatis.Output.contains(QStringLiteral(" - "))) << whatis.Output.toStdString();
    }
}

TEST(ManPages, EachPageNamesEveryOptionOfTheUsageAndTheVersion) {
    struct RPage {
        const char* Name;
        const char* Program;
        // The least number of options the usage must list.
        int Options;
    };
    for (const RPage& each : {RPage{"zt9-calc.1", ZT9_CALC_PATH, 9}, RPage{"zt9.1", ZT9_PATH, 2}}) {
        SCOPED_TRACE(each.Name);
        // -cbou makes the terminal driver print plain text, without colour codes or overstruck
        // bold and underlining, which would break up the option names searched for below.
        const RRun page =
            RunProgram(QStringLiteral("groff"), {QStringLiteral("-man"), QStringLiteral("-Tascii"),
                                                 QStringLiteral("-P-cbou"), Page(each.Name)});
        ASSERT_EQ(page.ExitCode, 0);
        EXPECT_TRUE(page.Output.contains(QStringLiteral("ZT-9 " ZT9_VERSION_STRING)));

        const RRun usage = RunProgram(QString::fromUtf8(each.Program), {QStringLiteral("--help")});
        ASSERT_EQ(usage.ExitCode, 0);
        // Takes the long name from lines indented by two blanks, with or without a short form: "
        // -h, --help" yields "--help". The multiline option lets ^ match at every line.
        const QRegularExpression option(QStringLiteral("^  (?:-[a-z], )?(--[a-z]+)"),
                                        QRegularExpression::MultilineOption);
        int options = 0;
        for (auto match = option.globalMatch(usage.Output); match.hasNext(); ++options) {
            const QString name = match.next().captured(1);
            EXPECT_TRUE(page.Output.contains(name)) << name.toStdString();
        }
        // Without this minimum, a changed usage layout that matches nothing would pass with no
        // option checked.
        EXPECT_GE(options, each.Options);
    }
}

} // namespace
