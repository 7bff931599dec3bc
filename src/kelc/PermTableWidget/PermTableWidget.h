#ifndef PERMTABLEWIDGET_H
#define PERMTABLEWIDGET_H

#include <QBasicTimer>
#include <QDialog>
#include <QModelIndex>
#include <QPointer>

class MyHeaderView;
class PermTableModel;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeView;
class TipLabel;

// The rights of one object: a tree of subjects with a check box per right.
// Every toggle goes to the server at once; closing asks whether to keep the
// changes and waits, open, until the server confirms the commit or discard.
class PermTableWidget : public QDialog
{
    Q_OBJECT
public:
    PermTableWidget(const QString& title, const QString& type, int id, bool readOnly, QWidget* parent = nullptr);
    ~PermTableWidget() override;

    PermTableModel* model() const { return m_model; }
    QTreeView* treeView() const { return m_treeView; }
    MyHeaderView* header() const { return m_header; }
    QPushButton* resetButton() const { return m_buttonReset; }
    QLabel* errorLabel() const { return m_labelError; }
    bool isSaving() const { return m_saving; }
    // What the tree says of its load; empty while it says nothing.
    QString loadTipText() const;

    // The context menu for a point of the tree view; null when read only.
    QMenu* createContextMenu(const QPoint& point);

public slots:
    void slot_changeFilter();
    void slot_expanded();
    void slot_loadAllPermissions(const QList<QModelIndex>& indexes);
    void slot_updateError(const QString& text);
    void slot_contextMenuTeam(const QPoint& point);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void buildForm();
    void showSaveError(const QString& text);
    void showLoadState();

    PermTableModel* m_model;
    bool m_readOnly;
    bool m_saving = false;
    bool m_firstLoad = true;
    bool m_saveErrorShown = false;
    QBasicTimer m_saveTimer;

    QFrame* m_frameCheckBox = nullptr;
    QCheckBox* m_checkProp = nullptr;
    QLabel* m_labelError = nullptr;
    QRadioButton* m_radioAll = nullptr;
    QRadioButton* m_radioAllowRules = nullptr;
    QRadioButton* m_radioDirectRules = nullptr;
    QPushButton* m_buttonReset = nullptr;
    QTreeView* m_treeView = nullptr;
    MyHeaderView* m_header = nullptr;
    QPointer<TipLabel> m_tipLabel;
};

#endif // PERMTABLEWIDGET_H
