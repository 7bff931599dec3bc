#ifndef HEADERCOLUMNMENU_H
#define HEADERCOLUMNMENU_H

#include <QList>
#include <QMenu>

class QAbstractItemModel;
class QHeaderView;
class HeaderColumnState;

// Context menu of a view's horizontal header: show all, hide all but one,
// and one check entry per column that the user may show or hide. The chosen
// entry takes effect when it is triggered.
class HeaderColumnMenu : public QMenu
{
    Q_OBJECT

public:
    HeaderColumnMenu(const QAbstractItemModel* model, QHeaderView* header,
                     HeaderColumnState* state, QWidget* parent = nullptr);

    QAction* showAllAction() const { return m_showAll; }
    QAction* hideAllAction() const { return m_hideAll; }
    const QList<QAction*>& columnActions() const { return m_columnActions; }

    static const char* const ColumnIndexProperty;

private:
    void apply(QAction* action);

    QHeaderView* m_header;
    HeaderColumnState* m_state;
    QAction* m_showAll;
    QAction* m_hideAll;
    QList<QAction*> m_columnActions;
};

#endif // HEADERCOLUMNMENU_H
