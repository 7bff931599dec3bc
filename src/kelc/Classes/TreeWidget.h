#ifndef TREEWIDGET_H
#define TREEWIDGET_H

#include <QTreeWidget>

// Tree widget that reports key presses and mouse presses with their item and
// keeps its header in the user settings under "<objectName>/headerState".
class TreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TreeWidget(QWidget* parent = nullptr, const QString& objectName = QString());
    // Saves the header.
    ~TreeWidget() override;

    QRect itemRect(QTreeWidgetItem* item) const;

    void restoreHeaderState();
    void saveHeaderState();

signals:
    void keyPress(QTreeWidgetItem* treeWidgetItem, QKeyEvent* event);
    void mousePress(QTreeWidgetItem* treeWidgetItem, QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString headerStateKey() const;
};

#endif // TREEWIDGET_H
