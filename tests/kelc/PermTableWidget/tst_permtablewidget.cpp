/*
 * Drives the permission dialog from its widgets down to the requests that reach the fixture's
 * server. One session is logged in once and serves all tests; init() rebuilds its trees, drops
 * scripted replies and clears the request log, so each test starts from the same rights and an
 * empty log. A test builds a dialog, waits in loaded() for the model's asynchronous load and only
 * then looks up cells. Edits are checked at both ends, in the model and in the server's log or
 * tree. BoxAnswer presses the buttons of message boxes that would otherwise hold the test inside
 * their own event loop.
 */
#include <QtTest>

#include "MyHeaderView.h"
#include "PermTableModel.h"
#include "PermTableWidget.h"
#include "ShellResources.h"
#include "TreeSessionFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

// Answers the next message box with a button and keeps its text.
class BoxAnswer : public QObject
{
public:
    // The timer must be running before a box opens: a modal box blocks the calling code, but its
    // nested event loop still delivers timer events. It repeats until this object dies, so one
    // BoxAnswer handles several boxes in a row.
    BoxAnswer(QMessageBox::StandardButton button) : m_button(button) { m_timer = startTimer(20); }

    QString text;
    // Tells a question alone (1) from a question followed by a failure message (2).
    int boxes = 0;

protected:
    void timerEvent(QTimerEvent*) override
    {
        // The cast gives null when no modal widget is up or when it is some other dialog; that
        // tick then does nothing and the next one looks again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        ++boxes;
        // Text and format are copied before the click, because the click ends the box.
        text = box->text();
        format = box->textFormat();
        QAbstractButton* button = box->button(m_button);
        // A box that lacks the wanted button gets its first one pressed instead, so that it cannot
        // stay open and hang the test.
        if (!button)
            button = box->buttons().first();
        button->click();
    }

public:
    Qt::TextFormat format = Qt::AutoText;

private:
    QMessageBox::StandardButton m_button;
    int m_timer;
};

// Finds the row by type and id and then moves to the wanted column under the same parent. Callers
// ask again after a reload instead of keeping the index, since an index need not outlive a change
// of the model.
QModelIndex cell(PermTableModel* model, const QString& type, int id, int column)
{
    const QModelIndex i = model->findIndex(type, id);
    return model->index(i.row(), column, i.parent());
}

} // namespace

class TestPermTableWidget : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests: initTestCase() starts and logs in the session, cleanupTestCase() stops
    // it.
    TreeSessionFixture f;

    // Polls for up to 10 seconds and returns the state at the end, so the caller's QVERIFY reports
    // a time-out. qWait() runs the event loop; a plain sleep would keep the replies from being
    // handled and the load would not end.
    bool loaded(PermTableWidget& dialog)
    {
        QDeadlineTimer deadline(10000);
        while (dialog.model()->isLoading() && !deadline.hasExpired())
            QTest::qWait(10);
        return !dialog.model()->isLoading();
    }

    // Toggles a check box of the tree the way a click does.
    bool clickCheck(PermTableWidget& dialog, const QModelIndex& index)
    {
        QTreeView* view = dialog.treeView();
        // The row has to be inside the viewport before its rectangle is read, or the click would
        // land outside. A row under a collapsed parent has no valid rectangle, and the helper then
        // returns false.
        view->scrollTo(index);
        const QRect rect = view->visualRect(index);
        if (!rect.isValid())
            return false;
        // The style places the check box only for an option that says it has one. The click must
        // hit that indicator, as a click elsewhere in the cell does not toggle it; the middle of
        // the cell is merely the fallback when the style gives no rectangle.
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = rect;
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect check = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        const QPoint point = check.isValid() ? check.center() : rect.center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        return true;
    }

    bool toggled(PermTableWidget& dialog, const QModelIndex& index)
    {
        // The count is taken before the click and compared with later ones, so earlier requests in
        // the log do not matter: with 1 logged before, the click has worked once the log holds 2.
        const int before = f.server->receivedCount(32, 11);
        if (!clickCheck(dialog, index))
            return false;
        QDeadlineTimer deadline(10000);
        while (f.server->receivedCount(32, 11) == before && !deadline.hasExpired())
            QTest::qWait(10);
        return f.server->receivedCount(32, 11) > before;
    }

