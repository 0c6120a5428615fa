/*
 * Builds the main window and keeps its size and position across runs. The constructor applies the
 * title, the icon and a stylesheet from resources, restores the geometry from QSettings, and lays
 * out a header, a logging button and a read-only firmware path field. closeEvent writes the
 * geometry back under the same keys, so the next constructor restores it. setFilePath fills the
 * path field, which exists from construction on.
 */
#include "MainWindow.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "settings.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Lumivex Rigwright 1.6.3"));
    setWindowIcon(QIcon(QStringLiteral(":/res/icons/logo.ico")));

    // When the stylesheet resource cannot be opened, the default look stays and nothing is
    // reported.
    QFile qss(QStringLiteral(":/res/ui-colors.qss"));
    if (qss.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(qss.readAll()));

    QSettings settings(settingsOrganisation(), settingsApplication());
    // The defaults of 850x700 at 100,100 apply when nothing has been stored yet.
    resize(settings.value(QStringLiteral("MainWindow/size"), QSize(850, 700)).toSize());
    move(settings.value(QStringLiteral("MainWindow/pos"), QPoint(100, 100)).toPoint());

    // Every widget gets a parent, so Qt deletes them with the window and the destructor needs no
    // code.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* header = new QWidget(central);
    auto* headerLayout = new QHBoxLayout(header);
    auto* logoLabel = new QLabel(header);
    logoLabel->setPixmap(QPixmap(QStringLiteral(":/res/icons/logo.ico"))
                             .scaled(40, 40, Qt::KeepAspectRatio, Qt::FastTransformation));
    auto* titleLabel = new QLabel(QStringLiteral(" Lumivex Rigwright"), header);
    QFont titleFont = titleLabel->font();
    titleFont.setPointSize(20);
    titleFont.setWeight(QFont::Bold);
    titleLabel->setFont(titleFont);
    headerLayout->addWidget(logoLabel);
    headerLayout->addWidget(titleLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(header, 0, Qt::AlignLeft | Qt::AlignVCenter);

    auto* topRow = new QHBoxLayout;
    topRow->addStretch(1);
    // The button's label comes from the stored DebugMode flag: "Exit Logging" when it is on.
    const bool debugMode = settings.value(QStringLiteral("DebugMode"), false).toBool();
    loggingButton = new QPushButton(debugMode ? QStringLiteral("Exit Logging") : QStringLiteral("Logging"), central);
    loggingButton->setObjectName(QStringLiteral("loggingButton"));
    topRow->addWidget(loggingButton);
    layout->addLayout(topRow);

    firmwarePathEdit = new QLineEdit(central);
    firmwarePathEdit->setObjectName(QStringLiteral("firmwarePathEdit"));
    firmwarePathEdit->setReadOnly(true);
    firmwarePathEdit->setPlaceholderText(QStringLiteral("Select a firmware file..."));
    layout->addWidget(firmwarePathEdit);
    layout->addStretch(1);

    setCentralWidget(central);

    connect(loggingButton, &QPushButton::clicked, this, &MainWindow::onDebugButtonClicked);
}

MainWindow::~MainWindow() = default;

void MainWindow::setFilePath(QString path) { firmwarePathEdit->setText(path); }

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The keys are the ones the constructor reads.
    QSettings settings(settingsOrganisation(), settingsApplication());
    settings.setValue(QStringLiteral("MainWindow/size"), size());
    settings.setValue(QStringLiteral("MainWindow/pos"), pos());
    QMainWindow::closeEvent(event);
}
