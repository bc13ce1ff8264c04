/*
 * Reads the Markdown file, has RManualStyle::Apply parse and style it, then walks the fragments of
 * the resulting document to load the pictures they name. Styling comes first because the picture
 * names are only found in the parsed document. The first failure ends the load with a message and
 * leaves the document partly filled.
 */
#include "tools/manual_source.h"

#include "tools/manual_style.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

QString RManualSource::Load(QTextDocument& document, const QString& markdownPath) {
    QFile source(markdownPath);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1").arg(markdownPath);
    RManualStyle::Apply(document, QString::fromUtf8(source.readAll()));

    // Picture names are relative to the Markdown file, as a Markdown viewer takes them.
    const QDir folder = QFileInfo(markdownPath).absoluteDir();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            const QImage picture(folder.filePath(name));
            if (picture.isNull())
                return QStringLiteral("cannot read the picture %1").arg(folder.filePath(name));
            // Stored under the name as written, not the resolved path, since layout asks for the
            // picture by that name.
            document.addResource(QTextDocument::ImageResource, QUrl(name), picture);
        }
    }
    return QString();
}
