/*
 * Builds the RDM devices page and answers the shell's calls on it. The constructor lays out three
 * parts: a title row, the device table and a bottom row. It moves the shell's three buttons into
 * those rows, restores the column widths from the settings and connects the table's signals to the
 * page's slots. Reorder, Reset and Apply all start disabled. The other methods here are thin:
 * clearTable empties the table and disables those buttons again, the discovery notes forward to
 * resetHolds, the identify views read the table through identifyrows, and applyLocks switches
 * Reset and Apply with the lock table.
 */
#include "devices-page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "control-locks.h"
#include "draggable-table-widget.h"
#include "identify-rows.h"
#include "max-length-delegate.h"
#include "numeric-delegate.h"
#include "rdm-columns.h"
#include "rdm-patch.h"
#include "settings.h"
#include "widget-setup.h"

// The page as it is built, and what the shell asks of it. The labels are the
// ones the user's guide names.

namespace {
// Stored widths that are absent or cannot be read give the default.
int storedWidth(const QSettings& settings, const QString& key, int fallback)
{
    // toInt clears ok for a missing key or for text that is not a number. A negative width also
    // falls back, so both "abc" and "-5" give the fallback.
    bool ok = false;
    const int width = settings.value(key).toInt(&ok);
    return ok && width >= 0 ? width : fallback;
}
} // namespace

DevicesPage::DevicesPage(const ShellButtons& shellButtons, const QSettings& settings, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rdmPage"));
    // With no stored value the information box is shown, because the default is true.
    showReorderInfoDialog = settings.value(settingskeys::showReorderInfoDialog(), true).toBool();
    auto* layout = new QVBoxLayout(this);

    auto* titleRow = new QHBoxLayout;
    auto* pageTitle = named(new QLabel(QStringLiteral("RDM Discovery & Detailed View"), this), "pageTitle");
    setBoldPointSize(pageTitle, 16);
    titleRow->addWidget(pageTitle, 1, Qt::AlignLeft);
    // The 63 matches the limit given to the name delegate below. The label stays hidden until a
    // name edit starts.
    remainingCharsLabel = named(new QLabel(QStringLiteral("Remaining characters: 63"), this), "remainingCharsLabel");
    titleRow->addWidget(remainingCharsLabel, 0, Qt::AlignRight);

    deviceTable = named(new DraggableTableWidget(this), "deviceTable");
    deviceTable->setColumnCount(rdmColumnCount);
    deviceTable->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("IP"), QStringLiteral("MAC Address"), QStringLiteral("Device Model"),
         QStringLiteral("Version"), QStringLiteral("UID"), QStringLiteral("Protocol"), QStringLiteral("Merge"),
         QStringLiteral("Universe"), QStringLiteral("Address"), QStringLiteral("Fail Safe"),
         QStringLiteral("Ctrl Channel"), QStringLiteral("Personalities"), QStringLiteral("Current Personality"),
         QStringLiteral("Footprint"), QStringLiteral("short Name")});
    deviceTable->horizontalHeader()->setStretchLastSection(true);
    deviceTable->setSelectionMode(QAbstractItemView::MultiSelection);
    deviceTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    deviceTable->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    deviceTable->setItemDelegateForColumn(col(RdmColumn::Universe), new NumericDelegate(this));
    connect(deviceTable, &DraggableTableWidget::rowsReordered, this, &DevicesPage::onRowsReordered);

    reorderButton = named(new QPushButton(QStringLiteral("Reorder Devices"), this), "reorderButton");
    reorderButton->setFixedSize(200, 40);
    connect(reorderButton, &QPushButton::clicked, this, &DevicesPage::onReorderButtonClicked);
    // The button starts disabled, and clearTable disables it again.
    reorderButton->setEnabled(false);
    titleRow->addWidget(reorderButton, 0, Qt::AlignRight);

    // The shell's buttons join the page where its own widgets leave them in
    // the tab order.
    shellButtons.rdmToggle->setParent(this);
    titleRow->addWidget(shellButtons.rdmToggle, 0, Qt::AlignRight);
    shellButtons.identify->setParent(this);
    titleRow->addWidget(shellButtons.identify, 0, Qt::AlignRight);
    layout->addLayout(titleRow);

    // Hidden columns keep their cells. The Footprint cell, for example, is still read when
    // addresses are given automatically.
    for (RdmColumn hidden : {RdmColumn::CurrentPersonality, RdmColumn::Uid, RdmColumn::DeviceModel,
                             RdmColumn::Footprint, RdmColumn::Version, RdmColumn::ShortName})
        deviceTable->setColumnHidden(col(hidden), true);
    QHeaderView* header = deviceTable->horizontalHeader();
    for (int c = 0; c < rdmColumnCount; ++c) {
        // Widths are stored by column index. Column 0 (Name) defaults to 200 pixels, and every
        // other column defaults to the header's size hint.
        const int fallback = c == 0 ? 200 : header->sectionSizeHint(c);
        deviceTable->setColumnWidth(c, storedWidth(settings, settingskeys::columnWidth(c), fallback));
    }
    // The name column's delegate caps input at 63 characters and reports how many remain, which
    // the label below shows while an edit is open.
    nameLengthDelegate = new MaxLengthDelegate(63, this);
    deviceTable->setItemDelegateForColumn(col(RdmColumn::Name), nameLengthDelegate);

    connect(nameLengthDelegate, &MaxLengthDelegate::remainingCharactersChanged, this, [this](int remaining) {
        remainingCharsLabel->setText(QStringLiteral("Remaining characters: %1").arg(remaining));
    });
    connect(nameLengthDelegate, &MaxLengthDelegate::editingStarted, this, [this] { remainingCharsLabel->show(); });
    connect(nameLengthDelegate, &MaxLengthDelegate::editingFinished, this, [this] { remainingCharsLabel->hide(); });
    remainingCharsLabel->hide();
    layout->addWidget(deviceTable);

    // A double click reaches the address and IP handlers in this order; each
    // acts only on its own column. A name is edited in place, and the
    // double-click leaves the selection as it was.
    connect(deviceTable, &QTableWidget::cellClicked, this, &DevicesPage::onRdmDeviceTableCellClicked);
    connect(deviceTable, &QTableWidget::cellDoubleClicked, this, &DevicesPage::onRdmTableAddressCellDoubleClicked);
    connect(deviceTable, &QTableWidget::cellDoubleClicked, this, &DevicesPage::onRdmTableIpCellDoubleClicked);

    auto* bottomRow = new QHBoxLayout;
    shellButtons.discover->setParent(this);
    resetButton = named(new QPushButton(QStringLiteral("Reset Changes"), this), "resetButton");
    connect(resetButton, &QPushButton::clicked, this, &DevicesPage::onTableResetButtonClicked);
    resetButton->setEnabled(false);
    applyButton = named(new QPushButton(QStringLiteral("Apply Changes"), this), "applyButton");
    connect(applyButton, &QPushButton::clicked, this, &DevicesPage::onApplyButtonClicked);
    applyButton->setEnabled(false);
    bottomRow->addWidget(shellButtons.discover);
    bottomRow->addWidget(resetButton);
    bottomRow->addWidget(applyButton);
    layout->addLayout(bottomRow);

    // The selection model exists only once the table does, so this connection comes after the
    // table is built. Every selection change is forwarded as the page's own selectionChanged
    // signal.
    connect(deviceTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DevicesPage::selectionChanged);
    rdmPatch = new RdmPatch(this);
}

