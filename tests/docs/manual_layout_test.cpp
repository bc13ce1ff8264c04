// The manual as laid out on its pages, before it is painted: every line stays inside its box,
// examples carry their captions, the contents give the pages the headings land on, no heading
// or lead-in line ("The messages are:") ends a page, and no line of a paragraph stands alone
// on one.

#include "tools/manual_contents.h"
#include "tools/manual_printer.h"
#include "tools/manual_source.h"
#include "tools/manual_style.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A manual laid out as the build prints it, from a Markdown file.
class RLaidOutManual {
public:
    explicit RLaidOutManual(const QString& markdownPath)
        : Printer(Folder.filePath(QStringLiteral("manual.pdf"))) {
        const QString error = RManualSource::Load(Document, markdownPath);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(Printer.Lay(Document));
    }

    QTextDocument Document;

private:
    QTemporaryDir Folder;
    RManualPrinter Printer;
};

// A Markdown text in a file of its own.
class RMarkdownFile {
public:
    explicit RMarkdownFile(const QString& markdown) {
        QFile file(Path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(markdown.toUtf8());
    }
    QString Path() const { return Folder.filePath(QStringLiteral("fixture.md")); }

private:
    QTemporaryDir Folder;
};

QString Quote(const QTextBlock& block) {
    return block.text().left(50).replace(u'\t', u' ');
}

// The rectangle of a line in the document.
QRectF LineRect(QTextDocument& document, const QTextBlock& block, int line) {
    const QRectF rect = document.documentLayout()->blockBoundingRect(block);
    return block.layout()->lineAt(line).rect().translated(rect.topLeft());
}

int PageOf(QTextDocument& document, const QTextBlock& block) {
    return static_cast<int>(LineRect(document, block, 0).top() / document.pageSize().height());
}

// Text that runs out of its line's width or off the page, and code boxes wider than the page.
// (Qt reports a table's bounding rectangle shifted to the right; its cells' lines are what
// shows whether it fits.)
QStringList Misfits(QTextDocument& document) {
    QStringList misfits;
    const double pageWidth = document.pageSize().width();
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        const QRectF rect = document.documentLayout()->frameBoundingRect(frame);
        if (!qobject_cast<QTextTable*>(frame) && (rect.left() < 0 || rect.right() > pageWidth))
            misfits << QStringLiteral("box at \"%1\" spans %2 to %3 on a page %4 wide")
                           .arg(Quote(document.findBlock(frame->firstPosition())))
                           .arg(rect.left())
                           .arg(rect.right())
                           .arg(pageWidth);
    }
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            const QRectF rect = LineRect(document, block, i);
            const double right = rect.left() + line.naturalTextWidth();
            if (line.naturalTextWidth() > line.width() + 0.5 || right > pageWidth + 0.5)
                misfits << QStringLiteral("line %1 of \"%2\" ends at %3 on a page %4 wide")
                               .arg(i + 1)
                               .arg(Quote(block))
                               .arg(right)
                               .arg(pageWidth);
        }
    }
    return misfits;
}

bool IsLeadIn(const QTextBlock& block) {
    return block.blockFormat().headingLevel() == 0 && block.text().trimmed().endsWith(u':');
}

