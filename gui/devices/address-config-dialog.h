#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Asks for the DMX start address of the selected fixtures, the gap between
// them and whether they are addressed one after another. Sends nothing.
class AddressConfigDialog : public QDialog {
    Q_OBJECT
public:
    AddressConfigDialog(int deviceCount, int currentAddress, QWidget* parent);
    ~AddressConfigDialog() override;

    // -1 when the address field was left empty.
    int getNewAddress() const;
    int getGap() const;
    bool isAutoAddressChecked() const;

private:
    void acceptIfInRange();

    QLineEdit* addressEdit;
    QSpinBox* gapSpinBox;
    QCheckBox* autoAddressCheckBox;
    QPushButton* addressApplyButton;
    QPushButton* addressCancelButton;
    QLabel* deviceCountLabel;
};
