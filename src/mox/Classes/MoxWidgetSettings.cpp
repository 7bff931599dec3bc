#include "MoxSettings.h"

#include <QBitArray>
#include <QDataStream>
#include <QHeaderView>
#include <QIODevice>

void MoxUserSettings::saveHeaderState(const QString& key, QHeaderView* header)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out << HeaderStateTag << qint32(header->sortIndicatorOrder()) << qint32(header->sortIndicatorSection());
    for (int i = 0; i < header->count(); ++i)
        out << qint32(header->sectionSize(i));
    setValue(key, blob);
}

void MoxUserSettings::restoreHeaderState(const QString& key, QHeaderView* header)
{
    const QByteArray blob = value(key, QByteArray()).toByteArray();
    QDataStream in(blob);
    qint32 tag = 0;
    in >> tag;
    if (tag != HeaderStateTag)
        return;
    qint32 order = 0;
    qint32 section = 0;
    in >> order >> section;
    QVector<int> sizes;
    sizes.reserve(header->count());
    for (int i = 0; i < header->count(); ++i) {
        qint32 size = 0;
        in >> size; // past the end this reads 0
        sizes.append(qBound(qint32(header->minimumSectionSize()), size, qint32(MaxRestoredSectionSize)));
    }
    if (MoxWindowFit::widthsCutTitles(header, sizes, QBitArray()))
        return;
    header->setSortIndicator(section, Qt::SortOrder(order));
    for (int i = 0; i < sizes.size(); ++i)
        header->resizeSection(i, sizes.at(i));
}
