#include "MoxSettings.h"

#include <QBitArray>
#include <QDataStream>
#include <QHeaderView>
#include <QIODevice>

namespace {

struct StoredHeader
{
    qint32 order = 0;
    qint32 section = 0;
    QVector<qint32> sizes;
};

// The stored header under the key, with count sizes (0 past the end of the
// blob); false when nothing with the tag is stored.
bool readStoredHeader(const MoxUserSettings& settings, const QString& key, int count, StoredHeader& stored)
{
    const QByteArray blob = settings.value(key, QByteArray()).toByteArray();
    QDataStream in(blob);
    qint32 tag = 0;
    in >> tag;
    if (tag != MoxUserSettings::HeaderStateTag)
        return false;
    in >> stored.order >> stored.section;
    stored.sizes.fill(0, qMax(count, 0));
    for (qint32& size : stored.sizes)
        in >> size; // past the end this reads 0
    return true;
}

} // namespace

void MoxUserSettings::saveHeaderState(const QString& key, QHeaderView* header)
{
    // Several windows share a table's key, some with columns hidden for
    // their own use. A hidden section measures 0: stored as such it would
    // come back at the minimum width where the column is shown. It keeps
    // the width stored before, else the header's default.
    StoredHeader before;
    if (!readStoredHeader(*this, key, header->count(), before))
        before.sizes.fill(0, header->count());
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out << HeaderStateTag << qint32(header->sortIndicatorOrder()) << qint32(header->sortIndicatorSection());
    for (int i = 0; i < header->count(); ++i) {
        if (!header->isSectionHidden(i))
            out << qint32(header->sectionSize(i));
        else if (before.sizes.at(i) > 0)
            out << before.sizes.at(i);
        else
            out << qint32(header->defaultSectionSize());
    }
    setValue(key, blob);
}

bool MoxUserSettings::restoreHeaderState(const QString& key, QHeaderView* header)
{
    StoredHeader stored;
    if (!readStoredHeader(*this, key, header->count(), stored))
        return false;
    const qint32 order = stored.order;
    const qint32 section = stored.section;
    QVector<int> sizes;
    sizes.reserve(header->count());
    for (const qint32 size : qAsConst(stored.sizes))
        sizes.append(qBound(qint32(header->minimumSectionSize()), size, qint32(MaxRestoredSectionSize)));
    if (MoxWindowFit::widthsCutTitles(header, sizes, QBitArray()))
        return false;
    header->setSortIndicator(section, Qt::SortOrder(order));
    for (int i = 0; i < sizes.size(); ++i)
        header->resizeSection(i, sizes.at(i));
    return true;
}
