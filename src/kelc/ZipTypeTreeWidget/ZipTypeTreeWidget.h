#ifndef ZIPTYPETREEWIDGET_H
#define ZIPTYPETREEWIDGET_H

#include "MoxModel.h"

#include <QAction>
#include <QMainWindow>
#include <QPointer>

class QMenu;
class TipLabel;
class TreeView;
class ZipTypeTreeViewModel;

// "Типы запчастей" as a tree: part types with their models below them,
// loaded node by node. A context menu offers "Добавить" (Alt+N) to users
// who may change the catalogue.
class ZipTypeTreeWidget : public QMainWindow, public MoxHandler
{
    Q_OBJECT

public:
    ZipTypeTreeWidget(QWidget* parent, const QString& name);
    ~ZipTypeTreeWidget() override;

    TreeView* view() const { return m_view; }
    ZipTypeTreeViewModel* model() const { return m_model; }
    QAction* addAction() const { return m_addAction; }
    // What the load says over the tree; empty once a page is in.
    QString loadTipText() const;

    // The action the pointer holds, made first when there is none.
    QAction* makeAction(QPointer<QAction>& action, const QString& text, const QKeySequence& shortcut);
    // The context menu; the caller owns it.
    QMenu* createContextMenu();

public slots:
    void actionTriggered(bool checked);

private:
    QString headerKey() const;

    TreeView* m_view;
    ZipTypeTreeViewModel* m_model;
    QPointer<QAction> m_addAction;
    QPointer<TipLabel> m_tipLabel;
};

#endif // ZIPTYPETREEWIDGET_H
