// The terminal editor and the card's "Редактировать" against the stand-in
// over loopback: a new terminal is added and comes back with the table the
// server pushes, an edit keeps what the form does not show, and a user
// without the editing rights is refused and not offered the entry.
#include "CurrentUser.h"
#include "EditorAnswer.h"
#include "KmxParamsPage.h"
#include "LoopbackSession.h"
#include "MainWindow.h"
#include "OfferedProjects.h"
#include "ShellRegistry.h"
#include "StaticTableModel.h"
#include "TrmCardWindows.h"
#include "TrmDescripWidget.h"
#include "TrmEditWidget.h"
#include "TrmPropWidget.h"
#include "WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

// The one project this class offers its editors. login() offers it once the user's own projects
// are loaded, so id 1 can be chosen in every test here and each project combo holds a single
// entry.
const TerminalProjects::List Projects{{1, QStringLiteral("Внедрение системы мониторинга")}};

// Selects by the id kept as item data, not by position. An id the combo lacks gives -1 from
// findData(), which clears the choice, so a wrong id shows up later as a refused or unfinished
// request rather than here.
void choose(QComboBox* combo, int id)
{
    combo->setCurrentIndex(combo->findData(id));
}

} // namespace

// All tests share one session and one server and run in the order they are declared, so a terminal
// added or an address changed by one is still there for the next. That is why they compare message
// counts with a number taken beforehand and look up the terminal afresh. The test that changes the
// user comes last and logs "demo" in again before it ends.
class TestTrmEditSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_session.initApp();
        LOOPBACK_START(m_session);
        login(QStringLiteral("demo"));
    }

    void cleanup() { QToolTip::hideText(); }

    void cleanupTestCase() { m_session.stop(); }

    void addTerminal()
    {
        // Both counts are taken before the dialog exists. The counters run on through the whole
        // session, so the test can only judge by how much they grow.
        const int added = m_session.server->receivedCount(7, 1);
        const int tableAsked = m_session.server->receivedCount(7, 7);
        TrmEditWidget dialog(nullptr, 0);
        QVERIFY(dialog.isNewTerminal());
        // Nothing is chosen for the user, the project neither.
        QCOMPARE(dialog.projectCombo()->currentIndex(), -1);
        choose(dialog.projectCombo(), 1);
        // The order of the choices matters: the organisation fills the contracts, the contract
        // fills the service terms, and the region fills the cities. Choosing a dependent combo
        // first would find it without the wanted entry.
        choose(dialog.orgCombo(), 2);
        QVERIFY(dialog.contractCombo()->count() > 0);
        // A contract has to be picked even when the organisation has just one, because the editor
        // leaves the combo without a choice after a new organisation.
        dialog.contractCombo()->setCurrentIndex(0);
        QVERIFY(dialog.liabilityCombo()->count() > 0);
        dialog.liabilityCombo()->setCurrentIndex(0);
        choose(dialog.regionCombo(), 1);
        choose(dialog.cityCombo(), 1);
        choose(dialog.modelCombo(), 1);
        dialog.serialEdit()->setText(QStringLiteral("SN777000111"));
        dialog.addressEdit()->setText(QStringLiteral("ул. Тверская, д. 7"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.request();
        // result() starts as Rejected, so this turns true only once the dialog has taken a good
        // reply to its request.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        QCOMPARE(m_session.server->receivedCount(7, 1), added + 1);
        // The server tells of the change (11); the client asks for the table
        // again and finds the terminal in it.
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(7, 7) > tableAsked, 10000);
        // The higher count above proves only that the table was asked for. This waits until the
        // new row has been read, which the dereference on the next line relies on.
        QTRY_VERIFY_WITH_TIMEOUT(terminalWithSerial(QStringLiteral("SN777000111")).has_value(), 10000);
        const TrmTableRow row = *terminalWithSerial(QStringLiteral("SN777000111"));
        QCOMPARE(row.orgId, 2);
        QCOMPARE(row.cityId, 1);
        QCOMPARE(row.cityAddr, QStringLiteral("ул. Тверская, д. 7"));
        QCOMPARE(row.project_id, 1);
        // The editor sends this field empty for a new terminal, so a value here was filled in by
        // the server.
        QVERIFY(!row.intnum.isEmpty());
        // The dialog is disabled while it waits for a reply; accepting must enable it again.
        QVERIFY(dialog.isEnabled());
    }

    void editKeepsWhatTheFormDoesNotShow()
    {
        // A copy of the row as it was before the edit. The comparisons at the end need the old
        // values after the table has been refreshed.
        const std::optional<TrmTableRow> stored = editableTerminal();
        QVERIFY(stored);
        TrmEditWidget dialog(nullptr, stored->id);
        QVERIFY(!dialog.isNewTerminal());
        // The demo terminals have no project: the user gives one.
        choose(dialog.projectCombo(), 1);
        dialog.addressEdit()->setText(QStringLiteral("Невский пр., д. 28"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const int edits = m_session.server->receivedCount(7, 3);
        dialog.request();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        // An edit goes out as message 3, where an add is message 1, and it goes out once.
        QCOMPARE(m_session.server->receivedCount(7, 3), edits + 1);
        QTRY_COMPARE_WITH_TIMEOUT(terminal(stored->id)->cityAddr, QStringLiteral("Невский пр., д. 28"), 10000);
        const TrmTableRow row = *terminal(stored->id);
        QCOMPARE(row.intnum, stored->intnum);
        QCOMPARE(row.trmSoftId, stored->trmSoftId);
        QCOMPARE(row.assignts, stored->assignts);
        QCOMPARE(row.crtUserId, stored->crtUserId);
        QCOMPARE(row.lat, stored->lat);
        QCOMPARE(row.lon, stored->lon);
        QCOMPARE(row.kmxParams, stored->kmxParams);
    }

    // A unit set up with its limits shows them, and a changed limit reaches
    // the server and comes back with the table.
    void kmxLimitsRoundTrip()
    {
        std::optional<TrmTableRow> stored;
        for (const TrmTableRow* row : tables()->trmTableModel->table()->rows()) {
            // The first two conditions are what makes the editor show the KMX tab; the service
            // terms let the request pass the editor's own check. There is no break, so the last
            // matching terminal is used.
            if (row->wdha > 0 && !row->kmxParams.isEmpty() && row->liabilityId != 0)
                stored = *row;
        }
        QVERIFY(stored);
        TrmEditWidget dialog(nullptr, stored->id);
        QVERIFY(dialog.isKmxTabShown());
        auto* low = dialog.kmxPage()->findChild<QDoubleSpinBox*>(QStringLiteral("DC1_LOW"));
        // The text holds hundredths of a volt, so DC1_LOW=1050 shows as 10.50. The AC limits are
        // whole volts and show unscaled. The 11.0 set below therefore has to come back as 1100.
        QCOMPARE(low->value(), 10.50);
        QCOMPARE(dialog.kmxPage()->findChild<QSpinBox*>(QStringLiteral("AC1_HI"))->value(), 253);
        low->setValue(11.0);
        choose(dialog.projectCombo(), 1);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.request();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        QString expected = stored->kmxParams;
        // The commas on both sides limit the replacement to this one whole item; everything else
        // in the text has to return unchanged.
        expected.replace(QStringLiteral(",DC1_LOW=1050,"), QStringLiteral(",DC1_LOW=1100,"));
        // replace() does nothing when it finds no match. Without this check the wait below could
        // succeed on a text that was not edited at all.
        QVERIFY(expected != stored->kmxParams);
        QTRY_COMPARE_WITH_TIMEOUT(terminal(stored->id)->kmxParams, expected, 10000);
    }

    // "Редактировать" of the card runs the editor; once the server has the
    // change, the card's description shows it.
    void cardEditRefreshesTheDescription()
    {
        const std::optional<TrmTableRow> stored = editableTerminal();
        QVERIFY(stored);
        TrmPropWidget card(nullptr, stored->id);
        QVERIFY(card.editAction());
        QCOMPARE(card.editAction()->text(), QStringLiteral("Редактировать"));
        QCOMPARE(card.editAction()->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_E));
        QVERIFY(card.toolBar()->actions().contains(card.editAction()));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QString address = QStringLiteral("ул. Садовая, д. 3, корп. 2");
        // The address must be absent at first, or finding it in the label later would not prove
        // that the description was refreshed.
        QVERIFY(!card.descripWidget()->label()->text().contains(address));
        // The answer is prepared before the action is triggered, because the editor runs inside
        // trigger(): answered() is already checked when that call returns. The card has to be the
        // editor's parent.
        EditorAnswer answer([&](TrmEditWidget* editor) {
            QCOMPARE(editor->parentWidget(), static_cast<QWidget*>(&card));
            editor->addressEdit()->setText(address);
            choose(editor->projectCombo(), 1);
            editor->okButton()->click();
        });
        card.editAction()->trigger();
        QVERIFY(answer.answered());
        QTRY_VERIFY_WITH_TIMEOUT(card.descripWidget()->label()->text().contains(address), 10000);
    }

    // The editor as other families open it: the TrmEditor kind tells of an
    // accepted edit only, and the main window's tool opens a new terminal
    // with the projects every editor offers.
    void openersRunTheEditor()
    {
        // Registers the openers first, since both WindowOpeners::open() and
        // ShellRegistry::toolOpener() are asked for one below. The two clear() calls at the end
        // take them out again for the test that follows.
        registerTrmCardWindows();
        const std::optional<TrmTableRow> stored = editableTerminal();
        QVERIFY(stored);
        int accepted = 0;
        WindowContext context;
        context.onAccepted = [&accepted] { ++accepted; };
        QWidget opener;
        opener.show();
        {
            EditorAnswer answer([&](TrmEditWidget* editor) {
                QVERIFY(!editor->isNewTerminal());
                QCOMPARE(editor->projectCombo()->count(), 1);
                editor->descriptionEdit()->setText(QStringLiteral("Банкомат в торговом центре"));
                choose(editor->projectCombo(), 1);
                editor->okButton()->click();
            });
            QVERIFY(WindowOpeners::open(WindowKind::TrmEditor, &opener, stored->id, 0, Qt::NonModal, context));
            QVERIFY(answer.answered());
        }
        // onAccepted has run once for the accepted edit. The second editor is closed without a
        // request, so the counter must still be 1 after it, although open() reports success both
        // times.
        QCOMPARE(accepted, 1);
        {
            EditorAnswer answer([](TrmEditWidget* editor) { editor->closeButton()->click(); });
            QVERIFY(WindowOpeners::open(WindowKind::TrmEditor, &opener, 0, 0, Qt::NonModal, context));
            QVERIFY(answer.answered());
        }
        QCOMPARE(accepted, 1);

        const ShellRegistry::ToolOpener newTerminal = ShellRegistry::toolOpener(ShellTool::NewTerminal);
        QVERIFY(newTerminal);
        MainWindow window;
        // Starting values that fail the checks below if the editor's answer never runs: a new
        // terminal must turn the flag true, and the project count must become 1.
        bool asNew = false;
        int projects = -1;
        {
            EditorAnswer answer([&](TrmEditWidget* editor) {
                asNew = editor->isNewTerminal();
                projects = editor->projectCombo()->count();
                editor->closeButton()->click();
            });
            newTerminal(&window);
            QVERIFY(answer.answered());
        }
        QVERIFY(asNew);
        QCOMPARE(projects, Projects.size());
        WindowOpeners::clear();
        ShellRegistry::clear();
    }

    void refusedWithoutEditingRights()
    {
        // Taken before the user changes, so that the address compared after the refusal is the one
        // stored before it.
        const std::optional<TrmTableRow> stored = editableTerminal();
        QVERIFY(stored);
        relogin(QStringLiteral("asmirnova"));
        QVERIFY(!canEditCfgOrTrm());
        {
            TrmPropWidget card(nullptr, stored->id);
            // The card is built after the re-login, so it is put together with the new user's
            // rights. Both the action and its menu entry have to be missing.
            QVERIFY(!card.editAction());
            for (QAction* action : card.actionMenu()->actions())
                QVERIFY(action->text() != QStringLiteral("Редактировать"));
        }
        TrmEditWidget dialog(nullptr, stored->id);
        choose(dialog.projectCombo(), 1);
        dialog.addressEdit()->setText(QStringLiteral("ул. Кирова, д. 1"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.request();
        // The editor itself does not hold the request back. "Ошибка" with a number is how it shows
        // a reply's code, while a time-out reads "Error code: 2", so this tip also tells that an
        // answer came.
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Ошибка 3"), 10000);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isEnabled());
        // Rejected is also the value before any answer, so it is the visible and enabled dialog
        // above that shows the form is still open for another try.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(terminal(stored->id)->cityAddr, stored->cityAddr);

        // Back with the rights, the same dialog sends again and is taken.
        QToolTip::hideText();
        relogin(QStringLiteral("demo"));
        dialog.request();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
    }

private:
    // Logs in and waits until the tables the editor reads are filled, since a dialog opened on
    // empty tables would have nothing to choose from. A wait that fails here returns from this
    // helper only; the calling test goes on, already marked as failed.
    void login(const QString& user)
    {
        m_session.login(user, QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(m_session.data()->appStateModel->value(), APPSTATE_LOGIN_SUCCESS, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tables()->trmTableModel->table()->size() > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tables()->liabilityTableModel->table()->size() > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tables()->cityTableModel->table()->size() > 0, 10000);
        // The editors offer the projects of the user's tree once it is in;
        // these rows choose among their own.
        TerminalProjects::current()->load();
        // Loading has to finish before the test's own list is offered, or the user's projects
        // could arrive later and take its place.
        QTRY_COMPARE_WITH_TIMEOUT(TerminalProjects::current()->state(), TerminalProjects::Loaded, 10000);
        offerTerminalProjects(Projects);
    }

    void relogin(const QString& user)
    {
        // The connection is dropped and seen to be gone before the next login. Otherwise the wait
        // for APPSTATE_LOGIN_SUCCESS in login() could be met by the state the old session left
        // behind.
        m_session.comm()->isEnable->setValue(false, nullptr);
        QTRY_VERIFY(!m_session.openConnection());
        login(user);
    }

    StaticTableModel* tables() { return m_session.data()->staticTableModel.typed(); }

    // Returns a copy, so the result stays valid when a pushed table replaces the rows. Callers
    // that dereference it directly count on the terminal still being in the table.
    std::optional<TrmTableRow> terminal(int id)
    {
        if (const TrmTableRow* row = tables()->trmTableModel->table()->rowById(id))
            return *row;
        return std::nullopt;
    }

    std::optional<TrmTableRow> terminalWithSerial(const QString& serial)
    {
        for (const TrmTableRow* row : tables()->trmTableModel->table()->rows()) {
            if (row->srnum == serial)
                return *row;
        }
        return std::nullopt;
    }

    // A terminal the editor can send as it opens: service terms and a city.
    std::optional<TrmTableRow> editableTerminal()
    {
        // Takes the first match in the current table, so it may be a terminal an earlier test has
        // already edited. Callers therefore compare with the copy they get here and not with fixed
        // texts.
        for (const TrmTableRow* row : tables()->trmTableModel->table()->rows()) {
            if (row->liabilityId != 0 && row->cityId != 0 && row->wdha > 0)
                return *row;
        }
        return std::nullopt;
    }

    LoopbackSession m_session;
};

QTEST_MAIN(TestTrmEditSession)
#include "tst_trmeditsession.moc"
