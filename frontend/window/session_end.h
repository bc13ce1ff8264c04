#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGHUP, which end a user's session, into a signal on the window's thread.
// The handler only writes a byte to a socket pair; the notifier reads it in the event loop,
// where it is safe to save files.
class RSessionEndNotifier : public QObject {
    Q_OBJECT

public:
    explicit RSessionEndNotifier(QObject* owner = nullptr);
    ~RSessionEndNotifier() override;

signals:
    void SessionEnding();

private:
    void ReadSignal();

    QSocketNotifier* Notifier = nullptr;
};
