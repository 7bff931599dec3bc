#ifndef DICTIONARYTESTUTIL_H
#define DICTIONARYTESTUTIL_H

#include "CityTable.h"
#include "CurrentUser.h"
#include "JobTable.h"
#include "MoxStream.h"
#include "ReceiveTestUtil.h"
#include "StreamTestUtil.h"
#include "RegionTable.h"
#include "RootModel.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <functional>
#include <memory>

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

using wire::announceReply;

inline QByteArray code(qint32 value)
{
    MoxOStream out;
    out.writeInt32(value);
    return wire::bytesOf(out);
}

// A waiting dialog's tooltip after a reply: none when tip is empty, else
// that text. Callers return when QTest::currentTestFailed().
inline void verifyReplyTip(const QString& tip)
{
    if (tip.isEmpty()) {
        QVERIFY(!QToolTip::isVisible());
    } else {
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
    }
}

// While it lives, waits for a modal widget of type W (a dialog's exec(), a
// question box), runs check on it once and closes it unless check did.
// Scoped to the test, so a watcher whose widget never came cannot meet the
// next test's widgets.
template<class W>
class ModalWatcher
{
public:
    explicit ModalWatcher(std::function<void(W*)> check) : m_check(std::move(check))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }

private:
    void poll()
    {
        auto* widget = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!widget)
            return;
        m_timer.stop();
        QPointer<QWidget> guard(widget);
        m_check(widget);
        if (guard && guard->isVisible())
            guard->close();
    }

    std::function<void(W*)> m_check;
    QTimer m_timer;
};

// While it lives, chooses the entry whose action data is action in the next
// context menu that pops up; whileOpen runs first, with the menu open.
// Opens the page's context menu over the top left of its view and, while
// the menu runs, destroys the page the way an ending session closes its
// windows. True when the menu opened and neither the page nor a menu is
// left afterwards (and nothing crashed on the way out).
inline bool pageGoesWhileMenuRuns(std::unique_ptr<QWidget> owner)
{
    QPointer<QWidget> page(owner.get());
    page->resize(600, 400);
    page->show();
    if (!QTest::qWaitForWindowExposed(page))
        return false;
    bool menuShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            return;
        poll.stop();
        menuShown = true;
        owner.reset();
    });
    poll.start(5);
    if (!QMetaObject::invokeMethod(page, "tableViewCustomContextMenuRequested", Qt::DirectConnection,
                                   Q_ARG(QPoint, QPoint(10, 10))))
        return false;
    return menuShown && !page && !QApplication::activePopupWidget();
}

class MenuChooser
{
public:
    explicit MenuChooser(int action, std::function<void()> whileOpen = {})
        : m_action(action)
        , m_whileOpen(std::move(whileOpen))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }

private:
    void poll()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        m_timer.stop();
        if (m_whileOpen)
            m_whileOpen();
        for (QAction* a : menu->actions()) {
            if (a->data().toInt() == m_action) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    }

    int m_action;
    std::function<void()> m_whileOpen;
    QTimer m_timer;
};

} // namespace DictionaryTest

#endif // DICTIONARYTESTUTIL_H
