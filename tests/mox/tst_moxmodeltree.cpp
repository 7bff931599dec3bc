/*
 * Drives the window that shows a model tree as rows, and checks it against models that change,
 * move out or die while it is open. Before each test the stored settings are cleared and a small
 * tree is built; after it, the windows are deleted before the models they show. Value changes
 * reach the rows at once, whereas row removal and window closing wait for deferred deletes, which
 * the tests flush by hand. Expanded rows and column widths pass from one window to the next
 * through the user settings.
 */
#include "MoxApplication.h"
#include "MoxModelTreeWidget.h"
#include "MoxSettings.h"
#include "MoxValueModelModifyDialogs.h"
#include "MoxValueModels.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSettings>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// Attaches itself on construction, then counts the value changes of that model and keeps the
// source of the last one.
class ChangeCounter : public MoxHandler
{
public:
    explicit ChangeCounter(MoxModel* model) { attach(MoxModelPtr(model)); }
    void changeModelEvent(MoxChangeModelEvent* e) override
    {
        ++changes;
        source = e->source;
    }
    int changes = 0;
    const void* source = nullptr;
};

// Looks at direct children only and returns null if none matches. The parent must not be null, so
// nested calls rely on the inner row being there.
QTreeWidgetItem* rowByName(QTreeWidgetItem* parent, const QString& name)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->text(0) == name)
            return parent->child(i);
    }
    return nullptr;
}

QStringList childNames(const QTreeWidgetItem* row)
{
    QStringList names;
    for (int i = 0; i < row->childCount(); ++i)
        names << row->child(i)->text(0);
    return names;
}

// Collects the three columns of a row and of its whole subtree, parents before children.
QStringList allTexts(const QTreeWidgetItem* row)
{
    QStringList texts{row->text(0), row->text(1), row->text(2)};
    for (int i = 0; i < row->childCount(); ++i)
        texts += allTexts(row->child(i));
    return texts;
}

// Carries out pending deleteLater() requests for all objects without returning to the event loop.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestMoxModelTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsTheLiveTree();
    void followsChanges();
    void restoresExpandedRows();
    void updateTreeKeepsLayout();
    void opensEditors();
    void returnOpensEditor();
    void sendEmitReachesObservers();
    void propertyList();
    void sharedSettingsLifetime();
    void deadModel();
    void secretNeverShown();

private:
    MoxModelTreeWidget* openWindow();

    // Declared before m_root, so it is destroyed after it.
    std::unique_ptr<MoxApplication> m_app;
    std::unique_ptr<MoxRootModel> m_root;
    // This and the three pointers below refer to models owned by the tree under m_root. A test
    // that deletes one sets it to null, and init() fills them all again.
    MoxModel* m_data = nullptr;
    MoxIntModel* m_number = nullptr;
    MoxBoolModel* m_flag = nullptr;
    MoxHostAddressPortModel* m_host = nullptr;
    // Some tests destroy their windows themselves. The QPointer is then null, and the delete in
    // cleanup() does nothing.
    QList<QPointer<MoxModelTreeWidget>> m_windows;
};

void TestMoxModelTree::initTestCase()
{
    // Made once for all tests. The first argument reappears in the window title, "ModelTree -
    // Brevantor".
    m_app.reset(new MoxApplication("Brevantor", "1.4.2", "Ulmar", "UTF8", 6717));
    moxInstallModelEditors();
}

void TestMoxModelTree::init()
{
    // Rows expanded or columns resized by an earlier test would otherwise be restored in this one.
    MoxUserSettings().settings()->clear();
    m_root.reset(new MoxRootModel);
    m_data = new MoxModel(m_root.get(), "dataModel");
    m_number = new MoxIntModel(m_data, "number", 5);
    m_flag = new MoxBoolModel(m_data, "flag", true);
    auto* comm = new MoxModel(m_root.get(), "commClientModel");
    m_host = new MoxHostAddressPortModel(comm, "hostAddressPort", MoxHostAddressPort("srv", 4243));
}

void TestMoxModelTree::cleanup()
{
    // A window's rows observe the models, so the windows go before the root is reset.
    for (const QPointer<MoxModelTreeWidget>& w : qAsConst(m_windows))
        delete w.data();
    m_windows.clear();
    m_root.reset();
}