// Headings and lead-ins of the main text that end their page, boxes and tables short enough
// for a page that a page end cuts, and lines of a paragraph that a page end leaves alone.
QStringList Strandings(QTextDocument& document) {
    QStringList strandings;
    QTextFrame* root = document.rootFrame();
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            QRectF text;
            for (QTextBlock block = document.findBlock(frame->firstPosition());
                 block.isValid() && block.position() <= frame->lastPosition(); block = block.next())
                for (int i = 0; i < block.layout()->lineCount(); ++i)
                    text |= LineRect(document, block, i);
            const double page = document.pageSize().height();
            if (text.height() < page * 0.8 &&
                static_cast<int>(text.top() / page) != static_cast<int>(text.bottom() / page))
                strandings << QStringLiteral("box at \"%1\" is cut")
                                  .arg(Quote(document.findBlock(frame->firstPosition())));
            continue;
        }
        const QTextBlock block = it.currentBlock();
        // A line of a paragraph alone on its page, where the layout drew it: its middle.
        const int lines = block.layout()->lineCount();
        const auto pageOfLine = [&](int line) {
            return static_cast<int>(LineRect(document, block, line).center().y() /
                                    document.pageSize().height());
        };
        int onFirstPage = 0;
        while (onFirstPage < lines && pageOfLine(onFirstPage) == pageOfLine(0))
            ++onFirstPage;
        if (onFirstPage < lines && (onFirstPage == 1 || lines - onFirstPage == 1))
            strandings << QStringLiteral("a line of \"%1\" is alone on page %2")
                              .arg(Quote(block))
                              .arg(pageOfLine(onFirstPage == 1 ? 0 : lines - 1) + 1);
        if (block.blockFormat().headingLevel() == 0 && !IsLeadIn(block))
            continue;
        QTextBlock next = block.next();
        while (next.isValid() && next.text().isEmpty())
            next = next.next();
        if (next.isValid() && PageOf(document, next) != PageOf(document, block))
            strandings << QStringLiteral("\"%1\" ends page %2")
                              .arg(Quote(block))
                              .arg(PageOf(document, block) + 1);
    }
    return strandings;
}

const QString ManualPath = QStringLiteral(ZT9_MANUAL_PATH);

TEST(ManualLayout, EveryLineFitsItsBoxAndEveryBoxItsPage) {
    RLaidOutManual manual(ManualPath);
    EXPECT_EQ(Misfits(manual.Document), QStringList());

    // Lines that fit no box: long with blanks, long without, long in a table cell.
    const QString longLine = QStringLiteral("  1.00000000000000e+00,").repeated(9);
    const QString longWord = QStringLiteral("X").repeated(300);
    RMarkdownFile file(QStringLiteral("# Title\n\n# Chapter\n\n```x\n%1\n%2\n```\n\n"
                                      "| A | B |\n| --- | --- |\n| `%3` | `%2` |\n")
                           .arg(longLine, longWord, longLine.trimmed()));
    RLaidOutManual fixture(file.Path());
    EXPECT_EQ(Misfits(fixture.Document), QStringList());

    // What the check is for: a code line that may not wrap runs out of its box.
    for (QTextBlock block = fixture.Document.begin(); block.isValid(); block = block.next()) {
        if (block.text() != longLine)
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setNonBreakableLines(true);
        QTextCursor(block).setBlockFormat(format);
    }
    EXPECT_FALSE(Misfits(fixture.Document).isEmpty());
}

// A fence label that names the answer format or a file becomes the first line of the box,
// as its caption; other labels print nothing.
TEST(ManualLayout, ExampleLabelsBecomeTheCaptionsOfTheirBoxes) {
    RMarkdownFile file(QStringLiteral(
        "# Title\n\n# Chapter\n\n```zt9 --format=%.3f\n> 1/3\n0.333\n```\n\n"
        "```zt9-file SNAPSHOT.DAT\n<VERSION>\n```\n\n```zt9 --messages\n> 1/0\n```\n\n"
        "```zt9-macro\n$AREA\n```\n\n```zt9\n> 2\n2\n```\n"));
    RLaidOutManual fixture(file.Path());
    QTextDocument& document = fixture.Document;
    QStringList firstLines;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        const QTextBlock first = document.findBlock(frame->firstPosition());
        QString line = first.text();
        if (RManualStyle::IsCaption(first)) {
            line = QStringLiteral("caption: ") + line;
            EXPECT_FALSE(RManualStyle::IsCodeLine(first));
            EXPECT_GE(first.begin().fragment().charFormat().fontWeight(), QFont::Bold)
                << line.toStdString();
            // The caption's lines follow it in the same box.
            EXPECT_EQ(document.frameAt(first.next().position()), frame);
        } else {
            // A box's first line is a code line like the rest, hanging when it wraps.
            EXPECT_TRUE(RManualStyle::IsCodeLine(first)) << line.toStdString();
        }
        firstLines.append(line);
    }
    EXPECT_EQ(firstLines, (QStringList{"caption: Format %.3f", "caption: SNAPSHOT.DAT", "> 1/0",
                                       "$AREA", "> 2"}));
}

