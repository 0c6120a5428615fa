#include "window-placement.h"

#include <algorithm>

namespace placement {
namespace {

// Stored sizes may be anything up to INT_MAX: edges are worked out in 64 bits.
struct Span {
    qint64 left, top, right, bottom; // right and bottom exclusive
};

Span spanOf(QPoint pos, QSize size)
{
    return {pos.x(), pos.y(), qint64(pos.x()) + size.width(), qint64(pos.y()) + size.height()};
}

Span spanOf(const QRect& r) { return spanOf(r.topLeft(), r.size()); }

qint64 overlapArea(const Span& a, const Span& b)
{
    const qint64 w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const qint64 h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

bool inside(const Span& inner, const Span& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right
           && inner.bottom <= outer.bottom;
}

// One side of the window on one side of the screen: as long as the screen
// allows (never below the minimum), and starting inside it.
void fitSide(int& start, int& length, int screenStart, int screenLength, int minimum)
{
    length = std::max(std::min(length, screenLength), minimum);
    const qint64 last = qint64(screenStart) + screenLength - length;
    start = int(std::max<qint64>(screenStart, std::min<qint64>(start, last)));
}

} // namespace

Geometry firstStart() { return {QPoint(100, 100), QSize(850, 700)}; }

Geometry place(const Geometry& stored, const QList<QRect>& screens, QSize minimum)
{
    // The window never gets smaller than its minimum, whatever was stored.
    const QSize size = stored.size.expandedTo(minimum);
    if (screens.isEmpty())
        return {stored.pos, size};
    const Span window = spanOf(stored.pos, size);

    const QRect* best = nullptr;
    qint64 bestArea = 0;
    for (const QRect& screen : screens) {
        if (inside(window, spanOf(screen)))
            return {stored.pos, size};
        const qint64 area = overlapArea(window, spanOf(screen));
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    if (!best)
        return firstStart();

    int x = stored.pos.x(), y = stored.pos.y(), w = size.width(), h = size.height();
    fitSide(x, w, best->x(), best->width(), minimum.width());
    fitSide(y, h, best->y(), best->height(), minimum.height());
    return {QPoint(x, y), QSize(w, h)};
}

} // namespace placement
