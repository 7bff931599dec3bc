// The steps a user may take on a service request: state x role x rights.

#include "TaskWorkflow.h"

#include <QtTest>

namespace {

// Each number is a bit position, so {3, 5} gives 8 + 32 = 40. The 1 is widened to quint64 before
// the shift because an int shift would be undefined for positions from 32 up; positions must stay
// within 0 to 63. Order and repeats do not change the mask.
quint64 bits(std::initializer_list<int> list)
{
    quint64 mask = 0;
    for (int bit : list)
        mask |= quint64(1) << bit;
    return mask;
}

// Every right that gates a target, comment and suspension included.
const quint64 AllStepRights =
    bits({TaskRight::AllowOther, TaskRight::Comment, TaskRight::Assign, TaskRight::Accept, TaskRight::Agreement,
          TaskRight::Suspend, TaskRight::Success, TaskRight::Report, TaskRight::ReportZip, TaskRight::Complete,
          TaskRight::Close, TaskRight::Reject});

// QSet hands out its values in no fixed order. Sorting them lets a plain list comparison decide,
// so the expected lists below have to be written in ascending order.
QList<int> sorted(const QSet<int>& set)
{
    QList<int> list = set.values();
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

Q_DECLARE_METATYPE(TaskRole)

class tst_TaskWorkflow : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a state, the two role flags, a rights mask, the works flag and the complete
    // set of steps expected. A step too many fails a row just as a missing one does.
    void steps_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("creator");
        QTest::addColumn<bool>("executor");
        QTest::addColumn<quint64>("rights");
        QTest::addColumn<bool>("worksDone");
        QTest::addColumn<QList<int>>("expected");

        // AssignSelf and SuspendClient are not in this mask. They get rows of their own further
        // down, where their effect shows without Assign or Suspend beside them.
        const quint64 all = AllStepRights;
        // Every state row of the table with every right through allowother.
        QTest::newRow("100 all") << 100 << false << false << all << false << QList<int>{2, 200, 500, 900};
        QTest::newRow("200 all") << 200 << false << false << all << false
                                 << QList<int>{2, 300, 500, 600, 700, 710, 900};
        QTest::newRow("300 all") << 300 << false << false << all << false
                                 << QList<int>{2, 400, 500, 600, 700, 710, 900};
        QTest::newRow("400 all") << 400 << false << false << all << false << QList<int>{2, 500, 600, 700, 710, 900};
        QTest::newRow("500 all") << 500 << false << false << all << false << QList<int>{2, 400, 500, 900};
        QTest::newRow("550 all") << 550 << false << false << all << false << QList<int>{2, 400, 500, 900};
        // 505 and 510 lead on to 600, 700 and 710 like a request in work, while 500, 550 and 520
        // do not. Only 500 and 550 lead back to 400.
        QTest::newRow("505 all") << 505 << false << false << all << false << QList<int>{2, 500, 600, 700, 710, 900};
        QTest::newRow("510 all") << 510 << false << false << all << false << QList<int>{2, 500, 600, 700, 710, 900};
        QTest::newRow("520 other suspended") << 520 << false << false << all << false << QList<int>{2, 500, 900};
        QTest::newRow("600 before works") << 600 << false << false << all << false << QList<int>{2, 700, 710};
        // Step 750 needs two things at once: the works flag, which the row above lacks, and the
        // Complete right, which the row below takes away.
        QTest::newRow("600 after works") << 600 << false << false << all << true << QList<int>{2, 700, 710, 750};
        QTest::newRow("600 works, no complete")
            << 600 << false << false << (all & ~bits({TaskRight::Complete})) << true << QList<int>{2, 700, 710};
        QTest::newRow("750") << 750 << false << false << all << true << QList<int>{2, 800};
        // These states leave step 2 alone even with the full mask and the works flag set. The row
        // name is a temporary that lives to the end of the statement, which is long enough because
        // newRow keeps its own copy.
        for (int state : {700, 710, 800, 900, 1000})
            QTest::newRow(qPrintable(QStringLiteral("%1 comment only").arg(state)))
                << state << false << false << all << true << QList<int>{2};
        QTest::newRow("state 0 of a card not loaded") << 0 << false << false << all << false << QList<int>{2};
        QTest::newRow("state 0 without comment right")
            << 0 << false << false << (all & ~bits({TaskRight::Comment})) << false << QList<int>{};

        // No role and no allowother: nothing, whatever the other rights.
        const quint64 noOther = all & ~bits({TaskRight::AllowOther});
        QTest::newRow("no role 100") << 100 << false << false << noOther << false << QList<int>{};
        QTest::newRow("no role 300") << 300 << false << false << noOther << false << QList<int>{};
        // ... except assigning oneself a registered request.
        QTest::newRow("no role assign_self 100")
            << 100 << false << false << bits({TaskRight::AssignSelf}) << false << QList<int>{200};
        // The same single right that opens 200 from state 100 opens nothing once the state is 200.
        QTest::newRow("no role assign_self 200")
            << 200 << false << false << bits({TaskRight::AssignSelf}) << false << QList<int>{};
        // Three sources add up here: 2 comes from the executor role, 200 from AssignSelf and 900
        // from Reject.
        QTest::newRow("executor assign_self without assign")
            << 100 << false << true << bits({TaskRight::AssignSelf, TaskRight::Reject}) << false
            << QList<int>{2, 200, 900};

        // The creator and the executor comment without the comment right;
        // through allowother the right is needed.
        QTest::newRow("creator comments") << 300 << true << false << quint64(0) << false << QList<int>{2};
        QTest::newRow("executor comments") << 300 << false << true << quint64(0) << false << QList<int>{2};
        QTest::newRow("allowother without comment")
            << 300 << false << false << bits({TaskRight::AllowOther}) << false << QList<int>{};
        QTest::newRow("allowother with comment")
            << 300 << false << false << bits({TaskRight::AllowOther, TaskRight::Comment}) << false << QList<int>{2};

        // Each gate on its own.
        QTest::newRow("executor accepts") << 200 << false << true << bits({TaskRight::Accept}) << false
                                          << QList<int>{2, 300};
        // SuspendClient opens step 500 without the Suspend right being set.
        QTest::newRow("suspend by any suspend key")
            << 300 << false << true << bits({TaskRight::SuspendClient}) << false << QList<int>{2, 500};
        // Suspend is granted, yet in state 600 only the executor's comment step 2 is left.
        QTest::newRow("no suspension outside 100..599")
            << 600 << false << true << bits({TaskRight::Suspend}) << false << QList<int>{2};
    }

    // Runs once per data row. The role travels as two bool columns and is put together here, then
    // the returned set is sorted for the comparison.
    void steps()
    {
        QFETCH(int, state);
        QFETCH(bool, creator);
        QFETCH(bool, executor);
        QFETCH(quint64, rights);
        QFETCH(bool, worksDone);
        QFETCH(QList<int>, expected);
        TaskRole role;
        role.creator = creator;
        role.executor = executor;
        QCOMPARE(sorted(allowedTaskSteps(state, role, rights, worksDone)), expected);
    }

    // The upper edge is pinned from both sides: 549 still counts as internal and 550 no longer
    // does. At the lower end 500 is out and 505 is in.
    void suspensionKinds()
    {
        QCOMPARE(isInternalSuspendStep(505), true);
        QCOMPARE(isInternalSuspendStep(510), true);
        QCOMPARE(isInternalSuspendStep(549), true);
        QCOMPARE(isInternalSuspendStep(500), false);
        QCOMPARE(isInternalSuspendStep(550), false);
    }
};

// No application object is created, since the checks call plain functions and need no event loop.
QTEST_APPLESS_MAIN(tst_TaskWorkflow)
#include "tst_taskworkflow.moc"
