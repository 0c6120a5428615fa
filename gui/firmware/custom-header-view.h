#pragma once

#include <QHeaderView>
#include <QMouseEvent>
#include <cmath>

// Header that reports every press, whatever the button, as sectionClicked with
// the section under the pointer (-1 where there is none). Its sections are not
// clickable, so the base class never emits sectionClicked itself.
class CustomHeaderView : public QHeaderView {
public:
    CustomHeaderView(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}
    ~CustomHeaderView() override = default;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPointF pos = event->position();
        const double along = orientation() == Qt::Horizontal ? pos.x() : pos.y();
        // The section is looked up before the base handler can change anything.
        const int index = logicalIndexAt(static_cast<int>(std::lround(along)));
        QHeaderView::mousePressEvent(event);
        emit sectionClicked(index);
    }
};
