/*
 * Lays out a menu bar above one table and leaves the rows and the reactions to clicks and keys to
 * the derived page. The derived constructor hands its model to setUpModel, which connects the view
 * and restores the header; the destructor stores the header again under the same key.
 */
#include "DictionaryWindowPage.h"

#include "CurrentUser.h"
#include "DictionaryPage.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "ShellHelpers.h"
#include "ShownOnce.h"
#include "TableView.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

const QString DictionaryWindowPage::ViewName = QStringLiteral("UserTableView");

DictionaryWindowPage::DictionaryWindowPage(QWidget* parent, Qt::WindowFlags flags, const QString& objectName,
                                           const QString& title)
    : QWidget(parent, flags)
    , m_headerKey(objectName + QLatin1String("/headerState"))
{
    setObjectName(objectName);
    setWindowTitle(title);
    setGeometry(centeredDesktopRect());

    MoxWidgetCreator grid(this, 0, 1);
    grid.setContentsMargins(1, 1, 1, 1);
    m_menuBar = grid.create<QMenuBar>();
    QMenu* file = m_menuBar->addMenu(tr("Файл"));
    m_closeAction = file->addAction(tr("Закрыть"));
    connect(m_closeAction, &QAction::triggered, this, &QWidget::close);
    m_menuBar->setVisible((windowFlags() & Qt::Window) && hasCfgEdit());

    m_view = new TableView(this, ViewName);
    grid.addWidget(m_view);
}

DictionaryWindowPage::~DictionaryWindowPage()
{
    // The order matters: the header is read while it still has the model's columns, and the view,
    // a child that outlives this body, lets go of the model before it is deleted.
    MoxUserSettings settings;
    ShownOnce::saveIfShown(settings, m_headerKey, m_view, m_view->saveHeaderState());
    m_view->setModel(nullptr);
    delete m_model;
}

bool DictionaryWindowPage::hasCfgEdit()
{
    return generalRights() & 0x2;
}

void DictionaryWindowPage::setUpModel(QAbstractItemModel* model, std::initializer_list<int> widths)
{
    m_model = model;
    m_view->setModel(model);

    DictionaryPage::setUpView(m_view, RowHeight);
    m_view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // No sort indicator: the rows keep the model's first order, by name.
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Comes after the indicator is cleared, since enabling sorting sorts at once by the column the
    // indicator names.
    m_view->setSortingEnabled(true);

    DictionaryPage::connectView(m_view, this);

    int column = 0;
    for (const int width : widths)
        m_view->setColumnWidth(column++, width);
    m_view->restoreHeaderState(MoxUserSettings().value(m_headerKey).toByteArray());
    ShownOnce::watch(m_view);
}

void DictionaryWindowPage::keyPressEvent(QKeyEvent* event)
{
    // The event arrives accepted, and QWidget's handler, which would pass it on to the parent, is
    // not called.
    Q_UNUSED(event)
}
