#include "artrdm.h"

#include "device-info.h"

namespace artrdm {

bool isValidUid(const QString& uid)
{
    if (uid.size() != 12)
        return false;
    for (QChar c : uid) {
        const char16_t u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex)
            return false;
    }
    return true;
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

    QByteArray d = ARTNET_ID;
    d.append('\0');
    d.append(char(OpRdm & 0xFF)).append(char(OpRdm >> 8));
    d.append(char(0x00)).append(char(0x0E));             // protocol version 14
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
    d.append(char(pid >> 8)).append(char(pid & 0xFF));
    d.append(char(parameterData.size()));
    d.append(parameterData);
    const quint16 sum = checksum(d);
    d.append(char(sum >> 8)).append(char(sum & 0xFF));
    return d;
}

} // namespace artrdm
