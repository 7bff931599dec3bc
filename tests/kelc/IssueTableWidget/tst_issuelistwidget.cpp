// The issue list tab over hand-built replies: saved filters, quick filters,
// popups, caption, reading and copying an issue, saved state.

#include "FilterAbstractItemModel.h"
#include "FilterComboBox.h"
#include "CurrentUser.h"
#include "IssueListTabs.h"
#include "IssueListWidget.h"
#include "IssueListWindows.h"
#include "MainWindow.h"
#include "ShellRegistry.h"
#include "PagedTestFixture.h"
#include "TipLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

using namespace IssueListTabs;
using namespace IssueWire;

// The tests run the issue list tab against a fixture that plays the server, and look at both the
// widgets and the bytes of the requests the tab sends. The fixture and its tables live for the
// whole run, while the tab widget and the user settings are renewed around each test. A typical
// test builds a tab with makeTab, edits a combo or clicks a button, takes the cookie of the
// resulting request from waitForRequest and delivers a reply that carries it. Ids and names come
// from fillTables, and the current user is 7 unless a test changes it.
class TestIssueListWidget : public QObject
{
    Q_OBJECT

private:
    // Declared before m_tabs, so tabs still held at destruction go first, while the fixture their
    // models talk to is alive.
    PagedTestFixture f;
    // Owns the tab widget and, through Qt's parent links, its pages. A test that deletes a page by
    // hand, as the saved state test does, takes it out of the tab widget as well.
    std::unique_ptr<QTabWidget> m_tabs;

    // The filters of the newest list request: four lists each ended by 0,
    // the flag, the text.
    QByteArray lastFilters() const { return f.lastBody(25, 9).mid(20); }

    // T is deduced from the table alone, because T::RowType is a non-deduced context; a row of an
    // unrelated type therefore fails to compile. The id index is released after the append, once
    // for each row added.
    template<class T>
    void addRow(T* table, const typename T::RowType& row)
    {
        table->append(row);
        table->releaseIdIndex();
    }

    // Fills the three lookup tables through which the tab turns names into ids and back. Tests
    // rely on these exact pairs, for example 7 for "Иванов И." and 401 for "В работе", and the
    // popup test also relies on the order of the states. The rows are appended without clearing
    // the tables, so a second call would double them.
    void fillTables()
    {
        StaticTableModel* tables = f.root->dataModel->staticTableModel.typed();
        for (const auto& user : {qMakePair(7, QStringLiteral("Иванов И.")), qMakePair(12, QStringLiteral("Петров П.")),
                                 qMakePair(15, QStringLiteral("Сидоров С."))}) {
            UserTableRow row;
            row.id = user.first;
            row.name = user.second;
            addRow(tables->userTableModel->table(), row);
        }
        for (const auto& state : {qMakePair(101, QStringLiteral("Новая")), qMakePair(300, QStringLiteral("Принятая")),
                                  qMakePair(401, QStringLiteral("В работе")), qMakePair(800, QStringLiteral("Закрыта"))}) {
            TaskStateTableRow row;
            row.id = state.first;
            row.name = state.second;
            addRow(tables->taskStateTableModel->table(), row);
        }
        for (const auto& project : {qMakePair(3, QStringLiteral("Банкоматы")), qMakePair(5, QStringLiteral("Терминалы"))}) {
            IssueProjectTableRow row;
            row.id = project.first;
            row.name = project.second;
            addRow(tables->issueProjectTableModel->table(), row);
        }
    }

    // Gives back the cookie of the tab's request, which a test must put into its reply for the
    // model to take the rows as its own.
    qint32 waitForRequest(IssueListWidget* tab) { return f.waitForRequest(tab->model()); }

private slots:
    void initTestCase()
    {
        // The tables are reached through f.root, so the fixture starts before they are filled.
        f.start();
        fillTables();
    }
    void cleanupTestCase() { f.stop(); }

    void init()
    {
        // Set before a tab is built, so that "Я" in a quick filter stands for user 7, who has a
        // row in the user table.
        f.setUser(7);
        m_tabs.reset(new QTabWidget);
        m_tabs->resize(900, 600);
        // A plain page takes index 0, which puts the issue tab at index 1, where the caption test
        // reads its text.
        m_tabs->addTab(new QWidget, QStringLiteral("Задачи"));
        // The tests that ask isVisible need a shown window, since a child of a hidden window
        // counts as hidden whatever its own state.
        m_tabs->show();
    }
    void cleanup()
    {
        // The order matters: a tab writes its filters to the settings when it is destroyed.
        // Clearing the settings first would let the filters of this test come back in the next
        // one.
        m_tabs.reset();
        MoxUserSettings().settings()->clear();
    }

