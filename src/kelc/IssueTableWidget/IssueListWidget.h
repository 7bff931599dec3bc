#ifndef ISSUELISTWIDGET_H
#define ISSUELISTWIDGET_H

#include "IssueListViewModel.h"
#include "IssueTable.h"
#include "MoxModel.h"

#include <QPointer>
#include <QWidget>

class FilterComboBox;
class QCheckBox;
class QDateTimeEdit;
class QKeyEvent;
class QListView;
class QSplitter;
class QToolButton;
class TipLabel;
class IssueListDelegate;

// The tab "Задачи Список": the issues matching the filter panel, drawn as
// cards in a list that loads page by page, with quick filters for the
// usual questions. The filter texts and the layout are kept in the user
// settings under the tab's object name.
class IssueListWidget : public QWidget, public MoxHandler
{
    Q_OBJECT

public:
    static constexpr const char* TitleText = "Задачи Список";

    IssueListWidget(QWidget* parent, const QString& objectName);
    ~IssueListWidget() override;

    IssueListViewModel* model() const { return m_model; }
    QListView* listView() const { return m_listView; }
    const IssueTableVD::Filters& filters() const { return m_filters; }
    // "Задачи Список - N" with the server's count for the current filters.
    QString titleText() const;

    // Marks the issue of the row read; opens nothing.
    void openIssueAt(const QModelIndex& index);
    // "№ id. subject" of the issue at the index.
    QString issueText(const QModelIndex& index) const;

    // What the filter panel says of the load of its lists: empty when it
    // says nothing.
    QString filterTipText() const;
    // What the list says of its load over itself; empty while it says nothing.
    QString loadTipText() const;

public slots:
    void viewModelReset();
    void taskListTableViewCustomContextMenuRequested(const QPoint& position);
    void taskListTableViewKeyPress(QKeyEvent* event);
    void taskListTableViewDoubleClicked(const QModelIndex& index);
    void filterPopup();
    void filterEditTextChanged(const QString& text);
    void filterEditTextChanged();
    void filterDateTimeChanged();
    void quickFilterChanged();
    void modelStateChaged(PagedViewModel::State state);
    void createNewIssue();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    QToolButton* addQuickButton(class MoxWidgetCreator& creator, const QString& text, int iconState);
    QString settingsKey(const QWidget* child) const;
    void restoreSettings();
    void saveSettings() const;
    void copyIssue(const QModelIndex& index) const;

    QPointer<TipLabel> m_tipLabel;
    // Over the filter panel: the load of the ids its pop-ups offer.
    QPointer<TipLabel> m_filterTip;
    quint8 m_updatingFilters = 0;
    IssueTableVD::Filters m_filters;
    QSplitter* m_splitter = nullptr;
    FilterComboBox* m_projectCombo = nullptr;
    FilterComboBox* m_stateCombo = nullptr;
    FilterComboBox* m_creatorCombo = nullptr;
    FilterComboBox* m_executorCombo = nullptr;
    QCheckBox* m_createdFilterCheck = nullptr;
    QDateTimeEdit* m_createdFrom = nullptr;
    QDateTimeEdit* m_createdTo = nullptr;
    QCheckBox* m_doneFilterCheck = nullptr;
    QDateTimeEdit* m_doneFrom = nullptr;
    QDateTimeEdit* m_doneTo = nullptr;
    QListView* m_listView = nullptr;
    IssueListViewModel* m_model = nullptr;
    IssueListDelegate* m_delegate = nullptr;
};

#endif // ISSUELISTWIDGET_H
