#pragma once

#include <QTextBlock>
#include <utility>
#include <vector>

class QTextDocument;

// The contents page: every chapter and section of the manual with the page it starts on. It
// follows the title page, that is, it goes before the first chapter after the title.
class RManualContents {
public:
    // Inserts the page. Needs the document's page size set: the page numbers stand at the
    // right edge of the text.
    explicit RManualContents(QTextDocument& document);

    // Writes the page each heading has landed on into its entry. True when a number changed.
    bool UpdatePageNumbers();

    // An entry: its title, a tab, and its page number.
    static bool IsEntry(const QTextBlock& block);

private:
    QTextDocument& Document;
    std::vector<std::pair<QTextBlock, QTextBlock>> Entries; // heading, entry
};
