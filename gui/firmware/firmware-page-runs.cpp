/*
 * Runs the update utility as a child process for the firmware tab: once to find the fixtures that
 * need the chosen file, and once per selected fixture to upload it, turning the output into table
 * rows, progress bars and error boxes. Every run passes prepareUtilityRun first and sits between
 * setUtilityRunning(true) and setUtilityRunning(false), which lock and unlock the page and tell
 * the shell. The runner's output signal is connected directly, so each piece is handled when the
 * runner emits it. Upload state lives in blockCounts, uploadProgress, uploadOutputs and timers,
 * all keyed by the IP text, and rows are found again by that text through firmwareRowOf, never by
 * a kept row number.
 */
#include "firmware-page.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "alf-version.h"
#include "plain-message.h"
#include "upload-bar.h"
#include "utility-runner.h"
#include "widget-setup.h"

// The firmware tab's runs: the update utility as a child process, its output
// and the progress bars. Debug lines in this file reach "operations.log" in
// logging mode, where people search for them; the labels and box texts are
// the ones the user's guide names.

namespace {
// Quiet time after the last output piece before onUploadStalled looks at the bar; applyUploadStep
// restarts the timer on every piece.
constexpr int kStallMs = 5000;
// Columns in the order of the constructor's header labels: 0 Name, 1 IP, 2 Version, 3 Progress.
constexpr int kIpColumn = 1;
constexpr int kVersionColumn = 2;
constexpr int kProgressColumn = 3;

// Turns stretching off and on again so that the Progress column is stretched once more over the
// widths that resizeColumnsToContents has just set.
void restretchLastSection(QTableWidget* table)
{
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setStretchLastSection(true);
}

// The utility is looked up in the application's own directory, anew for each run.
QString utilityProgram()
{
    return UtilityRunner::programIn(QCoreApplication::applicationDirPath());
}
} // namespace

// Returns false with no message while a run is active, and with a warning box when no path is set;
// only when it passes does the shell get utilityRunStarting, which comes before the child is
// started.
bool FirmwarePage::prepareUtilityRun()
{
    if (firmwareChildRunning)
        return false;
    // The path field is read-only and only Browse or setFilePath fill it, so an empty field means
    // no file has been chosen.
    if (firmwarePathEdit->text().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Warning"), QStringLiteral("Select firmware file (.alf) first"),
                             QMessageBox::Ok);
        return false;
    }
    emit utilityRunStarting();
    return true;
}

// Detection run: clears the table, runs the utility with the discovery arguments, adds a row for
// each fixture the parser completes, and unlocks the page before it shows a box for a failed start
// or a detection failure.
void FirmwarePage::runDiscovery()
{
    if (!prepareUtilityRun())
        return;
    const QString path = firmwarePathEdit->text();
    // With no source callback set, an empty string goes to discoveryArguments.
    const QString source = sourceInterface ? sourceInterface() : QString();

    setUtilityRunning(true);
    discoverFixturesButton->setText(QStringLiteral("Discovery in Progress..."));
    // Rows from an earlier detection are removed first, so the table lists only the fixtures this
    // run reports.
    removeAllRows(firmwareTable);

    // The runner is declared after the parser, so it is destroyed first and the lambda that holds
    // &parser can no longer be called once the parser is gone.
    DiscoveryOutputParser parser;
    UtilityRunner runner(this);
    connect(&runner, &UtilityRunner::output, this,
            [this, &parser](const QString& text) { parseDiscoveryOutput(parser, text); }, Qt::DirectConnection);
    const QString program = utilityProgram();
    const QStringList arguments = UtilityRunner::discoveryArguments(source, path);
    const bool started = runner.start(program, arguments);
    qDebug() << "Running process:" << program << arguments;
    std::optional<QString> failure;
    if (started) {
        runner.waitUntilFinished();
        // finish hands over a report whose last line had no line end; feed alone would leave that
        // line pending and the fixture would never get a row.
        for (const DetectedFixture& f : parser.finish())
            addDeviceToTable(f.name, f.ip, f.version);
        // A file the utility refused must not look like a network without fixtures.
        qDebug() << "Detection ended with exit code" << runner.exitCode();
        // Exit status and code are judged only when the runner says the child has finished;
        // otherwise failure stays empty and no box follows.
        if (runner.hasFinished())
            failure = detectionFailure(runner.exitStatus() == QProcess::NormalExit, runner.exitCode(),
                                       runner.errorOutput());
    }

    // The child is gone: the run has ended before its box opens, so nothing
    // stays held while the user reads it.
    discoverFixturesButton->setText(QStringLiteral("Discover Fixtures"));
    setUtilityRunning(false);
    // A failed start gets the fixed text; a detection failure may carry the utility's standard
    // error lines and goes through its own box.
    if (!started)
        QMessageBox::warning(this, QStringLiteral("Error"), QStringLiteral("Failed to start the command "),
                             QMessageBox::Ok);
    else if (failure)
        plainmessage::warning(this, QStringLiteral("Error"), *failure);
}