DevicesPage::~DevicesPage()
{
    // The table goes with the page's children: neither its selection nor an
    // editor that commits as it goes may reach handlers whose members are
    // already destroyed.
    disconnect(deviceTable->selectionModel(), nullptr, this, nullptr);
    // From here until the children are destroyed, the table emits nothing, so cellClicked,
    // rowsReordered and any commit from an open editor cannot run page slots.
    deviceTable->blockSignals(true);
}

void DevicesPage::clearTable(bool clearRecords)
{
    // Without clearRecords, the baseline values and row records survive the emptying. shownRecords
    // is dropped either way, so the cached list reads as absent afterwards.
    removeAllRows(deviceTable);
    if (clearRecords) {
        discoveredValues.clear();
        rowDevices.clear();
    }
    shownRecords.reset();
    // Nothing left to reorder, apply or reset.
    reorderButton->setEnabled(false);
    applyButton->setEnabled(false);
    resetButton->setEnabled(false);
}

void DevicesPage::noteDiscoveryStarting(const QString& entry) { resetHolds.discoveryStarting(entry); }

void DevicesPage::noteDiscoveryFiled(const QString& entry) { resetHolds.discoveryFiled(entry); }

QList<IdentifyRow> DevicesPage::identifyRows() const
{
    return identifyrows::fromTable(deviceTable);
}

IdentifyRowSource DevicesPage::identifyRowsLater() const
{
    return identifyrows::readLater(deviceTable);
}

void DevicesPage::saveColumnWidths(QSettings& settings) const
{
    for (int c = 0; c < deviceTable->columnCount(); ++c)
        settings.setValue(settingskeys::columnWidth(c), deviceTable->columnWidth(c));
}

void DevicesPage::applyLocks(const locks::State& state)
{
    // Each button is looked up in the lock table by its object name, for example "resetButton".
    for (QPushButton* button : {resetButton, applyButton}) {
        if (locks::isLocked(button->objectName(), state)) {
            button->setEnabled(false);
            lockedControls.insert(button);
        } else if (lockedControls.remove(button)) {
            button->setEnabled(true);
        }
    }
}
