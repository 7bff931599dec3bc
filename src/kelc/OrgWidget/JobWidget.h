#ifndef JOBWIDGET_H
#define JOBWIDGET_H

#include "JobTable.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class JobViewModel;
class QMenu;
class QMenuBar;
class TableView;

// The job title page "Должности", a page of the system parameters window.
// Titles with ids 2 to 9 are listed but neither changed nor deleted here.
class JobWidget : public QWidget
{
    Q_OBJECT

public:
    static const QString ObjectName;   // "JobWidget"
    static const QString WindowTitle;  // "Должности"
    static const QString ViewName;     // "UserTableView"
    static constexpr int RowHeight = 20;

    explicit JobWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~JobWidget() override;

    TableView* view() const { return m_view; }
    JobViewModel* viewModel() const { return m_model; }
    QMenuBar* menuBar() const { return m_menuBar; }
    QAction* closeAction() const { return m_closeAction; }

    std::optional<JobTableRow> rowAt(const QModelIndex& index) const;

    // The menu for the point of the viewport, null when it would be empty:
    // "Добавить", and over a title the page may change "Редактировать\tAlt+E"
    // and "Удалить"; nothing for a user without cfgEdit.
    std::unique_ptr<QMenu> createContextMenu(const QPoint& pos);

public slots:
    void tableViewCustomContextMenuRequested(const QPoint& pos);
    void tableViewDoubleClicked(const QModelIndex& index);
    void tableViewKeyPress(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runEditDialog(int jobId, int mode);
    void deleteJob(int jobId);

    TableView* m_view = nullptr;
    JobViewModel* m_model = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QPointer<QAction> m_closeAction;
};

#endif // JOBWIDGET_H
