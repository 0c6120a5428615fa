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

    void identifyFixtures(QUdpSocket* socket, QTableWidget* table);
    void turnOffIdentify(QUdpSocket* socket, QTableWidget* table);
};
