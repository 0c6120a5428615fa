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

    static constexpr int turnOffDelayMs = 4500;

private:
    // Bumped by identifyFixtures; a pending turn-off pass started under an
    // older value does nothing when it fires.
    quint64 identifyGeneration = 0;
};
