#pragma once

#include <QObject>
#include <QString>
#include <memory>

class RActivationServer;
class RFileLock;

// Keeps the calculator to one running instance per user and data folder. The first instance
// holds a lock file in the data folder, beside the files it protects, whatever the runtime
// folder of each start; it listens for later starts on a socket in a private folder. A later
// start finds the lock held, asks the first to show its window, and ends before it touches
// any file.
class RInstanceGuard : public QObject {
    Q_OBJECT

public:
    enum class RStart {
        Sole,            // this is the only instance; it now holds the lock
        OtherActivated,  // another instance runs and was asked for its window
        OtherUnreachable // another instance runs, but its window cannot be reached from here
    };

    // dataFolder is where the data files are; an empty one stands for the current folder, as
    // it does for the files.
    explicit RInstanceGuard(const QString& dataFolder, QObject* owner = nullptr);
    ~RInstanceGuard() override;

    RStart Acquire();

    // Stops listening and gives up the lock.
    void Release();

    QString LockPath() const;
    // Where the first instance listens; empty when there is no private folder for it. Only
    // the first instance creates that folder.
    QString SocketPath(bool createFolder = false) const;

signals:
    // A later start asked for the window.
    void ActivationRequested();

private:
    QString Folder;
    std::unique_ptr<RFileLock> Lock;
    RActivationServer* Server = nullptr;
};
