#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

// Small steps that the window, its pages and the dialogs all take when they
// build their widgets.

// Every widget a test or the lock table finds carries its member name as object name.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A heading: bold type at `pointSize`.
inline void setBoldPointSize(QLabel* label, int pointSize)
{
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setWeight(QFont::Bold);
    label->setFont(font);
}
