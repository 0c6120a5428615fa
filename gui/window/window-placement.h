#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the window opens, from the position and size the settings keep and
// the screens' available areas. Free of widgets, so that the rule can be
// tried on any arrangement of screens.
namespace placement {

// A window's place as the settings keep it: its top-left corner and its size.
struct Geometry {
    QPoint pos;
    QSize size;
};

inline bool operator==(const Geometry& a, const Geometry& b) { return a.pos == b.pos && a.size == b.size; }

// The first start's place: 850 x 700 at (100, 100).
Geometry firstStart();

// A stored place is kept where the window, at least `minimum` large, lies
// wholly on one of the screens. Otherwise it goes onto the screen that holds
// most of it, cut to that screen's size (not below `minimum`) and moved
// inside; a window that no screen holds any of opens at the first start's
// place. Without screens to judge by, the stored place stands.
Geometry place(const Geometry& stored, const QList<QRect>& screens, QSize minimum);

} // namespace placement
