// The progress bar looks of the firmware table, under the window's own style
// sheet: the colour is checked on pixels of a grabbed bar, not only on a property.
#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QtTest>

#include "bar-pixels.h"
#include "test-main.h"
#include "upload-bar.h"

Q_DECLARE_METATYPE(UploadBarLook)

class TestUploadBar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void looks_data();
    void looks();
    void resetEmptiesTheBar();

private:
    QWidget m_window;
    QProgressBar* m_bar = nullptr;
};

void TestUploadBar::initTestCase()
{
    QFile qss(QStringLiteral(":/res/ui-colors.qss"));
    QVERIFY(qss.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(qss.readAll());
    QVERIFY(sheet.contains(QLatin1String("QProgressBar::chunk")));
    m_window.setStyleSheet(sheet);
    auto* layout = new QVBoxLayout(&m_window);
    m_bar = new QProgressBar(&m_window);
    layout->addWidget(m_bar);
    m_window.resize(300, 60);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
}

void TestUploadBar::looks_data()
{
    QTest::addColumn<UploadBarLook>("look");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("running") << UploadBarLook::Reset << "%p%" << QColor(Qt::blue);
    QTest::newRow("skipped") << UploadBarLook::Skipped << "Version Skipped" << QColor(Qt::green);
    QTest::newRow("success") << UploadBarLook::Done << "Upload Successful" << QColor(Qt::green);
    QTest::newRow("failure") << UploadBarLook::Failed << "Upload Failed" << QColor(Qt::red);
}

void TestUploadBar::looks()
{
    QFETCH(UploadBarLook, look);
    QFETCH(QString, text);
    QFETCH(QColor, colour);

    m_bar->setRange(0, 10);
    m_bar->setValue(8); // the grey of a new bar must not show through
    setUploadBarLook(m_bar, look);
    if (look == UploadBarLook::Reset)
        m_bar->setValue(6); // an upload under way
    QCOMPARE(m_bar->format(), text);
    QCOMPARE(m_bar->palette().color(QPalette::Highlight), colour);
    QVERIFY2(filledPixelsOf(m_bar, colour) > 20, "the chunk does not show the look's colour");
    // The window's own chunk colour is gone.
    QCOMPARE(filledPixelsOf(m_bar, QColor(0xA3, 0xBE, 0x8C)), 0);
}

void TestUploadBar::resetEmptiesTheBar()
{
    m_bar->setRange(0, 7);
    m_bar->setValue(5);
    setUploadBarLook(m_bar, UploadBarLook::Failed);
    setUploadBarLook(m_bar, UploadBarLook::Reset);
    QCOMPARE(m_bar->value(), 0);
    QCOMPARE(m_bar->maximum(), 7);
    QCOMPARE(m_bar->format(), QStringLiteral("%p%"));
    setUploadBarLook(m_bar, UploadBarLook::Done);
    QCOMPARE(m_bar->value(), 0); // the other looks keep the value
}

CORVANE_TEST_MAIN(TestUploadBar)
#include "test_upload_bar.moc"