void FirmwarePage::parseDiscoveryOutput(DiscoveryOutputParser& parser, const QString& output)
{
    // Every raw piece is logged before the parser sees it, so the log shows output that was split
    // across pieces as the pipe delivered it.
    qDebug() << "About to parse output:" << output;
    for (const DetectedFixture& f : parser.feed(output))
        addDeviceToTable(f.name, f.ip, f.version);
}

// An address that is already listed only gets its version cell updated, so a fixture reported
// twice keeps one row; a new address gets a row with an editable name, read-only IP and version
// cells, and a fresh bar ranging 0..100 until an upload sets the block count as its range.
void FirmwarePage::addDeviceToTable(const QString& name, const QString& ip, const QString& version)
{
    if (const int known = firmwareRowOf(ip); known >= 0) {
        if (QTableWidgetItem* versionItem = firmwareTable->item(known, kVersionColumn))
            versionItem->setText(version);
        return;
    }
    const int row = firmwareTable->rowCount();
    firmwareTable->insertRow(row);
    firmwareTable->setItem(row, 0, new QTableWidgetItem(name));
    auto* ipItem = new QTableWidgetItem(ip);
    // IP and version are read-only: runs find rows by the IP text, and finishUpload writes the
    // version after a successful upload.
    ipItem->setFlags(ipItem->flags() & ~Qt::ItemIsEditable);
    firmwareTable->setItem(row, kIpColumn, ipItem);
    auto* versionItem = new QTableWidgetItem(version);
    versionItem->setFlags(versionItem->flags() & ~Qt::ItemIsEditable);
    firmwareTable->setItem(row, kVersionColumn, versionItem);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 100);
    bar->setValue(0);
    firmwareTable->setCellWidget(row, kProgressColumn, bar);

    firmwareTable->resizeColumnsToContents();
    restretchLastSection(firmwareTable);
    // The first row enables Select All Fixtures.
    updateInputEnableState();
}

// Upload run: takes the file, source and target tag, then works through the selected rows from top
// to bottom, one child at a time, and afterwards selects the rows that failed so that they can be
// retried.
void FirmwarePage::runUpdate()
{
    if (!prepareUtilityRun())
        return;
    // Everything the run needs is taken now; the rows are found again by address.
    const QString path = firmwarePathEdit->text();
    const QString source = sourceInterface ? sourceInterface() : QString();
    // Snapshot of the file's tag, so that finishUpload writes the version this run started with,
    // even if firmwareTargetTag changes later.
    uploadTargetTag = firmwareTargetTag;
    QStringList addresses;
    {
        // selectedIndexes gives one index per selected cell, so a whole selected row appears four
        // times; duplicates are dropped and the rows are sorted so that uploads go in table order.
        QList<int> rows;
        for (const QModelIndex& index : firmwareTable->selectionModel()->selectedIndexes())
            if (!rows.contains(index.row()))
                rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        for (int row : rows)
            if (QTableWidgetItem* ipItem = firmwareTable->item(row, kIpColumn))
                addresses.append(ipItem->text());
    }

    uploadInProgress = true;
    setUtilityRunning(true);
    uploadButton->setText(QStringLiteral("Upload in Progress..."));
    // Clears every address's counters and parsers from the last run and turns every bar back to
    // blue 0%, so older Done, Skipped or Failed marks disappear.
    resetProgressBars();
    uploadFailed = false;

    // Each pass waits for its child to end before the next address is started, so only one utility
    // holds the port at a time.
    for (const QString& ip : addresses) {
        const int row = firmwareRowOf(ip);
        QProgressBar* bar = progressBarOf(ip);
        // A row that has disappeared is skipped without counting as a failure.
        if (row < 0 || !bar)
            continue; // the row is gone
        const QTableWidgetItem* versionItem = firmwareTable->item(row, kVersionColumn);
        const QString version = versionItem ? versionItem->text() : QString();
        qDebug() << "target :" << uploadTargetTag;
        qDebug() << "device :" << QStringLiteral("v") + version;
        // skipsAsUpToDate decides from the file's tag, the row's version and the checkbox; a
        // skipped row is shown green as "Version Skipped" and no child is started for it.
        if (skipsAsUpToDate(uploadTargetTag, version, skipVersionCheckBox->isChecked())) {
            setUploadBarLook(bar, UploadBarLook::Skipped);
            continue;
        }
        if (!isStrictDottedQuad(ip)) {
            qDebug() << "Not an address to upload to:" << ip;
            uploadFailed = true;
            markUploadFailed(ip);
            continue;
        }

        // A fresh parser for this address, so no partial line or block count carries over from an
        // earlier run.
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
        // finishUpload takes the exit result along with whatever output is still pending, and
        // decides the row's final mark.
        finishUpload(ip, runner.exitedCleanly());
    }

    uploadInProgress = false;
    setUtilityRunning(false);
    uploadButton->setText(QStringLiteral("Upload to Fixtures"));

    // The bar's format text is the only per-row record of failure. A bar that was marked failed by
    // a stall and then succeeded has already been turned to Done by finishUpload, so only rows
    // that really failed are selected for a retry.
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

void FirmwarePage::updateProgressBar(const QString& output, const QString& ip)
{
    qDebug() << "Processing output for IP:" << ip;
    qDebug() << "Output received:" << output;
    // outputArrived is true, so this piece restarts the stall timer.
    applyUploadStep(ip, uploadOutputs[ip].feed(output), true);
}

// The first step for an address sets its counters to 0; dashes add up across pieces and the first
// nonzero block count is stored. For example, a block count of 200 arriving after 40 dashes sets
// the range to 0..200 with the value at 40.
void FirmwarePage::applyUploadStep(const QString& ip, const UploadOutputStep& step, bool outputArrived)
{
    if (!blockCounts.contains(ip)) {
        blockCounts[ip] = 0;
        uploadProgress[ip] = 0;
    }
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

    // markUploadDone sets the bar to the stored block count and removes the stall timer, so no
    // stall can mark this run afterwards.
    if (step.succeeded) {
        qDebug() << "'# Firmware uploaded successfully' detected for IP:" << ip;
        markUploadDone(ip);
        return;
    }
    // The final step from finishUpload comes after the child has ended, so it starts no timer.
    if (!outputArrived)
        return;
    // timers[ip] puts a null entry in the map on first use, and the reference lets the new timer
    // be stored there. Because the single shot is restarted on every piece, it fires only after
    // 5000 ms with no output.
    QTimer*& timer = timers[ip];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, ip] { onUploadStalled(ip); }, Qt::DirectConnection);
    }
    timer->start(kStallMs);
}

