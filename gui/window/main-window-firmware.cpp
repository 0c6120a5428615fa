/*
 * Drives the firmware tab. browseFile and getVersion choose the .alf file and its target tag.
 * runDiscovery runs the utility once and fills the table as fixtures are parsed from its output.
 * runUpdate runs the utility once per selected fixture, one after another. Each run blocks inside
 * UtilityRunner::waitUntilFinished, whose local loop lets output handlers move the progress bars
 * while the method waits. Rows are looked up through the IP text in column 1, and per-IP maps hold
 * each upload's counters, parser and stall timer.
 */
#include "main-window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>

#include "alf-version.h"
#include "plain-message.h"
#include "settings.h"
#include "upload-bar.h"
#include "utility-runner.h"

// The firmware update tab: target version, the update utility as a child
// process, its output and the progress bars. Labels, box texts and debug lines
// in this file are the window's own, word for word.

namespace {
// A running upload that prints nothing for this many milliseconds is checked by onUploadStalled.
constexpr int kStallMs = 5000;
// Column 0 holds the name; these index the read-only IP and version items and the progress bar
// cell widget.
constexpr int kIpColumn = 1;
constexpr int kVersionColumn = 2;
constexpr int kProgressColumn = 3;

// Turning the flag off and on again makes the header apply the stretch anew after
// resizeColumnsToContents has changed the widths.
void restretchLastSection(QTableWidget* table)
{
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setStretchLastSection(true);
}

QString utilityProgram()
{
    return UtilityRunner::programIn(QCoreApplication::applicationDirPath());
}
} // namespace

void MainWindow::browseFile()
{
    // The remembered folder is used only while it still exists; otherwise the dialog opens in the
    // user's Documents folder.
    const QString start = !lastDirectory.isEmpty() && QDir(lastDirectory).exists()
                              ? lastDirectory
                              : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Open Firmware File"), start,
                                                      QStringLiteral("Firmware Files (*.alf);;All Files (*)"));
    if (!file.isEmpty()) {
        lastDirectory = QFileInfo(file).absolutePath();
        // Stored at once through a short-lived QSettings, so the folder is kept across restarts
        // with no later save step.
        QSettings(settingsOrganisation(), settingsApplication()).setValue(settingskeys::lastDirectory(), lastDirectory);
        firmwarePathEdit->setText(file);
    }
    // The table is emptied even when the dialog is cancelled, so rows found with the previous file
    // never stay.
    firmwareTable->setRowCount(0);
}

void MainWindow::getVersion()
{
    const QString path = firmwarePathEdit->text();
    AlfVersionFailure why = AlfVersionFailure::None;
    // why tells a file that is too short apart from every other failure, and every other failure
    // is logged as an open error.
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
    // runUpdate copies this tag at the start of a batch and compares it with each row's version.
    firmwareTargetTag = alfVersionTag(*version);
    qDebug() << "Decoded Firmware Version:" << firmwareTargetTag;
    targetVersionLabel->setText(targetVersionText(version));
}

bool MainWindow::prepareUtilityRun()
{
    // A second run is refused silently while a child runs; the caller just gets false.
    if (firmwareChildRunning)
        return false;
    if (firmwarePathEdit->text().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Warning"), QStringLiteral("Select firmware file (.alf) first"),
                             QMessageBox::Ok);
        return false;
    }
    if (rdmEnabled) {
        qDebug() << "turning auto search off";
        toggleRdmArtPoll();
    }
    return true;
}

