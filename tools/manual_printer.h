#pragma once

#include <QPdfWriter>
#include <QString>

class QTextDocument;

// Prints the manual onto the A4 pages of a PDF file. Besides the document and a footer, each
// page gets what Qt's text layout cannot draw by itself: the mark in front of the continued
// part of a wrapped code line, and the dotted leaders of the contents.
class RManualPrinter {
public:
    explicit RManualPrinter(const QString& path);

    // Fits the document to the pages: adds the contents page, keeps headings, lead-ins, boxes
    // and tables together, and numbers the contents. Call once, before Print. False when the
    // page numbers do not settle.
    bool Lay(QTextDocument& document);

    // False when the file cannot be written.
    bool Print(QTextDocument& document);

private:
    QPdfWriter Writer;
};
