#ifndef TASKSTATEMASKCHECKWIDGET_H
#define TASKSTATEMASKCHECKWIDGET_H

#include "IssueVocabulary.h"

#include <QList>
#include <QWidget>

class QTableWidget;

// The request event types a user is notified of by e-mail, as a table of
// the offered mask bits with a check box each, or a plain "X" when the
// table only shows a user.
class TaskStateMaskCheckWidget : public QWidget
{
    Q_OBJECT
public:
    TaskStateMaskCheckWidget(QWidget* parent, bool readOnly);
    ~TaskStateMaskCheckWidget() override;

    void setMask(const TaskStateMask& mask);
    // The offered bits that are checked; the bits the table does not offer
    // are always 0, and a read-only table gives 0.
    TaskStateMask mask() const;

    bool isReadOnly() const { return m_readOnly; }
    // The mask bits in table order.
    static const QList<int>& offeredBits();

private:
    void showMask();
    void setNameCell(int row);
    void setValueCell(int row, bool value);
    bool isValueChecked(int row) const;

    const QList<int> m_bits;
    TaskStateMask m_mask;
    QTableWidget* m_table = nullptr;
    const bool m_readOnly;
};

#endif // TASKSTATEMASKCHECKWIDGET_H
