// The request card of a user who made or works on a request whose terminal
// he does not reach, against the stand-in: the server sends no row of that
// terminal, so the card shows the terminal's number from the request and
// says it is out of reach, and "Карточка оборудования" tells so at the
// button instead of opening an empty terminal card; the request card stays
// open. A request on a terminal the user reaches shows its description and
// opens the terminal's card.

#include "CurrentUser.h"
#include "LoopbackSession.h"
#include "StandinServer.h"
#include "StandinTaskDevice.h"
#include "StandinTerminalReach.h"
#include "StaticTableModel.h"
#include "TaskWidget.h"
#include "TrmCardWindows.h"
#include "TrmDescripWidget.h"
#include "TrmPropWidget.h"
#include "WindowOpeners.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {

QString plainText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText().simplified();
}

QList<TrmPropWidget*> openTrmCards()
{
    QList<TrmPropWidget*> cards;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* card = qobject_cast<TrmPropWidget*>(widget))
            cards << card;
    }
    return cards;
}

} // namespace

class TestTaskCardReach : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;
    QTemporaryDir m_varDir;

    StandinTaskDevice* device() const { return static_cast<StandinTaskDevice*>(m_session.server->device(11)); }

    int userIdOf(const QString& login) const
    {
        const StandinData::Account* account = m_session.server->data().account(login);
        return account ? account->userId : 0;
    }

    // The terminals the server lets the user reach, out of all it holds.
    QSet<int> reachedTerminals(int userId) const
    {
        QSet<int> ids;
        StandinTerminalReach reach(m_session.server.data(), userId);
        for (const TrmTableRow* row : m_session.server->data().tableSet()->trmTableModel->table()->rows()) {
            if (reach.reaches(row->id))
                ids.insert(row->id);
        }
        return ids;
    }

    // A request the user made or works on, on a terminal he reaches or not.
    const StandinTaskDevice::Request* ownRequest(int userId, const QSet<int>& reached, bool onReached) const
    {
        for (const StandinTaskDevice::Request& r : device()->requests()) {
            if ((r.creatorId == userId || r.executorId == userId) && r.trmId > 0
                && reached.contains(r.trmId) == onReached)
                return &r;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        m_session.initApp();
        QVERIFY(m_varDir.isValid());
        MoxApplication::setVariable("VAR_PATH", m_varDir.path());
        registerTrmCardWindows();
    }

    void cleanup()
    {
        for (TrmPropWidget* card : openTrmCards())
            delete card;
        QToolTip::hideText();
        m_session.stop();
    }

    void cleanupTestCase() { WindowOpeners::clear(); }

    void terminalOfTheRequest_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("onReached");
        QTest::newRow("engineer, terminal out of reach") << "ikuznetsov" << false;
        QTest::newRow("second engineer, terminal out of reach") << "dvolkov" << false;
        QTest::newRow("bank specialist, terminal out of reach") << "plebedev" << false;
        QTest::newRow("engineer, terminal reached") << "ikuznetsov" << true;
    }

    void terminalOfTheRequest()
    {
        QFETCH(QString, user);
        QFETCH(bool, onReached);

        LOOPBACK_START(m_session);
        device()->ensureGenerated();
        const int userId = userIdOf(user);
        QVERIFY(userId > 0);
        const QSet<int> reached = reachedTerminals(userId);
        const StandinTaskDevice::Request* request = ownRequest(userId, reached, onReached);
        QVERIFY2(request, qPrintable(user + QStringLiteral(": no request of the kind in the stand-in's data")));
        const int taskId = request->id;
        const int trmId = request->trmId;

        m_session.login(user, QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(currentUserId(), userId, 10000);
        // The user's terminals have arrived: every one the server lets him
        // reach, no other.
        StaticTableModel* tables = m_session.data()->staticTableModel.typed();
        QTRY_COMPARE_WITH_TIMEOUT(tables->trmTableModel->table()->size(), reached.size(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(tables->taskStateTableModel->table()->size() > 0, 30000);

        TaskWidget card(nullptr, taskId);
        card.show();
        QTRY_COMPARE_WITH_TIMEOUT(card.task().id, taskId, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(card.task().trmId, trmId, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!card.statusLabel() || card.statusLabel()->isHidden(), 30000);

        const QString shown = plainText(card.descripWidget()->label()->text());
        const QString outOfReach = QStringLiteral("Оборудование вне вашей зоны доступа");
        QPushButton* button = card.trmButton();
        QVERIFY(button->isEnabled());
        if (onReached) {
            QVERIFY2(!shown.contains(outOfReach), qPrintable(shown));
            const TrmTableRow* trm = tables->trmTableModel->table()->rowById(trmId);
            QVERIFY(trm);
            QVERIFY2(shown.contains(QString(trm->srnum).simplified()), qPrintable(shown));
            QVERIFY(button->toolTip().isEmpty());
            QVERIFY(openTrmCards().isEmpty());
            button->click();
            QTRY_COMPARE_WITH_TIMEOUT(openTrmCards().size(), 1, 10000);
            QCOMPARE(openTrmCards().first()->trmId(), trmId);
            return;
        }

        // What the request carries of its terminal, and why no more.
        QVERIFY2(shown.contains(QString::number(trmId)), qPrintable(shown));
        QVERIFY2(shown.contains(outOfReach), qPrintable(shown));
        QCOMPARE(button->toolTip(), outOfReach);

        button->click();
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), outOfReach, 10000);
        QVERIFY(card.isVisible());
        // Nothing opens later either.
        QTest::qWait(200);
        QVERIFY(card.isVisible());
        QVERIFY(openTrmCards().isEmpty());
    }
};

QTEST_MAIN(TestTaskCardReach)
#include "tst_taskcardreach.moc"
