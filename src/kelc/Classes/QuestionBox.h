#ifndef QUESTIONBOX_H
#define QUESTIONBOX_H

class QString;
class QWidget;

// Asks "Предупреждение" before a step the user may regret (a delete, a
// command to a terminal): the text as plain text, wrappable where it has no
// spaces, Ok and Cancel with Cancel by default. True only for Ok; false as
// well when the parent went while the box was open.
bool askBeforeStep(QWidget* parent, const QString& text);

#endif // QUESTIONBOX_H
