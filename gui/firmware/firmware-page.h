#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>

#include "control-locks.h"
#include "firmware-output.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

// The firmware update tab: the file and its target version, the fixtures the
// utility finds for it, and one upload run per fixture with its progress bar.
// Each run is a corvane-artnet child that needs port 6454 for itself; the
// shell learns of it through utilityRunStarting and utilityRunningChanged and
// hands back the window's lock state, which this page applies to its controls.
class FirmwarePage : public QWidget {
    Q_OBJECT
    friend struct FirmwarePageTestAccess;

public:
    explicit FirmwarePage(QWidget* parent = nullptr);

    // Puts a firmware file path into the path field (the field then reads its version).
    void setFilePath(QString path);
    // Where the utility sends from: asked at the start of every run, so that a
    // run always uses the interface entry the shell's list shows then.
    void setSourceInterface(std::function<QString()> currentEntry);
    // Applies the window's lock state to this page's controls, on top of
    // their own rules (a selection for Upload, rows for Select All).
    void applyLocks(const locks::State& state);
    // Asked first when the window closes: while an upload runs the window
    // stays open, and the user is told why.
    bool refuseClose();

signals:
    // A run is about to start: the shell switches RDM traffic off, since the
    // utility needs port 6454.
    void utilityRunStarting();
    // A run has started or ended; the shell locks or unlocks what the run needs.
    void utilityRunningChanged(bool running);

private slots:
    void runDiscovery();
    void runUpdate();
    void getVersion();
    void browseFile();
    void selectAllCells(int index);
    void selectAllDevices();
    void updateProgressBar(const QString& output, const QString& ip);
    void addDeviceToTable(const QString& name, const QString& ip, const QString& version);
    void updateInputEnableState();

private:
    // The bracket of every run: tells the shell, which hands its lock state back.
    void setUtilityRunning(bool running);
    void resetProgressBars();
    // The discovery run's output handler: rows for the fixtures that need the file.
    void parseDiscoveryOutput(DiscoveryOutputParser& parser, const QString& output);
    // A stall timer's timeout: no output for 5000 ms while the bar had moved.
    void onUploadStalled(const QString& ip);
    // Whether a utility run may start now (none running, a file chosen); the
    // shell switches RDM traffic off first.
    bool prepareUtilityRun();
    void applyUploadStep(const QString& ip, const UploadOutputStep& step, bool outputArrived);
    // The end of one fixture's upload decides its mark: success needs the
    // success line and exit status 0.
    void finishUpload(const QString& ip, bool exitedCleanly);
    void markUploadDone(const QString& ip);
    void markUploadFailed(const QString& ip);
    int firmwareRowOf(const QString& ip) const;  // the first row showing this address, or -1
    QProgressBar* progressBarOf(const QString& ip) const;

    QPushButton* discoverFixturesButton = nullptr;
    QPushButton* uploadButton = nullptr;
    QPushButton* browseButton = nullptr;
    QPushButton* selectAllFixturesButton = nullptr;
    QLineEdit* firmwarePathEdit = nullptr;
    QLabel* skipVersionLabel = nullptr;
    QLabel* targetVersionLabel = nullptr;
    QCheckBox* skipVersionCheckBox = nullptr;
    QTableWidget* firmwareTable = nullptr;

    // The window's lock state as the shell last handed it over.
    locks::State lockState;
    // A corvane-artnet child runs: it needs port 6454, so nothing re-opens the
    // engine's socket, and only the end of the run unlocks the controls again.
    bool firmwareChildRunning = false;
    std::function<QString()> sourceInterface;
    bool uploadFailed = false;
    QMap<QString, int> blockCounts;     // block count per fixture IP
    QMap<QString, int> uploadProgress;  // "-" characters seen per fixture IP
    QString lastDirectory;
    bool uploadInProgress = false;
    QString firmwareTargetTag;                        // "v1.10.0" of the file; empty when unreadable
    QString uploadTargetTag;                          // the tag as the running upload run took it
    QMap<QString, UploadOutputParser> uploadOutputs;  // the output of each fixture's upload run
    QMap<QString, QTimer*> timers;                    // stall timers per fixture IP, reused across runs
};
