#ifndef ZIPCATEGORYTABLEWIDGET_H
#define ZIPCATEGORYTABLEWIDGET_H

#include "MoxModel.h"

#include <QPointer>
#include <QWidget>

class QListView;
class QMenu;
class QModelIndex;
class TipLabel;
class ZipCategoryTableViewModel;

// The category list at the left of the types window: "Все" and the
// categories; a click chooses the filter, the context menu adds, renames
// and removes categories (for users who may change the catalogue).
class ZipCategoryTableWidget : public QWidget, public MoxHandler
{
    Q_OBJECT

public:
    ZipCategoryTableWidget(QWidget* parent, Qt::WindowFlags flags, const QString& objectName);
    ~ZipCategoryTableWidget() override;

    QListView* view() const { return m_view; }
    ZipCategoryTableViewModel* model() const { return m_model; }
    // The load state the list says; empty when it says none.
    QString loadTipText() const;

    // The context menu for the row at a viewport point; entries carry
    // DictionaryPage actions in their data. The caller owns it.
    QMenu* createContextMenu(const QPoint& pos);

signals:
    void changeCurrentId(int id);

public slots:
    void taskListTableViewCustomContextMenuRequested(const QPoint& pos);
    void taskListTableViewDoubleClicked(const QModelIndex& index);
    void actionTriggeredSlot(bool checked);
    void tableViewClicked(const QModelIndex& index);

private:
    int idAt(const QPoint& pos) const;
    void editCategory(int id);
    void removeCategory(int id);

    QListView* m_view;
    ZipCategoryTableViewModel* m_model;
    QPointer<TipLabel> m_tipLabel;
};

#endif // ZIPCATEGORYTABLEWIDGET_H