TEST(ManualLayout, ContentsGiveThePageEachHeadingLandsOn) {
    RLaidOutManual manual(ManualPath);
    QTextDocument& document = manual.Document;
    QStringList headings;
    QStringList entries;
    QList<int> headingPages;
    QList<int> entryPages;
    int contentsPage = -1;
    bool title = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (RManualContents::IsEntry(block)) {
            entries << block.text().section(u'\t', 0, 0);
            entryPages << block.text().section(u'\t', -1).toInt();
        } else if (level > 0 && title) {
            title = false;
        } else if (level > 0 && RManualContents::IsEntry(block.next())) {
            EXPECT_EQ(block.text(), QStringLiteral("Contents"));
            contentsPage = PageOf(document, block);
        } else if (level == 1 || level == 2) {
            headings << block.text();
            headingPages << PageOf(document, block) + 1;
        }
    }
    EXPECT_EQ(contentsPage, 1) << "the contents follow the title page";
    EXPECT_GE(headings.size(), 30);
    EXPECT_EQ(entries, headings);
    EXPECT_EQ(entryPages, headingPages);
}

TEST(ManualLayout, NoHeadingOrLeadInEndsAPageAndNoShortBoxIsCut) {
    RLaidOutManual manual(ManualPath);
    EXPECT_EQ(Strandings(manual.Document), QStringList());

    // A section with a lead-in and a box, and one with a one-line paragraph and a table,
    // pushed down a line at a time across a page end.
    QString code;
    for (int line = 1; line <= 12; ++line)
        code += QStringLiteral("> %1*%1\n%2\n").arg(line).arg(line * line);
    QString table = QStringLiteral("| Key | Meaning |\n| --- | --- |\n");
    for (int row = 1; row <= 8; ++row)
        table += QStringLiteral("| K%1 | what key %1 does |\n").arg(row);
    const QString sections = QStringLiteral("## Section A\n\nThe squares are:\n\n```x\n%1```\n\n"
                                            "## Section B\n\nOne line.\n\n%2\nAfter.\n")
                                 .arg(code, table);
    for (int filler = 20; filler <= 110; filler += 3) {
        QString markdown = QStringLiteral("# Title\n\nIntroduction.\n\n# Chapter\n\n");
        for (int line = 0; line < filler; ++line)
            markdown += QStringLiteral("Filler paragraph %1.\n\n").arg(line);
        RMarkdownFile file(markdown + sections);
        RLaidOutManual fixture(file.Path());
        EXPECT_EQ(Strandings(fixture.Document), QStringList()) << filler << " filler lines";
    }

    // A paragraph of several lines pushed down a line at a time across a page end: none of
    // its lines stays behind alone or goes on alone.
    const QString paragraph =
        QStringLiteral("A paragraph of several lines, long enough to wrap on the page. ")
            .repeated(7);
    for (int filler = 30; filler <= 40; ++filler) {
        QString markdown = QStringLiteral("# Title\n\nIntroduction.\n\n# Chapter\n\n");
        for (int line = 0; line < filler; ++line)
            markdown += QStringLiteral("Filler paragraph %1.\n\n").arg(line);
        RMarkdownFile file(markdown + paragraph + QStringLiteral("\n\nAfter.\n"));
        RLaidOutManual fixture(file.Path());
        EXPECT_EQ(Strandings(fixture.Document), QStringList()) << filler << " filler lines";
    }
}

} // namespace
