#ifndef COLUMNHEADER_H
#define COLUMNHEADER_H

#include <QString>
#include <QStringList>
#include <QVariant>
#include <Qt>

// What a table view model's header says: across the top the column's
// title, or its number from 1 where the titles end; nothing down the side
// and nothing for other roles.
inline QVariant columnHeader(const QStringList& titles, int section, Qt::Orientation orientation, int role)
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    if (section >= 0 && section < titles.size())
        return titles.at(section);
    return QString::number(section + 1);
}

#endif // COLUMNHEADER_H
