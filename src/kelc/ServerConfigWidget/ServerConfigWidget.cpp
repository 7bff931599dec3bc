/*
 * Shows a tree of sections on the left and the page of the chosen one in the centre. Each section
 * item owns a creator; when the current item changes, showSection() lets that creator build a page
 * and gives it to the scroll area. The constructor restores geometry and dock state as its last
 * step, and the destructor saves them.
 */
#include "ServerConfigWidget.h"

#include "CityTableWidget.h"
#include "GroupWidget.h"
#include "JobWidget.h"
#include "MoxSettings.h"
#include "PageCreator.h"
#include "ShellHelpers.h"
#include "TrmEventWidget.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTreeWidget>

const QString ServerConfigWidget::ObjectName = QStringLiteral("ServerConfigWidget");
const QString ServerConfigWidget::WindowTitle = QStringLiteral("Параметры системы");

// Takes over the creator and reads its title at once, so it must not be null.
SectionTreeWidgetItem::SectionTreeWidgetItem(QTreeWidgetItem* parent, AbstractPageCreator* creator)
    : QTreeWidgetItem(parent, QTreeWidgetItem::Type)
    , m_creator(creator)
{
    setText(0, m_creator->title());
}

// Defined here because the unique_ptr needs the full AbstractPageCreator to delete it, and the
// header only declares that class.
SectionTreeWidgetItem::~SectionTreeWidgetItem() = default;

ServerConfigWidget::ServerConfigWidget(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(ObjectName);
    setWindowTitle(WindowTitle);
    setAttribute(Qt::WA_DeleteOnClose);

    const QRect screen = desktopRect();
    const int w = screen.width();
    const int h = screen.height();
    // Centred at half the screen size: 1920 x 1080 gives 960 x 540 at (480, 270). It also serves
    // as the default when the geometry is restored below.
    const QRect defaultGeometry(w / 4, h / 4, w / 2, h / 2);
    setGeometry(defaultGeometry);

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mainMenuBar"));
    QMenu* file = bar->addMenu(tr("&Файл"));
    file->addSeparator();
    m_exitAction = file->addAction(tr("В&ыход"));
    m_exitAction->setShortcut(QKeySequence(QStringLiteral("Alt+F4")));
    connect(m_exitAction, &QAction::triggered, this, &QWidget::close);

    m_dock = new QDockWidget(this);
    // QMainWindow recognises a dock in a saved state by its object name, so a rename loses the
    // stored position.
    m_dock->setObjectName(QStringLiteral("sectionDockWidget"));
    m_dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget takes the place of the title bar, which has no use on a dock that cannot be
    // moved or closed.
    m_dock->setTitleBarWidget(new QWidget(m_dock));
    m_tree = new QTreeWidget(m_dock);
    m_tree->header()->hide();
    m_dock->setWidget(m_tree);
    addDockWidget(Qt::LeftDockWidgetArea, m_dock);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &ServerConfigWidget::currentItemChanged);

    m_root = new QTreeWidgetItem(m_tree, QStringList{tr("/")});
    m_root->setExpanded(true);

    m_pageArea = new QScrollArea(this);
    m_pageArea->setFrameShape(QFrame::Box);
    m_pageArea->setWidgetResizable(true);
    setCentralWidget(m_pageArea);

    // The order of these calls is the order in the tree.
    addSection(new PageCreator<JobWidget>(JobWidget::WindowTitle));
    addSection(new PageCreator<CityTableWidget>(tr("Населенные пункты")));
    // The contract page ("Договоры") and the service-level term page
    // ("Условия выполнения работ") take their places here.
    addSection(new PageCreator<TrmEventWidget>(TrmEventWidget::WindowTitle));
    // The branch page ("Подразделения") takes its place here.
    addSection(new PageCreator<GroupWidget>(GroupWidget::WindowTitle));

    m_tree->setFocus(Qt::OtherFocusReason);

    // Comes last, because a saved state can only be applied to docks that already exist.
    MoxUserSettings settings;
    settings.restoreWidgetGeometry(this, defaultGeometry);
    settings.restoreWidgetState(this);
}

// The dock and the tree are still alive here; the base class deletes them afterwards.
ServerConfigWidget::~ServerConfigWidget()
{
    MoxUserSettings settings;
    settings.saveWidgetGeometry(this);
    settings.saveWidgetState(this);
}

SectionTreeWidgetItem* ServerConfigWidget::addSection(AbstractPageCreator* creator)
{
    return new SectionTreeWidgetItem(m_root, creator);
}

QWidget* ServerConfigWidget::currentPage() const
{
    return m_pageArea->widget();
}

// Searches only the direct children of the root, by exact text; of two equal titles the first is
// found.
QTreeWidgetItem* ServerConfigWidget::sectionItem(const QString& title) const
{
    for (int i = 0; i < m_root->childCount(); ++i) {
        if (m_root->child(i)->text(0) == title)
            return m_root->child(i);
    }
    return nullptr;
}

void ServerConfigWidget::currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    Q_UNUSED(previous)
    showSection(current);
}

void ServerConfigWidget::sectionTreeWidgetItemActivated(QTreeWidgetItem* item, int column)
{
    Q_UNUSED(column)
    showSection(item);
}

void ServerConfigWidget::showSection(QTreeWidgetItem* item)
{
    // The root is a plain item and gives null here, as does a null item when nothing is current;
    // the page shown then stays.
    auto* section = dynamic_cast<SectionTreeWidgetItem*>(item);
    if (!section)
        return;
    // The scroll area deletes the page it held, which saves its state.
    m_pageArea->setWidget(section->creator()->create(m_pageArea));
}
