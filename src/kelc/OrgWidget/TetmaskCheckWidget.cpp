/*
 * Shows a notification mask as a table with a row per event type and, in edit mode, sends the
 * changed mask. The constructor builds the rows and buttons and ties the waiter's signals to the
 * dialog. Pressing OK gathers the boxes into a mask, sends it and disables the dialog until the
 * waiter reports. A reply, an empty reply and a timeout all end in stopWaiting, which enables the
 * dialog again; only code 0 also accepts it.
 */
#include "TetmaskCheckWidget.h"

#include "MoxWidgetCreator.h"
#include "MoxWindowFit.h"
#include "ReplyWaiter.h"
#include "TrmUserTableCvdh.h"
#include "VirtualDevHandler.h"
#include "WidgetTips.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {

const QString ObjectName = QStringLiteral("TetmaskCheckWidget");
const QString WindowTitle;

} // namespace

TetmaskCheckWidget::TetmaskCheckWidget(QWidget* parent, int mode, const int& trmId, const QList<int>& userIds,
                                       const Tetmask& mask)
    : QDialog(parent)
    , m_mode(mode)
    , m_trmId(trmId)
    , m_userIds(userIds)
    , m_mask(mask)
    , m_waiter(new ReplyWaiter(this))
{
    setObjectName(ObjectName);
    setWindowTitle(WindowTitle);
    // A second "&ОК" while waiting cannot happen (the dialog is disabled),
    // but should it, the first deadline stands.
    m_waiter->setResend(ReplyWaiter::Resend::KeepDeadline);
    m_waiter->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtBuild);
    m_waiter->setShortReply(ReplyWaiter::ShortReply::EndWait);
    connect(m_waiter, &ReplyWaiter::replied, this, &TetmaskCheckWidget::readReply);
    connect(m_waiter, &ReplyWaiter::repliedEmpty, this, &TetmaskCheckWidget::stopWaiting);
    connect(m_waiter, &ReplyWaiter::timedOut, this, [this] {
        showNoReplyTip(this);
        stopWaiting();
    });

    resize(Width, Height);
    MoxWidgetCreator grid(this, 0, 1);

    m_table = grid.create<QTableWidget>();
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels(tr("Тип события;Значение").split(QLatin1Char(';')));
    m_table->verticalHeader()->hide();
    m_table->setColumnWidth(TypeColumn, 128);
    m_table->setColumnWidth(ValueColumn, 64);
    m_table->setRowCount(int(Tetmask::BitCount));
    // The header allows no section below its minimum, so the minimum is lowered before the rows
    // get their height.
    if (m_table->verticalHeader()->minimumSectionSize() > RowHeight)
        m_table->verticalHeader()->setMinimumSectionSize(RowHeight);
    // The row number is also the bit number, here and in checkedMask, so the rows must keep this
    // order.
    for (int row = 0; row < int(Tetmask::BitCount); ++row) {
        m_table->setRowHeight(row, RowHeight);
        auto* name = new QTableWidgetItem(Tetmask::bitName(unsigned(row)));
        name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_table->setItem(row, TypeColumn, name);
    }

    auto* buttonRow = grid.create<QWidget>();
    MoxWidgetCreator buttons(buttonRow, 0, 10);
    buttons.setContentsMargins(0, 0, 0, 0);
    if (m_mode == EditMode) {
        m_okButton = buttons.addPushButton(tr("&ОК"));
        m_okButton->setDefault(true);
        connect(m_okButton, &QPushButton::clicked, this, &TetmaskCheckWidget::pressOk);
    }
    m_closeButton = buttons.addPushButton(tr("&Закрыть"));
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);

    for (int row = 0; row < int(Tetmask::BitCount); ++row) {
        const bool set = m_mask.testBit(unsigned(row));
        if (m_mode == ViewMode) {
            auto* mark = new QTableWidgetItem(set ? QStringLiteral("X") : QString());
            mark->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            m_table->setItem(row, ValueColumn, mark);
        } else {
            auto* box = new QCheckBox;
            box->setChecked(set);
            // The table takes ownership of the box, which is why it is created without a parent.
            m_table->setCellWidget(row, ValueColumn, box);
        }
    }

    // The names are wider than the column's default on most fonts: the
    // column takes the widest, and the dialog shows both columns.
    const int typeWidth = m_table->columnWidth(TypeColumn);
    m_table->resizeColumnToContents(TypeColumn);
    // The default width is the lower bound: contents of 150 pixels widen the column to 150,
    // contents of 90 leave it at 128.
    m_table->setColumnWidth(TypeColumn, qMax(typeWidth, m_table->columnWidth(TypeColumn)));
    m_table->setMinimumWidth(MoxWindowFit::columnsWidth(m_table));
    MoxWindowFit::fit(this);
}

Tetmask TetmaskCheckWidget::checkedMask() const
{
    Tetmask mask;
    for (int row = 0; row < int(Tetmask::BitCount); ++row) {
        const auto* box = qobject_cast<const QCheckBox*>(m_table->cellWidget(row, ValueColumn));
        // A row without a check box, as in view mode, gives a clear bit, so there the result is an
        // empty mask and not the one shown.
        mask.setBit(unsigned(row), box && box->isChecked());
    }
    return mask;
}

void TetmaskCheckWidget::pressOk()
{
    const bool sent = TrmUserTableCvdh::sendReqSetSmsRules(m_trmId, m_userIds, checkedMask());
    // Disabled before the wait begins, so that if the wait ends at once, stopWaiting still has the
    // last word and the dialog stays usable.
    setEnabled(false);
    m_waiter->wait(sent, KelcDev::TrmUserTable, {TrmUserTableCvdh::ResSetSmsRules});
}

void TetmaskCheckWidget::readReply(int code)
{
    // The wait ends first, so after a refusal the dialog is enabled again with its ticks kept, and
    // OK can be pressed once more.
    stopWaiting();
    if (code == 0)
        accept();
    else
        showReplyErrorTip(this, code);
}

void TetmaskCheckWidget::stopWaiting()
{
    m_waiter->stop();
    setEnabled(true);
}
