// The one registry of the windows that other families open: a kind opens
// only once registered, with the arguments its caller gave, and a
// registration changed while its window runs stays valid.

#include "WindowOpeners.h"

#include <QtTest>
#include <QWidget>

class TestWindowOpeners : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { WindowOpeners::clear(); }

    void unregisteredKindsOpenNothing()
    {
        for (int kind = 0; kind < WindowKindCount; ++kind) {
            QVERIFY(!WindowOpeners::isRegistered(WindowKind(kind)));
            QVERIFY(!WindowOpeners::open(WindowKind(kind), nullptr, 1));
        }
        // Out of range kinds neither crash nor register.
        WindowOpeners::setOpener(WindowKind(WindowKindCount), [](QWidget*, int, int, Qt::WindowModality,
                                                                 const WindowContext&) { return true; });
        QVERIFY(!WindowOpeners::isRegistered(WindowKind(WindowKindCount)));
        QVERIFY(!WindowOpeners::open(WindowKind(-1), nullptr));
    }

    void openPassesItsArguments()
    {
        QWidget parent;
        QWidget* seenParent = nullptr;
        int seenId = 0;
        int seenMode = 0;
        Qt::WindowModality seenModality = Qt::NonModal;
        WindowContext seenContext;
        WindowOpeners::setOpener(WindowKind::TrmCard, [&](QWidget* p, int id, int mode, Qt::WindowModality modality,
                                                          const WindowContext& context) {
            seenParent = p;
            seenId = id;
            seenMode = mode;
            seenModality = modality;
            seenContext = context;
            return id > 0;
        });
        QVERIFY(WindowOpeners::isRegistered(WindowKind::TrmCard));
        QVERIFY(!WindowOpeners::isRegistered(WindowKind::TaskCard));

        WindowContext context;
        context.ids = {3, 8};
        QVERIFY(WindowOpeners::open(WindowKind::TrmCard, &parent, 42, 2, Qt::WindowModal, context));
        QCOMPARE(seenParent, &parent);
        QCOMPARE(seenId, 42);
        QCOMPARE(seenMode, 2);
        QCOMPARE(seenModality, Qt::WindowModal);
        QCOMPARE(seenContext.ids, context.ids);

        // The opener's own answer is the result.
        QVERIFY(!WindowOpeners::open(WindowKind::TrmCard, &parent, 0));
        QCOMPARE(seenModality, Qt::NonModal);
        QVERIFY(seenContext.ids.isEmpty());

        WindowOpeners::setOpener(WindowKind::TrmCard, nullptr);
        QVERIFY(!WindowOpeners::isRegistered(WindowKind::TrmCard));
        QVERIFY(!WindowOpeners::open(WindowKind::TrmCard, &parent, 42));
    }

    // A picker that returns at once works on its caller's check state and
    // reports the acceptance later through the context.
    void pickerSharesItsCheckState()
    {
        WindowContext seen;
        WindowOpeners::setOpener(WindowKind::UserPage, [&](QWidget*, int, int mode, Qt::WindowModality,
                                                           const WindowContext& context) {
            seen = context;
            return mode == 1 && context.checks;
        });
        WindowContext context;
        context.checks = QSharedPointer<CheckIdLists>::create();
        context.checks->off = false;
        context.checks->ids = {12, 15};
        context.ids = {7};
        int accepted = 0;
        context.onAccepted = [&] { ++accepted; };
        QVERIFY(!WindowOpeners::open(WindowKind::UserPage, nullptr, 0, 0));
        QVERIFY(WindowOpeners::open(WindowKind::UserPage, nullptr, 0, 1, Qt::NonModal, context));
        seen.checks->uncheck(12);
        seen.checks->check(20);
        seen.onAccepted();
        QCOMPARE(context.checks->removed, QList<int>{12});
        QCOMPARE(context.checks->added, QList<int>{20});
        QCOMPARE(seen.ids, QList<int>{7});
        QCOMPARE(accepted, 1);
    }

    // A modal window may change the registrations while its opener runs
    // (a test, a family registering late); the running opener is unharmed.
    void replacedWhileRunning()
    {
        int inner = 0;
        QString captured = QStringLiteral("kept");
        WindowOpeners::setOpener(WindowKind::UserCard, [&, captured](QWidget*, int, int, Qt::WindowModality,
                                                                     const WindowContext&) {
            WindowOpeners::setOpener(WindowKind::UserCard, [&](QWidget*, int, int, Qt::WindowModality,
                                                               const WindowContext&) { return ++inner > 0; });
            return captured == QLatin1String("kept");
        });
        QVERIFY(WindowOpeners::open(WindowKind::UserCard, nullptr, 10, 4));
        QVERIFY(WindowOpeners::open(WindowKind::UserCard, nullptr, 10, 4));
        QCOMPARE(inner, 1);
    }
};

QTEST_MAIN(TestWindowOpeners)
#include "tst_windowopeners.moc"
