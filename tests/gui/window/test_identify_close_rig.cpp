// Fixtures are not left locating when the program ends: the window program's
// own `main` runs in a child process against five simulated fixtures, finds
// them, puts two into locate with real clicks on the rows and the identify
// button, and then ends, by closing its window or through the logging switch's
// restart, with identify on or its turn-off pass still pending. Once the child
// process has ended, the simulator's journal shows what every fixture got.
// Runs in the rig only.
#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include "main-window.h"
#include "app-seams.h"
#include "child-lines.h"
#include "device-info.h"
#include "devices-page-access.h"
#include "main-window-access.h"
#include "modal-answerer.h"
#include "rdm-eventlog.h"
#include "rig-client.h"
#include "settings.h"
#include "startup.h"
#include "window-rig.h"
#include "test-main.h"

#define main corvaneGuiMain
#include "main.cpp"
#undef main

namespace {

const QStringList kFixtures{"2.0.0.10", "2.0.0.11", "2.0.0.12", "2.0.0.13", "2.0.0.14"};
const QStringList kLocated{"2.0.0.10", "2.0.0.12"};

// What the user does in the child, step by step, once the event loop runs.
class Driver : public QObject {
public:
    explicit Driver(const QString& mode) : QObject(qApp), m_mode(mode), m_answerer(new ModalAnswerer(this))
    {
        // A discovery this quick raises "Network Interference": closed.
        connect(&m_tick, &QTimer::timeout, this, [this] { step(); });
        m_tick.start(20);
    }

private:
    MainWindow* window() const
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* main = qobject_cast<MainWindow*>(w))
                return main;
        }
        return nullptr;
    }

    void step()
    {
        MainWindow* w = window();
        if (!w)
            return;
        MainWindowTestAccess a{w};
        DevicesPageTestAccess dp{w};
        QTableWidget* t = dp.table();
        // The first discovery has shown the five fixtures under their heading.
        if (a.discoveryRunning() || t->rowCount() != 6)
            return;
        m_tick.stop();

        for (const QString& ip : kLocated) {
            const int row = windowrig::rowOfIp(t, ip);
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                              t->visualRect(t->model()->index(row, 2)).center());
        }
        QTest::mouseClick(a.identifyButton(), Qt::LeftButton);
        printLine(QStringLiteral("identify=%1").arg(a.identifyEnabled()));

        if (m_mode == QLatin1String("off")) {
            QTest::mouseClick(a.identifyButton(), Qt::LeftButton);
            printLine(QStringLiteral("identify=%1").arg(a.identifyEnabled()));
            QTimer::singleShot(1000, this, [this] { end(); });
        } else {
            end();
        }
    }

    void end()
    {
        MainWindow* w = window();
        MainWindowTestAccess a{w};
        // The turn-off pass has not come yet: what follows is the ending's own.
        printLine(QStringLiteral("pending=%1").arg(a.identify()->turnOffPending()));
        if (m_mode == QLatin1String("restart")) {
            m_answerer->answer(QMessageBox::Yes);
            QTest::mouseClick(a.loggingButton(), Qt::LeftButton);
        } else {
            w->close();
        }
    }

    QString m_mode;
    ModalAnswerer* m_answerer;
    QTimer m_tick;
};

int childMain(int argc, char** argv)
{
    appseams::setStartDetached([](const QString&, const QStringList&, const QString&) {
        printLine(QStringLiteral("restarted"));
        return true;
    });
    appseams::setOpenUrl([](const QUrl&) { return true; });
    qAddPreRoutine([] {
        QTimer::singleShot(0, qApp, [] { new Driver(qEnvironmentVariable("CORVANE_IDENTIFY_END")); });
    });
    const int rc = corvaneGuiMain(argc, argv);
    printLine(QStringLiteral("returned=%1").arg(rc));
    return 0;
}

} // namespace

class TestIdentifyCloseRig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void programEnds_data();
    void programEnds();

private:
    RigClient rig;
};

void TestIdentifyCloseRig::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("CORVANE_RIG_CONTROL"), "runs only under tools/rig");
    QVERIFY2(rig.isAvailable(), qPrintable(rig.lastError()));
}

void TestIdentifyCloseRig::programEnds_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("output");
    QTest::newRow("window closed, identify on")
        << "on" << QStringList{"identify=1", "pending=0", "returned=0"};
    QTest::newRow("window closed 1 s after identify off")
        << "off" << QStringList{"identify=1", "identify=0", "pending=1", "returned=0"};
    QTest::newRow("logging switch's restart, identify on")
        << "restart" << QStringList{"identify=1", "pending=0", "restarted", "returned=0"};
}

void TestIdentifyCloseRig::programEnds()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, output);

    QVERIFY(rig.load(QStringLiteral(CORVANE_SOURCE_DIR "/tests/rigs/patch.json")));
    QSettings(settingsOrganisation(), settingsApplication()).clear();
    rig.clearJournal();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_IDENTIFY_END"), mode);
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(QDir::currentPath());
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(120000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(errors));
    QCOMPARE(printedLines(child), output);

    // The process has ended: whatever reached the fixtures was sent before.
    QVERIFY(rig.request(QJsonObject{{"cmd", "sync"}}).value("ok").toBool());
    const QList<QJsonObject> journal = rig.journal();
    for (const QString& ip : kFixtures) {
        // Switched on: locate to the two selected, normal to the others; then
        // the ending's normal indication to every fixture, once.
        const QString first = kLocated.contains(ip) ? QStringLiteral("0x04") : QStringLiteral("0x02");
        QCOMPARE(windowrig::indications(journal, ip), (QStringList{first, QStringLiteral("0x02")}));
        QCOMPARE(rig.fixture(ip).value("locate").toBool(), false);
    }
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsEmpty("CORVANE_IDENTIFY_END"))
        return childMain(argc, argv);
    testenv::isolate();
    QApplication app(argc, argv);
    TestIdentifyCloseRig tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "test_identify_close_rig.moc"
