#pragma once

#include <QString>
#include <QStringList>

// Cuts one line of SNAPSHOT.DAT or CONFIG.DAT into its items.
//
// Items are separated by commas. Blanks (every character up to the space) around an item are
// skipped, and a blank also ends an item that is not quoted, so "a b" gives two items. An item
// that begins with a double quote runs to the next lone double quote, a doubled quote inside it
// standing for one quote; an unclosed quote runs to the end of the line. A comma that is the
// very last character of the line adds a last, empty item; a line of blanks has no items.
QStringList SplitCommaText(const QString& line);

// The line's text after its first item, as SplitCommaText reads that item, and after the comma
// that ends it, with the blanks at both ends removed: what an item that may hold blanks and
// commas reads when it is written unquoted as the line's last.
QString TextAfterFirstItem(const QString& line);

// text written as one item that SplitCommaText gives back whole: as it stands when the reader
// would take it so, else in double quotes with every inner quote doubled. Text with a blank or
// a comma, or one that begins with a quote, needs the quotes.
QString CommaItem(const QString& text);
