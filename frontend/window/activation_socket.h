#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The running calculator's ear: a local stream socket on which a later start of the same user
// asks for the window. Every connection from a process of this user is such a request; one of
// another user is closed unheard.
class RActivationServer : public QObject {
    Q_OBJECT

public:
    explicit RActivationServer(QObject* owner = nullptr);
    ~RActivationServer() override;

    // Listens at path, replacing whatever a crashed instance left there: the caller holds the
    // instance lock, so nothing else may be listening. False when no socket can be made there.
    bool Listen(const QString& path);

    // Stops listening and removes the socket file.
    void Close();

signals:
    void ActivationRequested();

private:
    void AcceptPending();

    int Descriptor = -1;
    QByteArray BoundPath;
    QSocketNotifier* Notifier = nullptr;
};

// Asks the instance listening at path to show its window. False when nobody listens there, or
// the listener is not a process of this user.
bool RequestActivation(const QString& path);
