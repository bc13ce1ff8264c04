// The data folder as the start reads it and the shutdown writes it: a damaged file is refused
// and left as it was, or what loads is exactly what the next save writes back; only regular
// files are read; and whatever the writers write, the readers read back the same.

#include "engine/equation_eval.h"
#include "file_fixture.h"
#include "frontend/core/data_folder.h"
#include "frontend/core/saved_state.h"
#include "frontend/core/snapshot_file.h"
#include "frontend/core/text_file.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Readable QStrings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

std::string Shown(const QStringList& lines) {
    return lines.join(QStringLiteral("\n")).toStdString();
}

// Each case of a table gets a folder of its own, a fresh evaluator and fresh settings.
class SavedStateTest : public FileFixture {
protected:
    void StartCase() {
        ++CaseNumber;
        CaseFolder = Folder.filePath(QStringLiteral("case%1/").arg(CaseNumber));
        ASSERT_TRUE(QDir().mkpath(CaseFolder));
        Evaluator = std::make_unique<REquationEval>(1);
        State = RSavedState();
    }

    QString CasePath(const QString& name) const { return CaseFolder + name; }

    QStringList CaseEntries() const {
        return QDir(CaseFolder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    // Loads the case's folder as the start does; the error's message, or an empty text.
    QString Load() {
        try {
            LoadSavedState(CaseFolder, *Evaluator, State);
        } catch (const RDataFileError& error) {
            return error.Message();
        }
        return QString();
    }

    // The lines the next save would write for fileName, the snapshot's from its <VAR> line on
    // (the version section is the writer's own).
    QStringList NextSave(const QString& fileName) const {
        if (fileName == SnapshotFileName)
            return SnapshotLines(*Evaluator, State.OtherSnapshotSections).mid(3);
        if (fileName == MacroFileName)
            return MacroFileLines(State.Macros);
        return ConfigLines(State.Config);
    }

    int CaseNumber = 0;
    QString CaseFolder;
    std::unique_ptr<REquationEval> Evaluator;
    RSavedState State;
};

// Lines of a CONFIG.DAT as the defaults save it, with the format given.
QStringList DefaultConfigWith(const QString& format) {
    return {"X,0", "Y,0", QStringLiteral("FORMAT,") + format, "LOG,1"};
}

struct DamagedRow {
    QString File;
    QByteArray Bytes;
    QString Error;           // how the message goes on after "<path> line ", or empty
    QStringList Loaded = {}; // when the file loads: what the next save writes
};

// Each file holds one fault. A fault that would drop, cut or change what the user made is
// refused with the file's name and line, and the file stays as it was; everything else
// loads, and the next save writes back whatever the file held.
TEST_F(SavedStateTest, ADamagedFileIsRefusedOrLoadsWhole) {
    const QString snapshot = SnapshotFileName;
    const QString macros = MacroFileName;
    const QString config = ConfigFileName;
    const QByteArray longItem(200000, '7');
    const DamagedRow rows[] = {
        // The version section is the writer's; one whose closing tag was lost ends where the
        // next section begins, so no variable is passed over.
        {snapshot,
         "<VERSION>\r\n01000000\r\n<VERSION>\r\n<VAR>\r\nA,1\r\n</VAR>\r\n",
         {},
         {"<VAR>", "A,1", "</VAR>", "<ARRAY>", "</ARRAY>"}},
        {snapshot,
         "<VERSION>\r\n01000000\r\n<VAR>\r\nA,1\r\n</VAR>\r\n",
         {},
         {"<VAR>", "A,1", "</VAR>", "<ARRAY>", "</ARRAY>"}},
        {snapshot,
         "<VERSION>\r\n01000000\r\nbuild 7\r\n</VERSION>\r\n",
         {},
         {"<VAR>", "</VAR>", "<ARRAY>", "</ARRAY>"}},
        {snapshot, "<VERSION>\r\n01000000\r\n", "2: the file ends before </VERSION>"},
        // An array cut off at the end of the file, or by the next tag.
        {snapshot, "<ARRAY>\r\nFULL,2\r\n1,2\r\nCUT,6\r\n1,2,3,4,5\r\n",
         "5: the file ends after 5 of the 6 values of the array \"CUT\""},
        {snapshot, "<ARRAY>\r\nA,3\r\n1,2\r\n</ARRAY>\r\n",
         "4: </ARRAY> comes after 2 of the 3 values of the array \"A\""},
        {snapshot, "<ARRAY>\r\nB,2\r\n4,5,6\r\n</ARRAY>\r\n",
         "3: the array \"B\" has more than its 2 values"},
        {snapshot, "<ARRAY>\r\nC,0\r\n</ARRAY>\r\n",
         "2: \"0\" is not an element count of 1 or more"},
        {snapshot, "<ARRAY>\r\nA,1\r\n1\r\n", "3: the file ends before </ARRAY>"},
        {snapshot, "<VAR>\r\nA,1\r\nB,2\r\n", "3: the file ends before </VAR>"},
        {snapshot, "<VAR>\r\nA,1\r\n<ARRAY>\r\n</ARRAY>\r\n", "3: <ARRAY> comes before </VAR>"},
        // A section of another tag, a stray line and a stray closing tag are kept as they
        // stand, after the sections the save writes.
        {snapshot,
         "<VERSION>\r\n01000000\r\n</VERSION>\r\n<THEME>\r\n  dark, \"x\"\r\n</THEME>\r\n"
         "<VAR>\r\nA,1\r\n</VAR>\r\n<ARRAY>\r\n</ARRAY>\r\n<NOTE>\r\nsee <VAR>\r\n</Note>\r\n",
         {},
         {"<VAR>", "A,1", "</VAR>", "<ARRAY>", "</ARRAY>", "<THEME>", "  dark, \"x\"", "</THEME>",
          "<NOTE>", "see <VAR>", "</Note>"}},
        {snapshot,
         "<VAX>\r\nA,1\r\n</VAR>\r\n",
         {},
         {"<VAR>", "</VAR>", "<ARRAY>", "</ARRAY>", "<VAX>", "A,1", "</VAR>"}},
        {snapshot,
         "<VAR>\r\n</VAR>\r\nstray\r\n<ARRAY>\r\n</ARRAY>\r\n",
         {},
         {"<VAR>", "</VAR>", "<ARRAY>", "</ARRAY>", "stray"}},
        {snapshot,
         "<VAR>\r\n</VAR>\r\n</>\r\n<ARRAY>\r\nA,1\r\n1\r\n</ARRAY>\r\n",
         {},
         {"<VAR>", "</VAR>", "<ARRAY>", "A,1", "  1.00000000000000e+00", "</ARRAY>", "</>"}},
        // Another section whose closing tag was lost ends where the next section begins;
        // blank lines are kept once other lines are.
        {snapshot,
         "\r\n<GRAPH>\r\n\r\nP,1\r\n<VAR>\r\nB,2\r\n</VAR>\r\n\r\n<EXTRA>\r\n\r\n",
         {},
         {"<VAR>", "B,2", "</VAR>", "<ARRAY>", "</ARRAY>", "<GRAPH>", "", "P,1", "", "<EXTRA>",
          ""}},
        // A decimal comma: the value would be cut to 1.
        {snapshot, "<VAR>\r\nA,1,5\r\n</VAR>\r\n", "2: \"A\" is followed by more than one item"},
        {snapshot, "x,1\r\ny,2,\r\n", "2: \"y\" is followed by more than one item"},
        // Names in bytes that are not UTF-8 would come back as U+FFFD.
        {snapshot, "<VAR>\r\nA\xE9,1\r\n</VAR>\r\n", "2: the line is not UTF-8 text"},
        {snapshot, "<VAR>\r\n\xED\xA0\x80,1\r\n</VAR>\r\n", "2: the line is not UTF-8 text"},
        {snapshot, "<VAR>\r\nA,1\r\n</VAR>\r\n\xEF\xBB", "4: the line is not UTF-8 text"},
        // The tail of the file overwritten with NUL bytes, as a crash can leave it.
        {snapshot, QByteArray("<VAR>\r\nA,1\r\n</VAR>\r\n\0\0\0\0", 24),
         "4: the line holds NUL bytes: the file is damaged"},
        {snapshot, QByteArray("<VAR>\r\n</VAR>\r\n<X>\r\n\0\0\r\n", 23),
         "4: the line holds NUL bytes: the file is damaged"},
        // A huge item is quoted in part.
        {snapshot, "<VAR>\r\nA,x" + longItem + "\r\n</VAR>\r\n",
         "2: \"x777777777777777777777777777777777777777\"... is not a number"},
        // What the readers accept loads whole: blank lines, any version, lower case, quotes,
        // a name given twice (the evaluator keeps the first), a value written in full.
        {snapshot,
         "\xEF\xBB\xBF <version> \n\n</VERSION>\n  \n<var>\n\"a b\",1.50\n\"A B\",2\nx,3\nX,4\n"
         "</var>\n\t\n<ARRAY>\nR,2\n\n1,\"2\"\n</ARRAY>\n\n",
         {},
         {"<VAR>", "\"A B\",1.5", "X,3", "</VAR>", "<ARRAY>", "R,2",
          "  1.00000000000000e+00,  2.00000000000000e+00", "</ARRAY>"}},
        {snapshot,
         "x,1\ny , -2.5e3\r\"z z\",\"3\"",
         {},
         {"<VAR>", "X,1", "Y,-2500", "\"Z Z\",3", "</VAR>", "<ARRAY>", "</ARRAY>"}},
        // The end line of an earlier version's macro typed into its text: what followed it
        // names a macro of its own, whole.
        {macros,
         "\\$M\r\nA=1\r\n\\END\r\nX=2\r\nY=3\r\n\\END\r\n",
         {},
         {"\\$M", "A=1", "\\END", "\\X=2", "Y=3", "\\END"}},
        {macros, "$AB\r\n1\r\n\\END\r\n", {}, {"\\$AB", "1", "\\END"}},
        {macros, QByteArray(4, '\0'), "1: the line holds NUL bytes: the file is damaged"},
        {macros, "\\$\xC3\x28\r\n\\END\r\n", "1: the line is not UTF-8 text"},
        {macros,
         "\\$A\r\n\\END\r\n\r\n \t\r\n\\$B\n1\r2\n\\END\n\n",
         {},
         {"\\$A", "\\END", "\\$B", "1", "2", "\\END"}},
        // The last macro's end line missing: its lines are all there and the save adds it.
        {macros, "\\$A\r\n1\r\n", {}, {"\\$A", "1", "\\END"}},
        // A setting of another version is passed over; the file holds four settings anyway.
        {config, "X,1\r\nTHEME,dark\r\nFORMA,%.3f\r\n", {}, {"X,1", "Y,0", "FORMAT,", "LOG,1"}},
        // Earlier versions write a format as it stands.
        {config, "FORMAT,%.3f m\r\n", {}, DefaultConfigWith("\"%.3f m\"")},
        {config, "FORMAT,%.2f,kg\r\n", {}, DefaultConfigWith("\"%.2f,kg\"")},
        {config, "X,3\r\n\r\n  \r\nY,4\r\n", {}, {"X,3", "Y,4", "FORMAT,", "LOG,1"}},
        {config, "X,1,2\r\n", "1: \"X\" has more than one value"},
        {config, "LOG,yes\r\n", "1: \"yes\" is not an integer"},
        {config, "FORMAT,%.3f \xE2\x82\r\n", "1: the line is not UTF-8 text"},
        {config,
         "x, 7\n Log ,0\nFORMAT,\"%.3f m\"\nX,9",
         {},
         {"X,9", "Y,0", "FORMAT,\"%.3f m\"", "LOG,0"}},
        {config, "FORMAT,\"%g", {}, DefaultConfigWith("%g")},
    };
    for (const DamagedRow& row : rows) {
        SCOPED_TRACE(row.File.toStdString() + ": " + row.Bytes.left(80).toStdString());
        StartCase();
        const QString path = CasePath(row.File);
        WriteBytes(path, row.Bytes);

        QElapsedTimer clock;
        clock.start();
        const QString error = Load();
        if (row.Error.isEmpty()) {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(NextSave(row.File), row.Loaded) << Shown(NextSave(row.File));
        } else {
            EXPECT_EQ(error, path + QStringLiteral(" line ") + row.Error);
            EXPECT_LT(clock.elapsed(), 5000) << "a damaged file fails fast";
        }
        EXPECT_EQ(ReadBytes(path), row.Bytes) << "the file stays as it was";
        EXPECT_EQ(CaseEntries(), QStringList{row.File}) << "no other file is written";
        if (row.Error.isEmpty()) {
            // Saved, the file loads at the next start, and the save after it writes the same.
            SaveSavedState(CaseFolder, *Evaluator, State, true);
            Evaluator = std::make_unique<REquationEval>(1);
            State = RSavedState();
            EXPECT_EQ(Load(), QString());
            EXPECT_EQ(NextSave(row.File), row.Loaded) << Shown(NextSave(row.File));
        }
    }
}

// Only regular files are data files: a pipe would block the start, a device would be read
// without end. A link is followed; a link that leads nowhere is a missing file.
TEST_F(SavedStateTest, OnlyRegularFilesAreRead) {
    struct Row {
        QString File;
        std::function<void(const QString& path)> Make;
        const char* Error; // the end of the message, or null when the file counts as missing
    };
    const Row rows[] = {
        {SnapshotFileName,
         [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0600), 0); },
         "it is not a regular file"},
        {MacroFileName, [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); },
         "it is not a regular file"},
        {ConfigFileName, [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); },
         "it is a folder, not a file"},
        {SnapshotFileName,
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(MaxDataFileBytes + 1)); // sparse: nothing is written
         },
         "it is larger than 256 MB"},
        {ConfigFileName,
         [](const QString& path) { ASSERT_TRUE(QFile::link(path + ".gone", path)); }, nullptr},
        {SnapshotFileName,
         [](const QString& path) {
             ASSERT_TRUE(QFile::link("/proc/self/maps", path)); // regular, but of no size
         },
         "is followed by more than one item"},
    };
    for (const Row& row : rows) {
        StartCase();
        const QString path = CasePath(row.File);
        row.Make(path);
        const QString error = Load();
        if (row.Error == nullptr) {
            EXPECT_EQ(error, QString()) << row.File.toStdString();
            EXPECT_EQ(State.Config.DeleteLogAtStart, 1) << "the defaults hold";
        } else {
            EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot read \"%1\"").arg(path)) ||
                        error.startsWith(path + QStringLiteral(" line 1:")))
                << error.toStdString();
            EXPECT_TRUE(error.endsWith(QString::fromUtf8(row.Error))) << error.toStdString();
        }
    }
}

