#include "main-window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "draggable-table-widget.h"
#include "firmware-page.h"
#include "max-length-delegate.h"
#include "numeric-delegate.h"
#include "rdm-columns.h"
#include "rdm-discovery.h"
#include "rdm-identify.h"
#include "settings.h"
#include "widget-setup.h"

// Labels, texts and style sheets in this file are the window's own, word for word.

namespace {

// Stored values that are absent or cannot be read give the default.
QSize storedSize(const QSettings& settings, const QString& key, QSize fallback)
{
    const QVariant v = settings.value(key);
    return v.typeId() == QMetaType::QSize && v.toSize().isValid() ? v.toSize() : fallback;
}

QPoint storedPoint(const QSettings& settings, const QString& key, QPoint fallback)
{
    const QVariant v = settings.value(key);
    return v.typeId() == QMetaType::QPoint ? v.toPoint() : fallback;
}

int storedWidth(const QSettings& settings, const QString& key, int fallback)
{
    bool ok = false;
    const int width = settings.value(key).toInt(&ok);
    return ok && width >= 0 ? width : fallback;
}

void setBoldPointSize(QLabel* label, int pointSize)
{
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setWeight(QFont::Bold);
    label->setFont(font);
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    QFile qss(QStringLiteral(":/res/ui-colors.qss"));
    if (qss.open(QIODevice::ReadOnly | QIODevice::Text)) {
        setStyleSheet(QString::fromUtf8(qss.readAll()));
        qss.close();
    } else {
        qDebug() << "Failed to load stylesheet.";
    }
    setWindowIcon(QIcon(QStringLiteral(":/res/icons/logo.ico")));

    QSettings settings(settingsOrganisation(), settingsApplication());
    showRearrangeInfoDialog = settings.value(settingskeys::showRearrangeInfoDialog(), true).toBool();
    setMinimumSize(700, 480);
    resize(850, 700);
    resize(storedSize(settings, settingskeys::windowSize(), QSize(850, 700)));
    move(storedPoint(settings, settingskeys::windowPos(), QPoint(100, 100)));

    rdmDiscovery = new RdmDiscovery(this);
    rdmIdentify = new RdmIdentify(this);
    connect(rdmDiscovery, &RdmDiscovery::devicesDiscovered, this, &MainWindow::onDevicesDiscovered);

    auto* central = new QWidget(this);
    auto* mainLayout = new QVBoxLayout(central);
    setWindowTitle(QStringLiteral("Lumivex Rigwright 1.6.3"));

    mainLayout->addWidget(buildHeader(central), 0, Qt::AlignLeft | Qt::AlignVCenter);

    QHBoxLayout* topRow = buildTopRow(central, settings);
    // Filled and preselected before the list is connected: starting the
    // program runs no onNICChanged.
    loadNetworkInterfaces();
    connect(nicComboBox, &QComboBox::currentIndexChanged, this, &MainWindow::onNICChanged);
    mainLayout->addLayout(topRow);

    pageStack = named(new QStackedWidget(this), "pageStack");
    firmwarePage = new FirmwarePage;
    firmwarePage->setSourceInterface(nicComboBox->currentText());
    connect(nicComboBox, &QComboBox::currentTextChanged, firmwarePage, &FirmwarePage::setSourceInterface);
    connect(firmwarePage, &FirmwarePage::utilityRunStarting, this, &MainWindow::onUtilityRunStarting);
    connect(firmwarePage, &FirmwarePage::utilityRunningChanged, this, &MainWindow::setUtilityRunning);
    QWidget* rdmPage = buildRdmPage(settings);
    pageStack->addWidget(rdmPage);
    mainLayout->addWidget(pageStack);
    pageStack->addWidget(firmwarePage);
    setCentralWidget(central);

    applyLocks();

    tabBar->setCurrentIndex(0);
    pageStack->setCurrentIndex(0);

    // The first discovery starts once the window is on screen.
    QTimer::singleShot(100, this, [this] { toggleRdmDiscovery(); });

    connect(rdmDiscovery, &RdmDiscovery::discoveryProgressUpdated, this, [this](int current, int total) {
        discoverRdmButton->setText(QStringLiteral("Stop Discovery %1/%2").arg(current).arg(total));
    });
}

MainWindow::~MainWindow()
{
    // The table goes with the window's children; its selection must not reach identify then.
    disconnect(identifySelectionConnection);
    // An editor still open in the table commits as the window goes; the item
    // handler it would reach uses members that are already destroyed.
    if (deviceTable)
        deviceTable->blockSignals(true);
}

QWidget* MainWindow::buildHeader(QWidget* parent)
{
    auto* header = named(new QWidget(parent), "header");
    auto* layout = new QHBoxLayout(header);
    logoLabel = named(new QLabel(header), "logoLabel");
    logoLabel->setPixmap(QPixmap(QStringLiteral(":/res/icons/logo.ico"))
                             .scaled(40, 40, Qt::KeepAspectRatio, Qt::FastTransformation));
    titleLabel = named(new QLabel(QStringLiteral(" Lumivex Rigwright"), header), "titleLabel");
    setBoldPointSize(titleLabel, 20);
    layout->addWidget(logoLabel);
    layout->addWidget(titleLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    return header;
}

QHBoxLayout* MainWindow::buildTopRow(QWidget* parent, const QSettings& settings)
{
    auto* row = new QHBoxLayout;
    tabBar = named(new QTabBar(parent), "tabBar");
    tabBar->addTab(QStringLiteral("RDM Devices"));
    tabBar->addTab(QStringLiteral("Firmware Update"));
    tabBar->setExpanding(true);
    tabBar->setMinimumWidth(400);
    tabBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Connected after the tabs exist, so adding them calls no slot.
    connect(tabBar, &QTabBar::currentChanged, this, &MainWindow::onTabBarClicked);
    row->addWidget(tabBar);
    row->addStretch(1);

    nicComboBox = named(new QComboBox(parent), "nicComboBox");
    refreshButton = named(new QPushButton(QStringLiteral("Refresh"), parent), "refreshButton");
    const bool debugMode = settings.value(settingskeys::debugMode(), false).toBool();
    loggingButton = named(new QPushButton(debugMode ? QStringLiteral("Exit Logging") : QStringLiteral("Logging"), parent),
                          "loggingButton");
    row->addWidget(nicComboBox);
    row->addWidget(refreshButton);
    row->addWidget(loggingButton);
    connect(refreshButton, &QPushButton::clicked, this, &MainWindow::refreshNICs);
    connect(loggingButton, &QPushButton::clicked, this, &MainWindow::onDebugButtonClicked);
    return row;
}

QWidget* MainWindow::buildRdmPage(const QSettings& settings)
{
    auto* page = named(new QWidget, "rdmPage");
    auto* layout = new QVBoxLayout(page);

    auto* titleRow = new QHBoxLayout;
    auto* pageTitle = named(new QLabel(QStringLiteral("RDM Discovery & Detailed View"), page), "pageTitle");
    setBoldPointSize(pageTitle, 16);
    titleRow->addWidget(pageTitle, 1, Qt::AlignLeft);
    remainingCharsLabel = named(new QLabel(QStringLiteral("Remaining characters: 63"), page), "remainingCharsLabel");
    titleRow->addWidget(remainingCharsLabel, 0, Qt::AlignRight);

    deviceTable = named(new DraggableTableWidget(page), "deviceTable");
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
    connect(deviceTable, &DraggableTableWidget::rowsReordered, this, &MainWindow::onRowsReordered);

    reorderButton = named(new QPushButton(QStringLiteral("Reorder Devices"), page), "reorderButton");
    reorderButton->setFixedSize(200, 40);
    connect(reorderButton, &QPushButton::clicked, this, &MainWindow::onRearrangeButtonClicked);
    reorderButton->setEnabled(false);
    titleRow->addWidget(reorderButton, 0, Qt::AlignRight);

    rdmToggleButton = named(new QPushButton(QStringLiteral("RDM: ON"), page), "rdmToggleButton");
    rdmToggleButton->setFixedSize(120, 40);
    connect(rdmToggleButton, &QPushButton::clicked, this, &MainWindow::toggleRdmArtPoll);
    titleRow->addWidget(rdmToggleButton, 0, Qt::AlignRight);

    identifyButton = named(new QPushButton(page), "identifyButton");
    identifyButton->setIcon(QIcon(QStringLiteral(":/res/icons/identify-off.png")));
    identifyButton->setIconSize(QSize(40, 40));
    identifyButton->setFixedSize(40, 40);
    identifyButton->setStyleSheet(QStringLiteral("background-color: rgb(46,52,64);"));
    identifyButton->setAccessibleName(QStringLiteral("Identify")); // icon only: named for screen readers
    connect(identifyButton, &QPushButton::clicked, this, &MainWindow::onIdentifyButtonClicked);
    titleRow->addWidget(identifyButton, 0, Qt::AlignRight);
    layout->addLayout(titleRow);

    for (RdmColumn hidden : {RdmColumn::CurrentPersonality, RdmColumn::Uid, RdmColumn::DeviceModel,
                             RdmColumn::Footprint, RdmColumn::Version, RdmColumn::ShortName})
        deviceTable->setColumnHidden(col(hidden), true);
    QHeaderView* header = deviceTable->horizontalHeader();
    for (int c = 0; c < rdmColumnCount; ++c) {
        const int fallback = c == 0 ? 200 : header->sectionSizeHint(c);
        deviceTable->setColumnWidth(c, storedWidth(settings, settingskeys::columnWidth(c), fallback));
    }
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
    connect(deviceTable, &QTableWidget::cellClicked, this, &MainWindow::onRdmDeviceTableCellClicked);
    connect(deviceTable, &QTableWidget::cellDoubleClicked, this, &MainWindow::onRdmTableAddressCellDoubleClicked);
    connect(deviceTable, &QTableWidget::cellDoubleClicked, this, &MainWindow::onRdmTableIpCellDoubleClicked);

    auto* bottomRow = new QHBoxLayout;
    discoverRdmButton = named(new QPushButton(QStringLiteral("Discover RDM Devices"), page), "discoverRdmButton");
    connect(discoverRdmButton, &QPushButton::clicked, this, &MainWindow::toggleRdmDiscovery);
    resetButton = named(new QPushButton(QStringLiteral("Reset Changes"), page), "resetButton");
    connect(resetButton, &QPushButton::clicked, this, &MainWindow::onTableResetButtonClicked);
    resetButton->setEnabled(false);
    applyButton = named(new QPushButton(QStringLiteral("Apply Changes"), page), "applyButton");
    connect(applyButton, &QPushButton::clicked, this, &MainWindow::onTablePatchButtonClicked);
    applyButton->setEnabled(false);
    bottomRow->addWidget(discoverRdmButton);
    bottomRow->addWidget(resetButton);
    bottomRow->addWidget(applyButton);
    layout->addLayout(bottomRow);
    return page;
}

void MainWindow::setFilePath(QString path) { firmwarePage->setFilePath(std::move(path)); }

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (firmwarePage->refuseClose()) {
        event->ignore();
        return;
    }
    returnFixturesToNormal();
    QSettings settings(settingsOrganisation(), settingsApplication());
    for (int c = 0; c < deviceTable->columnCount(); ++c)
        settings.setValue(settingskeys::columnWidth(c), deviceTable->columnWidth(c));
    settings.setValue(settingskeys::windowSize(), size());
    settings.setValue(settingskeys::windowPos(), pos());
    QMainWindow::closeEvent(event);
}
