#include "frontend/core/snapshot_file.h"

#include "engine/c_format.h"
#include "engine/equation_eval.h"
#include "frontend/core/answer_format.h"
#include "frontend/core/comma_split.h"
#include "frontend/core/number_items.h"
#include "frontend/core/text_file.h"
#include "zt9_version.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

constexpr int ValuesPerLine = 5;

const QString VersionTag = QStringLiteral("<VERSION>");
const QString VersionEndTag = QStringLiteral("</VERSION>");
const QString VariableTag = QStringLiteral("<VAR>");
const QString VariableEndTag = QStringLiteral("</VAR>");
const QString ArrayTag = QStringLiteral("<ARRAY>");
const QString ArrayEndTag = QStringLiteral("</ARRAY>");

// A line, trimmed and upper-cased, in the form in which tags are compared. Of a line longer
// than any tag only the start is taken: enough to tell that it is none, and to see whether it
// begins like one, without upper-casing a huge damaged line again and again.
QString TagForm(const QString& line) {
    constexpr qsizetype LongestTag = 10; // </VERSION>
    QStringView text(line);
    while (!text.isEmpty() && IsBlankChar(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && IsBlankChar(text.back())) {
        text.chop(1);
    }
    return text.left(LongestTag + 1).toString().toUpper();
}

bool IsOpeningTag(const QString& tag) {
    return tag == VersionTag || tag == VariableTag || tag == ArrayTag;
}

bool IsClosingTag(const QString& tag) {
    return tag.startsWith(QStringLiteral("</"));
}

bool IsSectionTag(const QString& tag) {
    return tag == VersionTag || tag == VersionEndTag || tag == VariableTag ||
           tag == VariableEndTag || tag == ArrayTag || tag == ArrayEndTag;
}

// Hands out the lines of the file one by one and knows the number of the last one given.
class RLineReader {
public:
    RLineReader(const QString& path, const QStringList& lines) : Path(path), Lines(lines) {}

    bool AtEnd() const { return Next >= Lines.size(); }

    // The next line as it stands; call only when not AtEnd.
    const QString& Read() { return Lines.at(Next++); }

    [[noreturn]] void Fail(const QString& problem) const {
        ThrowLineError(Path, static_cast<int>(std::max<qsizetype>(Next, 1)), problem);
    }

    // The next line of a section that closes with endTag: fails when the lines end first, or
    // when the line is a tag of another section, which means that endTag was lost.
    const QString& ReadInSection(const QString& endTag) {
        if (AtEnd()) {
            Fail(QStringLiteral("the file ends before %1").arg(endTag));
        }
        const QString& line = Read();
        const QString tag = TagForm(line);
        if (tag != endTag && IsSectionTag(tag)) {
            Fail(QStringLiteral("%1 comes before %2").arg(tag, endTag));
        }
        return line;
    }

    // The items of the line just read, which must be a name and one more item.
    QStringList NameAndItem(const QString& line, const QString& missing) const {
        const QStringList items = SplitCommaText(line);
        if (items.isEmpty()) {
            Fail(QStringLiteral("the line is empty"));
        }
        if (items.size() < 2) {
            Fail(QStringLiteral("%1 %2").arg(QuotedForMessage(items.at(0)), missing));
        }
        if (items.size() > 2) {
            Fail(QStringLiteral("%1 is followed by more than one item")
                     .arg(QuotedForMessage(items.at(0))));
        }
        return items;
    }

    double Number(const QString& item) const {
        const std::optional<double> value = ParseNumberItem(item);
        if (!value) {
            Fail(QStringLiteral("%1 is not a number").arg(QuotedForMessage(item)));
        }
        return *value;
    }

    int Count(const QString& item) const {
        const std::optional<int> value = ParseIntegerItem(item);
        if (!value || *value < 1) {
            Fail(QStringLiteral("%1 is not an element count of 1 or more")
                     .arg(QuotedForMessage(item)));
        }
        return *value;
    }

private:
    const QString& Path;
    const QStringList& Lines;
    qsizetype Next = 0;
};

// Names are compared without regard to case, and the quotes of a quoted name keep it whole:
// it is upper-cased but not trimmed, so that the name written is the name read.
QString NameOf(const QString& item) {
    return item.toUpper();
}

RSnapshot::Variable ReadVariable(const RLineReader& reader, const QString& line) {
    const QStringList items = reader.NameAndItem(line, QStringLiteral("has no value"));
    return {NameOf(items.at(0)), reader.Number(items.at(1))};
}

RSnapshot::Array ReadArray(RLineReader& reader, const QString& header) {
    const QStringList items = reader.NameAndItem(header, QStringLiteral("has no element count"));
    RSnapshot::Array array{NameOf(items.at(0)), reader.Count(items.at(1)), {}};
    const auto count = static_cast<std::size_t>(array.Size);
    const QString name = QuotedForMessage(array.Name);
    array.Values.reserve(std::min<std::size_t>(count, 1024));
    while (array.Values.size() < count) {
        if (reader.AtEnd()) {
            reader.Fail(QStringLiteral("the file ends after %1 of the %2 values of the array %3")
                            .arg(array.Values.size())
                            .arg(count)
                            .arg(name));
        }
        const QString& line = reader.Read();
        if (IsSectionTag(TagForm(line))) {
            reader.Fail(QStringLiteral("%1 comes after %2 of the %3 values of the array %4")
                            .arg(TagForm(line))
                            .arg(array.Values.size())
                            .arg(count)
                            .arg(name));
        }
        for (const QString& item : SplitCommaText(line)) {
            if (array.Values.size() == count) {
                reader.Fail(QStringLiteral("the array %1 has more than its %2 values")
                                .arg(name)
                                .arg(count));
            }
            array.Values.push_back(reader.Number(item));
        }
    }
    return array;
}

void ReadUntaggedForm(RLineReader& reader, const QString& firstLine, RSnapshot& snapshot) {
    snapshot.Variables.push_back(ReadVariable(reader, firstLine));
    while (!reader.AtEnd()) {
        const QString& line = reader.Read();
        if (!IsBlankLine(line)) {
            snapshot.Variables.push_back(ReadVariable(reader, line));
        }
    }
}

// The version is the writer's and is written anew at every save: its lines are read past, up
// to a closing tag. A section's opening tag before that means that the closing tag was lost;
// that line is returned, for the caller to read the section it opens.
const QString* ReadVersionSection(RLineReader& reader) {
    for (;;) {
        if (reader.AtEnd()) {
            reader.Fail(QStringLiteral("the file ends before %1").arg(VersionEndTag));
        }
        const QString& line = reader.Read();
        const QString tag = TagForm(line);
        if (IsOpeningTag(tag)) {
            return &line;
        }
        if (IsClosingTag(tag)) {
            return nullptr;
        }
    }
}

// A section of another tag, written by another version, or a line outside the sections: its
// lines are kept as they stand, for the next save to write back. It runs up to a closing tag of
// any name, or to the end of the file. An opening tag of this file's sections ends it before
// that, so that a lost closing tag hides no variables; that line is returned, for the caller
// to read the section it opens.
const QString* ReadOtherSection(RLineReader& reader, const QString& first, RSnapshot& snapshot) {
    const auto keep = [&](const QString& line) {
        // NUL bytes are what a crash leaves where the end of a file was.
        if (line.contains(QChar(u'\0'))) {
            reader.Fail(QStringLiteral("the line holds NUL bytes: the file is damaged"));
        }
        snapshot.OtherSections.append(line);
    };
    keep(first);
    while (!reader.AtEnd()) {
        const QString& line = reader.Read();
        const QString tag = TagForm(line);
        if (IsOpeningTag(tag)) {
            return &line;
        }
        keep(line);
        if (IsClosingTag(tag)) {
            return nullptr;
        }
    }
    return nullptr;
}

void ReadVariableSection(RLineReader& reader, RSnapshot& snapshot) {
    for (;;) {
        const QString& line = reader.ReadInSection(VariableEndTag);
        if (TagForm(line) == VariableEndTag) {
            return;
        }
        if (IsBlankLine(line)) {
            continue;
        }
        snapshot.Variables.push_back(ReadVariable(reader, line));
    }
}

void ReadArraySection(RLineReader& reader, RSnapshot& snapshot) {
    for (;;) {
        const QString& line = reader.ReadInSection(ArrayEndTag);
        if (TagForm(line) == ArrayEndTag) {
            return;
        }
        if (IsBlankLine(line)) {
            continue;
        }
        snapshot.Arrays.push_back(ReadArray(reader, line));
    }
}

} // namespace

