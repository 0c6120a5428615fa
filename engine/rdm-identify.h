#pragma once

#include <QObject>

class QTableWidget;
class QUdpSocket;

// Switches the fixtures' locate indication from the rows of the device table.
class RdmIdentify : public QObject {
    Q_OBJECT
public:
    explicit RdmIdentify(QObject* parent = nullptr);
    ~RdmIdentify() override;

    // Locate to the fixtures of the selected rows, normal indication to the
    // others, all within the call. Cancels any turn-off pass still pending.
    void identifyFixtures(QUdpSocket* socket, QTableWidget* table);
    // Normal indication to every row, 4500 ms later.
    void turnOffIdentify(QUdpSocket* socket, QTableWidget* table);
    // Normal indication to every row within the call; a turn-off pass still
    // pending is void. For a window that goes before that pass would come.
    void turnOffIdentifyNow(QTableWidget* table);
    // A turn-off pass is scheduled and has neither run nor been made void.
    bool turnOffPending() const { return pendingTurnOffs > 0; }

    static constexpr int turnOffDelayMs = 4500;

private:
    // One pass with the normal indication over the table's rows as they are now.
    void sendNormalToAll(QTableWidget* table);

    // Bumped by identifyFixtures and turnOffIdentifyNow; a pending turn-off
    // pass started under an older value does nothing when it fires.
    quint64 identifyGeneration = 0;
    // Turn-off passes of the current generation still to run.
    int pendingTurnOffs = 0;
};
