#include "frontend/core/document_opener.h"

#include <QProcess>

RDocumentOpener::RDocumentOpener(QObject* owner, const QString& program)
    : QObject(owner), Program(program) {}

RDocumentOpener::~RDocumentOpener() {
    // Nobody waits for these answers any more. Ending an opener ends only the opener: a
    // viewer it started stays open.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished();
    }
}

void RDocumentOpener::Open(const QUrl& url) {
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    if (target.isEmpty() || target.startsWith(u'-')) {
        emit Finished(url, false);
        return;
    }

    auto* process = new QProcess(this);
    process->setProgram(Program);
    process->setArguments({target});
    // The viewer may outlive the calculator: it must hold no pipe that closes when the
    // calculator ends, or its next message would kill it.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);

    // A run that started ends in finished (a crash included); one that did not start ends in
    // errorOccurred alone.
    connect(process, &QProcess::finished, this,
            [this, process, url](int exitCode, QProcess::ExitStatus status) {
                process->deleteLater();
                emit Finished(url, status == QProcess::NormalExit && exitCode == 0);
            });
    connect(process, &QProcess::errorOccurred, this,
            [this, process, url](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart)
                    return;
                process->deleteLater();
                emit Finished(url, false);
            });
    process->start();
}