RSnapshot ParseSnapshotLines(const QString& path, const QStringList& lines) {
    RSnapshot snapshot;
    RLineReader reader(path, lines);
    const QString* firstLine = nullptr;
    while (!firstLine) {
        if (reader.AtEnd()) {
            return snapshot;
        }
        const QString& line = reader.Read();
        if (!IsBlankLine(line)) {
            firstLine = &line;
        }
    }
    const QString& first = *firstLine;
    if (!TagForm(first).startsWith(u'<')) {
        ReadUntaggedForm(reader, TrimBlanks(first), snapshot);
        return snapshot;
    }
    const QString* line = &first;
    for (;;) {
        const QString tag = TagForm(*line);
        const QString* opening = nullptr;
        if (tag == VersionTag) {
            opening = ReadVersionSection(reader);
        } else if (tag == VariableTag) {
            ReadVariableSection(reader, snapshot);
        } else if (tag == ArrayTag) {
            ReadArraySection(reader, snapshot);
        } else if (!IsBlankLine(*line)) {
            opening = ReadOtherSection(reader, *line, snapshot);
        } else if (!snapshot.OtherSections.isEmpty()) {
            // Once lines are kept, blank lines are kept with them: written back after them,
            // such a line may fall inside one of their sections.
            snapshot.OtherSections.append(*line);
        }
        if (opening) {
            line = opening;
        } else if (reader.AtEnd()) {
            return snapshot;
        } else {
            line = &reader.Read();
        }
    }
}

