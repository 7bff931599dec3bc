// The organisation card against the stand-in over loopback: the link in a
// terminal's description opens the card of the terminal's organisation with
// its users, contracts and terms, and does so again after the session was
// lost and a new login brought the tables back.
#include "ContractViewModel.h"
#include "ContractWidget.h"
#include "LiabilityViewModel.h"
#include "LiabilityWidget.h"
#include "LoopbackSession.h"
#include "OrgCardWindows.h"
#include "OrgPropWidget.h"
#include "StandinServer.h"
#include "StaticTableModel.h"
#include "TrmDescripWidget.h"
#include "UserTableWidget.h"
#include "UserViewModel.h"
#include "WindowOpeners.h"

#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QtTest>

#include <algorithm>

namespace {

template<class Model> QList<int> idsOf(const Model* model)
{
    QList<int> ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->rowAt(row)->id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

class TestOrgCardSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_session.initApp();
        LOOPBACK_START(m_session);
        registerOrgCardWindows();
        login();
    }

    void cleanupTestCase()
    {
        WindowOpeners::clear();
        m_session.stop();
    }

    void descriptionLinkOpensTheCard()
    {
        checkCardOfTerminal(0);
    }

    // A drop empties nothing the card needs for good: after a new login the
    // same link opens a card with the same contents, on the tab the last
    // card was left on.
    void againAfterRelogin()
    {
        m_session.comm()->isEnable->setValue(false, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(!m_session.openConnection(), 10000);
        login();
        checkCardOfTerminal(2);
    }

private:
    void login()
    {
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(m_session.data()->appStateModel->value(), APPSTATE_LOGIN_SUCCESS, 10000);
        StaticTableModel* tables = m_session.data()->staticTableModel.typed();
        QTRY_VERIFY_WITH_TIMEOUT(tables->orgTableModel->table()->rowById(3) != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tables->trmTableModel->table()->size() > 0, 10000);
    }

    // A terminal of the demo's "Волжский кредит" (organisation 3).
    int terminalOfOrg3()
    {
        const TrmTable* terminals = m_session.data()->staticTableModel->trmTableModel->table();
        for (const TrmTableRow* trm : terminals->rows()) {
            if (trm->orgId == 3)
                return trm->id;
        }
        return 0;
    }

    void checkCardOfTerminal(int expectedTab)
    {
        const int trmId = terminalOfOrg3();
        QVERIFY(trmId > 0);
        TrmDescripWidget descrip(nullptr, trmId);
        descrip.show();
        QVERIFY(descrip.label()->text().contains(QStringLiteral("<a href='orgId=3'>")));
        emit descrip.label()->linkActivated(QStringLiteral("orgId=3"));

        const QList<OrgPropWidget*> cards = descrip.findChildren<OrgPropWidget*>();
        QCOMPARE(cards.size(), 1);
        QPointer<OrgPropWidget> card(cards.first());
        QVERIFY(card->isVisible());
        QCOMPARE(card->windowModality(), Qt::ApplicationModal);
        QCOMPARE(card->nameLabel()->text(), QStringLiteral("ПАО «Волжский кредит»"));
        QCOMPARE(card->phoneLabel()->text(), QStringLiteral("+7 (846) 270-33-05"));
        QCOMPARE(card->emailLabel()->text(), QStringLiteral("it@volzhcredit.ru"));
        QCOMPARE(card->siteLabel()->text(), QStringLiteral("www.volzhcredit.ru"));
        QCOMPARE(card->tabWidget()->currentIndex(), expectedTab);

        // Only the organisation's own rows, out of everyone's.
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(card->usersTab()->viewModel()), (QList<int>{16, 29}), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(card->contractsTab()->viewModel()), (QList<int>{2}), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(card->termsTab()->viewModel()), (QList<int>{3, 4}), 10000);

        card->tabWidget()->setCurrentIndex(2);
        card->close();
        QTRY_VERIFY(!card);
    }

    LoopbackSession m_session;
};

QTEST_MAIN(TestOrgCardSession)
#include "tst_orgcardsession.moc"