// Tests that open a window should do it through here, so that cleanup() deletes it even when a
// check fails halfway.
MoxModelTreeWidget* TestMoxModelTree::openWindow()
{
    MoxModelTreeWidget* window = showModelTreeWidget(nullptr, MoxModelPtr(m_root.get()));
    m_windows << window;
    return window;
}

void TestMoxModelTree::showsTheLiveTree()
{
    MoxModelTreeWidget* window = openWindow();
    QTreeWidget* tree = window->treeWidget();
    QVERIFY(window->isVisible());
    QCOMPARE(window->objectName(), QStringLiteral("MoxModelTreeWidget"));
    QCOMPARE(window->windowTitle(), QStringLiteral("ModelTree - Brevantor"));
    QCOMPARE(tree->objectName(), QStringLiteral("modelProperty"));
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Name"));
    QCOMPARE(tree->headerItem()->text(2), QStringLiteral("Type"));

    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree->topLevelItem(0);
    QCOMPARE(top->text(0), QStringLiteral("/"));
    QCOMPARE(top->text(2), QStringLiteral("MoxRootModel"));
    QCOMPARE(childNames(top), QStringList({"dataModel", "commClientModel"}));

    QTreeWidgetItem* number = rowByName(rowByName(top, "dataModel"), "number");
    QCOMPARE(number->text(1), QStringLiteral("5"));
    QCOMPARE(number->text(2), QStringLiteral("MoxIntModel"));
    QCOMPARE(rowByName(rowByName(top, "commClientModel"), "hostAddressPort")->text(1), QStringLiteral("srv:4243"));
    QCOMPARE(static_cast<MoxModelTreeWidgetItem*>(number)->path(), QStringLiteral("/dataModel/number"));
    // The top row's path is empty although the root model is shown as "/". This is why the
    // settings keys for it have no name part.
    QCOMPARE(static_cast<MoxModelTreeWidgetItem*>(top)->path(), QString());
}

void TestMoxModelTree::followsChanges()
{
    MoxModelTreeWidget* window = openWindow();
    QTreeWidgetItem* data = rowByName(window->treeWidget()->topLevelItem(0), "dataModel");

    // The row shows the new value as soon as setValue returns; no event loop is needed.
    m_number->setValue(42, nullptr);
    QCOMPARE(rowByName(data, "number")->text(1), QStringLiteral("42"));

    // A child announced under an observed model becomes its last row, with its subtree.
    MoxTModelPtr<MoxStringModel> added(m_data, QStringLiteral("added"), QStringLiteral("hello"));
    QCOMPARE(childNames(data), QStringList({"number", "flag", "added"}));
    QCOMPARE(rowByName(data, "added")->text(1), QStringLiteral("hello"));

    delete m_flag;
    m_flag = nullptr;
    QVERIFY(rowByName(data, "flag"));  // goes when the event loop runs
    flushDeletes();
    QCOMPARE(childNames(data), QStringList({"number", "added"}));

    // Removing a whole branch takes its rows along.
    delete m_data;
    m_data = nullptr;
    flushDeletes();
    QCOMPARE(childNames(window->treeWidget()->topLevelItem(0)), QStringList{"commClientModel"});
}

void TestMoxModelTree::restoresExpandedRows()
{
    MoxModelTreeWidget* first = openWindow();
    QTreeWidgetItem* top = first->treeWidget()->topLevelItem(0);
    top->setExpanded(true);
    rowByName(top, "dataModel")->setExpanded(true);
    // Destroying the window is what stores the expanded state, so the settings are read only after
    // this.
    delete first;

    MoxUserSettings settings;
    // The key is "item", then the row's path, then "expanded"; the top row's empty path adds
    // nothing in between.
    QCOMPARE(settings.value("MoxModelTreeWidget/item/expanded").toBool(), true);
    QCOMPARE(settings.value("MoxModelTreeWidget/item/dataModel/expanded").toBool(), true);
    // A missing key also reads as false, so this holds whether or not collapsed rows are stored.
    QCOMPARE(settings.value("MoxModelTreeWidget/item/commClientModel/expanded").toBool(), false);
    QCOMPARE(settings.value("MoxModelTreeWidget/item/dataModel/number/expanded").toBool(), false);

    MoxModelTreeWidget* second = openWindow();
    top = second->treeWidget()->topLevelItem(0);
    QVERIFY(top->isExpanded());
    QVERIFY(rowByName(top, "dataModel")->isExpanded());
    QVERIFY(!rowByName(top, "commClientModel")->isExpanded());
}

