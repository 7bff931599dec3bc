#include "ContractWidget.h"

#include "ContractCvdh.h"
#include "ContractEditWidget.h"
#include "ContractViewModel.h"
#include "CurrentUser.h"
#include "DictionaryPage.h"
#include "DictionaryRows.h"
#include "MoxSettings.h"
#include "TableView.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

const QString ContractWidget::ObjectName = QStringLiteral("ContractWidget");
const QString ContractWidget::WindowTitle = QStringLiteral("Договоры");
const QString ContractWidget::ViewName = QStringLiteral("ContractTableView");

namespace {

QString headerKey()
{
    return ContractWidget::ViewName + QLatin1String("/headerState");
}

} // namespace

ContractWidget::ContractWidget(QWidget* parent, int orgId)
    : QWidget(parent)
    , m_orgId(orgId)
{
    setObjectName(ObjectName);
    setWindowTitle(WindowTitle);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_view = new TableView(this, ViewName);
    layout->addWidget(m_view, 0, 0);
    m_model = new ContractViewModel(orgId);
    m_view->setModel(m_model);

    DictionaryPage::setUpView(m_view, RowHeight);
    m_view->setColumnWidth(0, 60);
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_view->setColumnWidth(column, 160);

    connect(m_view, &QWidget::customContextMenuRequested, this, &ContractWidget::tableViewCustomContextMenuRequested);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &ContractWidget::tableViewDoubleClicked);
    connect(m_view, &TableView::keyPress, this, &ContractWidget::tableViewKeyPress);

    MoxUserSettings().restoreHeaderState(headerKey(), m_view->horizontalHeader());
}

ContractWidget::~ContractWidget()
{
    MoxUserSettings().saveHeaderState(headerKey(), m_view->horizontalHeader());
    m_view->setModel(nullptr);
    delete m_model;
}

std::optional<ContractTableRow> ContractWidget::rowAt(const QModelIndex& index) const
{
    if (!index.isValid())
        return std::nullopt;
    return DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::contractTableModel),
                                    DictionaryPage::idAt(index));
}

void ContractWidget::editRow(const QModelIndex& index)
{
    if (!canEditCfgOrTrm())
        return;
    if (const auto contract = rowAt(index)) {
        QPointer<ContractEditWidget> dialog = new ContractEditWidget(this, contract->id, m_orgId);
        dialog->exec();
        delete dialog.data();
    }
}

std::unique_ptr<QMenu> ContractWidget::createContextMenu(const QPoint& pos)
{
    const bool right = canEditCfgOrTrm();
    const auto contract = rowAt(m_view->indexAt(pos));
    std::unique_ptr<QMenu> menu(new QMenu(this));
    DictionaryPage::addAction(menu.get(), tr("Добавить"), DictionaryPage::AddAction)->setVisible(right);
    menu->addSeparator();
    QAction* edit = DictionaryPage::addAction(menu.get(), tr("Редактировать"), DictionaryPage::EditAction);
    QFont bold = edit->font();
    bold.setWeight(QFont::Bold);
    edit->setFont(bold);
    edit->setVisible(right && contract);
    DictionaryPage::addAction(menu.get(), tr("Удалить"), DictionaryPage::DeleteAction)->setVisible(right && contract);
    if (contract)
        menu->setProperty("contractId", contract->id);
    return menu;
}

void ContractWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    const int contractId = menu->property("contractId").toInt();
    const QModelIndex index = m_view->indexAt(pos);
    QPointer<ContractWidget> self(this);
    const QAction* chosen = menu->exec(m_view->viewport()->mapToGlobal(pos));
    if (!self) {
        // The menu went with the page, its parent.
        (void)menu.release();
        return;
    }
    if (!chosen)
        return;
    switch (chosen->data().toInt()) {
    case DictionaryPage::AddAction: {
        QPointer<ContractEditWidget> dialog = new ContractEditWidget(this, 0, m_orgId);
        dialog->exec();
        delete dialog.data();
        break;
    }
    case DictionaryPage::EditAction:
        editRow(index);
        break;
    case DictionaryPage::DeleteAction:
        // The question names nothing: a contract has no name.
        if (DictionaryPage::confirmDelete(this, QString()))
            ContractCvdh::sendReqDelete(contractId);
        break;
    default:
        break;
    }
}

void ContractWidget::tableViewDoubleClicked(const QModelIndex& index)
{
    editRow(index);
}

void ContractWidget::tableViewKeyPress(QKeyEvent* event)
{
    if (DictionaryPage::pageKey(event) == DictionaryPage::Key::Open)
        editRow(m_view->currentIndex());
}

void ContractWidget::keyPressEvent(QKeyEvent* event)
{
    Q_UNUSED(event)
}

void ContractWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    Q_UNUSED(event)
}
