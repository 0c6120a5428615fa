#pragma once

// Reply datagrams as fixtures send them, assembled field by field for the
// discovery tests, and a capture of the debug lines the engine writes.

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace replies {

inline QByteArray header(quint16 opCode)
{
    QByteArray d("Art-Net", 8);   // includes the terminating zero
    d.append(char(opCode & 0xFF)).append(char(opCode >> 8));
    return d;
}

inline QByteArray ipv4(const QString& text)
{
    const quint32 a = QHostAddress(text).toIPv4Address();
    QByteArray b;
    b.append(char(a >> 24)).append(char(a >> 16)).append(char(a >> 8)).append(char(a));
    return b;
}

inline void put(QByteArray& d, int at, const QByteArray& bytes)
{
    for (int i = 0; i < bytes.size(); ++i)
        d[at + i] = bytes[i];
}

struct PollReply {
    QString ip = QStringLiteral("2.0.0.10");
    quint8 netSwitch = 0;
    quint8 subSwitch = 0;
    quint8 swOut = 1;
    QByteArray shortName = "Fixture";
    QByteArray longName = "Fixture long name";
    quint8 goodOutputA = 0x80;
    QByteArray mac = QByteArray::fromHex("0a1b2c3d4e5f");
    int size = 239;
};

inline QByteArray pollReply(const PollReply& r)
{
    QByteArray d = header(0x2100);
    d.resize(r.size < 239 ? 239 : r.size, '\0');
    put(d, 10, ipv4(r.ip));
    d[14] = char(0x36);
    d[15] = char(0x19);
    d[18] = char(r.netSwitch);
    d[19] = char(r.subSwitch);
    put(d, 26, r.shortName.left(18));
    put(d, 44, r.longName.left(64));
    d[182] = char(r.goodOutputA);
    d[190] = char(r.swOut);
    put(d, 201, r.mac);
    d.resize(r.size);
    return d;
}

inline QByteArray ipProgReply(const QString& ip, const QString& mask, int size = 34)
{
    QByteArray d = header(0xF900);
    d.append(char(0)).append(char(14));
    d.resize(34, '\0');
    put(d, 16, ipv4(ip));
    put(d, 20, ipv4(mask));
    d[24] = char(0x19);
    d[25] = char(0x36);
    d.resize(size);
    return d;
}

// ArtTodData with the given UIDs (hex text each), UidCount = their number.
inline QByteArray todData(const QStringList& uids, quint16 universe = 1, int size = -1)
{
    QByteArray d = header(0x8100);
    d.append(char(0)).append(char(14));          // ProtVer
    d.append(char(1));                           // RdmVer
    d.append(char(1));                           // Port
    d.append(QByteArray(6, '\0'));               // Spare
    d.append(char(0));                           // BindIndex
    d.append(char(universe >> 8));               // Net
    d.append(char(0));                           // TodFull
    d.append(char(universe & 0xFF));             // Address
    d.append(char(uids.size() >> 8)).append(char(uids.size() & 0xFF)); // UidTotal
    d.append(char(0));                           // BlockCount
    d.append(char(uids.size()));                 // UidCount
    for (const QString& u : uids)
        d.append(QByteArray::fromHex(u.toLatin1()));
    if (size >= 0)
        d.resize(size, '\0');
    return d;
}

// ArtTodData with CommandResponse TodNak and no UIDs, as a node sends while
// its discovery of the line runs.
inline QByteArray todNak(quint16 universe = 1)
{
    QByteArray d = todData({}, universe);
    d[22] = char(0xFF);
    return d;
}

struct RdmReply {
    quint16 pid = 0x0060;
    QByteArray pd;
    quint8 responseType = 0x00;       // ACK
    QString uid = QStringLiteral("7a7000000001");
    quint16 universe = 1;
    int checksumDelta = 0;            // added to the right checksum
    int pdlOverride = -1;             // a PDL that differs from pd.size()
    int messageLengthOverride = -1;
    bool withChecksum = true;
};

inline QByteArray rdmReply(const RdmReply& r)
{
    QByteArray d = header(0x8300);
    d.append(char(0)).append(char(14));
    d.append(char(1));                           // RdmVer
    d.append(QByteArray(8, '\0'));
    d.append(char(r.universe >> 8));
    d.append(char(0));
    d.append(char(r.universe & 0xFF));
    d.append(char(0x01));                        // sub-start code
    const int pdl = r.pdlOverride >= 0 ? r.pdlOverride : r.pd.size();
    d.append(char(r.messageLengthOverride >= 0 ? r.messageLengthOverride : 24 + pdl));
    d.append(QByteArray::fromHex("7a70dc44150a"));   // to the controller
    d.append(QByteArray::fromHex(r.uid.toLatin1()));  // from the fixture
    d.append(char(0));                           // transaction number
    d.append(char(r.responseType));
    d.append(char(0));                           // message count
    d.append(char(0)).append(char(0));           // root device
    d.append(char(0x21));                        // GET_COMMAND_RESPONSE
    d.append(char(r.pid >> 8)).append(char(r.pid & 0xFF));
    d.append(char(pdl));
    d.append(r.pd);
    if (r.withChecksum) {
        quint32 sum = 0xCD;
        for (int i = 25; i < d.size(); ++i)
            sum += quint8(d.at(i));
        sum += quint32(r.checksumDelta);
        d.append(char((sum >> 8) & 0xFF)).append(char(sum & 0xFF));
    }
    return d;
}

// DEVICE_INFO parameter data (19 bytes).
inline QByteArray deviceInfoData(quint8 personalityCount, quint8 currentPersonality = 1,
                                 quint16 startAddress = 1, quint16 footprint = 8,
                                 const QByteArray& version = QByteArray::fromHex("01020300"))
{
    QByteArray pd;
    pd.append(char(0x01)).append(char(0x00));    // RDM protocol version
    pd.append(char(0x01)).append(char(0x01));    // model ID
    pd.append(char(0x01)).append(char(0x01));    // product category
    pd.append(version.left(4));                  // software version ID
    pd.append(char(footprint >> 8)).append(char(footprint & 0xFF));
    pd.append(char(currentPersonality)).append(char(personalityCount));
    pd.append(char(startAddress >> 8)).append(char(startAddress & 0xFF));
    pd.append(char(0)).append(char(0));          // sub-device count
    pd.append(char(0));                          // sensor count
    return pd;
}

inline QByteArray personalityData(quint8 personality, quint16 footprint, const QByteArray& text)
{
    QByteArray pd;
    pd.append(char(personality)).append(char(footprint >> 8)).append(char(footprint & 0xFF));
    pd.append(text);
    return pd;
}

} // namespace replies
