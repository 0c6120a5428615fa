#pragma once

#include <QDialog>
#include <QString>

#include "device-info.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RdmPatch;

// Asks for a fixture's new IP address and subnet mask, or, with its box
// ticked, sends the fixture's reset to its default network settings at once.
// `rdmPatch` is borrowed and must outlive the dialog.
class NetworkConfigDialog : public QDialog {
    Q_OBJECT
public:
    NetworkConfigDialog(const QString& currentIp, const QString& currentSubnet, const DeviceInfo& device,
                        RdmPatch* rdmPatch, QWidget* parent);
    ~NetworkConfigDialog() override;

    QString getNewIp() const;
    QString getNewSubnet() const;
    bool isResetChecked() const;
    // The fixture was reset already and has not been found since: the reset
    // box stays unticked and says so, and no reset goes out.
    void refuseReset();

    // What the sender takes when it programs a fixture: a dotted-quad mask
    // whose one bits all stand on the left, neither /0 nor /31 or /32, and an
    // address of a single host (not unspecified, loopback, multicast or a
    // broadcast address, that of the network under `maskText` included).
    static bool isValidSubnetMask(const QString& text);
    static bool isValidNewAddress(const QString& ipText, const QString& maskText);

signals:
    // OK with the reset box ticked: the reset goes out right after this.
    void resetAboutToBeSent();
    // The reset has left, before its "Success" box opens: from now on the
    // fixture is no longer at the address it was reset from.
    void resetSent();

private slots:
    void validateInputs();
    void onResetStateChanged(int state);

private:
    QLabel* newIpLabel;
    QLineEdit* newIpEdit;
    QLabel* newSubnetLabel;
    QLineEdit* newSubnetEdit;
    QCheckBox* resetCheckBox;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QLabel* infoLabel;
    QString currentIp;
    QString currentSubnet;
    DeviceInfo device;
    RdmPatch* rdmPatch;
    bool resetRefused = false;
};
