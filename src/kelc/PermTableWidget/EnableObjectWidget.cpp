#include "EnableObjectWidget.h"

#include "CommMsg.h"
#include "CommTcpSocket.h"
#include "EnableObjectModel.h"
#include "JsonHandler.h"
#include "ListLoad.h"
#include "MoxLogFile.h"
#include "MyHeaderView.h"
#include "RootModel.h"
#include "ShownText.h"
#include "ShownTextViews.h"
#include "TipLabel.h"
#include "TreeItem.h"
#include "VirtualDevHandler.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const char* const ViewStyleSheet =
    "QTreeView::indicator:checked{image: url(:Icon/checkbox_direct_perm.png)} "
    "QTreeView::indicator:indeterminate{image: url(:Icon/checkbox_inherit_perm.png)} "
    "QTreeView::indicator:unchecked{image: url(:Icon/checkbox_uncheck_perm.png)} ";

struct TabSpec
{
    const char* page;
    const char* view;
    const char* caption;
    const char* type;
    const char* debugLine;
};

const TabSpec Tabs[EnableObjectWidget::TabCount] = {
    {"tabGroups", "treeGroups", "Группы", "team", "load slice teams for user "},
    {"tabUsers", "treeUsers", "Пользователи", "user", "load slice users for user "},
    {"tabProjects", "treeProjects", "Проекты", "project", "load slice projects for user "},
    {"tabDevices", "treeDevices", "Оборудование", "device", "load slice devides for user "},
    {"tabTasks", "treeTasks", "Задачи", "task", "load slice tasks for user "},
};

// The reply's children as a tree the models show: sorted siblings, each
// node loaded and counting its own children.
NodeInfoList nodesOf(const QList<TreeItem>& items)
{
    NodeInfoList nodes;
    nodes.reserve(items.size());
    for (const TreeItem& item : items) {
        NodeInfo& node = nodes.append(NodeInfo(item.info, nullptr));
        node.children = nodesOf(item.children);
        node.info.children_count = node.children.size();
        node.loaded = true;
    }
    nodes.sortSiblings();
    return nodes;
}

} // namespace

qint64 EnableObjectWidget::sliceRecord(int userId, const QString& type)
{
    // The slices' place in the chain, 1 to TabCount; a type the dialog never
    // asks for is one past them, so that its reply answers no request.
    int slice = TabCount + 1;
    for (int i = 0; i < TabCount; ++i) {
        if (type == QLatin1String(Tabs[i].type)) {
            slice = i + 1;
            break;
        }
    }
    return qint64(userId) * (TabCount + 2) + slice;
}

AwaitedReply::Name EnableObjectWidget::nameOfSlice(RxCommMsg message)
{
    TreeItem reply;
    if (reply.readJson(message) != 0)
        return AwaitedReply::Name::nothing();
    return AwaitedReply::Name::of(sliceRecord(reply.info.id, reply.info.type));
}

EnableObjectWidget::EnableObjectWidget(const QString& name, int userId, QWidget* parent)
    : QDialog(parent)
    , m_userId(userId)
    , m_load(new ListLoad([this] { return sendSlice(); }, this))
{
    setObjectName(QStringLiteral("EnableObjectWidget"));
    // A slice answers the request for its user and slice, whatever order
    // the server answers in: a closed dialog's late slice answers none of
    // another dialog's requests.
    m_load->setReplyKind(KelcDev::Rights, CmdSliceReply, &EnableObjectWidget::nameOfSlice,
                         [this] { return sliceRecord(m_userId, m_asked); });
    setWindowTitle(tr("Доступные объекты пользольвателя %1").arg(ShownText::inTitle(name)));
    auto* layout = new QHBoxLayout(this);
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabWidget);
    resize(450, 500);

    for (int i = 0; i < TabCount; ++i) {
        auto* page = new QWidget(m_tabWidget);
        page->setObjectName(QLatin1String(Tabs[i].page));
        auto* pageLayout = new QVBoxLayout(page);
        auto* view = new QTreeView(page);
        view->setObjectName(QLatin1String(Tabs[i].view));
        // Object names are the server's.
        view->setItemDelegate(new ShownTextDelegate(view));
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->setWordWrap(true);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setStyleSheet(QLatin1String(ViewStyleSheet));
        m_models[i] = new EnableObjectModel(userId, this);
        view->setModel(m_models[i]);
        view->setHeader(new MyHeaderView(tr(Tabs[i].caption), view));
        pageLayout->addWidget(view);
        m_tabWidget->addTab(page, tr(Tabs[i].caption));
        m_views[i] = view;
        // The chain fills every tab: each tree says it in its own viewport,
        // so the tip goes and comes with its tab and sits over no tab bar.
        TipLabel::followLoad(m_load, this, view, m_tips[i]);
    }
    m_tabWidget->setCurrentIndex(0);

    if (CommClientModel* comm = commClientModel())
        m_rxBuf = comm->rxBuf;
    attach(m_rxBuf);
    askAnew();
}

