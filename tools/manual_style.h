#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QTextDocument;

// The look of the printed manual: fonts, headings, code boxes and tables, applied to the
// document that Qt's Markdown reader builds.
class RManualStyle {
public:
    // Reads the Markdown into document and styles it.
    static void Apply(QTextDocument& document, const QString& markdown);

    // Moves code boxes and tables that would be cut by a page end, and headings that would
    // end a page, to the next page. Needs the document's page size set.
    static void KeepTogether(QTextDocument& document);

    static QFont FooterFont();
    static QColor FooterColor();
};
