#ifndef DICTIONARYTESTUTIL_H
#define DICTIONARYTESTUTIL_H

#include "CityTable.h"
#include "CurrentUser.h"
#include "JobTable.h"
#include "MoxStream.h"
#include "RegionTable.h"
#include "RootModel.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace DictionaryTest {

constexpr quint64 CfgEdit = 0x2;   // mask 0
constexpr quint64 TrmEdit = 0x2;   // mask 2

inline void setRights(quint64 general, quint64 trm)
{
    GroupTableRow group;
    group.id = 1;
    group.masks[0] = general;
    group.masks[2] = trm;
    setCurrentUserGroup(group);
}

inline StaticTableModel* tables(RootModel* root)
{
    return root->dataModel->staticTableModel.typed();
}

inline void addRegion(RootModel* root, int id, const QString& name)
{
    RegionTableRow row;
    row.id = id;
    row.name = name;
    tables(root)->regionTableModel->table()->append(row);
}

inline void addCity(RootModel* root, int id, int region, const QString& name)
{
    CityTableRow row;
    row.id = id;
    row.region = region;
    row.name = name;
    tables(root)->cityTableModel->table()->append(row);
}

inline void addJob(RootModel* root, int id, const QString& name)
{
    JobTableRow row;
    row.id = id;
    row.name = name;
    tables(root)->jobTableModel->table()->append(row);
}

// A table's change as the table-data device announces it.
inline void announce(const MoxModelPtr& model)
{
    model.get()->emitChanged(nullptr);
}

// Puts a message into the receive buffer and announces it as unclaimed.
inline void announceReply(CommClientModel* comm, quint8 dev, quint8 cmd, const QByteArray& body)
{
    MoxFixedBuf& buf = comm->rxBuf->buffer();
    buf.len = 0;
    const QByteArray header = QByteArray::fromHex("fe00000000000000");
    buf.append(header.constData(), header.size());
    buf.data[6] = char(dev);
    buf.data[7] = char(cmd);
    buf.append(body.constData(), body.size());
    comm->rxBuf->emitChanged(nullptr);
}

inline QByteArray code(qint32 value)
{
    MoxOStream out;
    out.writeInt32(value);
    return QByteArray(out.buffer()->constData(), out.buffer()->len);
}

// Runs check on the next modal widget that opens (a dialog's exec(), a
// question box), then closes it unless check did.
template<class W>
void onNextModal(std::function<void(W*)> check, int triesLeft = 500)
{
    QTimer::singleShot(triesLeft == 500 ? 0 : 10, [check, triesLeft] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (triesLeft > 0)
                onNextModal<W>(check, triesLeft - 1);
            return;
        }
        QPointer<QWidget> guard(modal);
        if (auto* w = qobject_cast<W*>(modal))
            check(w);
        if (guard && guard->isVisible())
            guard->close();
    });
}

} // namespace DictionaryTest

#endif // DICTIONARYTESTUTIL_H
