/*
 * Paints the label's text word by word at a running x position, so that the width of a space is
 * set here and not by the font.
 */
#include "ui/BlankRunLabel.h"

#include <QFontMetricsF>
#include <QPainter>

namespace ui {

void BlankRunLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetricsF metrics(font());
    // A 12-pixel font gives 6 pixels per blank. A font sized in points reports a pixel size of -1
    // and takes the average character width.
    const qreal blank = font().pixelSize() > 0 ? font().pixelSize() / 2.0 : metrics.averageCharWidth();
    const qreal baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
    qreal x = 0;
    const QString content = text();
    int i = 0;
    while (i < content.size()) {
        if (content[i] == QLatin1Char(' ')) {
            x += blank;
            ++i;
            continue;
        }
        int end = i;
        while (end < content.size() && content[end] != QLatin1Char(' '))
            ++end;
        const QString word = content.mid(i, end - i);
        painter.drawText(QPointF(x, baseline), word);
        x += metrics.horizontalAdvance(word);
        i = end;
    }
}

}  // namespace ui
