/*
 * Builds one check box per column name and sets it from the view's column visibility. Each box
 * carries its column index as a property, which the shared click slot reads back from the sender
 * to hide or show that column at once. The view is held weakly, so it may be destroyed while the
 * dialog is open.
 */
#include "CfgViewTableDialog.h"

#include "MoxWidgetCreator.h"
#include "TableView.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

namespace {
const char* const ColumnIndexProperty = "colIndex";
}

CfgViewTableDialog::CfgViewTableDialog(QWidget* parent, const QPointer<TableView>& view,
                                       const QList<QString>& columnNames)
    : QDialog(parent)
    , m_view(view)
    , m_columnNames(columnNames)
{
    MoxWidgetCreator dialogGrid(this, -1, 1);
    QGroupBox* columnsBox = dialogGrid.addGroupBox(tr("Столбцы"));

    MoxWidgetCreator columnsGrid(columnsBox, -1, 1);
    for (int column = 0; column < m_columnNames.size(); ++column) {
        QCheckBox* box = nullptr;
        columnsGrid.create(box);
        box->setText(m_columnNames.at(column));
        box->setProperty(ColumnIndexProperty, column);
        box->setChecked(m_view && !m_view->isColumnHidden(column));
        connect(box, &QCheckBox::clicked, this, &CfgViewTableDialog::clickColumnVisisble);
        m_checkBoxes.append(box);
    }

    QWidget* bar = dialogGrid.create<QWidget>();
    MoxWidgetCreator barGrid(bar, -1, 10);
    barGrid.addSpacer();
    QPushButton* closeButton = barGrid.addPushButton(tr("Закрыть"));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    // A view that dies later disables the boxes through its signal; one already gone when the
    // dialog is built disables them now.
    if (m_view)
        connect(m_view.data(), &QObject::destroyed, this, &CfgViewTableDialog::disableColumns);
    else
        disableColumns();
}

void CfgViewTableDialog::clickColumnVisisble()
{
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (!box || !m_view)
        return;
    bool ok = false;
    const int column = box->property(ColumnIndexProperty).toInt(&ok);
    if (!ok || column < 0 || column >= m_columnNames.size())
        return;
    // The box has already toggled when the click arrives: unchecking the box of column 2 hides
    // column 2.
    m_view->setColumnHidden(column, !box->isChecked());
}

void CfgViewTableDialog::disableColumns()
{
    for (QCheckBox* box : qAsConst(m_checkBoxes))
        box->setEnabled(false);
}
