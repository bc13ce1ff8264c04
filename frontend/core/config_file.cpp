#include "frontend/core/config_file.h"

#include "frontend/core/comma_split.h"
#include "frontend/core/number_items.h"
#include "frontend/core/text_file.h"

namespace {

int IntegerSetting(const QString& path, int lineNumber, const QString& item) {
    const std::optional<int> value = ParseIntegerItem(item);
    if (!value) {
        ThrowLineError(path, lineNumber,
                       QStringLiteral("%1 is not an integer").arg(QuotedForMessage(item)));
    }
    return *value;
}

} // namespace

void LoadConfig(const QString& path, RConfig& config) {
    QStringList lines;
    if (ReadTextLines(path, lines)) {
        ParseConfigLines(path, lines, config);
    }
}

void ParseConfigLines(const QString& path, const QStringList& lines, RConfig& config) {
    RConfig loaded = config;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = static_cast<int>(i + 1);
        const QStringList items = SplitCommaText(lines.at(i));
        // A blank line, or a setting of another version: nothing the user made is passed
        // over, and the next save writes the four settings anyway.
        if (items.isEmpty()) {
            continue;
        }
        const QString key = TrimBlanks(items.at(0)).toUpper();
        int* integer = nullptr;
        if (key == u"X") {
            integer = &loaded.SavedLeft;
        } else if (key == u"Y") {
            integer = &loaded.SavedTop;
        } else if (key == u"LOG") {
            integer = &loaded.DeleteLogAtStart;
        } else if (key != u"FORMAT") {
            continue;
        }
        if (items.size() < 2) {
            ThrowLineError(path, lineNumber,
                           QStringLiteral("%1 has no value").arg(QuotedForMessage(key)));
        }
        if (!integer) {
            // Earlier versions write the format as it stands, so one with a blank or a comma
            // is the rest of the line.
            loaded.FormatString = items.size() == 2 ? items.at(1) : TextAfterFirstItem(lines.at(i));
            continue;
        }
        if (items.size() > 2) {
            // "X,1 00": read in part, the position would be another one.
            ThrowLineError(path, lineNumber,
                           QStringLiteral("%1 has more than one value").arg(QuotedForMessage(key)));
        }
        *integer = IntegerSetting(path, lineNumber, items.at(1));
    }
    config = loaded;
}

QStringList ConfigLines(const RConfig& config) {
    return {
        QStringLiteral("X,%1").arg(config.SavedLeft),
        QStringLiteral("Y,%1").arg(config.SavedTop),
        QStringLiteral("FORMAT,") + CommaItem(config.FormatString),
        QStringLiteral("LOG,%1").arg(config.DeleteLogAtStart),
    };
}

void SaveConfig(const QString& path, const RConfig& config) {
    WriteTextFile(path, ConfigLines(config));
}
