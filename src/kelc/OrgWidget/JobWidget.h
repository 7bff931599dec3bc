#ifndef JOBWIDGET_H
#define JOBWIDGET_H

#include "DictionaryWindowPage.h"
#include "JobTable.h"

#include <memory>
#include <optional>

class JobViewModel;
class QMenu;

// The job title page "Должности", a page of the system parameters window.
// Titles with ids 2 to 9 are listed but neither changed nor deleted here.
class JobWidget : public DictionaryWindowPage
{
    Q_OBJECT

public:
    static const QString ObjectName;   // "JobWidget"
    static const QString WindowTitle;  // "Должности"

    explicit JobWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    JobViewModel* viewModel() const { return m_model; }

    std::optional<JobTableRow> rowAt(const QModelIndex& index) const;

    // The menu for the point of the viewport, null when it would be empty:
    // "Добавить", and over a title the page may change "Редактировать\tAlt+E"
    // and "Удалить"; nothing for a user without cfgEdit.
    std::unique_ptr<QMenu> createContextMenu(const QPoint& pos);

public slots:
    void tableViewCustomContextMenuRequested(const QPoint& pos) override;
    void tableViewDoubleClicked(const QModelIndex& index) override;
    void tableViewKeyPress(QKeyEvent* event) override;

private:
    void runEditDialog(int jobId, int mode);
    void deleteJob(int jobId);

    JobViewModel* m_model = nullptr;
};

#endif // JOBWIDGET_H
