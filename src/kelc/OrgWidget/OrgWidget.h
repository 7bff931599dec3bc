#ifndef ORGWIDGET_H
#define ORGWIDGET_H

#include "MoxModel.h"
#include "OrgTable.h"

#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class DropTableView;
class OrgViewModel;
class TipLabel;
class QMenu;
class QMimeData;
class QMouseEvent;

// The organisations page of the users and groups tab: the server's list of
// organisations with the session user's rights on each. Adds, edits and
// deletes organisations, opens their rights dialog, and lets an organisation
// be dragged out as a four-entry item.
class OrgWidget : public QWidget, public MoxHandler
{
    Q_OBJECT

public:
    static const QString ObjectName;   // "OrgWidget"
    static const QString WindowTitle;  // "Организации"
    static const QString ViewName;     // "orgView"
    static constexpr int RowHeight = 20;

    explicit OrgWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~OrgWidget() override;

    DropTableView* view() const { return m_view; }
    OrgViewModel* viewModel() const { return m_model; }
    // What the list says of its load; empty while it says nothing.
    QString loadTipText() const;

    // A copy of the replicated organisation shown in the index's row.
    std::optional<OrgTableRow> orgAt(const QModelIndex& index) const;
    // Write (owner counts) by the rights word the list gives the row.
    bool mayWrite(const QModelIndex& index) const;

    // The menu for the point of the viewport: "Обновить" and "Добавить"
    // always (also over empty space, or an empty list could never get its
    // first organisation); over a known organisation "Редактировать" (bold)
    // and "Удалить" with write, and "Права доступа" in either case.
    std::unique_ptr<QMenu> createContextMenu(const QPoint& pos);

    // The drag of an organisation: "child_id", "child_type" "org",
    // "parent_id" "0" and an empty "parent_type".
    static QMimeData* orgMimeData(int orgId);

public slots:
    void tableViewCustomContextMenuRequested(const QPoint& pos);
    void tableViewDoubleClicked(const QModelIndex& index);
    void slot_mousePressView(QMouseEvent* event);
    void slot_mouseMoveView(QMouseEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void runEditDialog(int orgId, int mode);
    void deleteOrg(int orgId);
    void runRightsDialog(int orgId, bool readOnly);

    QPoint m_pressPoint;
    QPersistentModelIndex m_pressedIndex;
    DropTableView* m_view = nullptr;
    OrgViewModel* m_model = nullptr;
    QPointer<TipLabel> m_tipLabel;
};

#endif // ORGWIDGET_H
