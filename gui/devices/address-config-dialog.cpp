/*
 * A modal dialog that collects a start address, a gap and the auto-address choice for the selected
 * fixtures, and hands them back through its getters once Apply accepts. The constructor gives each
 * child an object name and stacks the count label, the address row, the gap row, the check box and
 * the button row. It wires Apply to a range check and Cancel to reject. The caller reads
 * getNewAddress, getGap and isAutoAddressChecked after exec returns.
 */
#include "address-config-dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "addressing.h"
#include "widget-setup.h"

AddressConfigDialog::AddressConfigDialog(int deviceCount, int currentAddress, QWidget* parent)
    : QDialog(parent),
      addressEdit(named(new QLineEdit(QString::number(currentAddress), this), "addressEdit")),
      gapSpinBox(named(new QSpinBox(this), "gapSpinBox")),
      autoAddressCheckBox(named(new QCheckBox(QStringLiteral("Auto address"), this), "autoAddressCheckBox")),
      addressApplyButton(named(new QPushButton(QStringLiteral("Apply"), this), "addressApplyButton")),
      addressCancelButton(named(new QPushButton(QStringLiteral("Cancel"), this), "addressCancelButton")),
      deviceCountLabel(named(new QLabel(QStringLiteral("Number of devices selected: %1").arg(deviceCount), this),
                             "deviceCountLabel"))
{
    // A fixture takes start addresses 1 to 512 only; no fourth digit can be typed.
    addressEdit->setValidator(new QIntValidator(addressing::firstStartAddress, addressing::lastStartAddress, this));
    // Only the lower bound is set, so the gap cannot go below 0, and the spin box keeps Qt's
    // default maximum of 99.
    gapSpinBox->setMinimum(0);

    setWindowTitle(QStringLiteral("Configure Address Settings"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(deviceCountLabel);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(new QLabel(QStringLiteral("New Address: "), this));
    addressRow->addWidget(addressEdit);
    layout->addLayout(addressRow);
    auto* gapRow = new QHBoxLayout;
    gapRow->addWidget(new QLabel(QStringLiteral("Gap: "), this));
    gapRow->addWidget(gapSpinBox);
    layout->addLayout(gapRow);
    layout->addWidget(autoAddressCheckBox);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(addressApplyButton);
    buttonRow->addWidget(addressCancelButton);
    layout->addLayout(buttonRow);

    connect(addressApplyButton, &QPushButton::clicked, this, &AddressConfigDialog::acceptIfInRange);
    connect(addressCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

AddressConfigDialog::~AddressConfigDialog() = default;

int AddressConfigDialog::getNewAddress() const
{
    const QString text = addressEdit->text();
    if (text.isEmpty())
        return -1;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // Non-empty text that is not a decimal number gives 0, which isStartAddress rejects, so Apply
    // shows the warning instead of accepting.
    return ok ? value : 0;
}

int AddressConfigDialog::getGap() const { return gapSpinBox->value(); }

bool AddressConfigDialog::isAutoAddressChecked() const { return autoAddressCheckBox->isChecked(); }

void AddressConfigDialog::acceptIfInRange()
{
    // The validator lets 0 and 513..999 stand as unfinished input; an empty
    // field means "no change" and is accepted.
    const int address = getNewAddress();
    // Example: "600" gives 600, which lies outside 1..512, so the warning shows and the dialog
    // stays open. An empty field gives -1 and is accepted at once.
    if (address != -1 && !addressing::isStartAddress(address)) {
        QMessageBox::warning(this, QStringLiteral("Invalid Address"),
                             QStringLiteral("Please enter a start address from %1 to %2.")
                                 .arg(addressing::firstStartAddress)
                                 .arg(addressing::lastStartAddress),
                             QMessageBox::Ok);
        // Returning without accept keeps the dialog open with the typed text, so it can be
        // corrected.
        return;
    }
    accept();
}
