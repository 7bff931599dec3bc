#ifndef DROPTABLEVIEW_H
#define DROPTABLEVIEW_H

#include "TableView.h"

// TableView set up as a drag source and drop target of whole rows; drops go
// the standard way to the model.
class DropTableView : public TableView
{
    Q_OBJECT

public:
    explicit DropTableView(QWidget* parent = nullptr, const QString& objectName = QString());

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
};

#endif // DROPTABLEVIEW_H