// One table of odd texts, each used as a macro's name and line and as a variable's and an
// array's name: saved and read back, each comes back as the second column says. The writer
// stores a line break, which the reader would take as the end of the line, as "*"; a macro
// line that reads as the end line gets a blank in front.
struct OddText {
    QString Text;
    QString MacroLine; // a macro line read back
    QString MacroName; // the macro named "$" and the text, read back
    QString Name;      // a variable's or array's name read back
};

std::vector<OddText> OddTexts() {
    const QString sharpS = QString::fromUtf8("stra\xC3\x9F"
                                             "e");
    const QString astral = QString::fromUtf8("\xF0\x9D\x91\xA5");
    const QString e = QString::fromUtf8("\xC3\xA9");
    const QString mark = QString(QChar(0xFEFF)) + u'b';
    const QString nul(QChar(u'\0'));
    return {
        {"\\END", " \\END", "$\\END", "\\END"},
        {"\\END ", "\\END ", "$\\END ", "\\END "},
        {"\\end", "\\end", "$\\end", "\\END"},
        {"\\$NEXT", "\\$NEXT", "$\\$NEXT", "\\$NEXT"},
        {"a\rb", "a*b", "$a*b", "A*B"},
        {"a\nb", "a*b", "$a*b", "A*B"},
        {"\r\n", "**", "$**", "**"},
        {"a\tb", "a\tb", "$a\tb", "A\tB"},
        {QString(QChar(0xD800)) + u'x', "*x", "$*x", "*X"},
        {e + astral, e + astral, u'$' + e + astral, e.toUpper() + astral},
        // Names compare upper-cased in the evaluator, so STRASSE is the same name.
        {sharpS, sharpS, u'$' + sharpS, "STRASSE"},
        {"", "", "$", ""},
        {"  ", "  ", "$  ", "  "},
        {" lead", " lead", "$ lead", " LEAD"},
        {"\"", "\"", "$\"", "\""},
        {"say \"hi\", now", "say \"hi\", now", "$say \"hi\", now", "SAY \"HI\", NOW"},
        {"\"q", "\"q", "$\"q", "\"Q"},
        {"</VAR>", "</VAR>", "$</VAR>", "</VAR>"},
        {"<ARRAY>", "<ARRAY>", "$<ARRAY>", "<ARRAY>"},
        {mark, mark, u'$' + mark, mark.toUpper()},
        {nul, nul, u'$' + nul, nul},
    };
}

