/*
 * Checks the DeviceInfo record with compareRecords. A blank record from createBlankDeviceInfo is
 * compared with a value-initialised one, and copies and moves of a fully set record with the
 * original. The ARTNET_ID bytes are checked, and a QList<DeviceInfo> is passed through a QVariant
 * after registerDeviceInfoMetaTypes.
 */
#include <QtTest>

#include "artrdm.h"
#include "device-info.h"
#include "device-records.h"
#include "test-main.h"

class TestDeviceInfo : public QObject {
    Q_OBJECT
private slots:
    void blankEqualsValueInitialised();
    void copyAndMoveCarryEveryField();
    void artnetId();
    void metaTypesTravelInVariants();
};

namespace {
DeviceInfo filled()
{
    // Every field gets a value other than its default, so a field that a copy or move loses shows
    // up as a mismatch.
    DeviceInfo d{};
    d.uid = "7a7000000001";
    d.ipAddress = "2.0.0.10";
    d.universe = 0x1234;
    d.personalityNames = QStringList{"Mode 1", "Mode 2"};
    d.personalityFootprints = QStringList{"8", "16"};
    d.dmxFootprint = 16;
    d.currentPersonality = 2;
    d.personalityCount = 2;
    d.dmxStartAddress = 300;
    d.shortName = "short";
    d.longName = "long";
    d.deviceModel = "Model";
    d.protocol = "sACN";
    d.mergeMode = "LTP";
    d.subnetMask = "255.0.0.0";
    d.macAddress = "00:11:22:33:44:55";
    d.firmwareVersion = "1.2.3";
    d.failSafeMode = 3;
    d.controlChannel = 1;
    d.shortNameBytes = "short";
    d.longNameBytes = "lon\xe7";
    return d;
}
} // namespace

void TestDeviceInfo::blankEqualsValueInitialised()
{
    const DeviceInfo blank = createBlankDeviceInfo();
    const DeviceInfo value{};
    compareRecords(blank, value);
    // QString equality treats null and empty as equal, so compareRecords alone cannot tell them
    // apart. Each string is therefore checked to be empty and also not null.
    for (const QString* s : {&blank.uid, &blank.ipAddress, &blank.shortName, &blank.longName, &blank.deviceModel,
                             &blank.protocol, &blank.mergeMode, &blank.subnetMask, &blank.macAddress,
                             &blank.firmwareVersion}) {
        QVERIFY(s->isEmpty());
        QVERIFY(!s->isNull());
    }
    QVERIFY(blank.shortNameBytes.isEmpty());
    QVERIFY(blank.longNameBytes.isEmpty());
}

void TestDeviceInfo::copyAndMoveCarryEveryField()
{
    const DeviceInfo original = filled();
    DeviceInfo copy(original);
    compareRecords(copy, original);
    DeviceInfo assigned{};
    assigned = original;
    compareRecords(assigned, original);
    // copy has already been compared, so moving from it changes nothing that later checks use.
    DeviceInfo moved(std::move(copy));
    compareRecords(moved, original);
    DeviceInfo moveAssigned{};
    moveAssigned = std::move(assigned);
    compareRecords(moveAssigned, original);
}

void TestDeviceInfo::artnetId()
{
    QCOMPARE(ARTNET_ID.size(), 7);
    QCOMPARE(ARTNET_ID, QByteArray::fromHex("4172742d4e6574"));
    // ARTNET_ID holds the seven identifier bytes without a terminator. Appending one zero gives
    // the eight bytes a datagram starts with.
    QByteArray id = ARTNET_ID;
    id.append('\0');
    QCOMPARE(id, QByteArray("Art-Net\0", 8));
}

void TestDeviceInfo::metaTypesTravelInVariants()
{
    registerDeviceInfoMetaTypes();
    const QList<DeviceInfo> list{filled()};
    const QVariant v = QVariant::fromValue(list);
    QVERIFY(v.canConvert<QList<DeviceInfo>>());
    compareRecords(v.value<QList<DeviceInfo>>().first(), list.first());
    // Registration must also make the list type known under this exact name.
    QVERIFY(QMetaType::fromName("QList<DeviceInfo>").isValid());
}

CORVANE_TEST_MAIN_CORE(TestDeviceInfo)
#include "test_device_info.moc"