void TestMoxModelTree::updateTreeKeepsLayout()
{
    MoxModelTreeWidget* window = openWindow();
    QTreeWidget* tree = window->treeWidget();
    QCOMPARE(tree->columnWidth(1), 200);  // default width
    tree->topLevelItem(0)->setExpanded(true);
    rowByName(tree->topLevelItem(0), "commClientModel")->setExpanded(true);
    // Differs from the default of 200, so a width that was reset rather than kept would show.
    tree->setColumnWidth(1, 123);

    window->updateTreeAction()->trigger();
    QCOMPARE(tree->topLevelItemCount(), 1);
    // The rows are looked up again, because pointers from before the update must not be relied on.
    QTreeWidgetItem* top = tree->topLevelItem(0);
    QVERIFY(top->isExpanded());
    QVERIFY(rowByName(top, "commClientModel")->isExpanded());
    QVERIFY(!rowByName(top, "dataModel")->isExpanded());
    QCOMPARE(tree->columnWidth(1), 123);
    // The update also writes the width to the settings, while the window is still open.
    QCOMPARE(MoxUserSettings().value("MoxModelTreeWidget/modelProperty/column1Width").toInt(), 123);
}

void TestMoxModelTree::opensEditors()
{
    MoxModelTreeWidget* window = openWindow();
    QTreeWidget* tree = window->treeWidget();
    QTreeWidgetItem* data = rowByName(tree->topLevelItem(0), "dataModel");

    window->modelTreeWidgetItemDoubleClicked(data, 0);  // a plain model has no editor
    QVERIFY(window->findChildren<MoxModelModifyDialog*>().isEmpty());

    // The signal is emitted here instead of calling the slot, so the connection is tested as well.
    emit tree->itemDoubleClicked(rowByName(data, "flag"), 1);
    const auto dialogs = window->findChildren<MoxBoolModelModifyDialog*>();
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs.first()->parentWidget(), window);
    QCOMPARE(dialogs.first()->model().get(), m_flag);
}

