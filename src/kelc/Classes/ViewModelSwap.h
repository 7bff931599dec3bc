#ifndef VIEWMODELSWAP_H
#define VIEWMODELSWAP_H

#include <QAbstractItemView>
#include <QItemSelectionModel>

// Puts a freshly built model into the view in place of the one it showed.
// A delivery replaces a whole tree: the previous copy goes, and with it the
// selection model the view made for it, which the view itself never
// deletes.
template<class Model>
void replaceViewModel(QAbstractItemView* view, Model*& current, Model* fresh)
{
    Model* old = current;
    current = fresh;
    QItemSelectionModel* oldSelection = view->selectionModel();
    view->setModel(fresh);
    delete oldSelection;
    delete old;
}

#endif // VIEWMODELSWAP_H
