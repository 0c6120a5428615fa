// Draws the window's icons: res/icons/logo.ico (six 32-bit images) and the
// three 50x50 PNGs. Run once by hand; the results are committed.
//   make-icons <res/icons directory>

#include <QColor>
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

namespace {

// Every coordinate is a fraction of size, so each icon size is drawn at its own resolution instead
// of being scaled. For example, at 16 px the lamp head spans 2.24 to 7.68 px.
QImage logo(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2E, 0x34, 0x40));
    // The disc fills the whole square, and the corners keep the transparent fill.
    p.drawEllipse(QRectF(0, 0, s, s));
    // A beam from a lamp head, in the window's accent colours.
    QPainterPath beam;
    beam.moveTo(s * 0.30, s * 0.30);
    beam.lineTo(s * 0.85, s * 0.62);
    beam.lineTo(s * 0.62, s * 0.85);
    beam.closeSubpath();
    p.setBrush(QColor(0xEB, 0xCB, 0x8B));
    p.drawPath(beam);
    // The lamp head is drawn after the beam so that it covers the beam's apex at (0.30s, 0.30s),
    // which lies inside this circle (centre 0.31s, radius 0.17s).
    p.setBrush(QColor(0x81, 0xA1, 0xC1));
    p.drawEllipse(QRectF(s * 0.14, s * 0.14, s * 0.34, s * 0.34));
    return img;
}

// The on state gives a yellow bulb with four rays, and the off state a grey bulb without rays.
QImage identify(bool on)
{
    QImage img(50, 50, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor bulb = on ? QColor(0xEB, 0xCB, 0x8B) : QColor(0x4C, 0x56, 0x6A);
    p.setPen(QPen(QColor(0xD8, 0xDE, 0xE9), 2));
    p.setBrush(bulb);
    p.drawEllipse(QRectF(13, 6, 24, 24));
    // The base uses the same pen and brush and starts at y=30, where the bulb circle ends.
    p.drawRect(QRectF(19, 30, 12, 10));
    if (on) {
        p.setPen(QPen(QColor(0xEB, 0xCB, 0x8B), 3));
        p.drawLine(QPointF(5, 18), QPointF(10, 18));
        p.drawLine(QPointF(40, 18), QPointF(45, 18));
        p.drawLine(QPointF(9, 5), QPointF(13, 9));
        p.drawLine(QPointF(41, 5), QPointF(37, 9));
    }
    return img;
}

QImage dropdown()
{
    QImage img(50, 50, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD8, 0xDE, 0xE9));
    const QPointF tri[3] = {QPointF(12, 18), QPointF(38, 18), QPointF(25, 34)};
    p.drawPolygon(tri, 3);
    return img;
}

// One ICO entry as a 32-bit BMP: header, bottom-up BGRA rows, AND mask.
QByteArray dib(const QImage& src)
{
    // The conversion makes the QRgb cast of each scanline valid whatever format the source has.
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    QByteArray out;
    QDataStream ds(&out, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::LittleEndian);
    // The 40-byte BMP header has a doubled height because an ICO entry counts the colour rows plus
    // the AND mask rows. Compression and the size fields are left zero.
    ds << quint32(40) << qint32(w) << qint32(h * 2) << quint16(1) << quint16(32) << quint32(0)
       << quint32(0) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            ds << quint8(qBlue(line[x])) << quint8(qGreen(line[x])) << quint8(qRed(line[x]))
               << quint8(qAlpha(line[x]));
    }
    // Mask rows hold 1 bit per pixel, padded to 4 bytes. For example, w=48 gives ((48+31)/32)*4 =
    // 8 bytes per row. The mask is all zeros.
    const int maskStride = ((w + 31) / 32) * 4;
    out.append(QByteArray(maskStride * h, '\0'));
    return out;
}

bool writeIco(const QString& path, const QList<int>& sizes)
{
    QList<QByteArray> entries;
    for (int s : sizes)
        entries << dib(logo(s));
    QByteArray out;
    QDataStream ds(&out, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::LittleEndian);
    // The header holds a reserved 0, then type 1 (icon), then the image count.
    ds << quint16(0) << quint16(1) << quint16(sizes.size());
    // Image data starts after the 6-byte header and the 16-byte directory entries, so six sizes
    // give 102.
    quint32 offset = 6 + 16 * sizes.size();
    for (int i = 0; i < sizes.size(); ++i) {
        const int s = sizes[i];
        // A size byte of 0 stands for 256, which does not fit in a byte.
        ds << quint8(s >= 256 ? 0 : s) << quint8(s >= 256 ? 0 : s) << quint8(0) << quint8(0) << quint16(1)
           << quint16(32) << quint32(entries[i].size()) << offset;
        offset += entries[i].size();
    }
    for (const QByteArray& e : entries)
        out.append(e);
    QFile f(path);
    // This succeeds only if the file opens and every byte is written.
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        qWarning("usage: make-icons <res/icons directory>");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    bool ok = writeIco(dir + "/logo.ico", {256, 128, 64, 48, 32, 16});
    // Each save comes before "&& ok", so a failed file does not skip the later ones, and any
    // failure gives exit code 1.
    ok = identify(true).save(dir + "/identify-on.png") && ok;
    ok = identify(false).save(dir + "/identify-off.png") && ok;
    ok = dropdown().save(dir + "/dropdown.png") && ok;
    return ok ? 0 : 1;
}