QStringList LoadSnapshot(const QString& path, REquationEval& evaluator) {
    QStringList lines;
    ReadTextLines(path, lines);
    RSnapshot snapshot = ParseSnapshotLines(path, lines);
    int index = 0;
    for (const RSnapshot::Variable& variable : snapshot.Variables) {
        evaluator.DefineVariable(variable.Name, variable.Value, index);
    }
    for (const RSnapshot::Array& array : snapshot.Arrays) {
        evaluator.DefineArray(array.Name, array.Size, array.Values.data());
    }
    return std::move(snapshot.OtherSections);
}

QStringList SnapshotLines(const REquationEval& evaluator, const QStringList& otherSections) {
    QStringList lines = {QStringLiteral("<VERSION>"), CFormat("%08d", ProgramVersionNumber()),
                         QStringLiteral("</VERSION>"), QStringLiteral("<VAR>")};
    QString name;
    double value = 0.0;
    for (int position = 0; evaluator.GetVariable(position, name, value) == 0; ++position) {
        if (value != 0.0 && std::isfinite(value)) {
            lines.append(CommaItem(name) + u',' + GeneralFormat(value));
        }
    }
    lines.append(QStringLiteral("</VAR>"));
    lines.append(QStringLiteral("<ARRAY>"));
    int size = 0;
    for (int position = 0;; ++position) {
        const std::unique_ptr<double[]> values = evaluator.GetArray(position, name, size);
        if (!values) {
            break;
        }
        lines.append(CommaItem(name) + u',' + QString::number(size));
        QString line;
        for (int k = 0; k < size; ++k) {
            if (k % ValuesPerLine == 0) {
                if (k > 0) {
                    lines.append(line);
                }
                line.clear();
            } else {
                line += u',';
            }
            line += CFormat("%22.14e", std::isfinite(values[k]) ? values[k] : 0.0);
        }
        if (size > 0) {
            lines.append(line);
        }
    }
    lines.append(QStringLiteral("</ARRAY>"));
    lines.append(otherSections);
    return lines;
}

void SaveSnapshot(const QString& path, const REquationEval& evaluator,
                  const QStringList& otherSections) {
    WriteTextFile(path, SnapshotLines(evaluator, otherSections));
}

int ProgramVersionNumber() {
    return PackVersionNumber(ZT9_VERSION_MAJOR, ZT9_VERSION_MINOR, ZT9_VERSION_PATCH, 0);
}
