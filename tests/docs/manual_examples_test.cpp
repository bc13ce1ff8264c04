// Every example of the user manual, run through zt9-calc: the manual shows what the
// calculator really answers.
//
// The manual marks its examples as fenced blocks:
//   zt9 [OPTIONS]      a session: "> LINE" is typed, the other lines are the answers
//   zt9-macro          a macro as written in DEF mode, its name line first
//   zt9-file NAME      a data file, in the data folder from then on; a NAME that begins with
//                      "~/" is a file of the user's home, the folder the commands run in
//   zt9-shell          "$ zt9-calc ..." commands and what they print ("..." ends a check early)
// Any other fenced block would be an example nobody checks, so it fails the test. The data
// folder keeps what a command changes in its macros (an import, say) for the examples after
// it, and the macro library's installed path names the library of the source tree.

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct RExampleBlock {
    int Line = 0; // of the opening fence, 1-based
    QString Kind;
    QString Argument; // the rest of the fence's info string
    QStringList Text;
};

std::vector<RExampleBlock> ReadBlocks(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    std::vector<RExampleBlock> blocks;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QStringLiteral("```")))
            continue;
        RExampleBlock block;
        block.Line = static_cast<int>(i + 1);
        const QString info = lines[i].mid(3).trimmed();
        const qsizetype blank = info.indexOf(u' ');
        block.Kind = blank < 0 ? info : info.left(blank);
        block.Argument = blank < 0 ? QString() : info.mid(blank + 1).trimmed();
        for (++i; i < lines.size() && !lines[i].startsWith(QStringLiteral("```")); ++i)
            block.Text.append(lines[i]);
        blocks.push_back(block);
    }
    return blocks;
}

QStringList OutputLines(const QByteArray& bytes) {
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Words of a shell command line: blanks separate them, single and double quotes group.
QStringList ShellWords(const QString& command) {
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (const QChar c : command) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                word += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            inWord = true;
        } else if (c == u' ') {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

// printf's escapes as the manual's pipes use them: a line break and a backslash.
QByteArray PrintfText(const QString& format) {
    QString text;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar next = i + 1 < format.size() ? format.at(i + 1) : QChar();
        if (format.at(i) == u'\\' && (next == u'n' || next == u'\\')) {
            text += next == u'n' ? u'\n' : u'\\';
            ++i;
        } else {
            text += format.at(i);
        }
    }
    return text.toUtf8();
}

const QString InstalledLibrary = QStringLiteral("/usr/share/zt9/macros/LIBRARY.TXT");

// The blocks of MACRO.DAT text, each from its name line to its end line.
QStringList MacroBlocks(const QString& text) {
    QStringList blocks;
    QString block;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        block += line + QStringLiteral("\r\n");
        if (line == QStringLiteral("\\END")) {
            blocks.append(block);
            block.clear();
        }
    }
    return blocks;
}

QString BlockName(const QString& block) {
    return block.section(QStringLiteral("\r\n"), 0, 0);
}

class RManualRunner {
public:
    RManualRunner() : DataFolder(Home.path() + QStringLiteral("/Documents/NUMERANT")) {}

    // A macro written anew in DEF mode takes the place of the one of its name.
    void Define(const RExampleBlock& block) {
        QStringList text = block.Text;
        QString macro = u'\\' + text.takeFirst() + QStringLiteral("\r\n");
        for (const QString& line : text)
            macro += line + QStringLiteral("\r\n");
        macro += QStringLiteral("\\END\r\n");
        QStringList blocks = MacroBlocks(MacroFile);
        const auto same = std::find_if(blocks.begin(), blocks.end(), [&](const QString& known) {
            return BlockName(known) == BlockName(macro);
        });
        if (same == blocks.end())
            blocks.append(macro);
        else
            *same = macro;
        MacroFile = blocks.join(QString());
    }

    void Keep(const RExampleBlock& block) { Files[block.Argument] = block.Text; }

    void CheckSession(const RExampleBlock& block) {
        QStringList arguments = ShellWords(block.Argument);
        arguments.prepend(DataFolder);
        arguments.prepend(QStringLiteral("--data"));
        QByteArray input;
        QStringList expected;
        for (const QString& line : block.Text) {
            if (line.startsWith(QStringLiteral("> ")))
                input += line.mid(2).toUtf8() + '\n';
            else
                expected.append(line);
        }
        const QStringList output = Run(arguments, input);
        EXPECT_EQ(output.join(u'\n').toStdString(), expected.join(u'\n').toStdString())
            << "manual line " << block.Line;
    }

