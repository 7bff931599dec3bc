#include "OrgDictionaryPage.h"

#include "CurrentUser.h"
#include "DictionaryPage.h"
#include "MoxSettings.h"
#include "ShownOnce.h"
#include "TableView.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

namespace {

const char RowIdProperty[] = "rowId";

} // namespace

OrgDictionaryPage::OrgDictionaryPage(QWidget* parent, int orgId, const QString& objectName,
                                     const QString& title, const QString& viewName)
    : QWidget(parent)
    , m_orgId(orgId)
{
    setObjectName(objectName);
    setWindowTitle(title);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_view = new TableView(this, viewName);
    layout->addWidget(m_view, 0, 0);
}

OrgDictionaryPage::~OrgDictionaryPage()
{
    if (m_model && ShownOnce::keepsWhatItShows(m_view))
        MoxUserSettings().saveHeaderState(headerKey(), m_view->horizontalHeader());
    m_view->setModel(nullptr);
    delete m_model;
}

QString OrgDictionaryPage::headerKey() const
{
    return m_view->objectName() + QLatin1String("/headerState");
}

void OrgDictionaryPage::setUpModel(QAbstractItemModel* model, bool sortable)
{
    m_model = model;
    m_view->setModel(model);

    DictionaryPage::setUpView(m_view, RowHeight);
    m_view->setColumnWidth(0, 60);
    for (int column = 1; column < model->columnCount(); ++column)
        m_view->setColumnWidth(column, 160);
    if (sortable) {
        // The indicator the model starts from, so that turning sorting on
        // (which sorts at once) does not pick Qt's default, descending.
        m_view->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
        m_view->setSortingEnabled(true);
    }

    connect(m_view, &QWidget::customContextMenuRequested, this,
            &OrgDictionaryPage::tableViewCustomContextMenuRequested);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &OrgDictionaryPage::tableViewDoubleClicked);
    connect(m_view, &TableView::keyPress, this, &OrgDictionaryPage::tableViewKeyPress);

    DictionaryPage::restoreOrFitColumns(m_view, headerKey());
}

void OrgDictionaryPage::editRow(const QModelIndex& index)
{
    editRowId(rowIdAt(index));
}

void OrgDictionaryPage::editRowId(int id)
{
    if (id && canEditCfgOrTrm())
        runEditDialog(id);
}

std::unique_ptr<QMenu> OrgDictionaryPage::createContextMenu(const QPoint& pos)
{
    const bool right = canEditCfgOrTrm();
    const int id = rowIdAt(m_view->indexAt(pos));
    std::unique_ptr<QMenu> menu(new QMenu(this));
    DictionaryPage::addAction(menu.get(), tr("Добавить"), DictionaryPage::AddAction)->setVisible(right);
    menu->addSeparator();
    QAction* edit = DictionaryPage::addAction(menu.get(), tr("Редактировать"), DictionaryPage::EditAction);
    QFont bold = edit->font();
    bold.setWeight(QFont::Bold);
    edit->setFont(bold);
    edit->setVisible(right && id);
    DictionaryPage::addAction(menu.get(), tr("Удалить"), DictionaryPage::DeleteAction)->setVisible(right && id);
    addRowActions(menu.get(), right && id);
    if (id)
        menu->setProperty(RowIdProperty, id);
    return menu;
}

void OrgDictionaryPage::addRowActions(QMenu* menu, bool shown)
{
    Q_UNUSED(menu)
    Q_UNUSED(shown)
}

void OrgDictionaryPage::runRowAction(int action, int id)
{
    Q_UNUSED(action)
    Q_UNUSED(id)
}

void OrgDictionaryPage::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    // The row is the one under the pointer when the menu opened: a table
    // change while the menu is open may move another row to its index.
    const int id = menu->property(RowIdProperty).toInt();
    QPointer<OrgDictionaryPage> self(this);
    const QAction* chosen = menu->exec(m_view->viewport()->mapToGlobal(pos));
    if (!self) {
        // The menu went with the page, its parent.
        (void)menu.release();
        return;
    }
    if (!chosen)
        return;
    switch (const int action = chosen->data().toInt()) {
    case DictionaryPage::AddAction:
        runEditDialog(0);
        break;
    case DictionaryPage::EditAction:
        editRowId(id);
        break;
    case DictionaryPage::DeleteAction:
        // The question names nothing: neither a contract nor a term has a name.
        if (DictionaryPage::confirmDelete(this, QString()))
            sendDelete(id);
        break;
    default:
        runRowAction(action, id);
        break;
    }
}

void OrgDictionaryPage::tableViewDoubleClicked(const QModelIndex& index)
{
    editRow(index);
}

void OrgDictionaryPage::tableViewKeyPress(QKeyEvent* event)
{
    if (DictionaryPage::pageKey(event) == DictionaryPage::Key::Open)
        editRow(m_view->currentIndex());
}

void OrgDictionaryPage::keyPressEvent(QKeyEvent* event)
{
    Q_UNUSED(event)
}

void OrgDictionaryPage::changeModelEvent(MoxChangeModelEvent* event)
{
    Q_UNUSED(event)
}
