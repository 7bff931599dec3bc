/*
 * Fills the group dialog from the replicated group table and sends what was entered as an add or
 * edit request. The constructor first shows the rights of a default group; takeGroup() replaces
 * them, and the name, once the group is found. request() reads the fields back and gives the
 * outcome of sending to waitForReply(). Filling and collecting both go by the order of
 * GroupRights::dialogRows(): table row n stands for entry n, so the two loops must stay in step.
 */
#include "GroupEditWidget.h"

#include "DictionaryRows.h"
#include "GroupRights.h"
#include "GroupTableCvdh.h"
#include "MoxWidgetCreator.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

MoxTModelPtr<GroupTableModel> groupTable()
{
    return DictionaryRows::tableModel(&StaticTableModel::groupTableModel);
}

// Bit 0 of mask 1 marks a group saved by this dialog.
constexpr quint64 SavedByDialogBit = 0x1;

// Reuses the cell's item on a second fill. The flags leave out ItemIsEditable, so the text cannot
// be typed over.
QTableWidgetItem* textItem(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

// The mode is settled before the body runs, so the read-only name, the hidden OK button and the
// "X" marks all follow from the reduced mode.
GroupEditWidget::GroupEditWidget(QWidget* parent, int groupId, int mode)
    : DictionaryEditDialog(parent, QStringLiteral("GroupEditWidget"), KelcDev::GroupTable, NoReplyTip::ErrorCode)
    , m_groupId(groupId)
    , m_mode(mayEditConfig() ? mode : ViewMode)
{
    resize(Size, Size);

    FieldForm form(this, 2);
    MoxWidgetCreator& grid = form.grid;
    grid.addLabel(tr("Название"));
    grid.create(m_nameField);
    grid.addLabel(tr("Доступ"), 2);
    grid.create(m_rightsTable, 2);
    addButtonRow(form.outer);

    m_nameField->setMaxLength(NameMaxLength);
    m_nameField->setReadOnly(m_mode == ViewMode);

    m_rightsTable->setColumnCount(3);
    m_rightsTable->setHorizontalHeaderLabels(tr("Объект;Название;Значение").split(QLatin1Char(';')));
    m_rightsTable->verticalHeader()->hide();
    // The style's minimum would otherwise make the rows taller than 18.
    m_rightsTable->verticalHeader()->setMinimumSectionSize(RowHeight);
    for (int column = 0; column < 3; ++column)
        m_rightsTable->setColumnWidth(column, ColumnWidth);
    // Gives the table its rows before any group is found; when adding, these are the rows the user
    // goes on to tick.
    fillRightsTable(GroupTableRow());
    okButton()->setHidden(m_mode == ViewMode);
    if (looksUpGroup() && m_mode != AddMode)
        followRecord([this] { return DictionaryRows::copyById(groupTable(), m_groupId).has_value(); });
    followTables({"Group"}, [this] { takeGroup(); });

    keepGeometry();
}

void GroupEditWidget::takeGroup()
{
    // Taken once: the name typed and the rights ticked since stay.
    if (m_found || !looksUpGroup())
        return;
    // Stays empty while the table lacks the group, so a later call tries again.
    m_found = DictionaryRows::copyById(groupTable(), m_groupId);
    if (m_found) {
        m_nameField->setText(m_found->name);
        fillRightsTable(*m_found);
    }
}

void GroupEditWidget::fillRightsTable(const GroupTableRow& group)
{
    // Read before the row count is set, as it tells the first fill from later ones.
    const int oldCount = m_rightsTable->rowCount();
    m_rightsTable->setRowCount(GroupRights::DialogRowCount);
    const QVector<GroupRights::Entry>& rows = GroupRights::dialogRows();
    for (int row = 0; row < rows.size(); ++row) {
        const GroupRights::Entry& entry = rows.at(row);
        m_rightsTable->setRowHeight(row, RowHeight);
        textItem(m_rightsTable, row, CategoryColumn)->setText(QString::fromUtf8(entry.category));
        textItem(m_rightsTable, row, CaptionColumn)->setText(QString::fromUtf8(entry.caption));
        if (m_mode == ViewMode) {
            textItem(m_rightsTable, row, ValueColumn)->setText(entry.isSet(group) ? QStringLiteral("X") : QString());
            continue;
        }
        // A refill finds the box of the first fill and only changes its tick; a new box belongs to
        // the table once it is set as cell widget.
        auto* box = qobject_cast<QCheckBox*>(m_rightsTable->cellWidget(row, ValueColumn));
        if (!box) {
            box = new QCheckBox;
            m_rightsTable->setCellWidget(row, ValueColumn, box);
        }
        box->setChecked(entry.isSet(group));
    }
    // Columns are fitted on the first fill only, so widths the user has dragged since survive a
    // refill.
    if (oldCount == 0)
        m_rightsTable->resizeColumnsToContents();
}

void GroupEditWidget::collectRights(GroupTableRow& group) const
{
    group.masks[1] |= SavedByDialogBit;
    const QVector<GroupRights::Entry>& rows = GroupRights::dialogRows();
    for (int row = 0; row < rows.size(); ++row) {
        const auto* box = qobject_cast<const QCheckBox*>(m_rightsTable->cellWidget(row, ValueColumn));
        // A row without a check box clears its right. The cells of ViewMode hold text and no
        // boxes, so collecting there would strip the group of all the dialog's rights; request()
        // returns before that.
        rows.at(row).set(group, box && box->isChecked());
    }
}

void GroupEditWidget::request()
{
    if (!checkFilled(m_nameField))
        return;

    // An edit starts from the group as it is now, so that the rights the
    // dialog has no row for (terminal events, spare parts, bits kept for
    // later) are not wiped by whoever renames the group.
    GroupTableRow row;
    bool sent = false;
    if (m_mode == EditMode) {
        // A group deleted while the dialog was open is a group not found.
        if (!m_found)
            return;
        // Read anew and not taken from m_found: a bit without a row that was set after the dialog
        // opened is in this copy only, and is kept.
        const std::optional<GroupTableRow> current = DictionaryRows::copyById(groupTable(), m_groupId);
        if (!current)
            return;
        row = *current;
        row.id = m_found->id;
        row.name = m_nameField->text();
        collectRights(row);
        sent = GroupTableCvdh::sendReqEdit(row);
    } else if (m_mode == AddMode) {
        row.name = m_nameField->text();
        collectRights(row);
        sent = GroupTableCvdh::sendReqAdd(row);
    } else {
        return;
    }
    // Called with false too, so the base dialog also learns of a request that was not sent.
    waitForReply(sent);
}
