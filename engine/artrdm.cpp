#include "artrdm.h"

#include "artnet-protocol.h"

namespace artrdm {

bool isHexText(const QString& text)
{
    if (text.size() % 2 != 0)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

bool isValidUid(const QString& uid)
{
    return uid.size() == 12 && isHexText(uid);
}

quint16 checksum(const QByteArray& datagram)
{
    // 0xCD = START code 0xCC (never sent over Art-Net) + sub-start code 0x01.
    quint32 sum = 0xCD;
    for (int i = 25; i < datagram.size(); ++i)
        sum += static_cast<quint8>(datagram.at(i));
    return static_cast<quint16>(sum & 0xFFFF);
}

QByteArray buildRequest(const QString& uid, quint16 universe, quint8 commandClass,
                        quint16 pid, const QByteArray& parameterData)
{
    // The message length byte counts 24 + PDL slots and must fit in one byte.
    if (!isValidUid(uid) || parameterData.size() > 231)
        return {};

    QByteArray d = artnet::header(artnet::OpRdm);
    d.append(char(0x01));                                // RDM version 1.0
    d.append(QByteArray(8, '\0'));                       // Filler2, Spare1..7
    d.append(char((universe >> 8) & 0xFF));              // Net
    d.append(char(0x00));                                // ArProcess
    d.append(char(universe & 0xFF));                     // Address
    d.append(char(0x01));                                // sub-start code
    d.append(char(24 + parameterData.size()));           // message length
    d.append(QByteArray::fromHex(uid.toLatin1()));       // destination UID
    d.append(controllerUid());                           // source UID
    d.append(char(0x00));                                // transaction number
    d.append(char(0x01));                                // port ID
    d.append(char(0x00));                                // message count
    d.append(char(0x00)).append(char(0x00));             // root device
    d.append(char(commandClass));
    artnet::appendBigEndian16(d, pid);
    d.append(char(parameterData.size()));
    d.append(parameterData);
    artnet::appendBigEndian16(d, checksum(d));
    return d;
}

} // namespace artrdm
