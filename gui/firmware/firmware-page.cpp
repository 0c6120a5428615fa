/*
 * Builds the firmware tab (a read-only path field with Browse, the target version line with the
 * Skip Version Check box, the four-column fixture table and three action buttons) and keeps their
 * enabled state up to date. Any change to the path field's text calls getVersion, so the label and
 * firmwareTargetTag follow whatever file the field names. updateInputEnableState combines the
 * shell's lock state with firmwareChildRunning and the table's rows and selection; it runs after
 * construction, applyLocks, setUtilityRunning, selection changes and new rows. locks::isLocked is
 * asked about each control by its objectName().
 */
#include "firmware-page.h"

#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include "alf-version.h"
#include "custom-header-view.h"
#include "settings.h"
#include "widget-setup.h"

// The firmware tab's widgets, its file and version, and its locks. The labels
// are the ones the user's guide names; debug lines reach "operations.log" in
// logging mode, where people search for them.

FirmwarePage::FirmwarePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("firmwarePage"));
    // The last folder is read from the settings once here; browseFile updates both this field and
    // the settings.
    lastDirectory = QSettings(settingsOrganisation(), settingsApplication())
                        .value(settingskeys::lastDirectory(), QString())
                        .toString();

    auto* layout = new QVBoxLayout(this);

    auto* pathRow = new QHBoxLayout;
    firmwarePathEdit = named(new QLineEdit(this), "firmwarePathEdit");
    // Read-only, so only Browse or setFilePath change the path, and each change reaches getVersion
    // through textChanged.
    firmwarePathEdit->setReadOnly(true);
    firmwarePathEdit->setPlaceholderText(QStringLiteral("Select a firmware file..."));
    firmwarePathEdit->setStyleSheet(
        QStringLiteral("QLineEdit { color: white; } QLineEdit::placeholder { color: #F8F8FF; }"));
    connect(firmwarePathEdit, &QLineEdit::textChanged, this, &FirmwarePage::getVersion);
    browseButton = named(new QPushButton(QStringLiteral("Browse"), this), "browseButton");
    connect(browseButton, &QPushButton::clicked, this, &FirmwarePage::browseFile);
    pathRow->addWidget(firmwarePathEdit, 1);
    pathRow->addWidget(browseButton);
    layout->addLayout(pathRow);

    auto* versionRow = new QHBoxLayout;
    targetVersionLabel = named(new QLabel(QStringLiteral("Target Version: (none)"), this), "targetVersionLabel");
    versionRow->addWidget(targetVersionLabel);
    versionRow->addStretch(1);
    auto* skipColumn = new QVBoxLayout;
    auto* skipRow = new QHBoxLayout;
    skipRow->addStretch(1);
    skipVersionLabel = named(new QLabel(QStringLiteral(" Skip Version Check\uFF1A "), this), "skipVersionLabel");
    skipVersionCheckBox = named(new QCheckBox(this), "skipVersionCheckBox");
    skipVersionCheckBox->setChecked(false);
    skipRow->addWidget(skipVersionLabel);
    skipRow->addWidget(skipVersionCheckBox);
    skipColumn->addLayout(skipRow);
    versionRow->addLayout(skipColumn);
    layout->addLayout(versionRow);

    // Four columns, in the order the upload code's column indices expect: Name, IP, Version,
    // Progress.
    firmwareTable = named(new QTableWidget(0, 4, this), "firmwareTable");
    // A selection change re-runs the enable rules, so Upload is enabled exactly when something is
    // selected.
    connect(firmwareTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FirmwarePage::updateInputEnableState);
    firmwareTable->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("IP"), QStringLiteral("Version"), QStringLiteral("Progress")});
    // MultiSelection lets a click toggle a row without modifier keys; SelectRows selects whole
    // rows, which the upload run counts by row.
    firmwareTable->setSelectionMode(QAbstractItemView::MultiSelection);
    firmwareTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A click on any header section toggles between selecting every row and selecting none.
    auto* header = new CustomHeaderView(Qt::Horizontal, firmwareTable);
    firmwareTable->setHorizontalHeader(header);
    connect(header, &QHeaderView::sectionClicked, this, &FirmwarePage::selectAllCells);
    header->resizeSection(0, 200);
    header->setStretchLastSection(true);
    layout->addWidget(firmwareTable);

    auto* buttonRow = new QHBoxLayout;
    discoverFixturesButton = named(new QPushButton(QStringLiteral("Discover Fixtures"), this), "discoverFixturesButton");
    connect(discoverFixturesButton, &QPushButton::clicked, this, &FirmwarePage::runDiscovery);
    selectAllFixturesButton =
        named(new QPushButton(QStringLiteral("Select All Fixtures"), this), "selectAllFixturesButton");
    selectAllFixturesButton->setContentsMargins(10, 5, 10, 5);
    selectAllFixturesButton->adjustSize();
    connect(selectAllFixturesButton, &QPushButton::clicked, this, &FirmwarePage::selectAllDevices);
    uploadButton = named(new QPushButton(QStringLiteral("Upload to Fixtures"), this), "uploadButton");
    connect(uploadButton, &QPushButton::clicked, this, &FirmwarePage::runUpdate);
    buttonRow->addWidget(discoverFixturesButton);
    buttonRow->addWidget(selectAllFixturesButton);
    buttonRow->addWidget(uploadButton);
    layout->addLayout(buttonRow);

    // The table starts empty, so Select All and Upload start disabled.
    updateInputEnableState();
}

