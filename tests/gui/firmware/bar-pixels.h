#pragma once

// Colours sampled from a grabbed progress bar: the chunk's colour is looked
// for along the bar's middle line, in the part that the value fills.
#include <QColor>
#include <QImage>
#include <QProgressBar>

// How many pixels of the filled part, on the middle line, have this colour.
inline int filledPixelsOf(QProgressBar* bar, const QColor& colour)
{
    const QImage image = bar->grab().toImage();
    const int span = bar->maximum() > bar->minimum() ? bar->maximum() - bar->minimum() : 1;
    const double fraction = double(bar->value() - bar->minimum()) / span;
    const int filled = int(image.width() * fraction);
    const int y = image.height() / 2;
    int n = 0;
    for (int x = 0; x < filled && x < image.width(); ++x)
        if (image.pixelColor(x, y).rgb() == colour.rgb())
            ++n;
    return n;
}
