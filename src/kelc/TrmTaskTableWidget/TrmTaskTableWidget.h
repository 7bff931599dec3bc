#ifndef TRMTASKTABLEWIDGET_H
#define TRMTASKTABLEWIDGET_H

#include "MoxModel.h"
#include "TipLabel.h"
#include "TaskTableRow.h"
#include "TrmTaskTableViewModel.h"
#include "TrmFilterCombos.h"

#include <QPointer>
#include <QWidget>

class ColumnFit;
class FilterComboBox;
class FindLineEdit;
class MoxWidgetCreator;
class QCheckBox;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QSplitter;
class QToolButton;
class TableView;

// The page that lists service requests: six quick filters, the filter
// panel beside the paged request table, and the request card on Return,
// double click or menu choice. With a terminal id it lists that terminal's
// requests only and shows the table alone.
class TrmTaskTableWidget : public QWidget, public MoxHandler
{
    Q_OBJECT
public:
    TrmTaskTableWidget(QWidget* parent, const QString& objectName, int trmId);
    ~TrmTaskTableWidget() override;

    void activate();

    TableView* tableView() const { return m_view; }
    // Sizes the columns to what they show while no widths of the user's
    // are kept; null once the saved widths were restored.
    ColumnFit* columnFit() const { return m_columnFit; }
    TrmTaskTableViewModel* model() const { return m_model; }
    const TaskRequestFilter& filter() const { return m_filter; }
    QFrame* quickFilterFrame() const { return m_quickFrame; }
    QGroupBox* filterBox() const { return m_filterBox; }
    QList<QToolButton*> quickFilterButtons() const { return m_quickButtons; }
    QList<FilterComboBox*> filterCombos() const;
    FilterComboBox* stateCombo() const { return m_stateCombo; }
    FilterComboBox* executorCombo() const { return m_executorCombo; }
    FindLineEdit* taskNumField() const { return m_taskNumField; }
    FindLineEdit* srnumField() const { return m_srnumField; }
    QCheckBox* regFilterCheck() const { return m_regCheck; }
    QCheckBox* successFilterCheck() const { return m_successCheck; }
    TipLabel* statusLabel() const { return m_statusLabel; }
    // What the filter panel says of the load of its lists: empty when it
    // says nothing.
    QString filterTipText() const;
    QString titleText() const;

    // Opens the request card of the row (column 0 holds the request id).
    void openTask(const QModelIndex& index);

public slots:
    void viewModelReset();
    void taskListTableViewCustomContextMenuRequested(const QPoint& pos);
    void taskListTableViewKeyPress(QKeyEvent* event);
    void taskListTableViewDoubleClicked(const QModelIndex& index);
    void filterPopup();
    void filterEditTextChanged(const QString& text);
    void filterEditTextChanged();
    void filterDateTimeChanged();
    void quickFilterChanged();
    void modelStateChaged(TrmTaskTableViewModel::State state);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    QToolButton* addQuickButton(MoxWidgetCreator& creator, const QString& text, int iconState);
    QString settingsKey(const QString& child) const;
    QList<FilterComboBox*> storedCombos() const;
    void restoreSettings();
    void saveSettings() const;
    int taskIdAt(const QModelIndex& index) const;

    QPointer<TipLabel> m_statusLabel;
    // Over the filter panel: the load of the ids its pop-ups offer.
    QPointer<TipLabel> m_filterTip;
    bool m_quickFilterActive = false;
    TaskRequestFilter m_filter;
    bool m_perTerminal;
    QFrame* m_quickFrame = nullptr;
    QList<QToolButton*> m_quickButtons;
    QSplitter* m_splitter = nullptr;
    QGroupBox* m_filterBox = nullptr;
    TrmFilterCombos m_trmCombos;
    FilterComboBox* m_stateCombo = nullptr;
    FilterComboBox* m_executorCombo = nullptr;
    FilterComboBox* m_typeCombo = nullptr;
    FindLineEdit* m_taskNumField = nullptr;
    FindLineEdit* m_srnumField = nullptr;
    QCheckBox* m_regCheck = nullptr;
    QDateTimeEdit* m_regFrom = nullptr;
    QDateTimeEdit* m_regTo = nullptr;
    QCheckBox* m_successCheck = nullptr;
    QDateTimeEdit* m_successFrom = nullptr;
    QDateTimeEdit* m_successTo = nullptr;
    TableView* m_view = nullptr;
    TrmTaskTableViewModel* m_model = nullptr;
    ColumnFit* m_columnFit = nullptr;
};

#endif // TRMTASKTABLEWIDGET_H
