#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// Opens a document or a web link in the program the desktop has for it, through the desktop's
// opener ("xdg-open"), and says when that failed.
//
// The opener only reports success or failure when it ends, which takes as long as a viewer
// it starts in the foreground stays open: Open() returns at once and Finished() follows.
// QDesktopServices cannot be used for this: it reports success as soon as the opener has
// started, even when the opener then finds no program for the file.
class RDocumentOpener : public QObject {
    Q_OBJECT

public:
    explicit RDocumentOpener(QObject* owner = nullptr,
                             const QString& program = QStringLiteral("xdg-open"));
    ~RDocumentOpener() override;

    // Starts the opener for url. A local file is handed over as its path, anything else as
    // the full URL; a target that the opener could read as an option is refused.
    void Open(const QUrl& url);

signals:
    // The opener has ended, or could not start: ok only when it reported success.
    void Finished(const QUrl& url, bool ok);

private:
    QString Program;
};