void TestMoxModelTree::returnOpensEditor()
{
    MoxModelTreeWidget* window = openWindow();
    QTreeWidget* tree = window->treeWidget();
    // The window is made active so that the tree can take the keyboard focus.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    tree->setFocus();
    tree->setCurrentItem(rowByName(rowByName(tree->topLevelItem(0), "dataModel"), "number"));

    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(window->findChildren<MoxModelModifyDialog*>().size(), 1);
    // The keypad key works like Return. The first dialog is still open, and a second one is added
    // rather than the first being reused.
    QTest::keyClick(tree, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(window->findChildren<MoxModelModifyDialog*>().size(), 2);
}

void TestMoxModelTree::sendEmitReachesObservers()
{
    MoxModelTreeWidget* window = openWindow();
    ChangeCounter counter(m_host);
    window->sendEmitAction()->trigger();  // no current row: nothing
    QCOMPARE(counter.changes, 0);

    QTreeWidgetItem* top = window->treeWidget()->topLevelItem(0);
    window->treeWidget()->setCurrentItem(rowByName(rowByName(top, "commClientModel"), "hostAddressPort"));
    window->sendEmitAction()->trigger();
    QCOMPARE(counter.changes, 1);
    // The cast to QObject* comes first because the source is compared as a bare address, and a
    // base class part may lie at a different address from the whole window.
    QCOMPARE(counter.source, static_cast<const void*>(static_cast<QObject*>(window)));
}

void TestMoxModelTree::propertyList()
{
    MoxModelTreeWidget* window = openWindow();
    ChangeCounter counter(m_number);
    {
        ChangeCounter gone(m_number);  // leaves a dead entry behind
    }
    QTreeWidgetItem* top = window->treeWidget()->topLevelItem(0);
    window->treeWidget()->setCurrentItem(rowByName(rowByName(top, "dataModel"), "number"));

    QStringList lines;
    for (int i = 0; i < window->propertyList()->count(); ++i)
        lines << window->propertyList()->item(i)->text();
    // Three handlers are counted: the row, counter and the destroyed one. Only the two live ones
    // can be named, in the order they were attached.
    QCOMPARE(lines, QStringList({"MoxModel:", " Name: number", " Type: MoxIntModel", " Value: 5",
                                 " Handlers dependent: 3", " MoxHandler: MoxModelTreeWidgetItem",
                                 " MoxHandler: (anonymous namespace)::ChangeCounter"}));

    delete m_number;
    m_number = nullptr;
    // The row is still current, as its deletion is pending. Calling the slot directly shows that a
    // row with a dead model empties the list.
    window->modelTreeWidgetItemSelectionChanged();
    QCOMPARE(window->propertyList()->count(), 0);
}

void TestMoxModelTree::sharedSettingsLifetime()
{
    // Needs a start without windows, which cleanup() provides by deleting those of the previous
    // test.
    QCOMPARE(MoxModelTreeWidget::windowCount(), 0);
    QVERIFY(!MoxModelTreeWidget::hasSharedSettings());
    QPointer<MoxModelTreeWidget> first = openWindow();
    QPointer<MoxModelTreeWidget> second = openWindow();
    QCOMPARE(MoxModelTreeWidget::windowCount(), 2);

    first->close();
    flushDeletes();
    QVERIFY(first.isNull());
    // The settings object is shared by all windows: it must survive the first closing and go with
    // the last window.
    QVERIFY(MoxModelTreeWidget::hasSharedSettings());

    second->close();
    flushDeletes();
    QVERIFY(second.isNull());
    QCOMPARE(MoxModelTreeWidget::windowCount(), 0);
    QVERIFY(!MoxModelTreeWidget::hasSharedSettings());
}

void TestMoxModelTree::deadModel()
{
    auto* model = new MoxModel(m_root.get(), "short");
    MoxModelPtr ptr(model);
    // Built directly, since the test needs a window whose model dies while it is open.
    MoxModelTreeWidget* window = new MoxModelTreeWidget(nullptr, ptr);
    m_windows << window;
    delete model;
    flushDeletes();
    QCOMPARE(window->treeWidget()->topLevelItemCount(), 0);
    window->updateTree();
    QCOMPARE(window->treeWidget()->topLevelItemCount(), 0);

    // For a pointer whose model is already dead no window is made, and the result is null.
    QVERIFY(!showModelTreeWidget(nullptr, ptr));
}

void TestMoxModelTree::secretNeverShown()
{
    // Created before the window opens, so the masked text is first checked on a newly built row,
    // then after a change and after a rebuild.
    auto* password = new MoxStringModel(m_data, "password", "hunter2");
    password->setSecret(true);

    MoxModelTreeWidget* window = openWindow();
    QTreeWidget* tree = window->treeWidget();
    QTreeWidgetItem* row = rowByName(rowByName(tree->topLevelItem(0), "dataModel"), "password");
    QCOMPARE(row->text(1), QStringLiteral("******"));

    password->setValue("swordfish", nullptr);
    QCOMPARE(row->text(1), QStringLiteral("******"));
    window->updateTree();
    row = rowByName(rowByName(tree->topLevelItem(0), "dataModel"), "password");

    tree->setCurrentItem(row);
    QStringList shown = allTexts(tree->topLevelItem(0));
    for (int i = 0; i < window->propertyList()->count(); ++i)
        shown << window->propertyList()->item(i)->text();
    // Makes sure the property list really showed this model; otherwise the search at the end could
    // pass on an empty list.
    QVERIFY(shown.contains(" Value: ******"));

    window->modelTreeWidgetItemDoubleClicked(row, 1);
    auto* editor = window->findChild<MoxStringModelModifyDialog*>();
    QVERIFY(editor);
    // The editor's texts are taken now, because the dialog is a child of the window and goes with
    // it.
    shown << editor->lineEdit()->text() << editor->lineEdit()->displayText() << editor->windowTitle();

    // Closing down stores the window's settings, so their keys and values are searched too.
    delete window;
    MoxUserSettings settings;
    for (const QString& key : settings.settings()->allKeys())
        shown << key << settings.value(key).toString();

    for (const QString& text : qAsConst(shown))
        QVERIFY2(!text.contains("hunter2") && !text.contains("swordfish"), qPrintable(text));
    // The model still holds the real value: the masking affects only what is shown.
    QCOMPARE(password->value(), QStringLiteral("swordfish"));
}

QTEST_MAIN(TestMoxModelTree)
#include "tst_moxmodeltree.moc"
