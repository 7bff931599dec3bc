#ifndef TRMSTATEMASKWIDGET_H
#define TRMSTATEMASKWIDGET_H

#include "TrmState.h"

#include <QGroupBox>
#include <QVector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

// Edits a 64-bit value laid out as a terminal state word (a state or a mask
// over states): "Raw" shows the whole value in decimal, every field has its
// combo box (a check box for the cassette order). An edit anywhere shows at
// once everywhere, and the value is always canonical: a field whose bits
// have no item in its list reads 0.
class TrmStateMaskWidget : public QGroupBox
{
    Q_OBJECT
public:
    static constexpr int RowCount = 28;

    explicit TrmStateMaskWidget(QWidget* parent = nullptr);
    ~TrmStateMaskWidget() override;

    void setMask(quint64 mask);
    // The held value, valid while the widget lives.
    const quint64& mask() const { return m_value; }

    QTableWidget* table() const { return m_table; }
    QLineEdit* rawEdit() const { return m_raw; }
    QCheckBox* cassetteOrderBox() const { return m_order; }
    // The combo box of a table row; null for "Raw", the check box row and
    // rows out of range.
    QComboBox* comboBox(int row) const;

public slots:
    void widgetChanged();

private:
    struct FieldRow
    {
        TrmStateField field;
        QComboBox* combo;
    };

    void addRow(const QString& caption, QWidget* editor);
    void addCombo(const QString& caption, TrmStateField field, const QVector<QPair<int, QString>>& items);
    // Zeroes every field whose bits have no item in its list.
    quint64 canonical(quint64 value) const;
    void updateWidgets();

    quint64 m_value = 0;
    QTableWidget* m_table;
    QLineEdit* m_raw = nullptr;
    QCheckBox* m_order = nullptr;
    QVector<FieldRow> m_fields;
};

#endif // TRMSTATEMASKWIDGET_H