void MainWindow::runDiscovery()
{
    if (!prepareUtilityRun())
        return;
    const QString path = firmwarePathEdit->text();
    const QString source = nicComboBox->currentText();

    // These locks are set before the blocking run, and the same three steps are undone at the end
    // whether or not the child started.
    setUtilityRunning(true);
    inhibitInputs = true;
    updateInputEnableState();
    discoverFixturesButton->setText(QStringLiteral("Discovery in Progress..."));
    firmwareTable->setRowCount(0);

    // runner is declared after parser, so it is destroyed first, and no output can reach the
    // captured reference once parser is gone.
    DiscoveryOutputParser parser;
    UtilityRunner runner(this);
    connect(&runner, &UtilityRunner::output, this,
            [this, &parser](const QString& text) { parseDiscoveryOutput(parser, text); }, Qt::DirectConnection);
    const QString program = utilityProgram();
    const QStringList arguments = UtilityRunner::discoveryArguments(source, path);
    const bool started = runner.start(program, arguments);
    qDebug() << "Running process:" << program << arguments;
    if (!started) {
        QMessageBox::warning(this, QStringLiteral("Error"), QStringLiteral("Failed to start the command "),
                             QMessageBox::Ok);
    } else {
        runner.waitUntilFinished();
        // Fixtures returned by parser.finish() are added after the run; an IP already in the table
        // only updates that row's version.
        for (const DetectedFixture& f : parser.finish())
            addDeviceToTable(f.name, f.ip, f.version);
        // A file the utility refused must not look like a network without fixtures.
        qDebug() << "Detection ended with exit code" << runner.exitCode();
        // detectionFailure is consulted only when the finished signal arrived; a child that
        // outlived the 30 s wait gets no message.
        const std::optional<QString> failure =
            runner.hasFinished() ? detectionFailure(runner.exitStatus() == QProcess::NormalExit, runner.exitCode(),
                                                    runner.errorOutput())
                                 : std::nullopt;
        if (failure)
            plainmessage::warning(this, QStringLiteral("Error"), *failure);
    }

    discoverFixturesButton->setText(QStringLiteral("Discover Fixtures"));
    setUtilityRunning(false);
    inhibitInputs = false;
    updateInputEnableState();
}

void MainWindow::parseDiscoveryOutput(DiscoveryOutputParser& parser, const QString& output)
{
    qDebug() << "About to parse output:" << output;
    for (const DetectedFixture& f : parser.feed(output))
        addDeviceToTable(f.name, f.ip, f.version);
}

void MainWindow::addDeviceToTable(const QString& name, const QString& ip, const QString& version)
{
    // A fixture reported twice keeps one row, and only its version text changes; the name and the
    // progress bar stay.
    if (const int known = firmwareRowOf(ip); known >= 0) {
        if (QTableWidgetItem* versionItem = firmwareTable->item(known, kVersionColumn))
            versionItem->setText(version);
        return;
    }
    const int row = firmwareTable->rowCount();
    firmwareTable->insertRow(row);
    firmwareTable->setItem(row, 0, new QTableWidgetItem(name));
    auto* ipItem = new QTableWidgetItem(ip);
    // IP and version are read-only because rows are found by the IP text and the version feeds
    // skipsAsUpToDate; the name stays editable.
    ipItem->setFlags(ipItem->flags() & ~Qt::ItemIsEditable);
    firmwareTable->setItem(row, kIpColumn, ipItem);
    auto* versionItem = new QTableWidgetItem(version);
    versionItem->setFlags(versionItem->flags() & ~Qt::ItemIsEditable);
    firmwareTable->setItem(row, kVersionColumn, versionItem);
    // The bar starts at 0 of 100 until the upload's block count sets its range.
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 100);
    bar->setValue(0);
    firmwareTable->setCellWidget(row, kProgressColumn, bar);

    firmwareTable->resizeColumnsToContents();
    restretchLastSection(firmwareTable);
    // Recomputed because Select All is enabled only once the table has rows.
    updateInputEnableState();
}