    void layoutAndDefaults()
    {
        IssueListWidget* tab = makeTab(m_tabs.get());
        QCOMPARE(tab->objectName(), QStringLiteral("IssueListWidget"));
        auto* splitter = tab->findChild<QSplitter*>(QStringLiteral("_splitter"));
        QVERIFY(splitter);
        QCOMPARE(splitter->count(), 2);
        // The names are matched letter by letter and double as the settings keys under
        // "IssueListWidget/", so renaming a box would also cut it off from the text users have
        // saved.
        for (const char* name : {"_issueProjetcWidget", "_taskStateWidget", "_fromUserWidget", "_taskToUserWidget"})
            QVERIFY2(combo(tab, name), name);
        for (const char* name : {"_isRegFilterDateWidget", "_isSuccessFilterDateWidget"}) {
            auto* check = tab->findChild<QCheckBox*>(QLatin1String(name));
            QVERIFY2(check, name);
            QVERIFY(!check->isChecked());
            // isVisibleTo leaves out whether the tab itself is on screen. A false answer means
            // that the box around the check, or something between it and the tab, is hidden
            // explicitly.
            QVERIFY(!check->parentWidget()->isVisibleTo(tab));
        }
        for (const char* name : {"_fromRegDateTimeWidget", "_toRegDateTimeWidget", "_fromSuccessDateTimeWidget",
                                 "_toSuccessDateTimeWidget"}) {
            auto* edit = tab->findChild<QDateTimeEdit*>(QLatin1String(name));
            QVERIFY2(edit, name);
            // Disabled at the start, in step with the date checks above, which start unchecked.
            QVERIFY(!edit->isEnabled());
            QVERIFY(edit->calendarPopup());
        }
        auto* list = tab->findChild<QListView*>(QStringLiteral("IssueListView"));
        QCOMPARE(list, tab->listView());
        QCOMPARE(list->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(list->model(), tab->model());

        QToolButton* mine = button(tab, QStringLiteral("Мои задачи"));
        QVERIFY(mine && mine->autoRaise());
        QCOMPARE(mine->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        // A quick-filter button carries the texts for the combos as dynamic properties. "Я" is a
        // placeholder: on a click it becomes the name of the current user, as quickFilters shows.
        QCOMPARE(mine->property("taskFromUser").toString(), QStringLiteral("Я"));
        // A property that was not set reads as an invalid QVariant, whose string is empty, so this
        // holds for both a missing and an empty text.
        QCOMPARE(mine->property("taskToUser").toString(), QString());
        QCOMPARE(button(tab, QStringLiteral("Задачи мне"))->property("taskToUser").toString(), QStringLiteral("Я"));
        QCOMPARE(button(tab, QStringLiteral("Открытые задачи"))->property("taskState").toString(), QStringLiteral("Открытые"));
        QCOMPARE(button(tab, QStringLiteral("Новые задачи"))->property("taskState").toString(), QStringLiteral("Новая"));
        QCOMPARE(button(tab, QStringLiteral("Задачи в работе"))->property("taskState").toString(), QStringLiteral("В работе"));
        QVERIFY(button(tab, QStringLiteral("Создать задачу")));
    }

    // Dragged or restored to a sliver, the filter panel keeps each box wide
    // enough for its chosen names and for the widest name it offers.
    void filterBoxesKeepRoomForTheirNames()
    {
        IssueListWidget* tab = makeTab(m_tabs.get());
        auto* splitter = tab->findChild<QSplitter*>(QStringLiteral("_splitter"));
        // Three names joined by semicolons are longer than any single state in the table, so for
        // this box the chosen text sets the width. The other boxes are empty and are measured by
        // the names they offer.
        combo(tab, "_taskStateWidget")->setText(QStringLiteral("Принятая;В работе;Закрыта"));
        // 5 and not 0, because QSplitter takes 0 as a wish to collapse the pane, while a small
        // positive size is raised to the pane's minimum. That minimum is what the test measures.
        splitter->setSizes({5, 2000});
        QVERIFY(QTest::qWaitForWindowExposed(m_tabs.get()));
        // The widths are final only after the window is exposed and the pending layout events have
        // run; read earlier, they could still be those from before the squeeze.
        QApplication::processEvents();
        QVERIFY(splitter->sizes().at(0) > 0);
        for (const char* name : {"_issueProjetcWidget", "_taskStateWidget", "_fromUserWidget", "_taskToUserWidget"}) {
            FilterComboBox* box = combo(tab, name);
            QLineEdit* edit = box->lineEdit();
            const QFontMetrics metrics = edit->fontMetrics();
            QString widest = box->text();
            for (int row = 0; row < box->model()->rowCount(); ++row) {
                const QString text = box->model()->index(row, 0).data().toString();
                // Compared in pixels and not by length, since in a proportional font a shorter
                // name can be the wider one.
                if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest))
                    widest = text;
            }
            // QLineEdit's size hint is 17 'x' and its margins.
            const int room = edit->width() - (edit->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x')));
            QVERIFY2(room >= metrics.horizontalAdvance(widest), qPrintable(QStringLiteral("%1: %2 < %3 (%4)")
                                                                              .arg(QLatin1String(name))
                                                                              .arg(room)
                                                                              .arg(metrics.horizontalAdvance(widest))
                                                                              .arg(widest)));
        }
    }

    // The tab needs issueRights bit 0 and the flag, which has no menu entry.
    void mainWindowBuildsTheTabOnlyWhenAllowed()
    {
        // Makes the tab known to the shell for the windows built below; the registry is cleared
        // again at the end, so that later tests start without it.
        registerIssueListWindows();
        GroupTableRow group = currentUserGroup();
        MainWindowModel* flags = f.root->mainWindowModel.typed();
        // Looks for the page by its type, so the result depends on neither its caption nor its
        // position. Null means the window has no such tab.
        const auto tabOf = [](const MainWindow& window) -> IssueListWidget* {
            QTabWidget* tabs = window.tabWidget();
            for (int i = 0; i < tabs->count(); ++i) {
                if (auto* tab = qobject_cast<IssueListWidget*>(tabs->widget(i)))
                    return tab;
            }
            return nullptr;
        };
        // Runs through the four combinations of right and flag; the tab may appear in just one of
        // them, with both set.
        for (const bool right : {false, true}) {
            for (const bool flag : {false, true}) {
                // Without the right the mask is 0x2 and not 0, so a check for a nonzero mask in
                // place of bit 0 would build the tab and fail the test.
                group.masks[5] = right ? 0x1 : 0x2;
                setCurrentUserGroup(group);
                flags->isVisibleIssueListWidget->setValue(flag, nullptr);
                MainWindow window;
                IssueListWidget* tab = tabOf(window);
                QCOMPARE(tab != nullptr, right && flag);
                if (tab) {
                    QCOMPARE(tab->objectName(), QStringLiteral("IssueListWidget"));
                    // The shell's caption until the first reload tells the count.
                    QTRY_COMPARE(window.tabWidget()->tabText(window.tabWidget()->indexOf(tab)),
                                 QStringLiteral("Задачи Список - 0"));
                    // Clearing the flag must also take the tab out of a window that is already
                    // open, and at once: the next line looks without waiting. The pointer in tab
                    // is not used after this.
                    flags->isVisibleIssueListWidget->setValue(false, nullptr);
                    QVERIFY(!tabOf(window));
                }
                // Checked in all four combinations, so the menu has no entry even while the tab is
                // there. Actions of the menu bar without a menu have nothing to search.
                for (QAction* action : window.menuBar()->actions()) {
                    if (action->menu()) {
                        for (QAction* entry : action->menu()->actions())
                            QVERIFY(!entry->text().contains(QStringLiteral("Задачи Список")));
                    }
                }
            }
        }
        ShellRegistry::clear();
        flags->isVisibleIssueListWidget->setValue(false, nullptr);
    }

    void savedTextsGoIntoTheFirstRequest()
    {
        {
            // The settings object gets a scope of its own, so it is gone, with its values handed
            // over, before makeTab builds the tab that reads them.
            MoxUserSettings settings;
            // Lower case on purpose: the table has "Банкоматы", and the request below must still
            // name project 3.
            settings.setValue(QStringLiteral("IssueListWidget/_issueProjetcWidget"), QStringLiteral("банкоматы"));
            // "Открытые" has no row in the state table and goes out as -1, next to 800 for
            // "Закрыта". In the executor text "Никто" matches no user and is dropped, which leaves
            // 12.
            settings.setValue(QStringLiteral("IssueListWidget/_taskStateWidget"), QStringLiteral("Открытые;Закрыта"));
            settings.setValue(QStringLiteral("IssueListWidget/_taskToUserWidget"), QStringLiteral("Петров П.;Никто"));
        }
        const int before = f.received(25, 9);
        IssueListWidget* tab = makeTab(m_tabs.get());
        QCOMPARE(combo(tab, "_taskStateWidget")->text(), QStringLiteral("Открытые;Закрыта"));
        waitForRequest(tab);
        QCOMPARE(lastFilters(), filterBytes({3}, {-1, 800}, {}, {12}));
        // Waits past the delay to show that restoring three texts costs one request in total, not
        // one for each box.
        QTest::qWait(150);
        QCOMPARE(f.received(25, 9), before + 1);

        // A hand-typed change is applied; keystrokes within the delay give
        // one request. (No wait between them: on a loaded machine even a
        // short one outlasts the delay.)
        combo(tab, "_fromUserWidget")->setText(QStringLiteral("Иванов"));
        combo(tab, "_fromUserWidget")->setText(QStringLiteral("Иванов И."));
        waitForRequest(tab);
        QCOMPARE(lastFilters(), filterBytes({3}, {-1, 800}, {7}, {12}));
        QTest::qWait(150);
        // One request for the saved texts and one for the two edits above make two.
        QCOMPARE(f.received(25, 9), before + 2);
    }

    void quickFilters()
    {
        IssueListWidget* tab = makeTab(m_tabs.get());
        FilterComboBox* executor = combo(tab, "_taskToUserWidget");
        // Gives the button an executor to clear. The spy is created after this edit, so the reset
        // it causes is not counted.
        executor->setText(QStringLiteral("Сидоров С."));
        QSignalSpy resets(tab->model(), &QAbstractItemModel::modelReset);

        button(tab, QStringLiteral("Мои задачи"))->click();
        // One filter update for the two combos the button wrote.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(combo(tab, "_fromUserWidget")->text(), QStringLiteral("Иванов И."));
        QCOMPARE(executor->text(), QString());

        // A state button leaves the user combos alone, so the creator chosen by the previous click
        // stays and both filters go into the request.
        button(tab, QStringLiteral("Открытые задачи"))->click();
        QCOMPARE(resets.count(), 2);
        waitForRequest(tab);
        QCOMPARE(tab->filters().creators, QList<int>{7});
        QCOMPARE(tab->filters().states, QList<int>{-1});
        QCOMPARE(tab->filters().executors, QList<int>());
        QCOMPARE(lastFilters(), filterBytes({}, {-1}, {7}, {}));

        // The state is replaced, not added to: the list goes from -1 to 401.
        button(tab, QStringLiteral("Задачи в работе"))->click();
        QCOMPARE(combo(tab, "_taskStateWidget")->text(), QStringLiteral("В работе"));
        QCOMPARE(tab->filters().states, QList<int>{401});
        // The mirror of "Мои задачи": the own name moves to the executor and the creator is
        // emptied. The project box is untouched by these buttons.
        button(tab, QStringLiteral("Задачи мне"))->click();
        QCOMPARE(tab->filters().creators, QList<int>());
        QCOMPARE(tab->filters().executors, QList<int>{7});
        QCOMPARE(combo(tab, "_issueProjetcWidget")->text(), QString());

        // Without the own row in the user table the creator text stays.
        f.setUser(99);
        // A name other than the user's own, so that text left in place can be told from text
        // written by the button.
        combo(tab, "_fromUserWidget")->setText(QStringLiteral("Петров П."));
        button(tab, QStringLiteral("Мои задачи"))->click();
        QCOMPARE(combo(tab, "_fromUserWidget")->text(), QStringLiteral("Петров П."));
        // The executor is still cleared although the own name could not be found, so the filter
        // ends up with creator 12 alone.
        QCOMPARE(executor->text(), QString());
        QCOMPARE(tab->filters().creators, QList<int>{12});
    }

    void popupsOfferThePresentIds()
    {
        IssueListWidget* tab = makeTab(m_tabs.get());
        QByteArray body;
        // Three lists in a row, each closed by -1: project 3, creators 7 and 15, executor 12.
        for (qint32 v : {3, -1, 7, 15, -1, 12, -1})
            putInt32(body, v);
        f.deliver(message(25, 17, body));

        const auto shown = [](FilterComboBox* box) {
            QStringList names;
            FilterAbstractItemModel* model = box->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, 0);
                // Rows that bring a size hint of their own are in the model but do not count as
                // offered names here.
                if (!index.data(Qt::SizeHintRole).isValid())
                    names.append(index.data().toString());
            }
            return names;
        };
        // The reply alone leaves the boxes as they were; the ids are put to use when a popup
        // opens.
        QCOMPARE(shown(combo(tab, "_issueProjetcWidget")), QStringList());
        // Opening one box refreshes the others too: the checks that follow read boxes that were
        // not opened themselves.
        emit combo(tab, "_taskStateWidget")->popup();
        QCOMPARE(shown(combo(tab, "_issueProjetcWidget")), QStringList{QStringLiteral("Банкоматы")});
        // The message has no list of states, so the whole state table is offered, in table order.
        QCOMPARE(shown(combo(tab, "_taskStateWidget")),
                 (QStringList{QStringLiteral("Новая"), QStringLiteral("Принятая"), QStringLiteral("В работе"),
                              QStringLiteral("Закрыта")}));
        QCOMPARE(shown(combo(tab, "_fromUserWidget")), (QStringList{QStringLiteral("Иванов И."), QStringLiteral("Сидоров С.")}));
        QCOMPARE(shown(combo(tab, "_taskToUserWidget")), QStringList{QStringLiteral("Петров П.")});
    }

    void captionShowsTheServersCount()
    {
        IssueListWidget* tab = makeTab(m_tabs.get());
        QCOMPARE(m_tabs->tabText(1), QStringLiteral("Задачи Список"));
        const qint32 cookie = waitForRequest(tab);
        QCOMPARE(m_tabs->tabText(1), QStringLiteral("Задачи Список - 0"));
        // The tip stays up from the request to its reply, so it is checked before the reply is
        // delivered.
        auto* tip = tab->findChild<TipLabel*>();
        QVERIFY(tip && tip->isVisible());
        QCOMPARE(tip->text(), QStringLiteral("Загрузка ..."));

        QByteArray rows;
        for (int id = 1; id <= 3; ++id)
            rows += issueRow(id);
        // The total of 37 differs from the 3 rows sent, so a caption built from the loaded rows
        // would read 3 and fail.
        f.deliver(issueListReply(0, 37, cookie, 0, 3, rows));
        QCOMPARE(m_tabs->tabText(1), QStringLiteral("Задачи Список - 37"));
        QVERIFY(!tip->isVisible());

        // A new filter shows 0 until the server answers.
        combo(tab, "_taskStateWidget")->setText(QStringLiteral("Новая"));
        QCOMPARE(m_tabs->tabText(1), QStringLiteral("Задачи Список - 0"));
        QCOMPARE(tab->titleText(), QStringLiteral("Задачи Список - 0"));
    }

    void openingMarksReadAndCopyingTakesTheTitle()
    {
        IssueListWidget* tab = makeTab(m_tabs.get());
        const qint32 cookie = waitForRequest(tab);
        Issue issue;
        issue.id = 5;
        issue.subject = QStringLiteral("Сбой \\диспенсера");
        issue.readers = QStringLiteral("[12]");
        f.deliver(issueListReply(0, 1, cookie, 0, 1, issueRow(issue)));
        QCOMPARE(tab->model()->rowCount(), 1);
        // Taken before the double click, to show that in this setup opening an issue adds no
        // top-level window.
        const QWidgetList windows = QApplication::topLevelWidgets();

        tab->taskListTableViewDoubleClicked(tab->model()->index(0, 3));
        // The reader mark of user 7 is added behind the one already there, in the model's own row
        // and without a reply from the server.
        QCOMPARE(tab->model()->rowAt(0)->readers, QStringLiteral("[12][7]"));
        QCOMPARE(QApplication::topLevelWidgets(), windows);
        QCOMPARE(tab->issueText(tab->model()->index(0, 0)), QStringLiteral("№ 5. Сбой диспенсера"));

        // Emptied first, so that text left from earlier cannot pass for the copied title.
        QApplication::clipboard()->clear();
        // Queued before the menu opens, because the call below returns only once the menu is
        // closed. The timer fires inside the menu's own event loop and picks the copy entry from
        // there.
        QTimer::singleShot(0, this, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            const QList<QAction*> actions = menu->actions();
            // The separator counts as an action, which makes three.
            QCOMPARE(actions.size(), 3);
            QCOMPARE(actions.at(0)->text(), QStringLiteral("Открыть"));
            QVERIFY(actions.at(1)->isSeparator());
            QCOMPARE(actions.at(2)->text(), QStringLiteral("Копировать \t Ctrl+C"));
            menu->setActiveAction(actions.at(2));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        tab->taskListTableViewCustomContextMenuRequested(tab->listView()->visualRect(tab->model()->index(0, 0)).center());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("№ 5. Сбой диспенсера"));
        // Only plain text may be offered; with HTML on the clipboard a rich text editor would
        // paste that instead.
        QVERIFY(!QApplication::clipboard()->mimeData()->hasHtml());

        // No menu over empty space.
        QTimer::singleShot(0, this, [] { QVERIFY(!QApplication::activePopupWidget()); });
        tab->taskListTableViewCustomContextMenuRequested(QPoint(5, 500));
        // With no menu there is no nested event loop to run the timer, so the test has to wait for
        // its check to happen.
        QTest::qWait(10);
    }

    void stateIsSavedUnderTheObjectName()
    {
        IssueListWidget* tab = makeTab(m_tabs.get());
        combo(tab, "_issueProjetcWidget")->setText(QStringLiteral("Терминалы"));
        combo(tab, "_fromUserWidget")->setText(QStringLiteral("Иванов И."));
        const QDateTime from(QDate(2025, 3, 4), QTime(5, 6));
        tab->findChild<QDateTimeEdit*>(QStringLiteral("_fromSuccessDateTimeWidget"))->setDateTime(from);
        tab->findChild<QCheckBox*>(QStringLiteral("_isRegFilterDateWidget"))->setChecked(true);
        auto* splitter = tab->findChild<QSplitter*>(QStringLiteral("_splitter"));
        splitter->setSizes({300, 500});
        // Read back and not taken as 300 and 500, since the splitter fits the wish to the room it
        // has.
        const QList<int> sizes = splitter->sizes();
        // Destroying the tab is what saves its state, so the settings are read after this line.
        delete tab;

        MoxUserSettings settings;
        QCOMPARE(settings.value(QStringLiteral("IssueListWidget/_issueProjetcWidget")).toString(), QStringLiteral("Терминалы"));
        QCOMPARE(settings.value(QStringLiteral("IssueListWidget/_fromUserWidget")).toString(), QStringLiteral("Иванов И."));
        QCOMPARE(settings.value(QStringLiteral("IssueListWidget/_taskStateWidget")).toString(), QString());
        QCOMPARE(settings.value(QStringLiteral("IssueListWidget/_fromSuccessDateTimeWidget")).toDateTime(), from);
        QVERIFY(settings.contains(QStringLiteral("IssueListWidget/_toRegDateTimeWidget")));
        // The date checks are deliberately left out of the saved state, while the dates are stored
        // even if untouched. A new tab thus comes up with the old dates and the filter off.
        QVERIFY(!settings.contains(QStringLiteral("IssueListWidget/_isRegFilterDateWidget")));
        QVERIFY(settings.contains(QStringLiteral("IssueListWidget/_splitter")));

        tab = makeTab(m_tabs.get());
        QCOMPARE(combo(tab, "_issueProjetcWidget")->text(), QStringLiteral("Терминалы"));
        QCOMPARE(tab->findChild<QDateTimeEdit*>(QStringLiteral("_fromSuccessDateTimeWidget"))->dateTime(), from);
        QVERIFY(!tab->findChild<QCheckBox*>(QStringLiteral("_isRegFilterDateWidget"))->isChecked());
        QCOMPARE(tab->findChild<QSplitter*>(QStringLiteral("_splitter"))->sizes(), sizes);
        // The restored text has also been turned into its id, 5 for "Терминалы", without an edit
        // by the user.
        QCOMPARE(tab->filters().projects, QList<int>{5});
    }
};

// Creates the QApplication that widgets need. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestIssueListWidget)
#include "tst_issuelistwidget.moc"
