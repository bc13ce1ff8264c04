/*
 * Splits a line into comma-separated items, and quotes a text so that it survives that split. The
 * helpers share a position passed by reference and move it past what they read, so the character
 * left there tells the caller what ended an item. TextAfterFirstItem uses the same helpers and so
 * agrees with SplitCommaText on where the first item ends.
 */
#include "frontend/core/comma_split.h"

#include "frontend/core/text_file.h"

#include <algorithm>

namespace {

// Reads the quoted item that starts at pos (on the opening quote) and leaves pos after the
// closing quote, or at the end of the line when the quote is never closed.
QString TakeQuotedItem(const QString& line, qsizetype& pos) {
    QString item;
    ++pos;
    while (pos < line.size()) {
        const QChar c = line.at(pos);
        if (c != u'"') {
            item += c;
            ++pos;
            continue;
        }
        if (pos + 1 < line.size() && line.at(pos + 1) == u'"') {
            item += u'"';
            pos += 2;
            continue;
        }
        ++pos;
        break;
    }
    return item;
}

// Stops on the blank or comma without taking it. At a comma the item is empty, so ",5" gives an
// empty item and "5".
QString TakePlainItem(const QString& line, qsizetype& pos) {
    const qsizetype start = pos;
    while (pos < line.size() && !IsBlankChar(line.at(pos)) && line.at(pos) != u',') {
        ++pos;
    }
    return line.sliced(start, pos - start);
}

void SkipBlanks(const QString& line, qsizetype& pos) {
    while (pos < line.size() && IsBlankChar(line.at(pos))) {
        ++pos;
    }
}

} // namespace

QStringList SplitCommaText(const QString& line) {
    QStringList items;
    qsizetype pos = 0;
    SkipBlanks(line, pos);
    while (pos < line.size()) {
        items.append(line.at(pos) == u'"' ? TakeQuotedItem(line, pos) : TakePlainItem(line, pos));
        SkipBlanks(line, pos);
        if (pos < line.size() && line.at(pos) == u',') {
            ++pos;
            // "1," gives "1" and an empty item, but "1, " gives only "1", because the comma is
            // then not the last character.
            if (pos == line.size()) {
                items.append(QString());
            }
            SkipBlanks(line, pos);
        }
    }
    return items;
}

QString TextAfterFirstItem(const QString& line) {
    qsizetype pos = 0;
    SkipBlanks(line, pos);
    if (pos < line.size() && line.at(pos) == u'"') {
        TakeQuotedItem(line, pos);
    } else {
        TakePlainItem(line, pos);
    }
    SkipBlanks(line, pos);
    if (pos < line.size() && line.at(pos) == u',') {
        ++pos;
    }
    return TrimBlanks(line.sliced(pos));
}

QString CommaItem(const QString& text) {
    // An empty text counts as plain. So does a"b, since a quote matters to the reader only at an
    // item's start.
    const bool plain =
        !text.startsWith(u'"') &&
        std::none_of(text.begin(), text.end(), [](QChar c) { return IsBlankChar(c) || c == u','; });
    if (plain) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}