void MainWindow::runUpdate()
{
    if (!prepareUtilityRun())
        return;
    // Everything the run needs is taken now; the rows are found again by address.
    const QString path = firmwarePathEdit->text();
    const QString source = nicComboBox->currentText();
    // The tag is fixed for the whole batch; after a success finishUpload writes it, minus its
    // first character, into the version column.
    uploadTargetTag = firmwareTargetTag;
    QStringList addresses;
    {
        // selectedIndexes lists every selected cell, so a fully selected row of four columns
        // yields four indexes. Rows are deduplicated and sorted so each fixture is uploaded once,
        // from top to bottom.
        QList<int> rows;
        for (const QModelIndex& index : firmwareTable->selectionModel()->selectedIndexes())
            if (!rows.contains(index.row()))
                rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        for (int row : rows)
            if (QTableWidgetItem* ipItem = firmwareTable->item(row, kIpColumn))
                addresses.append(ipItem->text());
    }

    setUtilityRunning(true);
    uploadInProgress = true;
    inhibitInputs = true;
    updateInputEnableState();
    uploadButton->setText(QStringLiteral("Upload in Progress..."));
    resetProgressBars();
    uploadFailed = false;

    // One runner and child per address, in turn; the next starts only after the previous
    // waitUntilFinished has returned.
    for (const QString& ip : addresses) {
        const int row = firmwareRowOf(ip);
        QProgressBar* bar = progressBarOf(ip);
        if (row < 0 || !bar)
            continue; // the row is gone
        const QTableWidgetItem* versionItem = firmwareTable->item(row, kVersionColumn);
        const QString version = versionItem ? versionItem->text() : QString();
        qDebug() << "target :" << uploadTargetTag;
        qDebug() << "device :" << QStringLiteral("v") + version;
        // A skipped fixture gets the Skipped look and does not set uploadFailed.
        if (skipsAsUpToDate(uploadTargetTag, version, skipVersionCheckBox->isChecked())) {
            setUploadBarLook(bar, UploadBarLook::Skipped);
            continue;
        }
        // An address that is not a strict dotted quad is never handed to the utility; it fails
        // right here.
        if (!isStrictDottedQuad(ip)) {
            qDebug() << "Not an address to upload to:" << ip;
            uploadFailed = true;
            markUploadFailed(ip);
            continue;
        }

        // A fresh parser per upload, so nothing from an earlier attempt at the same IP carries
        // over.
        uploadOutputs[ip] = UploadOutputParser();
        UtilityRunner runner(this);
        connect(&runner, &UtilityRunner::output, this,
                [this, ip](const QString& text) { updateProgressBar(text, ip); }, Qt::DirectConnection);
        const QString program = utilityProgram();
        const QStringList arguments = UtilityRunner::uploadArguments(path, source, ip);
        const bool started = runner.start(program, arguments);
        qDebug() << "Running process:" << program << arguments;
        if (!started) {
            uploadFailed = true;
            markUploadFailed(ip);
            QMessageBox::warning(this, QStringLiteral("Error"),
                                 QStringLiteral("Failed to start the command for IP: ") + ip, QMessageBox::Ok);
            continue;
        }
        runner.waitUntilFinished();
        qDebug() << "Upload for IP:" << ip << "ended with exit code" << runner.exitCode();
        // exitedCleanly() is false when the wait gave up before the finished signal, so that
        // fixture is marked failed.
        finishUpload(ip, runner.exitedCleanly());
    }

    setUtilityRunning(false);
    uploadInProgress = false;
    inhibitInputs = false;
    updateInputEnableState();
    uploadButton->setText(QStringLiteral("Upload to Fixtures"));

    // After a failed batch, the selection becomes exactly the rows whose bar shows the Failed
    // text, so Upload is enabled for just those rows.
    if (uploadFailed) {
        firmwareTable->clearSelection();
        for (int row = 0; row < firmwareTable->rowCount(); ++row) {
            auto* bar = qobject_cast<QProgressBar*>(firmwareTable->cellWidget(row, kProgressColumn));
            if (bar && bar->format() == uploadBarText(UploadBarLook::Failed))
                firmwareTable->selectionModel()->select(firmwareTable->model()->index(row, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        QMessageBox::warning(this, QStringLiteral("Warning"),
                             QStringLiteral("Some devices failed to update. Please check the chart for details."),
                             QMessageBox::Ok);
    }
}

void MainWindow::updateProgressBar(const QString& output, const QString& ip)
{
    qDebug() << "Processing output for IP:" << ip;
    qDebug() << "Output received:" << output;
    applyUploadStep(ip, uploadOutputs[ip].feed(output), true);
}

void MainWindow::applyUploadStep(const QString& ip, const UploadOutputStep& step, bool outputArrived)
{
    // The first step for an IP starts both counters at zero. The block count is taken only from
    // the first step that reports one.
    if (!blockCounts.contains(ip)) {
        blockCounts[ip] = 0;
        uploadProgress[ip] = 0;
    }
    // dashes counts progress marks in this chunk. With a block count of 200, three chunks of 50
    // leave the bar at 150 of 200.
    uploadProgress[ip] += step.dashes;
    if (step.blockCount > 0 && blockCounts[ip] == 0)
        blockCounts[ip] = step.blockCount;

    QProgressBar* bar = progressBarOf(ip);
    if (!bar)
        return;
    if (step.blockCount > 0) {
        bar->setRange(0, step.blockCount);
        qDebug() << "Total block count for IP" << ip << ":" << step.blockCount;
    }
    // A value beyond the range leaves the bar as it is.
    bar->setValue(uploadProgress[ip]);
    qDebug() << "Current progress for IP" << ip << ":" << uploadProgress[ip];

    if (step.succeeded) {
        qDebug() << "'# Firmware uploaded successfully' detected for IP:" << ip;
        markUploadDone(ip);
        return;
    }
    // finishUpload passes false, so the end of a run never rearms the stall timer; only fresh
    // output restarts the countdown.
    if (!outputArrived)
        return;
    // A reference into timers: a timer created here is stored for this IP and reused by later
    // chunks. Each start() restarts the single-shot countdown.
    QTimer*& timer = timers[ip];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, ip] { onUploadStalled(ip); }, Qt::DirectConnection);
    }
    timer->start(kStallMs);
}

