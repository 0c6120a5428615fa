#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

// Builds small ALF files for the tests: a 1060-byte header written field by
// field, high byte first, followed by the data bytes.
struct AlfSpec {
    quint16 version = 0x0117;
    QByteArray name = "Test firmware";
    QList<quint16> oemTable = {0x1234}; // written from entry 0; the rest stays 0
    QByteArray data;                    // data area, even length
    bool autoChecksum = true;
    quint16 checksum = 0;
    bool autoLength = true;
    quint32 dataLength = 0;
};

inline quint16 alfTestChecksum(const QByteArray& data)
{
    quint32 sum = 0;
    for (int i = 0; i + 1 < data.size(); i += 2)
        sum += quint8(data[i]) | (quint32(quint8(data[i + 1])) << 8);
    return quint16(~sum);
}

inline QByteArray makeAlf(const AlfSpec& s)
{
    QByteArray h(1060, '\0');
    const quint16 sum = s.autoChecksum ? alfTestChecksum(s.data) : s.checksum;
    h[0] = char(sum >> 8);
    h[1] = char(sum & 0xFF);
    h[2] = char(s.version >> 8);
    h[3] = char(s.version & 0xFF);
    for (int i = 0; i < s.name.size() && i < 30; ++i)
        h[4 + i] = s.name[i];
    for (int i = 0; i < s.oemTable.size() && i < 256; ++i) {
        h[34 + 2 * i] = char(s.oemTable[i] >> 8);
        h[35 + 2 * i] = char(s.oemTable[i] & 0xFF);
    }
    const quint32 len = s.autoLength ? quint32(s.data.size() / 2) : s.dataLength;
    h[1056] = char(len >> 24);
    h[1057] = char((len >> 16) & 0xFF);
    h[1058] = char((len >> 8) & 0xFF);
    h[1059] = char(len & 0xFF);
    return h + s.data;
}

// Data of n words with a recognisable pattern.
inline QByteArray patternData(int words, int seed = 1)
{
    QByteArray d(words * 2, '\0');
    for (int i = 0; i < d.size(); ++i)
        d[i] = char((i * 7 + seed * 13 + (i >> 8)) & 0xFF);
    return d;
}

// Writes a test file, replacing any earlier one.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}
