#ifndef TREEERRORLINE_H
#define TREEERRORLINE_H

#include <QString>

class QLabel;

// The red error line of the object-tree windows: the text is the server's
// (or a fixed one), so it is escaped; the label hides while there is none.
void showTreeError(QLabel* label, const QString& text);

#endif // TREEERRORLINE_H