void MainWindow::onUploadStalled(const QString& ip)
{
    QProgressBar* bar = progressBarOf(ip);
    if (!bar)
        return;
    // Only a bar that has moved but not reached its maximum counts as stalled: 0 means nothing was
    // sent yet, and the maximum means every block was sent.
    if (bar->value() > 0 && bar->value() < bar->maximum()) {
        qDebug() << "Upload stuck for IP:" << ip;
        // Marked now; the end of the run decides whether it stays failed.
        setUploadBarLook(bar, UploadBarLook::Failed);
        firmwareTable->horizontalHeader()->setStretchLastSection(true);
    }
}

void MainWindow::finishUpload(const QString& ip, bool exitedCleanly)
{
    UploadOutputParser& output = uploadOutputs[ip];
    // The parser's final step is applied first, so output still buffered counts before success is
    // judged.
    applyUploadStep(ip, output.finish(), false);
    if (QTimer* timer = timers.value(ip))
        timer->stop();
    // Success needs both the parser's success report and a clean exit. The version cell then gets
    // uploadTargetTag without its first character.
    if (output.succeeded() && exitedCleanly) {
        QProgressBar* bar = progressBarOf(ip);
        // Compared by format text, so a bar already marked Done by applyUploadStep is not marked
        // again.
        if (bar && bar->format() != uploadBarText(UploadBarLook::Done))
            markUploadDone(ip);
        // Only a finished success speaks for the fixture's firmware.
        if (QTableWidgetItem* versionItem = firmwareTable->item(firmwareRowOf(ip), kVersionColumn))
            versionItem->setText(uploadTargetTag.mid(1));
        return;
    }
    uploadFailed = true;
    markUploadFailed(ip);
}

void MainWindow::markUploadDone(const QString& ip)
{
    QProgressBar* bar = progressBarOf(ip);
    if (!bar)
        return;
    setUploadBarLook(bar, UploadBarLook::Done);
    // take removes the entry, so a later output chunk for this IP creates a new timer.
    if (QTimer* timer = timers.take(ip)) {
        timer->stop();
        timer->deleteLater();
    }
    // The bar is filled to the reported block count (200 of 200) even if fewer dashes were
    // counted; an IP without a count gives 0.
    bar->setValue(blockCounts.value(ip));
    firmwareTable->horizontalHeader()->setStretchLastSection(true);
}

