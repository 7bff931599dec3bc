/*
 * Shows mask bits as a table of names and values, and reads the checked ones back into a mask. A
 * row is an index into m_bits, and filling, showing and reading all rely on that one mapping. In
 * an editable table the check boxes hold the current state, while m_mask keeps only what was last
 * set from outside. In a read-only table the value is plain item text.
 */
#include "TaskStateMaskCheckWidget.h"

#include "MoxWidgetCreator.h"
#include "ShownTextViews.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTableWidget>

namespace {

constexpr int NameColumn = 0;
constexpr int ValueColumn = 1;
constexpr int RowHeight = 18;

constexpr Qt::ItemFlags ShownItemFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

} // namespace

const QList<int>& TaskStateMaskCheckWidget::offeredBits()
{
    // The position gives the row and the value gives the bit: row 3 stands for bit 5. Bits 1, 3
    // and 7 have no row.
    static const QList<int> bits{0, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    return bits;
}

TaskStateMaskCheckWidget::TaskStateMaskCheckWidget(QWidget* parent, bool readOnly)
    : QWidget(parent)
    , m_bits(offeredBits())
    , m_readOnly(readOnly)
{
    MoxWidgetCreator creator(this, 0, 1);
    creator.create(m_table);
    m_table->setObjectName(QStringLiteral("_table"));
    // The names are the client's own; painted as every view of the client's.
    m_table->setItemDelegate(new ShownTextDelegate(m_table));
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels(tr("Тип события;Значение").split(QLatin1Char(';')));
    m_table->verticalHeader()->hide();
    m_table->setColumnWidth(NameColumn, 128);
    m_table->setColumnWidth(ValueColumn, 64);
    m_table->setRowCount(m_bits.size());
    for (int row = 0; row < m_bits.size(); ++row) {
        m_table->setRowHeight(row, RowHeight);
        setNameCell(row);
    }
    m_mask.clear();
    // This first call also creates the value cells, so each row has its box or item before
    // setMask() is used.
    showMask();
}

TaskStateMaskCheckWidget::~TaskStateMaskCheckWidget() = default;

void TaskStateMaskCheckWidget::setMask(const TaskStateMask& mask)
{
    m_mask = mask;
    showMask();
}

TaskStateMask TaskStateMaskCheckWidget::mask() const
{
    // Read from the boxes and not from m_mask, so the user's changes count. In an editable table,
    // setting bits 0 and 3 and reading back untouched gives bit 0 alone, as bit 3 has no row.
    TaskStateMask result;
    for (int row = 0; row < m_bits.size(); ++row) {
        if (isValueChecked(row))
            result.setBit(unsigned(m_bits.at(row)), true);
    }
    return result;
}

void TaskStateMaskCheckWidget::showMask()
{
    for (int row = 0; row < m_bits.size(); ++row)
        setValueCell(row, m_mask.testBit(unsigned(m_bits.at(row))));
}

void TaskStateMaskCheckWidget::setNameCell(int row)
{
    auto* item = new QTableWidgetItem(TaskStateMask::bitName(unsigned(m_bits.at(row))));
    item->setFlags(ShownItemFlags);
    m_table->setItem(row, NameColumn, item);
}

void TaskStateMaskCheckWidget::setValueCell(int row, bool value)
{
    if (m_readOnly) {
        QTableWidgetItem* item = m_table->item(row, ValueColumn);
        // Made once and then reused; setItem() hands the item to the table, which deletes it.
        if (!item) {
            item = new QTableWidgetItem;
            item->setFlags(ShownItemFlags);
            m_table->setItem(row, ValueColumn, item);
        }
        item->setText(value ? QStringLiteral("X") : QString());
        return;
    }
    auto* box = qobject_cast<QCheckBox*>(m_table->cellWidget(row, ValueColumn));
    if (!box) {
        box = new QCheckBox(m_table);
        m_table->setCellWidget(row, ValueColumn, box);
    }
    box->setChecked(value);
}

bool TaskStateMaskCheckWidget::isValueChecked(int row) const
{
    const auto* box = qobject_cast<const QCheckBox*>(m_table->cellWidget(row, ValueColumn));
    // A read-only table has no cell widgets, so the cast gives null and the row counts as
    // unchecked.
    return box && box->isChecked();
}
