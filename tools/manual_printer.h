#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QPdfWriter>
#include <QString>
#include <optional>

class QTextDocument;

// Prints the manual onto the A4 pages of a PDF file. Besides the document and a footer, each
// page gets what Qt's text layout cannot draw by itself: the mark in front of the continued
// part of a wrapped code line, and the dotted leaders of the contents.
class RManualPrinter {
public:
    explicit RManualPrinter(const QString& path);

    // Dates the document at date instead of the time it is printed, so that two prints of one
    // manual give the same bytes.
    void SetDate(const QDateTime& date) { Date = date; }

    // Fits the document to the pages: adds the contents page, keeps headings, lead-ins, boxes
    // and tables together, and numbers the contents. Call once, before Print. False when the
    // page numbers do not settle.
    bool Lay(QTextDocument& document);

    // Prints the pages and writes the file. Returns an error message, or an empty string.
    QString Print(QTextDocument& document);

private:
    const QString Path;
    std::optional<QDateTime> Date;
    // The pages are printed into memory first: their dates are set before the file is written.
    QByteArray Pdf;
    QBuffer Buffer;
    QPdfWriter Writer;
};