private slots:
    void initTestCase()
    {
        f.initApp();
        initShellResources();
        TREE_LOGIN(f);
    }

    void init()
    {
        f.trees()->build(f.server->data());
        f.treeDevice(32)->clearScripts();
        // Some tests lower this value to 500 or 3000; without the reset the dialogs of later tests
        // would give up early.
        f.comm()->rxTimeout->setValue(5000, nullptr);
        f.server->clearReceived();
    }

    void cleanupTestCase() { f.stop(); }

    void builtAsTold()
    {
        // The last argument turns editing off; readOnly() passes true.
        PermTableWidget dialog("Внедрение системы мониторинга", "project", 1, false);
        QCOMPARE(dialog.windowTitle(), QString("Права доступа Внедрение системы мониторинга(project)"));
        QCOMPARE(dialog.objectName(), QString("PermTableWidget"));
        QCOMPARE(dialog.size(), QSize(450, 500));
        QCOMPARE(dialog.styleSheet(),
                 QString("QTreeView::indicator:checked{image: url(:Icon/checkbox_direct_perm.png)} "
                         "QTreeView::indicator:indeterminate{image: url(:Icon/checkbox_inherit_perm.png)} "
                         "QTreeView::indicator:unchecked{image: url(:Icon/checkbox_uncheck_perm.png)} "));
        // The pictures the style sheet names are embedded.
        for (const char* name : {"checkbox_direct_perm", "checkbox_inherit_perm", "checkbox_uncheck_perm"}) {
            const QImage picture(QString(":/Icon/%1.png").arg(name));
            QCOMPARE(picture.size(), QSize(16, 16));
        }
        QVERIFY(dialog.resetButton()->isEnabled());
        QCOMPARE(dialog.resetButton()->text(), QString("ПоУмолчанию"));
        QCOMPARE(dialog.resetButton()->toolTip(), QString("Скопировать права родительского обьекта"));
        QCOMPARE(dialog.findChild<QRadioButton*>("radioAll")->text(), QString("Все"));
        QVERIFY(dialog.findChild<QRadioButton*>("radioAll")->isChecked());
        QCOMPARE(dialog.findChild<QRadioButton*>("radioAllowRules")->text(), QString("Допущенные"));
        QCOMPARE(dialog.findChild<QRadioButton*>("radioDirectRules")->text(), QString("Прямые права"));
        QCOMPARE(dialog.treeView()->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(dialog.treeView()->selectionMode(), QAbstractItemView::NoSelection);
        QCOMPARE(dialog.treeView()->editTriggers(), QAbstractItemView::NoEditTriggers);
        dialog.show();
        // Checked after show() on purpose: children of a hidden dialog are not visible anyway, so
        // an earlier check would prove nothing.
        QVERIFY(!dialog.findChild<QFrame*>("frameCheckBox")->isVisible());

        QVERIFY(loaded(dialog));
        // The first load opens the tree two levels deep.
        PermTableModel* model = dialog.model();
        QVERIFY(dialog.treeView()->isExpanded(model->index(0, 0)));
        QVERIFY(dialog.treeView()->isExpanded(model->findIndex("org", 1)));
        QVERIFY(!dialog.treeView()->isExpanded(model->findIndex("team", 3)));

        // Context menu: refresh, and reset with the parent's name.
        const QModelIndex team = model->findIndex("team", 3);
        dialog.treeView()->scrollTo(team);
        // The position is in viewport coordinates, and the caller owns the returned menu.
        QScopedPointer<QMenu> menu(dialog.createContextMenu(dialog.treeView()->visualRect(team).center()));
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0)->text(), QString("Обновить"));
        QCOMPARE(menu->actions().at(1)->text(), QString("ПоУмолчанию"));
        QCOMPARE(menu->actions().at(1)->toolTip(),
                 QString("Скопировать права родительского обьекта ООО «Ульмар Сервис»"));
        // The top row has no parent to copy rights from, so its second action clears the rights
        // instead.
        menu.reset(dialog.createContextMenu(dialog.treeView()->visualRect(model->index(0, 0)).center()));
        QCOMPARE(menu->actions().at(1)->toolTip(), QString("Сбросить права"));
        // No row lies 5000 pixels down. Without a row under the pointer the menu shrinks from two
        // actions to one.
        menu.reset(dialog.createContextMenu(QPoint(5, 5000)));
        QCOMPARE(menu->actions().size(), 1);

        // Filters by the radio buttons; the active one sends nothing.
        f.server->clearReceived();
        dialog.findChild<QRadioButton*>("radioAll")->click();
        // A missing request cannot be waited for, so a stray one gets 50 ms to arrive before the
        // count is read.
        QTest::qWait(50);
        QCOMPARE(f.server->receivedCount(32, 1), 0);
        dialog.findChild<QRadioButton*>("radioDirectRules")->click();
        QVERIFY(loaded(dialog));
        // first() is the request of this click: the log was cleared above and the click on the
        // active button added nothing.
        QCOMPARE(f.requests(32, 1).first().value("desc").toString(), QString("direct"));
        QCOMPARE(model->filter(), PermTableModel::FilterDirect);

        // Nothing changed: the dialog closes at once.
        dialog.close();
        // No BoxAnswer exists at this point, so a question asked by mistake would hold up close()
        // instead of passing unnoticed.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(f.server->receivedCount(32, 11), 0);
    }

    void readOnly()
    {
        PermTableWidget dialog("Архив 2022", "project", 5, true);
        QCOMPARE(dialog.windowTitle(), QString("Права доступа Архив 2022(project) только чтение"));
        QVERIFY(!dialog.resetButton()->isEnabled());
        // Editing off means no menu at all, not a menu with disabled actions.
        QVERIFY(!dialog.createContextMenu(QPoint(10, 10)));
        QVERIFY(loaded(dialog));
        const QModelIndex team = cell(dialog.model(), "team", 3, 1);
        QVERIFY(team.isValid());
        // Columns 1 to 4 hold the rights; column 0 is the name and column 5 has an empty heading.
        for (int c = 1; c <= 4; ++c)
            QVERIFY(!(dialog.model()->index(team.row(), c, team.parent()).flags() & Qt::ItemIsEnabled));
        // The model refuses the write by itself as well, so the protection does not rest on the
        // view respecting the flags.
        QVERIFY(!dialog.model()->setData(team, Qt::Checked, Qt::CheckStateRole));
    }

    // Both rows make the same edit and differ only in the button pressed when the dialog asks.
    void toggleAskAndCloseOnTheReply_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("yes commits") << true;
        QTest::newRow("no discards") << false;
    }

    void toggleAskAndCloseOnTheReply()
    {
        // An edit goes to the server at once, and closing then sends a second request that keeps
        // or drops it. The test follows both requests and ends by reading the rights word in the
        // server's tree.
        QFETCH(bool, commit);
        PermTableWidget dialog("Внедрение системы мониторинга", "project", 1, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(loaded(dialog));
        PermTableModel* model = dialog.model();
        // Makes the row of team 3 clickable and opens that node, which the check after the reload
        // relies on.
        dialog.treeView()->expandAll();
        QSignalSpy done(model, &TeamTableModel::signal_loadAll);
        // The whole reload may be over while toggled() waits for the request.
        QVERIFY(toggled(dialog, cell(model, "team", 3, 3)));
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
        QCOMPARE(cell(model, "team", 3, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(model->isChanged());
        // The nodes the user opened are open again after the reload.
        QVERIFY(dialog.treeView()->isExpanded(model->findIndex("team", 3)));

        // Must exist before Escape is pressed: keyClick() returns only when the box has been
        // answered, which is also why the text can be compared right after it.
        BoxAnswer answer(commit ? QMessageBox::Yes : QMessageBox::No);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(answer.text, QString("Сохранить?"));
        // Asked and sent; open until the server answers.
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isSaving());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
        QCOMPARE(answer.boxes, 1);
        // One request from the click on the check box and one from the answer to the question.
        QCOMPARE(f.requests(32, 11).size(), 2);
        QCOMPARE(f.requests(32, 11).last().value("permission").toInt(), commit ? 16 : 1);
        QCOMPARE(f.requests(32, 11).last().value("id").toInt(), 1);
        QCOMPARE(f.requests(32, 11).last().value("type").toString(), QString("project"));
        QVERIFY(f.requests(32, 11).last().value("children").toArray().isEmpty());
        // The box in column 3 stands for the value 8 in the word: 6 + 8 = 14 is kept after Yes,
        // and the word is back at 6 after No.
        QCOMPARE(f.trees()->directWord(qMakePair(QString("team"), 3), qMakePair(QString("project"), 1)),
                 quint64(commit ? 14 : 6));
    }

    void otherMessagesDoNotEndTheWait()
    {
        // While the dialog waits for the answer to its save, a tree reload brings other replies.
        // They must not count as that answer, so the dialog has to stay open until its own
        // time-out.
        PermTableWidget dialog("Внедрение системы мониторинга", "project", 1, false);
        dialog.show();
        QVERIFY(loaded(dialog));
        PermTableModel* model = dialog.model();
        QSignalSpy done(model, &TeamTableModel::signal_loadAll);
        QVERIFY(model->setData(cell(model, "team", 3, 3), Qt::Checked, Qt::CheckStateRole));
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);

        // Silence is set only after the edit has been answered and reloaded; set earlier, it would
        // swallow the reply to the edit instead of the reply to the save.
        StandinTreeDevice::Script silence;
        silence.kind = StandinTreeDevice::Script::Silence;
        f.treeDevice(32)->setScript(11, silence);
        f.comm()->rxTimeout->setValue(3000, nullptr);
        BoxAnswer answer(QMessageBox::Yes);
        dialog.close();
        QCOMPARE(answer.boxes, 1);
        QElapsedTimer clock;
        clock.start();
        // The spy already counted the reload after the edit, so only a number above this one shows
        // the new load.
        const int loads = done.count();
        model->reloadTree();
        QTRY_VERIFY_WITH_TIMEOUT(done.count() > loads, 10000);
        // The time-out is 3000, so up to 2500 ms the dialog has to be open still. On a slow
        // machine the reload may end later, when the dialog may rightly have closed, and the check
        // is skipped.
        if (clock.elapsed() < 2500)
            QVERIFY(dialog.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
        QCOMPARE(answer.text, QString("Не удалось сохранить: Сервер не отвечает"));
    }

    void saveErrorAndTimeOut_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("box");
        // The angle brackets show whether the box takes the server's text as markup.
        QTest::newRow("error") << int(StandinTreeDevice::Script::Status) << "Не удалось сохранить: Сбой <записи>";
        QTest::newRow("silence") << int(StandinTreeDevice::Script::Silence)
                                 << "Не удалось сохранить: Сервер не отвечает";
    }

    void saveErrorAndTimeOut()
    {
        QFETCH(int, kind);
        QFETCH(QString, box);
        PermTableWidget dialog("Внедрение системы мониторинга", "project", 1, false);
        dialog.show();
        QVERIFY(loaded(dialog));
        // The edit must be answered normally before the script is set, because the same message
        // carries both the edit and the save.
        QSignalSpy done(dialog.model(), &TeamTableModel::signal_loadAll);
        QVERIFY(dialog.model()->setData(cell(dialog.model(), "team", 3, 4), Qt::Checked, Qt::CheckStateRole));
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);

        StandinTreeDevice::Script script;
        script.kind = StandinTreeDevice::Script::Kind(kind);
        script.status = 3005;
        script.text = "Сбой <записи>";
        f.treeDevice(32)->setScript(11, script);
        // The dialog's wait starts from the time-out set now; only silence
        // is meant to run into it.
        f.comm()->rxTimeout->setValue(script.kind == StandinTreeDevice::Script::Silence ? 500 : 10000, nullptr);
        BoxAnswer answer(QMessageBox::Yes);
        dialog.close();
        QVERIFY(dialog.isVisible());
        // The first box is the question and the second the failure, and the same BoxAnswer closes
        // both.
        QTRY_COMPARE_WITH_TIMEOUT(answer.boxes, 2, 10000);
        QCOMPARE(answer.text, box);
        // As rich text, "<записи>" would be taken for a tag and vanish from the message.
        QCOMPARE(answer.format, Qt::PlainText);
        // A failed save does not keep the dialog open: once the message is answered, it closes.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
    }

    void editingErrorIsShown()
    {
        // Here the script is set before the edit, so the edit itself is refused. That error goes
        // to a label inside the dialog and not to a box.
        PermTableWidget dialog("Внедрение системы мониторинга", "project", 1, false);
        dialog.show();
        QVERIFY(loaded(dialog));
        StandinTreeDevice::Script script;
        script.kind = StandinTreeDevice::Script::Status;
        script.status = 3010;
        script.text = "Нет <прав>";
        f.treeDevice(32)->setScript(11, script);
        QVERIFY(dialog.model()->setData(cell(dialog.model(), "team", 3, 4), Qt::Checked, Qt::CheckStateRole));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.errorLabel()->isVisible(), 10000);
        // This label uses markup for the colour, so the server's brackets arrive escaped: "<прав>"
        // becomes "&lt;прав&gt;" and is shown as sent.
        QCOMPARE(dialog.errorLabel()->text(), QString("<font color='red'>Нет &lt;прав&gt;</font>"));
        QVERIFY(!dialog.findChild<QCheckBox*>("checkProp")->isVisible());
        // The next message clears it.
        dialog.model()->reloadTree();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.errorLabel()->isVisible(), 10000);
        QVERIFY(!dialog.findChild<QFrame*>("frameCheckBox")->isVisible());
    }

    void headerStandsUpright()
    {
        PermTableWidget dialog("Внедрение системы мониторинга", "project", 1, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        MyHeaderView* header = dialog.header();
        QCOMPARE(header->count(), 6);
        QStringList texts;
        for (int i = 0; i < 6; ++i)
            texts.append(header->sectionText(i));
        QCOMPARE(texts, (QStringList{"Группы/Пользователи", "Чтение", "Уведомление", "Создание", "Запись", ""}));
        // Makes the protected size method callable, so the computed sizes can be checked apart
        // from what the view does to its sections.
        struct Probe : MyHeaderView
        {
            using MyHeaderView::MyHeaderView;
            using MyHeaderView::sectionSizeFromContents;
        } probe("x");
        QCOMPARE(probe.sectionSizeFromContents(0), QSize(130, 75));
        QCOMPARE(probe.sectionSizeFromContents(1), QSize(15, 75));
        QCOMPARE(probe.sectionSizeFromContents(4), QSize(15, 75));
        QCOMPARE(header->sectionSize(1), 15);
        QCOMPARE(header->sectionSize(5), 30);
        QVERIFY(header->sectionSize(1) < header->sectionSize(0));
        QCOMPARE(header->height(), 75);
        QVERIFY(header->sectionSize(0) >= 130);
        QVERIFY(header->styleSheet().startsWith("background-color: rgb("));

        // The name of a right is drawn upwards: its ink is taller than wide.
        const QImage image = header->grab().toImage();
        const int x0 = header->sectionViewportPosition(4);
        // A pixel near the section's top left corner, where no text is expected, gives the
        // background; whatever differs from it counts as ink.
        const QColor background = image.pixelColor(x0 + 1, 1);
        // The bounds start inside out, so the first ink pixel sets all four. If nothing is drawn,
        // bottom stays at -1 and the check below fails.
        int top = image.height(), bottom = -1, left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = x0; x < x0 + header->sectionSize(4); ++x) {
                if (image.pixelColor(x, y) != background) {
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
            }
        }
        QVERIFY(bottom > top);
        // Ink 9 pixels wide must be more than 18 tall, which text written across a 15 pixel
        // section could not be.
        QVERIFY2(bottom - top > 2 * (right - left), qPrintable(QString("%1x%2").arg(right - left).arg(bottom - top)));
        // The text starts at the lower edge: with a height of 75 its lowest ink is at row 63 or
        // below.
        QVERIFY(bottom >= image.height() - 12);
        QVERIFY(loaded(dialog));
        dialog.treeView()->expandAll();
        // Set KELC_SHOT to a file path to keep a picture of the loaded dialog; the test's result
        // does not depend on it.
        if (qEnvironmentVariableIsSet("KELC_SHOT"))
            dialog.grab().save(qEnvironmentVariable("KELC_SHOT"));
    }
};

QTEST_MAIN(TestPermTableWidget)
#include "tst_permtablewidget.moc"
