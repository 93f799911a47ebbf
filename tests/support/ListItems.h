#pragma once

// The texts of a list widget's items, in order.

#include <QListWidget>
#include <QStringList>

inline QStringList Items(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}
