#ifndef SHAREDIR_H
#define SHAREDIR_H

#include <QCoreApplication>
#include <QDir>

// The build tree mirrors an installed one: test programs live in bin/tests,
// the program's data in usr/share/Brevantor.
inline QString shareDir()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../usr/share/Brevantor"));
}

#endif // SHAREDIR_H
