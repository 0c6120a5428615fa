/*
 * Builds the window and saves its state on close. The constructor reads the stylesheet and the
 * stored geometry, creates the discovery and identify engines, builds the header, the top row and
 * the RDM buttons, and stacks the devices page at index 0 and the firmware page at index 1. The
 * order of steps matters: the interface list is filled before its signal is connected, and the
 * locks are applied only once every control and both pages exist. The first discovery waits for a
 * timer. closeEvent writes the column widths, size and position that the next constructor reads
 * back.
 */
#include "main-window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "devices-page.h"
#include "firmware-page.h"
#include "rdm-discovery.h"
#include "rdm-identify.h"
#include "settings.h"
#include "window-placement.h"
#include "widget-setup.h"

// The button labels in this file are the ones the user's guide names.

namespace {

// Stored values that are absent or cannot be read give the default.
QSize storedSize(const QSettings& settings, const QString& key, QSize fallback)
{
    // The value must hold a QSize and be valid, meaning its width and height are not negative. A
    // stored string, or QSize(-1, -1), gives the fallback.
    const QVariant v = settings.value(key);
    return v.typeId() == QMetaType::QSize && v.toSize().isValid() ? v.toSize() : fallback;
}

QPoint storedPoint(const QSettings& settings, const QString& key, QPoint fallback)
{
    const QVariant v = settings.value(key);
    // Only the type is checked here, not the range. A point that is now off every screen is
    // handled later by placement::place.
    return v.typeId() == QMetaType::QPoint ? v.toPoint() : fallback;
}

// One area per screen. Available geometry leaves out the space the desktop reserves, such as a
// taskbar, so a restored window is not placed under it.
QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    // A stylesheet that cannot be opened only costs the colours: the window still builds with the
    // default look.
    QFile qss(QStringLiteral(":/res/ui-colors.qss"));
    if (qss.open(QIODevice::ReadOnly | QIODevice::Text)) {
        setStyleSheet(QString::fromUtf8(qss.readAll()));
        qss.close();
    } else {
        qDebug() << "Failed to load stylesheet.";
    }
    setWindowIcon(QIcon(QStringLiteral(":/res/icons/logo.ico")));

    QSettings settings(settingsOrganisation(), settingsApplication());
    // Set before placement, because place reads minimumSize() as the smallest size it may cut a
    // stored window to.
    setMinimumSize(700, 480);
    const placement::Geometry first = placement::firstStart();
    // Each part falls back on its own. With only a position stored, the window opens at that
    // position at 850 x 700. With neither key stored, place is skipped and the first start's place
    // is used as is.
    placement::Geometry stored{storedPoint(settings, settingskeys::windowPos(), first.pos),
                               storedSize(settings, settingskeys::windowSize(), first.size)};
    // A place stored on another arrangement of screens may lie off every
    // screen now, or be larger than any.
    if (settings.contains(settingskeys::windowPos()) || settings.contains(settingskeys::windowSize()))
        stored = placement::place(stored, availableScreenAreas(), minimumSize());
    resize(stored.size);
    move(stored.pos);

    // Both engines are children of the window, so they are deleted with it.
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
    // Connected only after the fill, so the preselection made there triggers no onNICChanged call.
    connect(nicComboBox, &QComboBox::currentIndexChanged, this, &MainWindow::onNICChanged);
    mainLayout->addLayout(topRow);

    // The stack's index is also the tab index: onTabBarClicked passes the tab's index straight to
    // the stack. The devices page must be added first (index 0) and the firmware page second
    // (index 1), matching the tab order.
    pageStack = named(new QStackedWidget(this), "pageStack");
    firmwarePage = new FirmwarePage;
    // Read when a run starts: Refresh refills the list without its signals.
    firmwarePage->setSourceInterface([this] { return nicComboBox->currentText(); });
    connect(firmwarePage, &FirmwarePage::utilityRunStarting, this, &MainWindow::onUtilityRunStarting);
    connect(firmwarePage, &FirmwarePage::utilityRunningChanged, this, &MainWindow::setUtilityRunning);
    buildRdmShellButtons();
    // The page takes the three shell buttons into its own layout; the window keeps the pointers
    // and their signals.
    devicesPage = new DevicesPage({rdmToggleButton, identifyButton, discoverRdmButton}, settings);
    connect(devicesPage, &DevicesPage::reorderModeChanged, this, &MainWindow::onReorderModeChanged);
    connect(devicesPage, &DevicesPage::applyWalkRunningChanged, this, &MainWindow::onApplyWalkRunningChanged);
    // Both slots run in connection order. The cached lists take the change first, and then
    // identify follows the fixture to its new address.
    connect(devicesPage, &DevicesPage::changeApplied, this, &MainWindow::onChangeApplied);
    connect(devicesPage, &DevicesPage::changeApplied, this, &MainWindow::followAppliedAddress);
    connect(devicesPage, &DevicesPage::fixtureAboutToBeReset, this, &MainWindow::onFixtureAboutToBeReset);
    pageStack->addWidget(devicesPage);
    mainLayout->addWidget(pageStack);
    pageStack->addWidget(firmwarePage);
    setCentralWidget(central);

