#include "command_line.h"

#include "zt9_version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

namespace {

const char* const UsageText =
    "usage: zt9 [--help] [--version]\n"
    "\n"
    "Starts the ZT-9 calculator, a pocket computer on the desktop. Only one calculator runs\n"
    "for each user and data folder; starting it again brings the running one to the front.\n"
    "\n"
    "  -h, --help     show this text\n"
    "  -v, --version  show the version\n";

} // namespace

bool AnswerCommandLine(int argc, char** argv, std::FILE* out) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    // Qt's own options are single-dash words: read them as words, not as bundled letters, so
    // that "-reverse" is not taken for "-v".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    // Unknown options are Qt's or nobody's; neither is an error here.
    parser.parse(arguments);
    if (parser.isSet(help)) {
        std::fputs(UsageText, out);
        return true;
    }
    if (parser.isSet(version)) {
        std::fputs("zt9 (ZT-9) " ZT9_VERSION_STRING "\n", out);
        return true;
    }
    return false;
}
