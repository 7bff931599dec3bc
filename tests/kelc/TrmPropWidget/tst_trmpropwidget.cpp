// The terminal card over a model tree filled by hand: what it shows for a
// terminal and a user's rights, where it opens, the tab it remembers, the
// watchdog questions, and how other windows open it.
#include "CardGeometry.h"
#include "CurrentUser.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "MoxWindowFit.h"
#include "RootModel.h"
#include "StaticTableModel.h"
#include "TestApplication.h"
#include "TrmCardWindows.h"
#include "TrmGridViewModel.h"
#include "TrmGridWidget.h"
#include "TrmDescripWidget.h"
#include "TrmPropWidget.h"
#include "TrmTaskTableWidget.h"
#include "WindowOpeners.h"

#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QToolTip>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Each bit counts only inside its own mask. Reg and WdTrmCmd are both 8, and CfgEdit and TrmEdit
// are both 2, so arguments to setRights in the wrong order compile and grant a different right.
constexpr quint64 Reg = 1 << 3;      // task mask
constexpr quint64 WdTrmCmd = 1 << 3; // terminal mask
constexpr quint64 CfgEdit = 1 << 1;  // general mask
constexpr quint64 TrmEdit = 1 << 1;  // terminal mask

// Replaces the current user's whole group, so a right not passed here is lost, not kept from an
// earlier call. The cases call it before they build a card.
void setRights(quint64 general, quint64 trm, quint64 task)
{
    GroupTableRow group;
    // General rights go to slot 0, terminal to 2 and task to 3. Slot 1 keeps its value from the
    // default row.
    group.masks[0] = general;
    group.masks[2] = trm;
    group.masks[3] = task;
    setCurrentUserGroup(group);
}

// Titles come in tab order, so comparing the list checks the order as well as the presence of
// tabs.
QStringList tabTitles(const TrmPropWidget& card)
{
    QStringList titles;
    for (int i = 0; i < card.tabWidget()->count(); ++i)
        titles.append(card.tabWidget()->tabText(i));
    return titles;
}

QStringList menuTitles(const TrmPropWidget& card)
{
    QStringList titles;
    for (QAction* action : card.menuBar()->actions())
        titles.append(action->text());
    return titles;
}

