#pragma once

#include <QObject>
#include <QString>
#include <memory>

class RActivationServer;
class RDataFolderLock;

// Keeps the calculator to one running instance per user and data folder. The first instance
// holds the data folder's lock (RDataFolderLock), beside the files it protects, whatever the
// runtime folder of each start; it listens for later starts on a socket in a private folder. A
// later start finds the lock held, asks the first to show its window, and ends before it
// touches any file. zt9-calc holds the same lock while it runs with --save or the macro options;
// a start that finds it so learns that no window runs, and may try again once zt9-calc has
// ended.
class RInstanceGuard : public QObject {
    Q_OBJECT

public:
    enum class RStart {
        Sole,             // this is the only instance; it now holds the lock
        OtherActivated,   // another instance runs and was asked for its window
        OtherUnreachable, // another instance runs, but its window cannot be reached from here
        CalcHolds         // zt9-calc holds the data folder (CalcProcess) until it ends
    };

    // dataFolder is where the data files are; an empty one stands for the current folder, as
    // it does for the files.
    explicit RInstanceGuard(const QString& dataFolder, QObject* owner = nullptr);
    ~RInstanceGuard() override;

    RStart Acquire();

    // The process id of the zt9-calc that holds the data folder, after Acquire gave CalcHolds.
    qint64 CalcProcess() const { return LastCalcProcess; }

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
    std::unique_ptr<RDataFolderLock> Lock;
    RActivationServer* Server = nullptr;
    qint64 LastCalcProcess = 0;
};
