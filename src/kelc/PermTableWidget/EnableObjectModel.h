#ifndef ENABLEOBJECTMODEL_H
#define ENABLEOBJECTMODEL_H

#include "PermTableModel.h"

// One tab of a user's available objects: the rights of the user on the
// objects of one type. It shows the tree its dialog hands it and never
// asks the server, and it is read only: the dialog shows, it changes
// nothing.
class EnableObjectModel : public PermTableModel
{
    Q_OBJECT
public:
    EnableObjectModel(int userId, QObject* parent);

    // Takes a slice as the tree and redraws.
    void setSlice(const NodeInfoList& nodes);

public slots:
    // Works out the inherited rights of the tree held and redraws.
    void reloadTree();
};

#endif // ENABLEOBJECTMODEL_H
