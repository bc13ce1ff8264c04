#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

// Keeps the calculator to one running instance per user. The first instance holds a lock file
// and listens on a local socket, both in the user's private runtime folder and named after the
// user id, so that another user can neither block nor answer for it. A later instance finds
// the lock taken, asks the first to show its window, and ends before it touches any file.
class RInstanceGuard : public QObject {
    Q_OBJECT

public:
    // baseName is the instance's name ("VELTA_ZT-9"); folder defaults to the runtime folder.
    explicit RInstanceGuard(const QString& baseName, const QString& folder = QString());
    ~RInstanceGuard() override;

    // True when this is the only instance; it then listens for later ones. False when another
    // instance holds the lock: that one has been asked to come to the front.
    bool Acquire();

    // Gives up the lock and stops listening.
    void Release();

    QString LockPath() const;
    QString ServerPath() const;

signals:
    // A later instance asked for the window.
    void ActivationRequested();

private:
    void NotifyRunningInstance() const;

    QString Folder;
    QString Name;
    std::unique_ptr<QLockFile> Lock;
    QLocalServer* Server = nullptr;
};
