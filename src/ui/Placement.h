#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

namespace ui {

// Gives a control its designer name and its fixed place in its parent.
template <typename W>
W* Place(W* widget, const char* name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A regular font by family (with aliases) and character height in pixels.
inline QFont PixelFont(const QStringList& families, int pixelSize)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

}  // namespace ui
