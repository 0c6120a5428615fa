#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One discovered fixture. A plain value: copied into the window's caches and
// handed by reference to the change operations, which keep it current.
struct DeviceInfo {
    QString uid;                        // 12 lower-case hex digits, empty until ArtTodData
    QString ipAddress;                  // dotted decimal, from ArtPollReply
    quint16 universe;                   // 15-bit Port-Address
    QStringList personalityNames;       // entry i describes personality i + 1
    QStringList personalityFootprints;  // decimal text, same index as the names
    quint16 dmxFootprint;
    quint8 currentPersonality;          // 1-based, 0 until known
    quint8 personalityCount;
    quint16 dmxStartAddress;
    QString shortName;
    QString longName;
    QString deviceModel;
    QString protocol;                   // "ArtNet" or "sACN"
    QString mergeMode;                  // "HTP" or "LTP"
    QString subnetMask;
    QString macAddress;                 // "AA:BB:CC:DD:EE:FF"
    QString firmwareVersion;            // "%1.%2.%3"
    quint8 failSafeMode;
    quint8 controlChannel;              // 1 = on
    // The names' bytes as the fixture holds them: its field up to the first
    // zero byte. While shortName or longName still reads as these bytes, an
    // ArtAddress hands them back unchanged (a name cut inside a character, or
    // not UTF-8 at all, included); a name given another text goes as UTF-8.
    QByteArray shortNameBytes;
    QByteArray longNameBytes;
};

Q_DECLARE_METATYPE(DeviceInfo)

// A record with every string empty (not null), empty lists and byte arrays,
// and zero numbers.
DeviceInfo createBlankDeviceInfo();

// Registers DeviceInfo and QList<DeviceInfo> for queued signals and QVariant.
void registerDeviceInfoMetaTypes();

// The Art-Net packet identifier, without its terminating zero byte.
static const QByteArray ARTNET_ID = QByteArrayLiteral("Art-Net");
