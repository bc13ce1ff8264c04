/*
 * Reads and writes the settings as lines of a key and a value. LoadConfig hands the file's lines
 * to ParseConfigLines, which collects the values in a copy and assigns it to the caller's config
 * after the last line has passed. SaveConfig writes what ConfigLines builds, which is the full
 * set, so a setting missing from the file is there after the next save.
 */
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
    // An error leaves the loop by exception: with a good X line before a bad Y line, config must
    // keep its old X too.
    RConfig loaded = config;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = static_cast<int>(i + 1);
        const QStringList items = SplitCommaText(lines.at(i));
        if (items.isEmpty()) {
            ThrowLineError(path, lineNumber, QStringLiteral("the line is empty"));
        }
        const QString key = TrimBlanks(items.at(0)).toUpper();
        // Stays null for FORMAT alone, since an unknown key throws below; this later tells the
        // integer settings from the text one.
        int* integer = nullptr;
        if (key == u"X") {
            integer = &loaded.SavedLeft;
        } else if (key == u"Y") {
            integer = &loaded.SavedTop;
        } else if (key == u"LOG") {
            integer = &loaded.DeleteLogAtStart;
        } else if (key != u"FORMAT") {
            // Ignored, the line would be gone after the next save, and with it a setting whose
            // key was damaged.
            ThrowLineError(path, lineNumber,
                           QStringLiteral("%1 is no setting").arg(QuotedForMessage(key)));
        }
        // An empty format is saved as "FORMAT," and still splits into two items, the second empty;
        // "FORMAT" without the comma ends here.
        if (items.size() < 2) {
            ThrowLineError(path, lineNumber,
                           QStringLiteral("%1 has no value").arg(QuotedForMessage(key)));
        }
        if (items.size() > 2) {
            // An unquoted format with a blank or a comma: read in part, it would be saved cut.
            ThrowLineError(path, lineNumber,
                           QStringLiteral("%1 has more than one value").arg(QuotedForMessage(key)));
        }
        if (integer) {
            *integer = IntegerSetting(path, lineNumber, items.at(1));
        } else {
            // Taken untrimmed, so blanks kept by the quotes remain part of the format.
            loaded.FormatString = items.at(1);
        }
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