TEST_F(SavedStateTest, MacroFileReadsBackWhatWasWritten) {
    const std::vector<OddText> texts = OddTexts();
    RMacroList macros;
    for (const OddText& odd : texts)
        macros.append({u'$' + odd.Text, {QStringLiteral("A=1"), odd.Text, QString()}});
    const QString path = PathOf(MacroFileName);
    SaveMacroFile(path, macros);
    RMacroList back;
    LoadMacroFile(path, back);
    ASSERT_EQ(back.size(), macros.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const RMacro expected{texts[i].MacroName, {QStringLiteral("A=1"), texts[i].MacroLine, {}}};
        EXPECT_EQ(back.at(static_cast<qsizetype>(i)), expected)
            << "text: " << Shown({texts[i].Text});
    }

    // Saved again, the file is the same: nothing drifts from one shutdown to the next.
    const QByteArray first = ReadBytes(path);
    SaveMacroFile(path, back);
    EXPECT_EQ(ReadBytes(path), first);
}

TEST_F(SavedStateTest, SnapshotReadsBackWhatWasWritten) {
    const std::vector<OddText> texts = OddTexts();
    for (const OddText& odd : texts) {
        SCOPED_TRACE("name: " + Shown({odd.Text}));
        REquationEval evaluator(1);
        int index = 0;
        ASSERT_EQ(evaluator.DefineVariable(odd.Text, -1.25, index), 1);
        const double values[] = {1.0, 2.5};
        ASSERT_EQ(evaluator.DefineArray(odd.Text, 2, values), 0);
        const QString path = PathOf(SnapshotFileName);
        SaveSnapshot(path, evaluator);

        REquationEval back(1);
        LoadSnapshot(path, back);
        QString name;
        double value = 0.0;
        ASSERT_EQ(back.GetVariable(0, name, value), 0);
        EXPECT_EQ(name, odd.Name);
        EXPECT_EQ(value, -1.25);
        EXPECT_NE(back.GetVariable(1, name, value), 0) << "one variable";
        int size = 0;
        const auto array = back.GetArray(0, name, size);
        ASSERT_TRUE(array);
        EXPECT_EQ(name, odd.Name);
        ASSERT_EQ(size, 2);
        EXPECT_EQ(array[1], 2.5);

        // Read with its names upper-cased, the file then stays the same from save to save.
        SaveSnapshot(path, back);
        const QByteArray second = ReadBytes(path);
        REquationEval again(1);
        LoadSnapshot(path, again);
        SaveSnapshot(path, again);
        EXPECT_EQ(ReadBytes(path), second);
    }
}

} // namespace