// Only a bar that has moved but not reached its maximum is marked. With the range at 0..200, a
// value of 0 (no dashes yet) or 200 leaves the bar alone, while 120 turns it red as "Upload
// Failed".
void FirmwarePage::onUploadStalled(const QString& ip)
{
    QProgressBar* bar = progressBarOf(ip);
    if (!bar)
        return;
    if (bar->value() > 0 && bar->value() < bar->maximum()) {
        qDebug() << "Upload stuck for IP:" << ip;
        // Marked now; the end of the run decides whether it stays failed.
        setUploadBarLook(bar, UploadBarLook::Failed);
        firmwareTable->horizontalHeader()->setStretchLastSection(true);
    }
}

// Takes the pending last line first, then stops the stall timer so that a late timeout cannot mark
// a run that has ended. Success needs both the success line and a clean exit; anything else marks
// the row failed and sets uploadFailed.
void FirmwarePage::finishUpload(const QString& ip, bool exitedCleanly)
{
    UploadOutputParser& output = uploadOutputs[ip];
    applyUploadStep(ip, output.finish(), false);
    if (QTimer* timer = timers.value(ip))
        timer->stop();
    // Skips marking when the success line already arrived with a piece and applyUploadStep marked
    // the row Done.
    if (output.succeeded() && exitedCleanly) {
        QProgressBar* bar = progressBarOf(ip);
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

// The bar is filled to the stored block count, which is 0 when none became known. The timer is
// taken out of the map, so a later run for this address creates a new one.
void FirmwarePage::markUploadDone(const QString& ip)
{
    QProgressBar* bar = progressBarOf(ip);
    if (!bar)
        return;
    setUploadBarLook(bar, UploadBarLook::Done);
    if (QTimer* timer = timers.take(ip)) {
        timer->stop();
        timer->deleteLater();
    }
    bar->setValue(blockCounts.value(ip));
    firmwareTable->horizontalHeader()->setStretchLastSection(true);
}

void FirmwarePage::markUploadFailed(const QString& ip)
{
    if (QProgressBar* bar = progressBarOf(ip)) {
        setUploadBarLook(bar, UploadBarLook::Failed);
        firmwareTable->horizontalHeader()->setStretchLastSection(true);
    }
}

// Linear scan by IP text, so duplicate addresses always resolve to the first matching row.
int FirmwarePage::firmwareRowOf(const QString& ip) const
{
    for (int row = 0; row < firmwareTable->rowCount(); ++row) {
        const QTableWidgetItem* ipItem = firmwareTable->item(row, kIpColumn);
        if (ipItem && ipItem->text() == ip)
            return row;
    }
    return -1;
}

QProgressBar* FirmwarePage::progressBarOf(const QString& ip) const
{
    const int row = firmwareRowOf(ip);
    // Null when the row is gone or its cell holds no progress bar.
    return row < 0 ? nullptr : qobject_cast<QProgressBar*>(firmwareTable->cellWidget(row, kProgressColumn));
}

// Stall timers are kept across runs; only the counters and parsers are cleared, and
// applyUploadStep recreates the counters on an address's first step.
void FirmwarePage::resetProgressBars()
{
    blockCounts.clear();
    uploadProgress.clear();
    uploadOutputs.clear();
    for (int row = 0; row < firmwareTable->rowCount(); ++row)
        if (auto* bar = qobject_cast<QProgressBar*>(firmwareTable->cellWidget(row, kProgressColumn)))
            setUploadBarLook(bar, UploadBarLook::Reset);
}

