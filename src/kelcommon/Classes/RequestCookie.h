#ifndef REQUESTCOOKIE_H
#define REQUESTCOOKIE_H

#include <QtGlobal>

// The token a paged list request carries and its reply echoes, so that a
// model takes only the pages it asked for. Every call gives a value no other
// call of this process gave before (until 2^31 - 1 values are drawn), never
// 0 and never negative. Models draw one when they are built; an object
// address would leak the memory layout to the server and two models can
// share its low 32 bits.
qint32 nextRequestCookie();

#endif // REQUESTCOOKIE_H
