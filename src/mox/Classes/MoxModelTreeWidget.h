#ifndef MOXMODELTREEWIDGET_H
#define MOXMODELTREEWIDGET_H

#include "MoxModel.h"

#include <QMainWindow>
#include <QObject>
#include <QTreeWidgetItem>

#include <typeinfo>

class QAction;
class QListWidget;
class QTreeWidget;

// One row of the model tree window. Observes its own model, so the row
// follows value changes, grows rows for added children and removes itself
// once its model is destroyed. Remembers whether it was expanded.
class MoxModelTreeWidgetItem : public QObject, public QTreeWidgetItem, public MoxHandler
{
public:
    MoxModelTreeWidgetItem(QTreeWidgetItem* parentRow, const MoxModelPtr& model);
    MoxModelTreeWidgetItem(QTreeWidget* tree, const MoxModelPtr& model);
    ~MoxModelTreeWidgetItem() override;

    const MoxModelPtr& model() const { return m_model; }

    // Empty for a top row, else the parent row's path, "/" and the name.
    QString path() const;

    void attachModelEvent(MoxChangeModelEvent* event) override;
    void detachModelEvent(MoxChangeModelEvent* event) override;
    void changeModelEvent(MoxChangeModelEvent* event) override;
    void childAddedModelEvent(MoxChangeModelEvent* event) override;
    void childRemovedModelEvent(MoxChangeModelEvent* event) override;

    // The value column's text: a secret shows only the mask.
    static QString valueText(const MoxModel* model);
    // The class name of the object's dynamic type.
    static QString className(const std::type_info& type);

private:
    void build();
    QString expandedKey() const;

    MoxModelPtr m_model;
};

// Debugging window: a model and all its descendants as a live tree of name,
// value and type, with the details of the selected model in a dock. Rows
// open the model's editor. Several windows may be open; they share one
// settings handle for their geometry, layout and expanded rows.
class MoxModelTreeWidget : public QMainWindow
{
    Q_OBJECT

public:
    MoxModelTreeWidget(QWidget* parent, const MoxModelPtr& model);
    ~MoxModelTreeWidget() override;

    QTreeWidget* treeWidget() const { return m_tree; }
    QListWidget* propertyList() const { return m_propertyList; }
    QAction* updateTreeAction() const { return m_updateTreeAction; }
    QAction* sendEmitAction() const { return m_sendEmitAction; }

    static void setSettingValue(const QString& key, const QVariant& value);
    static QVariant settingValue(const QString& key, const QVariant& defaultValue);
    static int windowCount();
    static bool hasSharedSettings();

    void saveSettings();
    void restoreSettings();

public slots:
    void updateTree();
    void sendEmitToModel();
    void modelTreeWidgetItemDoubleClicked(QTreeWidgetItem* item, int column);
    void modelTreeWidgetItemSelectionChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    MoxModel* currentModel() const;
    void deleteRows();

    MoxModelPtr m_model;
    QTreeWidget* m_tree = nullptr;
    QListWidget* m_propertyList = nullptr;
    QAction* m_updateTreeAction = nullptr;
    QAction* m_sendEmitAction = nullptr;
};

// Opens a tree window over the model; null when the model is gone.
MoxModelTreeWidget* showModelTreeWidget(QWidget* parent, const MoxModelPtr& model);

#endif // MOXMODELTREEWIDGET_H
