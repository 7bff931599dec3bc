#ifndef LISTWIDGET_H
#define LISTWIDGET_H

#include <QDialog>

class QAbstractItemModel;
class QListView;
class QPushButton;

// A dialog that shows a list model with OK and Close buttons.
class ListWidget : public QDialog
{
public:
    ListWidget(QWidget* parent, const QString& objectName);
    ~ListWidget() override;

    void setModel(QAbstractItemModel* model);

    QListView* listView() const { return m_listView; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* closeButton() const { return m_closeButton; }

private:
    QListView* m_listView = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};

#endif // LISTWIDGET_H
