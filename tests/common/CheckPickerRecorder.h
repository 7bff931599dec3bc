#ifndef CHECKPICKERRECORDER_H
#define CHECKPICKERRECORDER_H

// A users page registered as the check picker (mode 1) for the dialogs that
// choose users: it records how it was opened, puts a page into its place
// and changes the shared checks the way a user would.

#include "WindowOpeners.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QStringList>
#include <QTest>

struct CheckPickerRecorder
{
    // Applied to the checks once the picker is built.
    QList<int> check;
    QList<int> uncheck;
    // What the picker saw. built counts the times it took up its checks:
    // at once, or, built before they were known, when they were filled.
    int built = 0;
    int mode = -1;
    QList<int> initiallyChecked;

    // Registers this recorder (which must outlive the registration).
    void install()
    {
        *this = CheckPickerRecorder();
        WindowOpeners::setOpener(WindowKind::UserPage, [this](QWidget* parent, int, int mode, Qt::WindowModality,
                                                              const WindowContext& context) {
            this->mode = mode;
            if (parent && parent->layout())
                parent->layout()->addWidget(new QLabel(QStringLiteral("users"), parent));
            const QSharedPointer<CheckIdLists> checks = context.checks;
            const auto takeUp = [this, checks] {
                ++built;
                initiallyChecked = checks ? checks->ids : QList<int>();
                if (checks) {
                    for (int id : qAsConst(uncheck))
                        checks->uncheck(id);
                    for (int id : qAsConst(check))
                        checks->check(id);
                }
            };
            if (context.checksFilled)
                *context.checksFilled = takeUp;
            else
                takeUp();
            return true;
        });
    }
};

// A reply the stand-in answers with a refusal code, or not at all.
template<class Script>
Script failingReply(bool silent, qint32 code, int delayMs = 0)
{
    Script script;
    script.silent = silent;
    script.overrideCode = !silent;
    script.code = code;
    script.delayMs = delayMs;
    return script;
}

// The rows of a table of reply failures: the columns "silent" and "tip",
// a refusal with the code ("Ошибка <code>") and silence ("Error code: 2").
inline void addReplyFailureRows(int code)
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("tip");
    QTest::newRow("refused") << false << QStringLiteral("Ошибка %1").arg(code);
    QTest::newRow("no reply") << true << QStringLiteral("Error code: 2");
}

// The texts of the menu entries a user sees, separators left out.
inline QStringList visibleMenuTexts(const QMenu* menu)
{
    QStringList texts;
    if (!menu)
        return texts;
    for (const QAction* a : menu->actions()) {
        if (a->isVisible() && !a->isSeparator())
            texts.append(a->text());
    }
    return texts;
}

#endif // CHECKPICKERRECORDER_H
