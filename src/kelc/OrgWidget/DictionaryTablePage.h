#ifndef DICTIONARYTABLEPAGE_H
#define DICTIONARYTABLEPAGE_H

#include <QString>
#include <QWidget>

class QAbstractItemModel;
class QKeyEvent;
class QModelIndex;
class QPoint;
class TableView;

// A dictionary page that is one table: the view fills the page, the page
// owns the model, the view's context menu, double click and keys reach the
// page's slots, and the header's state is kept under the view's name once
// the page was on the screen.
class DictionaryTablePage : public QWidget
{
    Q_OBJECT

public:
    ~DictionaryTablePage() override;

    TableView* view() const { return m_view; }

public slots:
    virtual void tableViewCustomContextMenuRequested(const QPoint& pos) = 0;
    virtual void tableViewDoubleClicked(const QModelIndex& index) = 0;
    virtual void tableViewKeyPress(QKeyEvent* event) = 0;

protected:
    DictionaryTablePage(QWidget* parent, Qt::WindowFlags flags, const QString& objectName, const QString& title,
                        const QString& viewName, int margin);

    // Puts the page's model (which the page then owns) into the view, with
    // rows of the given height.
    void takeModel(QAbstractItemModel* model, int rowHeight);
    QString headerKey() const;

    // Keys that reach the page stop here.
    void keyPressEvent(QKeyEvent* event) override;

private:
    TableView* m_view = nullptr;
    QAbstractItemModel* m_model = nullptr;
};

#endif // DICTIONARYTABLEPAGE_H
