#include <QtTest>
#include <QPushButton>
#include <QToolTip>

#include "../OrgWidget/DictionaryTestUtil.h"
#include "CardGeometry.h"
#include "MoxSettings.h"
#include "ReplyWaiter.h"
#include "SocketToStandin.h"
#include "TestApplication.h"
#include "TrmTableWidget.h"
#include "TrmUserTableCvdh.h"
#include "UserTrmWidget.h"
#include "WireBytes.h"

using namespace DictionaryTest;

namespace {

// Goes out as 19 00 00 00, four bytes with the low one first.
constexpr int UserId = 25;

} // namespace

// The terminals of a user: which answers check the list, the bytes of the
// change and its answer.
class TestUserTrmWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    // Qt Test runs this before each test and each data row, so no row sees the models of another.
    // The raised time-out leaves it to an answer, not to the clock, to end a wait.
    void init()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        QVERIFY(m_link.connect());
        comm()->rxTimeout->setValue(100000, nullptr);
    }

    // The tool tip belongs to the application, so one left up could be read by the next test. The
    // global pointer is cleared once the model it named is gone.
    void cleanup()
    {
        QToolTip::hideText();
        m_link.close();
        m_root.reset();
        rootModelPtr = nullptr;
        MoxUserSettings().settings()->clear();
    }

    // Stands among the private slots but is no test: Qt Test runs only those that return void and
    // take no arguments.
    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    void build()
    {
        UserTrmWidget dialog(nullptr, UserId);
        QCOMPARE(dialog.objectName(), QStringLiteral("UserTrmWidget"));
        // Building the dialog is enough to send the question; nothing here calls for it.
        QTRY_COMPARE(m_link.server->receivedCount(20, 1), 1);
        QCOMPARE(m_link.server->lastReceived(20, 1).body, wire::le32(UserId));
        for (int column : {3, 4, 5, 10})
            QVERIFY(dialog.terminalList()->view()->isColumnHidden(column));
        QVERIFY(!dialog.terminalList()->view()->isColumnHidden(7));
    }

    void geometry()
    {
        // The large screen centres its card both ways: (1920 - 800) / 2 = 560 and (1080 - 600) / 2
        // = 240. The small one centres it across, (1024 - 512) / 2 = 256, but puts the top at 192,
        // where centring a height of 512 in 768 would give 128.
        QCOMPARE(cardGeometry(QRect(0, 0, 1024, 768)), QRect(256, 192, 512, 512));
        QCOMPARE(cardGeometry(QRect(0, 0, 1920, 1080)), QRect(560, 240, 800, 600));
    }

    void usersTerminals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QList<int>>("ids");
        // What the list says of its load after the answer.
        QTest::addColumn<QString>("tip");
        const QString loading = QStringLiteral("Загрузка ...");
        // A body is a status, the user's id and then the terminal ids, four bytes each. No ids is
        // a good answer: the list counts as loaded and empty.
        QTest::newRow("none bound") << wire::le32(0) + wire::le32(UserId) << true << QList<int>{} << QString();
        QTest::newRow("two bound") << wire::le32(0) + wire::le32(UserId) + wire::le32(7) + wire::le32(9) << true
                                   << QList<int>{7, 9} << QString();
        QTest::newRow("another user") << wire::le32(0) + wire::le32(26) + wire::le32(7) << false << QList<int>{}
                                      << loading;
        QTest::newRow("an error") << wire::le32(2) + wire::le32(UserId) << false << QList<int>{}
                                  << QStringLiteral("Ошибка 2");
        QTest::newRow("an error naming no user") << wire::le32(3) << false << QList<int>{}
                                                 << QStringLiteral("Ошибка 3");
        QTest::newRow("another user's error") << wire::le32(2) + wire::le32(26) << false << QList<int>{} << loading;
        // After the user's id come 6 bytes, not a multiple of 4. The whole answer is passed over,
        // the complete id 7 with it, and the dialog goes on waiting.
        QTest::newRow("two stray bytes") << wire::le32(0) + wire::le32(UserId) + wire::le32(7) + QByteArray(2, '\1')
                                         << false << QList<int>{} << loading;
    }

    void usersTerminals()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, loaded);
        QFETCH(QList<int>, ids);
        QFETCH(QString, tip);
        UserTrmWidget dialog(nullptr, UserId);
        QCOMPARE(dialog.loadTipText(), QStringLiteral("Загрузка ..."));
        announceReply(comm(), 20, 2, body);
        QCOMPARE(dialog.isLoaded(), loaded);
        QCOMPARE(dialog.loadTipText(), tip);
        const CheckIdLists lists = dialog.terminalList()->checkLists();
        // The checks stay off until a good answer, which tells "not known yet" from "none bound";
        // ids is empty in both cases.
        QCOMPARE(lists.off, !loaded);
        QCOMPARE(lists.ids, ids);
    }

    void nothingChangedCloses()
    {
        UserTrmWidget dialog(nullptr, UserId);
        announceReply(comm(), 20, 2, wire::le32(0) + wire::le32(UserId) + wire::le32(7));
        dialog.request();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Gives a message sent by mistake time to arrive; a count of 0 taken at once would prove
        // nothing.
        QTest::qWait(20);
        QCOMPARE(m_link.server->receivedCount(20, 3), 0);
    }

    void changeAndItsAnswer()
    {
        UserTrmWidget dialog(nullptr, UserId);
        // The dialog has to be on screen, or the later check that a refusal leaves it visible
        // could not hold.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        announceReply(comm(), 20, 2, wire::le32(0) + wire::le32(UserId) + wire::le32(7));
        CheckIdLists lists = dialog.terminalList()->checkLists();
        lists.uncheck(7);
        lists.check(8);
        lists.check(9);
        dialog.terminalList()->setCheckLists(lists);
        dialog.request();
        QVERIFY(!dialog.isEnabled());
        QTRY_COMPARE(m_link.server->receivedCount(20, 3), 1);
        // The user 0x19 = 25, then two lists that each end in a zero word: 7 to unbind, 8 and 9 to
        // bind.
        QCOMPARE(m_link.server->lastReceived(20, 3).body,
                 wire::hex("19000000 07000000 00000000 08000000 09000000 00000000"));
        announceReply(comm(), 20, 4, code(3));
        QVERIFY(dialog.isEnabled());
        verifyReplyTip(QStringLiteral("Ошибка 3"));
        QVERIFY(dialog.isVisible());

        // The refusal kept the ticks as they were set, so the same change can be sent again
        // without touching the list.
        dialog.request();
        QVERIFY(!dialog.isEnabled());
        announceReply(comm(), 20, 4, code(0));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.isEnabled());
    }

    // "&ОК" reached again while a change is awaited (the dialog is
    // disabled, but the slot is public) sends nothing more.
    void secondRequestWhileWaiting()
    {
        UserTrmWidget dialog(nullptr, UserId);
        announceReply(comm(), 20, 2, wire::le32(0) + wire::le32(UserId) + wire::le32(7));
        CheckIdLists lists = dialog.terminalList()->checkLists();
        lists.check(8);
        dialog.terminalList()->setCheckLists(lists);
        dialog.request();
        QVERIFY(dialog.waiter()->isWaiting());
        dialog.request();
        // The socket keeps the order: once this question is in, so is all
        // that was sent before it.
        QVERIFY(TrmUserTableCvdh::sendReqTrmsOfUser(UserId));
        // The count is 2 because the dialog's constructor sent the first such question.
        QTRY_COMPARE(m_link.server->receivedCount(20, 1), 2);
        QCOMPARE(m_link.server->receivedCount(20, 3), 1);
    }

private:
    // Members are destroyed in reverse order, so the application outlives the models and the link.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_MAIN(TestUserTrmWidget)
#include "tst_usertrmwidget.moc"