void FirmwarePage::setFilePath(QString path) { firmwarePathEdit->setText(path); }

void FirmwarePage::setSourceInterface(std::function<QString()> currentEntry)
{
    sourceInterface = std::move(currentEntry);
}

void FirmwarePage::applyLocks(const locks::State& state)
{
    // Kept so that later re-checks, after runs and selection changes, still apply the shell's last
    // lock state.
    lockState = state;
    updateInputEnableState();
}

void FirmwarePage::updateInputEnableState()
{
    // The page's own run holds it locked whatever the shell last said.
    locks::State state = lockState;
    // The page's own run locks it even when the shell's state says no run is active.
    state.utilityRunning = state.utilityRunning || firmwareChildRunning;
    for (QWidget* w : {static_cast<QWidget*>(firmwarePathEdit), static_cast<QWidget*>(browseButton),
                       static_cast<QWidget*>(skipVersionCheckBox), static_cast<QWidget*>(discoverFixturesButton)})
        w->setEnabled(!locks::isLocked(w->objectName(), state));
    // While a child runs, only the end of its run unlocks the table and its buttons.
    if (locks::isLocked(firmwareTable->objectName(), state)) {
        // NoSelection keeps the user from changing the selection while locked, without clearing
        // it.
        firmwareTable->setSelectionMode(QAbstractItemView::NoSelection);
        selectAllFixturesButton->setEnabled(false);
        uploadButton->setEnabled(false);
        return;
    }
    firmwareTable->setSelectionMode(QAbstractItemView::MultiSelection);
    // Select All needs at least one row; Upload needs at least one selected cell.
    selectAllFixturesButton->setEnabled(firmwareTable->rowCount() > 0);
    uploadButton->setEnabled(!firmwareTable->selectedItems().isEmpty());
}

void FirmwarePage::setUtilityRunning(bool running)
{
    // The flag is set before the signal, so if the shell's handler calls applyLocks, the re-check
    // already sees the run.
    firmwareChildRunning = running;
    emit utilityRunningChanged(running);
    updateInputEnableState();
}

void FirmwarePage::browseFile()
{
    // Falls back to the Documents folder when no last folder is saved or it no longer exists.
    const QString start = !lastDirectory.isEmpty() && QDir(lastDirectory).exists()
                              ? lastDirectory
                              : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Open Firmware File"), start,
                                                      QStringLiteral("Firmware Files (*.alf);;All Files (*)"));
    if (!file.isEmpty()) {
        lastDirectory = QFileInfo(file).absolutePath();
        QSettings(settingsOrganisation(), settingsApplication()).setValue(settingskeys::lastDirectory(), lastDirectory);
        firmwarePathEdit->setText(file);
    }
    // The rows are removed even when the dialog is cancelled.
    removeAllRows(firmwareTable);
}

// Reads the version of the file the path field names. On failure the log tells a file that is too
// short apart from one that could not be opened, and the tag and label are cleared.
void FirmwarePage::getVersion()
{
    const QString path = firmwarePathEdit->text();
    AlfVersionFailure why = AlfVersionFailure::None;
    const std::optional<AlfVersion> version = readAlfVersion(path, &why);
    if (!version) {
        if (why == AlfVersionFailure::TooShort)
            qDebug() << "Failed to read version data from file.";
        else
            qDebug() << "Failed to open file:" << path;
        // A label left at the previous file's version would skip rows by the wrong file.
        firmwareTargetTag.clear();
        targetVersionLabel->setText(targetVersionText(std::nullopt));
        return;
    }
    // The tag, e.g. "v1.10.0", is what the upload run compares with each row's version and writes
    // back after a success.
    firmwareTargetTag = alfVersionTag(*version);
    qDebug() << "Decoded Firmware Version:" << firmwareTargetTag;
    targetVersionLabel->setText(targetVersionText(version));
}

// Toggle: any selection is cleared, otherwise every row is selected. It does nothing while a child
// runs.
void FirmwarePage::selectAllDevices()
{
    if (firmwareChildRunning)
        return;
    if (!firmwareTable->selectedRanges().isEmpty())
        firmwareTable->clearSelection();
    else
        firmwareTable->selectAll();
}

// The clicked section's index is ignored; any header click acts like the Select All button.
void FirmwarePage::selectAllCells(int)
{
    selectAllDevices();
}

// Refuses to close only while an upload run is in progress; a detection run does not hold the
// window open.
bool FirmwarePage::refuseClose()
{
    if (!uploadInProgress)
        return false;
    QMessageBox::warning(this, QStringLiteral("Warning"),
                         QStringLiteral("Firmware is being uploaded to the fixtures. Close the window once the "
                                        "upload has finished."),
                         QMessageBox::Ok);
    return true;
}
