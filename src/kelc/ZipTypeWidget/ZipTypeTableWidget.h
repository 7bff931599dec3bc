#ifndef ZIPTYPETABLEWIDGET_H
#define ZIPTYPETABLEWIDGET_H

#include "MoxModel.h"
#include "TipLabel.h"
#include "ZipTypeActions.h"

#include <QDialog>
#include <QPointer>

class QKeyEvent;
class QLineEdit;
class QModelIndex;
class QSplitter;
class QToolButton;
class TableView;
class ZipCategoryTableWidget;
class ZipTypeTableViewModel;

// "Типы запчастей": the categories with a search field on the left, the
// paged table of part types on the right. Types are added and changed here
// and their cards opened by a double click.
class ZipTypeTableWidget : public QDialog, public MoxHandler
{
    Q_OBJECT

public:
    static const QString BaseTitle;

    ZipTypeTableWidget(QWidget* parent, Qt::WindowFlags flags, const QString& objectName);
    ~ZipTypeTableWidget() override;

    TableView* view() const { return m_view; }
    ZipTypeTableViewModel* model() const { return m_model; }
    // What the types list says of its load; empty while it says nothing.
    QString loadTipText() const;
    ZipCategoryTableWidget* categories() const { return m_categories; }
    QLineEdit* findField() const { return m_find; }
    QToolButton* findButton() const { return m_findButton; }
    QSplitter* splitter() const { return m_splitter; }
    const ZipTypeActions::Pair& actions() const { return m_actions; }

    // Opens the card of the type in the index's row; nothing without one.
    void openTypeCard(const QModelIndex& index);

public slots:
    void viewModelReset();
    void taskListTableViewCustomContextMenuRequested(const QPoint& pos);
    void taskListTableViewKeyPress(QKeyEvent* event);
    void taskListTableViewDoubleClicked(const QModelIndex& index);
    void actionTriggeredSlot(bool checked);
    void findSlot();

private:
    QString headerKey() const;
    QString splitterKey() const;

    QSplitter* m_splitter = nullptr;
    QLineEdit* m_find = nullptr;
    QToolButton* m_findButton = nullptr;
    ZipCategoryTableWidget* m_categories = nullptr;
    TableView* m_view = nullptr;
    ZipTypeTableViewModel* m_model = nullptr;
    QPointer<TipLabel> m_tipLabel;
    ZipTypeActions::Pair m_actions;
};

#endif // ZIPTYPETABLEWIDGET_H
