/*
 * Builds the network settings dialog in its constructor, then works through two slots. Ticking the
 * reset box puts the current address back in the edits and locks them. OK either sends the reset
 * at once through rdmPatch or checks the typed address and mask before accepting. After accept,
 * callers read getNewIp, getNewSubnet and isResetChecked. refuseReset sets the resetRefused flag:
 * isResetChecked then stays false whatever the box shows, and onResetStateChanged ignores every
 * later change.
 */
#include "network-config-dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "patch-packets.h"
#include "rdm-patch.h"
#include "widget-setup.h"

NetworkConfigDialog::NetworkConfigDialog(const QString& currentIp, const QString& currentSubnet,
                                         const DeviceInfo& device, RdmPatch* rdmPatch, QWidget* parent)
    : QDialog(parent),
      newIpLabel(named(new QLabel(QStringLiteral("New IP Address:"), this), "newIpLabel")),
      newIpEdit(named(new QLineEdit(this), "newIpEdit")),
      newSubnetLabel(named(new QLabel(QStringLiteral("New Subnet Mask:"), this), "newSubnetLabel")),
      newSubnetEdit(named(new QLineEdit(this), "newSubnetEdit")),
      resetCheckBox(
          named(new QCheckBox(QStringLiteral("Reset to Default IP and Subnet Mask"), this), "resetCheckBox")),
      okButton(named(new QPushButton(QStringLiteral("OK"), this), "okButton")),
      cancelButton(named(new QPushButton(QStringLiteral("Cancel"), this), "cancelButton")),
      infoLabel(named(new QLabel(this), "infoLabel")),
      currentIp(currentIp),
      currentSubnet(currentSubnet),
      device(device),
      rdmPatch(rdmPatch)
{
    setWindowTitle(QStringLiteral("Configure Network Settings"));
    setModal(true);
    setFixedSize(400, 250);

    newIpEdit->setText(currentIp);
    newSubnetEdit->setText(currentSubnet);

    auto* layout = new QVBoxLayout(this);
    auto* ipRow = new QHBoxLayout;
    ipRow->addWidget(newIpLabel);
    ipRow->addWidget(newIpEdit);
    layout->addLayout(ipRow);
    auto* subnetRow = new QHBoxLayout;
    subnetRow->addWidget(newSubnetLabel);
    subnetRow->addWidget(newSubnetEdit);
    layout->addLayout(subnetRow);
    layout->addWidget(resetCheckBox);
    layout->addWidget(infoLabel);
    // The info line stays hidden until the reset box is ticked or refuseReset shows its notice.
    infoLabel->hide();
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(okButton);
    buttonRow->addWidget(cancelButton);
    layout->addLayout(buttonRow);

    connect(okButton, &QPushButton::clicked, this, &NetworkConfigDialog::validateInputs);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(resetCheckBox, &QCheckBox::stateChanged, this, &NetworkConfigDialog::onResetStateChanged);
}

NetworkConfigDialog::~NetworkConfigDialog() = default;

QString NetworkConfigDialog::getNewIp() const { return newIpEdit->text(); }

QString NetworkConfigDialog::getNewSubnet() const { return newSubnetEdit->text(); }

// The flag overrides the box: after refuseReset, OK takes the address path even if the box was
// somehow ticked again.
bool NetworkConfigDialog::isResetChecked() const { return resetCheckBox->isChecked() && !resetRefused; }

void NetworkConfigDialog::refuseReset()
{
    resetRefused = true;
    // The flag is set before unticking, so the stateChanged this may emit reaches
    // onResetStateChanged after it already returns early. The edits keep their enabled state, and
    // the notice set below is not hidden by the unticked branch.
    resetCheckBox->setChecked(false);
    resetCheckBox->setEnabled(false);
    infoLabel->setWordWrap(true);
    infoLabel->setText(QStringLiteral("This fixture was reset to its default IP address and subnet mask. A discovery "
                                      "will find it at its new address."));
    infoLabel->show();
}

bool NetworkConfigDialog::isValidSubnetMask(const QString& text)
{
    // The sender's own check: a mask it would refuse at Apply is refused here.
    if (!RdmPatch::isValidIPAddress(text))
        return false;
    // Both the sender's text check and the numeric parse must pass; the mask's own rules are then
    // applied to the parsed value.
    const std::optional<quint32> mask = patchpackets::parseIPv4(text);
    return mask && patchpackets::newMaskProblem(*mask).isEmpty();
}

bool NetworkConfigDialog::isValidNewAddress(const QString& ipText, const QString& maskText)
{
    // The sender's own check, with the mask typed beside it: that network's
    // broadcast address is no fixture's. A mask that cannot be read names no
    // such address; its own box follows.
    if (!RdmPatch::isValidIPAddress(ipText))
        return false;
    const std::optional<quint32> address = patchpackets::parseIPv4(ipText);
    const std::optional<quint32> mask = patchpackets::parseIPv4(maskText);
    return address && patchpackets::newAddressProblem(*address, mask.value_or(0xFFFFFFFFu)).isEmpty();
}

void NetworkConfigDialog::onResetStateChanged(int state)
{
    if (resetRefused)
        return;
    if (state == Qt::Checked) {
        // While the box is ticked, the getters return the current address and mask rather than any
        // half-typed edit. Unticking later shows those values again.
        newIpEdit->setText(currentIp);
        newSubnetEdit->setText(currentSubnet);
        newIpEdit->setEnabled(false);
        newSubnetEdit->setEnabled(false);
        infoLabel->setText(QStringLiteral("IP and Subnet Mask will be reset."));
        infoLabel->show();
    } else {
        newIpEdit->setEnabled(true);
        newSubnetEdit->setEnabled(true);
        infoLabel->hide();
    }
}

void NetworkConfigDialog::validateInputs()
{
    // resetAboutToBeSent fires before the send, whatever its outcome. With no rdmPatch, sent is
    // false and the failure box shows.
    if (isResetChecked()) {
        emit resetAboutToBeSent();
        const bool sent = rdmPatch && rdmPatch->sendArtAddressPacket(device, 0xFF);
        if (sent) {
            emit resetSent();
            QMessageBox::information(this, QStringLiteral("Success"),
                                     QStringLiteral("Network settings have been reset successfully."),
                                     QMessageBox::Ok);
            // Accepted only after the success box is closed. On failure, the dialog stays open
            // with no accept and no resetSent, so the user can retry or cancel.
            accept();
        } else {
            QMessageBox::critical(this, QStringLiteral("Failure"), QStringLiteral("Failed to reset network settings."),
                                  QMessageBox::Ok);
        }
        return;
    }

    // The address is checked before the mask, so with both wrong only the address warning shows.
    // The address check accepts an unreadable mask, which is then caught by the next check.
    if (!isValidNewAddress(newIpEdit->text(), newSubnetEdit->text())) {
        QMessageBox::warning(this, QStringLiteral("Invalid IP Address"),
                             QStringLiteral("Please enter a valid IP address."), QMessageBox::Ok);
        return;
    }
    if (!isValidSubnetMask(newSubnetEdit->text())) {
        QMessageBox::warning(this, QStringLiteral("Invalid Subnet Mask"),
                             QStringLiteral("Please enter a valid subnet mask."), QMessageBox::Ok);
        return;
    }
    // Both checks passed; the caller reads the typed values through getNewIp and getNewSubnet.
    accept();
}