EnableObjectWidget::~EnableObjectWidget()
{
    detach(m_rxBuf);
}

void EnableObjectWidget::askAnew()
{
    for (EnableObjectModel* model : m_models)
        model->setSlice(NodeInfoList());
    m_pending = QStringList{QStringLiteral("team"), QStringLiteral("user"), QStringLiteral("device"),
                            QStringLiteral("task"), QStringLiteral("project")};
    sendNextSlice();
}

bool EnableObjectWidget::sendNextSlice()
{
    if (m_pending.isEmpty())
        return false;
    m_asked = m_pending.takeFirst();
    m_askedFilled = false;
    // Each slice is a request of its own, asked up to three times.
    m_load->start();
    return true;
}

bool EnableObjectWidget::sendSlice()
{
    TxCommMsg* msg = beginCommRequest(KelcDev::Rights, CmdSlice);
    if (!msg)
        return false;
    TreeItem::ItemInfo info;
    info.id = m_userId;
    info.type = m_asked;
    TreeItem(info).writeJson(*msg);
    return sendCommRequest();
}

QString EnableObjectWidget::loadTipText() const
{
    const int tab = m_tabWidget->currentIndex();
    return tab >= 0 && tab < TabCount ? TipLabel::shownText(m_tips[tab]) : QString();
}

void EnableObjectWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    // A slice that comes after "Не отвечает" is still taken.
    if (m_asked.isEmpty() || !m_rxBuf || !(event->model == m_rxBuf))
        return;
    auto* buf = static_cast<MoxFixedBufModel*>(m_rxBuf.get());
    RxCommMsg msg(&buf->buffer());
    if (msg.devId() != KelcDev::Rights || msg.msgId() != CmdSliceReply)
        return;
    TreeItem reply;
    const int status = reply.readJson(msg);
    if (status != 0) {
        // A refusal names no slice: it is this dialog's only when it answers
        // a request the dialog made, by order. That request may have been
        // another dialog's, given up before the refusal came: the slice
        // stays asked, so that its own answer, named, still fills its tab
        // and moves the chain on.
        if (!m_load->takesRefusal())
            return;
        m_load->refused(status);
        return;
    }
    // A slice names its user and its type. Another user's (the answer to a
    // dialog closed before it came) or another slice's (a slice asked again
    // is answered twice, and the chain has moved on) answers nothing here.
    if (reply.info.id != m_userId || reply.info.type != m_asked)
        return;
    if (!m_askedFilled) {
        m_askedFilled = true;
        const NodeInfoList nodes = nodesOf(reply.children);
        for (int i = 0; !nodes.isEmpty() && i < TabCount; ++i) {
            if (reply.info.type != QLatin1String(Tabs[i].type))
                continue;
            MoxLogFile::debug(QLatin1String(Tabs[i].debugLine) + QString::number(reply.info.id));
            m_models[i]->setSlice(nodes);
            break;
        }
    }
    if (sendNextSlice())
        return;
    // The last slice: asked more than once, its load ends with the answer
    // to the latest request, and until then the slice stays asked, so that
    // the load asks it again by name and that answer is still taken.
    m_load->answered();
    if (m_load->state() == ListLoad::Loaded)
        m_asked.clear();
}
