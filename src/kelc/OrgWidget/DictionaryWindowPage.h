#ifndef DICTIONARYWINDOWPAGE_H
#define DICTIONARYWINDOWPAGE_H

#include <QAction>
#include <QPointer>
#include <QWidget>

#include <initializer_list>

class QAbstractItemModel;
class QKeyEvent;
class QMenuBar;
class QModelIndex;
class QPoint;
class TableView;

// What the job title and group pages share: a page of the system parameters
// window, or a window of its own with a "Файл" menu ("Закрыть") that only a
// user with cfgEdit sees. The rows keep the model's first order (by name)
// until the user sorts by a column; the header's state is kept under the
// page's name.
class DictionaryWindowPage : public QWidget
{
    Q_OBJECT

public:
    static const QString ViewName;  // "UserTableView"
    static constexpr int RowHeight = 20;

    ~DictionaryWindowPage() override;

    TableView* view() const { return m_view; }
    QMenuBar* menuBar() const { return m_menuBar; }
    QAction* closeAction() const { return m_closeAction; }

public slots:
    virtual void tableViewCustomContextMenuRequested(const QPoint& pos) = 0;
    virtual void tableViewDoubleClicked(const QModelIndex& index) = 0;
    virtual void tableViewKeyPress(QKeyEvent* event) = 0;

protected:
    DictionaryWindowPage(QWidget* parent, Qt::WindowFlags flags, const QString& objectName, const QString& title);

    // Puts the page's model (which the page then owns) into the view, with
    // the columns at the given widths until the user's own are restored.
    void setUpModel(QAbstractItemModel* model, std::initializer_list<int> widths);

    // Titles and groups go with rights: changing them takes cfgEdit, never
    // trmEdit alone.
    static bool hasCfgEdit();

    // Keys that reach the page stop here.
    void keyPressEvent(QKeyEvent* event) override;

private:
    const QString m_headerKey;
    TableView* m_view = nullptr;
    QAbstractItemModel* m_model = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QPointer<QAction> m_closeAction;
};

#endif // DICTIONARYWINDOWPAGE_H