    // This is the first point at which the tab bar, the shell controls and both pages all exist;
    // applyLocks dereferences every one of them.
    applyLocks();

    // Tab bar and stack both start on the devices tab.
    tabBar->setCurrentIndex(0);
    pageStack->setCurrentIndex(0);

    // The first discovery starts once the window is on screen.
    QTimer::singleShot(100, this, [this] { toggleRdmDiscovery(); });

    connect(rdmDiscovery, &RdmDiscovery::discoveryProgressUpdated, this, [this](int current, int total) {
        // For example, "Stop Discovery 3/10" while the third of ten steps runs. The same button
        // stops the discovery.
        discoverRdmButton->setText(QStringLiteral("Stop Discovery %1/%2").arg(current).arg(total));
    });
}

MainWindow::~MainWindow()
{
    // The page goes with the window's children, after the window's members:
    // nothing it signals may reach the window then.
    disconnect(identifySelectionConnection);
    // Drops every connection from the page to this window, including the changeApplied and reset
    // slots.
    disconnect(devicesPage, nullptr, this, nullptr);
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
    // Tab 0 must be the RDM tab. Code elsewhere treats stack index 0 as the devices page when
    // deciding whether RDM traffic comes back.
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

    // The object name is the key that locks::isLocked looks up, so renaming it changes which lock
    // applies.
    nicComboBox = named(new QComboBox(parent), "nicComboBox");
    refreshButton = named(new QPushButton(QStringLiteral("Refresh"), parent), "refreshButton");
    const bool debugMode = settings.value(settingskeys::debugMode(), false).toBool();
    // The label reflects the mode stored when this run started. Switching modes restarts the
    // program, so the label never has to change during a run.
    loggingButton = named(new QPushButton(debugMode ? QStringLiteral("Exit Logging") : QStringLiteral("Logging"), parent),
                          "loggingButton");
    row->addWidget(nicComboBox);
    row->addWidget(refreshButton);
    row->addWidget(loggingButton);
    connect(refreshButton, &QPushButton::clicked, this, &MainWindow::refreshNICs);
    connect(loggingButton, &QPushButton::clicked, this, &MainWindow::onDebugButtonClicked);
    return row;
}

void MainWindow::buildRdmShellButtons()
{
    // Built without a parent, as the page that lays them out is.
    rdmToggleButton = named(new QPushButton(QStringLiteral("RDM: ON")), "rdmToggleButton");
    rdmToggleButton->setFixedSize(120, 40);
    // Every click flips RDM traffic. The slot ignores turning it on while the update utility runs.
    connect(rdmToggleButton, &QPushButton::clicked, this, &MainWindow::toggleRdmArtPoll);

    identifyButton = named(new QPushButton, "identifyButton");
    identifyButton->setIcon(QIcon(QStringLiteral(":/res/icons/identify-off.png")));
    identifyButton->setIconSize(QSize(40, 40));
    identifyButton->setFixedSize(40, 40);
    identifyButton->setStyleSheet(QStringLiteral("background-color: rgb(46,52,64);"));
    identifyButton->setAccessibleName(QStringLiteral("Identify")); // icon only: named for screen readers
    connect(identifyButton, &QPushButton::clicked, this, &MainWindow::onIdentifyButtonClicked);

    discoverRdmButton = named(new QPushButton(QStringLiteral("Discover RDM Devices")), "discoverRdmButton");
    connect(discoverRdmButton, &QPushButton::clicked, this, &MainWindow::toggleRdmDiscovery);
}

// Valid only after the constructor has run, because the firmware page is created there.
void MainWindow::setFilePath(QString path) { firmwarePage->setFilePath(std::move(path)); }

void MainWindow::closeEvent(QCloseEvent* event)
{
    // An ignored event keeps the window open, and no settings are written.
    if (firmwarePage->refuseClose()) {
        event->ignore();
        return;
    }
    // Done before saving, while identify and the devices page are still intact.
    returnFixturesToNormal();
    QSettings settings(settingsOrganisation(), settingsApplication());
    devicesPage->saveColumnWidths(settings);
    settings.setValue(settingskeys::windowSize(), size());
    settings.setValue(settingskeys::windowPos(), pos());
    QMainWindow::closeEvent(event);
}
