#include "frontend/core/snapshot_file.h"

#include "engine/c_format.h"
#include "engine/equation_eval.h"
#include "frontend/core/answer_format.h"
#include "frontend/core/comma_split.h"
#include "frontend/core/number_items.h"
#include "frontend/core/text_file.h"
#include "zt9_version.h"

#include <cmath>
#include <memory>
#include <optional>

namespace {

constexpr int ValuesPerLine = 5;

// Hands out the lines of the file one by one and knows the number of the last one given.
class RLineReader {
public:
    RLineReader(const QString& path, const QStringList& lines) : Path(path), Lines(lines) {}

    bool AtEnd() const { return Next >= Lines.size(); }

    // The next line as it stands; call only when not AtEnd.
    const QString& Read() { return Lines.at(Next++); }

    // The next line trimmed and upper-cased, the form in which tags are compared.
    QString ReadTag() { return TrimBlanks(Read()).toUpper(); }

    [[noreturn]] void Fail(const QString& problem) const {
        ThrowLineError(Path, static_cast<int>(Next), problem);
    }

    // The items of the line just read, which must hold a name and a second item.
    QStringList NameAndItem(const QString& line, const QString& missing) const {
        const QStringList items = SplitCommaText(line);
        if (items.isEmpty()) {
            Fail(QStringLiteral("the line is empty"));
        }
        if (items.size() < 2) {
            Fail(QStringLiteral("\"%1\" %2").arg(items.at(0), missing));
        }
        return items;
    }

    double Number(const QString& item) const {
        const std::optional<double> value = ParseNumberItem(item);
        if (!value) {
            Fail(QStringLiteral("\"%1\" is not a number").arg(item));
        }
        return *value;
    }

    int Integer(const QString& item) const {
        const std::optional<int> value = ParseIntegerItem(item);
        if (!value) {
            Fail(QStringLiteral("\"%1\" is not an integer").arg(item));
        }
        return *value;
    }

private:
    const QString& Path;
    const QStringList& Lines;
    qsizetype Next = 0;
};

RSnapshot::Variable ReadVariable(const RLineReader& reader, const QString& line) {
    const QStringList items = reader.NameAndItem(line, QStringLiteral("has no value"));
    return {TrimBlanks(items.at(0)).toUpper(), reader.Number(items.at(1))};
}

// Reads an array from its header line on; nothing when the lines end before its last value.
std::optional<RSnapshot::Array> ReadArray(RLineReader& reader, const QString& header) {
    const QStringList items = reader.NameAndItem(header, QStringLiteral("has no element count"));
    RSnapshot::Array array{TrimBlanks(items.at(0)).toUpper(), reader.Integer(items.at(1)), {}};
    const std::size_t count = array.Size > 0 ? static_cast<std::size_t>(array.Size) : 0;
    while (array.Values.size() < count) {
        if (reader.AtEnd()) {
            return std::nullopt;
        }
        for (const QString& item : SplitCommaText(reader.Read())) {
            if (array.Values.size() == count) {
                break;
            }
            array.Values.push_back(reader.Number(item));
        }
    }
    return array;
}

void ReadUntaggedForm(RLineReader& reader, const QString& firstLine, RSnapshot& snapshot) {
    snapshot.Variables.push_back(ReadVariable(reader, firstLine));
    while (!reader.AtEnd()) {
        snapshot.Variables.push_back(ReadVariable(reader, reader.Read()));
    }
}

void ReadVariableSection(RLineReader& reader, RSnapshot& snapshot) {
    while (!reader.AtEnd()) {
        const QString& line = reader.Read();
        if (TrimBlanks(line).toUpper() == u"</VAR>") {
            return;
        }
        snapshot.Variables.push_back(ReadVariable(reader, line));
    }
}

void ReadArraySection(RLineReader& reader, RSnapshot& snapshot) {
    while (!reader.AtEnd()) {
        const QString& line = reader.Read();
        if (TrimBlanks(line).toUpper() == u"</ARRAY>") {
            return;
        }
        std::optional<RSnapshot::Array> array = ReadArray(reader, line);
        if (!array) {
            return;
        }
        snapshot.Arrays.push_back(std::move(*array));
    }
}

void SkipSection(RLineReader& reader) {
    while (!reader.AtEnd()) {
        if (reader.ReadTag().startsWith(u"</")) {
            return;
        }
    }
}

} // namespace

RSnapshot ParseSnapshotLines(const QString& path, const QStringList& lines) {
    RSnapshot snapshot;
    RLineReader reader(path, lines);
    if (reader.AtEnd()) {
        return snapshot;
    }
    QString current = reader.ReadTag();
    if (!current.startsWith(u'<')) {
        ReadUntaggedForm(reader, current, snapshot);
        return snapshot;
    }
    while (current != u"</>") {
        if (current == u"<VAR>") {
            ReadVariableSection(reader, snapshot);
        } else if (current == u"<ARRAY>") {
            ReadArraySection(reader, snapshot);
        } else {
            SkipSection(reader);
        }
        current = reader.AtEnd() ? QStringLiteral("</>") : reader.ReadTag();
    }
    return snapshot;
}

void LoadSnapshot(const QString& path, REquationEval& evaluator) {
    QStringList lines;
    ReadTextLines(path, lines);
    const RSnapshot snapshot = ParseSnapshotLines(path, lines);
    int index = 0;
    for (const RSnapshot::Variable& variable : snapshot.Variables) {
        evaluator.DefineVariable(variable.Name, variable.Value, index);
    }
    for (const RSnapshot::Array& array : snapshot.Arrays) {
        evaluator.DefineArray(array.Name, array.Size, array.Values.data());
    }
}

QStringList SnapshotLines(const REquationEval& evaluator) {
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
    return lines;
}

void SaveSnapshot(const QString& path, const REquationEval& evaluator) {
    WriteTextFile(path, SnapshotLines(evaluator));
}

int ProgramVersionNumber() {
    return PackVersionNumber(ZT9_VERSION_MAJOR, ZT9_VERSION_MINOR, ZT9_VERSION_PATCH, 0);
}