    void CheckShell(const RExampleBlock& block) {
        for (qsizetype i = 0; i < block.Text.size(); ++i) {
            const QString command = block.Text[i];
            ASSERT_TRUE(command.startsWith(QStringLiteral("$ ")))
                << "manual line " << block.Line + i + 1;
            QStringList expected;
            bool checkAll = true;
            for (; i + 1 < block.Text.size() && !block.Text[i + 1].startsWith(QStringLiteral("$ "));
                 ++i) {
                if (block.Text[i + 1] == QStringLiteral("..."))
                    checkAll = false;
                else
                    expected.append(block.Text[i + 1]);
            }
            QByteArray input;
            QString calc = command.mid(2);
            const qsizetype pipe = calc.indexOf(QStringLiteral(" | "));
            if (pipe >= 0) {
                const QStringList printf = ShellWords(calc.left(pipe));
                ASSERT_EQ(printf.size(), 2) << command.toStdString();
                ASSERT_EQ(printf[0], QStringLiteral("printf")) << command.toStdString();
                input = PrintfText(printf[1]);
                calc = calc.mid(pipe + 3);
            }
            QStringList arguments = ShellWords(calc);
            ASSERT_EQ(arguments.value(0), QStringLiteral("zt9-calc")) << command.toStdString();
            arguments.removeFirst();
            arguments.replaceInStrings(InstalledLibrary, QStringLiteral(ZT9_LIBRARY_PATH));
            QStringList output = Run(arguments, input);
            if (!checkAll)
                output = output.mid(0, expected.size());
            EXPECT_EQ(output.join(u'\n').toStdString(), expected.join(u'\n').toStdString())
                << "manual line " << block.Line << ": " << command.toStdString();
        }
    }

private:
    // Runs zt9-calc on a fresh data folder holding the files and macros seen so far; the
    // data folder is also the default one, for commands that name none. Standard output
    // comes first, then standard error.
    QStringList Run(const QStringList& arguments, const QByteArray& input) {
        QDir(DataFolder).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(DataFolder));
        for (auto file = Files.cbegin(); file != Files.cend(); ++file) {
            const bool home = file.key().startsWith(QStringLiteral("~/"));
            QFile out(home ? Home.filePath(file.key().mid(2)) : DataFolder + u'/' + file.key());
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(
                (file.value().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
            if (file.key() == QStringLiteral("MACRO.DAT"))
                out.write(MacroFile.toUtf8());
        }
        if (!Files.contains(QStringLiteral("MACRO.DAT"))) {
            QFile out(DataFolder + QStringLiteral("/MACRO.DAT"));
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(MacroFile.toUtf8());
        }

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), Home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Home.path() + "/.config");
        environment.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(Home.path());
        process.start(QStringLiteral(ZT9_CALC_PATH), arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        KeepChangedMacros();
        return OutputLines(process.readAllStandardOutput()) +
               OutputLines(process.readAllStandardError());
    }

    // Macros that a command stored in MACRO.DAT are the macros from then on, as they are in a
    // user's data folder; a MACRO.DAT of the examples' own files is left as the example shows it.
    void KeepChangedMacros() {
        if (Files.contains(QStringLiteral("MACRO.DAT")))
            return;
        QFile in(DataFolder + QStringLiteral("/MACRO.DAT"));
        if (!in.open(QIODevice::ReadOnly))
            return;
        QString text = QString::fromUtf8(in.readAll());
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        MacroFile = text;
    }

    QTemporaryDir Home;
    const QString DataFolder;
    QString MacroFile;
    QMap<QString, QStringList> Files;
};

TEST(ManualExamples, EveryExampleGivesWhatTheManualShows) {
    const std::vector<RExampleBlock> blocks = ReadBlocks(QStringLiteral(ZT9_MANUAL_PATH));
    RManualRunner runner;
    int sessions = 0;
    for (const RExampleBlock& block : blocks) {
        if (block.Kind == QStringLiteral("zt9-macro")) {
            runner.Define(block);
        } else if (block.Kind == QStringLiteral("zt9-file")) {
            runner.Keep(block);
        } else if (block.Kind == QStringLiteral("zt9")) {
            runner.CheckSession(block);
            ++sessions;
        } else if (block.Kind == QStringLiteral("zt9-shell")) {
            runner.CheckShell(block);
            ++sessions;
        } else {
            ADD_FAILURE() << "manual line " << block.Line << ": unchecked example block '"
                          << block.Kind.toStdString() << "'";
        }
    }
    // A manual read wrongly would pass with nothing checked.
    EXPECT_GT(sessions, 0);
}

} // namespace