void MainWindow::markUploadFailed(const QString& ip)
{
    if (QProgressBar* bar = progressBarOf(ip)) {
        setUploadBarLook(bar, UploadBarLook::Failed);
        firmwareTable->horizontalHeader()->setStretchLastSection(true);
    }
}

int MainWindow::firmwareRowOf(const QString& ip) const
{
    // Linear search that returns the first row with this IP text, or -1, which callers treat as a
    // row that is gone.
    for (int row = 0; row < firmwareTable->rowCount(); ++row) {
        const QTableWidgetItem* ipItem = firmwareTable->item(row, kIpColumn);
        if (ipItem && ipItem->text() == ip)
            return row;
    }
    return -1;
}

QProgressBar* MainWindow::progressBarOf(const QString& ip) const
{
    const int row = firmwareRowOf(ip);
    // Null for an unknown IP or for a cell whose widget is not a QProgressBar.
    return row < 0 ? nullptr : qobject_cast<QProgressBar*>(firmwareTable->cellWidget(row, kProgressColumn));
}

void MainWindow::resetProgressBars()
{
    // The per-IP maps are emptied so applyUploadStep starts every fixture's counters from zero.
    blockCounts.clear();
    uploadProgress.clear();
    uploadOutputs.clear();
    for (int row = 0; row < firmwareTable->rowCount(); ++row)
        if (auto* bar = qobject_cast<QProgressBar*>(firmwareTable->cellWidget(row, kProgressColumn)))
            setUploadBarLook(bar, UploadBarLook::Reset);
}

void MainWindow::updateInputEnableState()
{
    // While a child runs, only the end of its run unlocks the tab.
    const bool locked = inhibitInputs || firmwareChildRunning;
    for (QWidget* w : {static_cast<QWidget*>(nicComboBox), static_cast<QWidget*>(refreshButton),
                       static_cast<QWidget*>(firmwarePathEdit), static_cast<QWidget*>(browseButton),
                       static_cast<QWidget*>(skipVersionCheckBox), static_cast<QWidget*>(discoverFixturesButton)})
        w->setEnabled(!locked);
    // Reorder mode keeps the interface list and the file controls off until it ends.
    if (lockState.reorderMode) {
        for (QWidget* w : {static_cast<QWidget*>(nicComboBox), static_cast<QWidget*>(refreshButton),
                           static_cast<QWidget*>(firmwarePathEdit), static_cast<QWidget*>(browseButton)})
            w->setEnabled(false);
    }
    // While locked, the table takes no selection clicks, and both action buttons stay off whatever
    // is selected.
    if (locked) {
        firmwareTable->setSelectionMode(QAbstractItemView::NoSelection);
        selectAllFixturesButton->setEnabled(false);
        uploadButton->setEnabled(false);
        return;
    }
    firmwareTable->setSelectionMode(QAbstractItemView::MultiSelection);
    selectAllFixturesButton->setEnabled(firmwareTable->rowCount() > 0);
    // Upload needs at least one selected cell; Select All needs at least one row.
    uploadButton->setEnabled(!firmwareTable->selectedItems().isEmpty());
}

void MainWindow::selectAllDevices()
{
    if (firmwareChildRunning)
        return;
    // Works as a toggle: any selection is cleared, and otherwise every row is selected.
    if (!firmwareTable->selectedRanges().isEmpty())
        firmwareTable->clearSelection();
    else
        firmwareTable->selectAll();
}

// The int argument is ignored.
void MainWindow::selectAllCells(int)
{
    selectAllDevices();
}

bool MainWindow::refuseCloseDuringUpload()
{
    // Only an upload refuses the close; true tells the caller to keep the window open.
    if (!uploadInProgress)
        return false;
    QMessageBox::warning(this, QStringLiteral("Warning"),
                         QStringLiteral("Firmware is being uploaded to the fixtures. Close the window once the "
                                        "upload has finished."),
                         QMessageBox::Ok);
    return true;
}
