#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QTextBlock;
class QTextBlockFormat;
class QTextCharFormat;
class QTextDocument;

// The look of the printed manual: fonts, headings, code boxes, tables and pictures, applied to
// the document that Qt's Markdown reader builds.
class RManualStyle {
public:
    // Reads the Markdown into document and styles it.
    static void Apply(QTextDocument& document, const QString& markdown);

    // A line of a code box. Such lines wrap with a hanging indent, which leaves room in front
    // of each continued part for its mark.
    static bool IsCodeLine(const QTextBlock& block);
    // The caption at the head of a code box: the answer format or the file name that the
    // example's fence label gives ("Format %.3f", "SNAPSHOT.DAT").
    static bool IsCaption(const QTextBlock& block);
    static bool IsHeading(const QTextBlock& block);
    // A paragraph that introduces what follows it ("The messages are:").
    static bool IsLeadIn(const QTextBlock& block);

    // Dots per inch of the printed pages, and so of the document's layout.
    static constexpr int Resolution = 300;

    static QTextBlockFormat HeadingBlockFormat(int level);
    static QTextCharFormat HeadingCharFormat(int level);

    static QFont BodyFont();
    static QFont CodeFont();
    static QString ContinuationMark();
    static QFont MarkFont();
    static QColor MarkColor();
    static QFont FooterFont();
    static QColor FooterColor();
};
