#pragma once

#include <QString>

// Every widget a test or the lock table finds carries its member name as object name.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