// The "Действие" menu as text, a separator as "-".
QStringList actionItems(const TrmPropWidget& card)
{
    QStringList items;
    // A card can have no action menu at all. It then gives an empty list, not a null dereference.
    if (!card.actionMenu())
        return items;
    for (QAction* action : card.actionMenu()->actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

} // namespace

// Every case, and every data row of a case, runs between init and cleanup. It gets a new model
// with terminals 5 and 7, the default rights and empty user settings, so no row depends on an
// earlier one.
class TestTrmPropWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    void init()
    {
        m_root.reset(new RootModel);
        // The global pointer does not own the model, m_root does. It is set before any card or
        // grid is built.
        rootModelPtr = m_root.get();
        TrmTable* terminals = m_root->dataModel->staticTableModel->trmTableModel->table();
        // Pairs of id and wdha. Terminal 5 has wdha 0 and gets no watchdog parts, terminal 7 has
        // wdha 12 and gets them. Id 99, used by one row below, is left out on purpose.
        for (const auto& idWdha : {qMakePair(5, 0), qMakePair(7, 12)}) {
            TrmTableRow row;
            row.id = idWdha.first;
            row.wdha = idWdha.second;
            row.srnum = QStringLiteral("SN%1").arg(row.id);
            terminals->append(row);
        }
        // The default user may edit through the general mask, send watchdog commands and create
        // tasks. Cases that need other rights call setRights again before they build the card.
        setRights(CfgEdit, WdTrmCmd, Reg);
    }

    void cleanup()
    {
        // A tip goes some time after it is hidden: gone before the next case,
        // which checks that it shows none.
        QToolTip::hideText();
        QTRY_VERIFY(QToolTip::text().isEmpty());
        // Cards go while the model and the global pointer still exist. Cards on the stack are
        // already gone here, so this catches heap ones left when a case stopped at a failed check.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<TrmPropWidget*>(w))
                delete w;
        }
        // Drops what registerTrmCardWindows added, so a case that opens windows has to register
        // them itself.
        WindowOpeners::clear();
        // Cleared before the model is deleted, so the global never points at a dead object.
        rootModelPtr = nullptr;
        m_root.reset();
        setCurrentUserGroup(GroupTableRow());
        // Cards store their geometry and tab index in these settings. Without the clear,
        // geometry() could start from a stored rectangle and not from the default one.
        MoxUserSettings().settings()->clear();
    }

    void compositionByTerminal_data()
    {
        QTest::addColumn<int>("trmId");
        QTest::addColumn<bool>("watchdog");
        // A terminal missing from the table and a terminal with wdha 0 must give the same card,
        // one without a state widget and log tab.
        QTest::newRow("missing from the table") << 99 << false;
        QTest::newRow("wdha 0") << 5 << false;
        QTest::newRow("wdha 12") << 7 << true;
    }

    void compositionByTerminal()
    {
        QFETCH(int, trmId);
        QFETCH(bool, watchdog);
        TrmPropWidget card(nullptr, trmId);
        QCOMPARE(card.windowTitle(), QStringLiteral("Карточка оборудования"));
        QCOMPARE(card.objectName(), QStringLiteral("TrmPropWidget"));
        QVERIFY(card.descripWidget());
        // The card keeps the id it was given even when the table has no such row, as with 99.
        QCOMPARE(card.descripWidget()->trmId(), trmId);
        QCOMPARE(card.stateWidget() != nullptr, watchdog);
        QCOMPARE(card.logTab() != nullptr, watchdog);
        QStringList expected{QStringLiteral("Заявки"), QStringLiteral("Пользователи")};
        // The log tab comes last, so indexes 0 and 1 mean the same tabs on every card. The shared
        // tab index relies on this.
        if (watchdog)
            expected.append(QStringLiteral("Журнал"));
        QCOMPARE(tabTitles(card), expected);
        QCOMPARE(card.taskTab()->objectName(), QStringLiteral("TrmPropTaskTableWidget"));
        QCOMPARE(card.tabWidget()->widget(0), static_cast<QWidget*>(card.taskTab()));
    }

    void compositionByRights_data()
    {
        QTest::addColumn<quint64>("general");
        QTest::addColumn<quint64>("trm");
        QTest::addColumn<quint64>("task");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("newTask");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("commands");
        QTest::addColumn<bool>("toolBar");
        QTest::newRow("no rights") << quint64(0) << quint64(0) << quint64(0) << false << false << false << 0 << false;
        // Either edit right is enough: this row has it in the general mask and the next one in the
        // terminal mask.
        QTest::newRow("cfgEdit only") << CfgEdit << quint64(0) << quint64(0) << true << false << true << 0 << true;
        QTest::newRow("trmEdit only") << quint64(0) << TrmEdit << quint64(0) << true << false << true << 0 << true;
        QTest::newRow("reg only") << quint64(0) << quint64(0) << Reg << true << true << false << 0 << true;
        // Commands appear in the menu but not on the tool bar. With this right alone there are 20
        // commands and no tool bar.
        QTest::newRow("wdTrmCmd only") << quint64(0) << WdTrmCmd << quint64(0) << true << false << false << 20
                                       << false;
        QTest::newRow("all") << CfgEdit << (WdTrmCmd | TrmEdit) << Reg << true << true << true << 20 << true;
    }

    void compositionByRights()
    {
        QFETCH(quint64, general);
        QFETCH(quint64, trm);
        QFETCH(quint64, task);
        QFETCH(bool, menu);
        QFETCH(bool, newTask);
        QFETCH(bool, edit);
        QFETCH(int, commands);
        QFETCH(bool, toolBar);
        setRights(general, trm, task);
        // Terminal 7 has a watchdog, so the differences between rows come from the rights alone.
        TrmPropWidget card(nullptr, 7);
        QCOMPARE(card.menuBar()->objectName(), QStringLiteral("mainMenuBar"));
        // The file menu is there even with no rights, while the second menu needs at least one of
        // the tested rights.
        QStringList menus{QStringLiteral("Файл")};
        if (menu)
            menus.append(QStringLiteral("Действие"));
        QCOMPARE(menuTitles(card), menus);
        QCOMPARE(card.newTaskAction() != nullptr, newTask);
        QCOMPARE(card.editAction() != nullptr, edit);
        QCOMPARE(card.commandActions().size(), commands);
        QCOMPARE(card.toolBar() != nullptr, toolBar);
        if (toolBar) {
            QCOMPARE(card.toolBar()->objectName(), QStringLiteral("mainToolBar"));
            // The tool bar holds exactly the permitted actions, the new task before the edit. A
            // separator or an added button would break the comparison.
            QList<QAction*> tools;
            if (newTask)
                tools.append(card.newTaskAction());
            if (edit)
                tools.append(card.editAction());
            QCOMPARE(card.toolBar()->actions(), tools);
        }
        // The accessor returns null without the right, so the shortcut is read only when the
        // action must exist.
        if (edit)
            QCOMPARE(card.editAction()->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_E));
        // Looked up by object name in every row, since closing must not depend on rights.
        QAction* close = card.findChild<QAction*>(QStringLiteral("CloseAction"));
        QVERIFY(close);
        QCOMPARE(close->shortcut(), QKeySequence(Qt::ALT + Qt::Key_F4));
        if (newTask)
            QCOMPARE(card.newTaskAction()->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_N));
    }

    void commandItemsInGroups()
    {
        // No edit right is given, so the list holds the new task item, 20 commands and 7
        // separators, 28 entries in all.
        setRights(0, WdTrmCmd, Reg);
        TrmPropWidget card(nullptr, 7);
        const QStringList expected{
            QStringLiteral("Создать заявку"),
            QStringLiteral("-"),
            QStringLiteral("Уставить OFFLINE"),
            QStringLiteral("Уставить ONLINE"),
            QStringLiteral("-"),
            QStringLiteral("Перезагрузить по питанию (AC common)"),
            QStringLiteral("Выключить питание (AC common)"),
            QStringLiteral("Включить питание (AC common)"),
            QStringLiteral("-"),
            QStringLiteral("Перезагрузить по питанию (AC main)"),
            QStringLiteral("Выключить питание (AC main)"),
            QStringLiteral("Включить питание (AC main)"),
            QStringLiteral("-"),
            QStringLiteral("Перезагрузить по питанию (AC sec)"),
            QStringLiteral("Выключить питание (AC sec)"),
            QStringLiteral("Включить питание (AC sec)"),
            QStringLiteral("-"),
            QStringLiteral("Поставить на охрану"),
            QStringLiteral("Снять с охраны"),
            QStringLiteral("Выключать питание АС при тревоге"),
            QStringLiteral("Не выключать питание АС при тревоге"),
            QStringLiteral("-"),
            QStringLiteral("Сброс ошибок устройств"),
            QStringLiteral("Сброс датчика удара и антискиммера"),
            QStringLiteral("-"),
            QStringLiteral("Перезагрузить KMX"),
            QStringLiteral("Получить параметры входов KMX"),
            QStringLiteral("Установить параметры входов KMX"),
        };
        QCOMPARE(actionItems(card), expected);
        // Codes follow the menu order, not the numeric one: the first item, OFFLINE, is 20005 and
        // the second, ONLINE, is 20004. A command moved in the menu must move here too.
        const QList<TrmCmdCode> codes{20005, 20004, 20002, 20009, 20008, 20012, 20016, 20014, 20013, 20017,
                                      20015, 20006, 20007, 20010, 20011, 21001, 21002, 20018, 20019, 20020};
        QList<TrmCmdCode> shown;
        for (QAction* action : card.commandActions()) {
            shown.append(card.commandCode(action));
            QVERIFY(action->shortcut().isEmpty());
        }
        QCOMPARE(shown, codes);
    }

    void unsentCommandShowsTheError()
    {
        // No connection: the answer to OK is the error, Cancel says nothing.
        TrmPropWidget card(nullptr, 7);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Index 17 counts commands only, without separators or the new task item. It is code
        // 20018, the KMX reboot, and the question text below confirms it.
        QAction* reboot = card.commandActions().at(17);
        QStringList asked;
        bool answer = false;
        // Stands in for the message box. The lambda holds answer by reference, so changing the
        // variable later changes the reply to the next trigger.
        card.setQuestionAsker([&](const QString& text) {
            asked.append(text);
            return answer;
        });
        reboot->trigger();
        QCOMPARE(asked, QStringList{QStringLiteral("Перезагрузить KMX")});
        QVERIFY(QToolTip::text().isEmpty());
        answer = true;
        reboot->trigger();
        QCOMPARE(asked.size(), 2);
        // The tip may appear after trigger returns, so the check polls and does not read it once.
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Error code: 2"));
    }

    void questionBoxDefaultsToCancel()
    {
        TrmPropWidget card(nullptr, 7);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QAction* offline = card.commandActions().first();
        // Cancel has to come first: the error tip left by OK would still be showing when the
        // Cancel pass checks that there is none.
        for (const QMessageBox::StandardButton press : {QMessageBox::Cancel, QMessageBox::Ok}) {
            QString title;
            QString text;
            bool cancelIsDefault = false;
            // Armed before the trigger, because the trigger does not return until the box is
            // closed. That also keeps the captured locals alive while the callback writes to them.
            answerBox([&](QMessageBox* box) {
                title = box->windowTitle();
                text = box->text();
                cancelIsDefault = box->defaultButton() == box->button(QMessageBox::Cancel);
                box->button(press)->click();
            });
            offline->trigger();
            QCOMPARE(title, QStringLiteral("Предупреждение"));
            QCOMPARE(text, QStringLiteral("Уставить OFFLINE"));
            QVERIFY(cancelIsDefault);
            // Without a connection only a confirmed command reports its failure.
            if (press == QMessageBox::Cancel)
                QVERIFY(QToolTip::text().isEmpty());
            else
                QTRY_COMPARE(QToolTip::text(), QStringLiteral("Error code: 2"));
        }
    }

    void geometry()
    {
        // On a 1280 by 720 screen the card starts a quarter of the way in, at 320 and 180, and
        // takes half the width, 640. The height is 480, more than half of 720, and the bottom edge
        // at 660 still fits.
        QCOMPARE(cardGeometry(QRect(0, 0, 1280, 720)), QRect(320, 180, 640, 480));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QRect stored;
        {
            TrmPropWidget card(nullptr, 7);
            // The default rectangle, grown where the card's layout needs more.
            const QSize needed = MoxWindowFit::neededSize(&card);
            QCOMPARE(card.geometry(), MoxWindowFit::fitRect(cardGeometry(screen), needed, available));
            // The rectangle is fitted before it is applied. If the layout needs more than 500 by
            // 400, the raw value could come back enlarged and the comparison with the second card
            // would fail.
            stored = MoxWindowFit::fitRect(QRect(30, 40, 500, 400), needed, available);
            card.setGeometry(stored);
        }
        // Built after the first card is destroyed at the end of its scope, so the rectangle can
        // only have come through the settings.
        TrmPropWidget again(nullptr, 7);
        QCOMPARE(again.geometry(), stored);
    }

    void tabIndexIsShared_data()
    {
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("trmId");
        QTest::addColumn<int>("current");
        QTest::newRow("log tab on a card with a log") << 2 << 7 << 2;
        // Saved index 2 does not exist on terminal 5, which has just tabs 0 and 1, so the card
        // opens on tab 0. The value -1 gives 0 as well.
        QTest::newRow("log tab on a card without") << 2 << 5 << 0;
        QTest::newRow("users") << 1 << 5 << 1;
        QTest::newRow("negative") << -1 << 7 << 0;
    }

    void tabIndexIsShared()
    {
        QFETCH(int, saved);
        QFETCH(int, trmId);
        QFETCH(int, current);
        // Written before the card is built, as the tab is checked right after construction.
        MoxUserSettings().setValue(QStringLiteral("tabWidgetCurrentIndex"), saved);
        {
            TrmPropWidget card(nullptr, trmId);
            QCOMPARE(card.tabWidget()->currentIndex(), current);
            card.tabWidget()->setCurrentIndex(1);
        }
        // The plain key: the card closed last decides.
        QCOMPARE(MoxUserSettings().value(QStringLiteral("tabWidgetCurrentIndex")).toInt(), 1);
        // The widget state lies under the card's own prefix, unlike the tab index, whose key has
        // no prefix.
        QVERIFY(MoxUserSettings().contains(QStringLiteral("TrmPropWidget/WidgetState")));
    }

    void escapeCloses()
    {
        // On the heap because WA_DeleteOnClose makes Qt delete the card when it closes. The
        // QPointer turns null at that moment and shows the deletion.
        auto* card = new TrmPropWidget(nullptr, 7);
        card->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TrmPropWidget> guard(card);
        card->show();
        QVERIFY(QTest::qWaitForWindowExposed(card));
        // An ordinary key must leave the card open, so the close below is due to Escape and not to
        // just any key press.
        QTest::keyClick(card, Qt::Key_A);
        QVERIFY(guard && guard->isVisible());
        QTest::keyClick(card, Qt::Key_Escape);
        // Qt deletes a closed widget through the event loop, so the check has to wait for it.
        QTRY_VERIFY(!guard);
    }

    void openedAsTrmCard_data()
    {
        QTest::addColumn<int>("modality");
        QTest::newRow("grid and tiles") << int(Qt::ApplicationModal);
        QTest::newRow("request card") << int(Qt::WindowModal);
        QTest::newRow("projects tab") << int(Qt::NonModal);
    }

    void openedAsTrmCard()
    {
        QFETCH(int, modality);
        registerTrmCardWindows();
        QWidget opener;
        opener.show();
        // Terminal id 0 is refused. The count of one card below also proves that this call left no
        // card behind.
        QVERIFY(!WindowOpeners::open(WindowKind::TrmCard, &opener, 0));
        QVERIFY(WindowOpeners::open(WindowKind::TrmCard, &opener, 7, 0, Qt::WindowModality(modality)));
        const QList<TrmPropWidget*> cards = opener.findChildren<TrmPropWidget*>();
        QCOMPARE(cards.size(), 1);
        QPointer<TrmPropWidget> card(cards.first());
        QCOMPARE(card->trmId(), 7);
        QCOMPARE(int(card->windowModality()), modality);
        // The card is a child of the opener, which is how it was found, yet it must still be a
        // separate window.
        QVERIFY(card->isWindow());
        QVERIFY(card->isVisible());
        card->close();
        QTRY_VERIFY(!card);
    }

    void tileDoubleClickOpensTheCard()
    {
        registerTrmCardWindows();
        m_root->dataModel->staticTableModel->trmTableModel->emitChanged(nullptr);
        TrmGridWidget page;
        // The grid's rows may arrive after its constructor, so wait for them before searching.
        QTRY_VERIFY(page.model()->rowCount() > 0);
        int row = -1;
        // Finds terminal 7 by the id in column 0, so the case does not depend on how the grid
        // orders its rows.
        for (int r = 0; r < page.model()->rowCount(); ++r) {
            if (page.model()->index(r, 0).data().toInt() == 7)
                row = r;
        }
        QVERIFY(row >= 0);
        // Calls the double-click handler directly with the index, with no need to show the page or
        // work out a mouse position.
        page.viewDoubleClicked(page.model()->index(row, 0));
        const QList<TrmPropWidget*> cards = page.findChildren<TrmPropWidget*>();
        QCOMPARE(cards.size(), 1);
        QPointer<TrmPropWidget> card(cards.first());
        QCOMPARE(card->trmId(), 7);
        QCOMPARE(card->windowModality(), Qt::ApplicationModal);
        QVERIFY(card->logTab());
        card->close();
        QTRY_VERIFY(!card);
    }

private:
    // Answers the next question box once it runs its own event loop.
    static void answerBox(std::function<void(QMessageBox*)> answer)
    {
        // The timer has no parent and outlives this function. It checks every 10 ms and disposes
        // of itself once a box has been answered.
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, answer] {
            // The cast gives null both when no modal widget is active and when it is something
            // other than a message box. The timer then tries again on its next tick.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped before the answer is given, so a further tick cannot answer twice.
            // deleteLater is needed because this code runs inside the timer's own signal, and
            // deleting it at once would destroy the running lambda.
            poll->stop();
            poll->deleteLater();
            answer(box);
        });
        poll->start();
    }

    // Made once in initTestCase and shared by all cases. It is declared before m_root, so it is
    // destroyed after it.
    std::unique_ptr<MoxApplication> m_app;
    // Replaced in init and released in cleanup for each case. rootModelPtr points to the same
    // object in between.
    std::unique_ptr<RootModel> m_root;
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below, after the class.
QTEST_MAIN(TestTrmPropWidget)
#include "tst_trmpropwidget.moc"
