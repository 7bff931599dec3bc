/*
 * Checks that widgets and menu actions bound to a model stay in step with it in both directions. A
 * change made in the model with a null source must show up in the editor, and a user's edit must
 * reach the model once, with the editor itself as the source. Each test hangs a fresh model under
 * m_root, binds a widget or action to it, and often attaches a ChangeCounter to see the
 * notifications. Deleted, absent and wrongly typed models are covered as well.
 */
#include "MoxBoolModelAction.h"
#include "MoxModelWidget.h"
#include "MoxValueModels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Attaches in its constructor, so tests create it after any set-up change that should not be
// counted. The source serves as an address to compare, not to dereference.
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

// Counts how often the widget reloads from its model.
class CountingCheckBox : public MoxCheckBoxModelWidget
{
public:
    using MoxCheckBoxModelWidget::MoxCheckBoxModelWidget;
    void updateFromModel(const MoxModelPtr& model) override
    {
        ++reloads;
        MoxCheckBoxModelWidget::updateFromModel(model);
    }
    int reloads = 0;
};

QStringList itemTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

class TestMoxBoundWidgets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void checkBoxLoadsWithoutWritingBack();
    void checkBoxFollowsAndEdits();
    void widgetDisabledWithoutModel();
    void wrongModelTypeIsIgnored();
    void setButtonApplies();
    void hostPortHistory();
    void hostPortUserInput_data();
    void hostPortUserInput();
    void hostPortFollowsModel();
    void actionBothWays();
    void actionWithoutModel();

private:
    // Rebuilt for each test function and data row. Widgets live on the test's stack and are gone
    // before cleanup() destroys it.
    std::unique_ptr<MoxRootModel> m_root;
};

void TestMoxBoundWidgets::init()
{
    m_root.reset(new MoxRootModel);
}

void TestMoxBoundWidgets::cleanup()
{
    m_root.reset();
}

void TestMoxBoundWidgets::checkBoxLoadsWithoutWritingBack()
{
    auto* model = new MoxBoolModel(m_root.get(), "flag", true);
    // Attached before the widget exists, so a write-back during loading would be counted.
    ChangeCounter counter(model);
    MoxCheckBoxModelWidget widget(nullptr, MoxModelPtr(model));

    QVERIFY(widget.isEnabled());
    QVERIFY(widget.checkBox()->isChecked());
    QVERIFY(widget.checkBox()->text().isEmpty());
    // Loading must not leave the edit signals switched off, or later clicks would not reach the
    // model.
    QVERIFY(widget.editorSignalsEnabled());
    QCOMPARE(counter.changes, 0);
    QCOMPARE(widget.gridLayout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(widget.minimumSize(), QSize(20, 0));
}

void TestMoxBoundWidgets::checkBoxFollowsAndEdits()
{
    auto* model = new MoxBoolModel(m_root.get(), "flag", true);
    CountingCheckBox widget(nullptr, MoxModelPtr(model));
    // Shown so that the layout gives the check box its geometry before the simulated click.
    widget.show();
    // Only the difference counts from here on. A virtual call made inside the base constructor
    // would not reach the override and so is not in this number.
    const int loads = widget.reloads;

    model->setValue(false, nullptr);
    QVERIFY(!widget.checkBox()->isChecked());
    QCOMPARE(widget.reloads, loads + 1);

    // Created after the first setValue(), so the click alone accounts for the one change.
    ChangeCounter counter(model);
    QTest::mouseClick(widget.checkBox(), Qt::LeftButton);
    QCOMPARE(model->value(), true);
    QCOMPARE(counter.changes, 1);
    // Both sides must go through QObject: as void pointers, two base parts of one object can have
    // different addresses.
    QCOMPARE(counter.source, static_cast<const void*>(static_cast<QObject*>(&widget)));
    QCOMPARE(widget.reloads, loads + 1);  // its own write is not reloaded

    delete model;
    QVERIFY(!widget.isEnabled());
    QTest::mouseClick(widget.checkBox(), Qt::LeftButton);  // nothing to write into: harmless
}

void TestMoxBoundWidgets::widgetDisabledWithoutModel()
{
    MoxCheckBoxModelWidget unbound(nullptr, MoxModelPtr());
    QVERIFY(!unbound.isEnabled());

    auto* model = new MoxBoolModel(m_root.get(), "flag", false);
    MoxCheckBoxModelWidget widget(nullptr, MoxModelPtr(model));
    QVERIFY(widget.isEnabled());
    widget.unsetModel(MoxModelPtr(model));
    QVERIFY(!widget.isEnabled());
    QVERIFY(!widget.model());

    // The model started as false, so a check mark here would mean that the unbound widget still
    // follows it.
    model->setValue(true, nullptr);
    QVERIFY(!widget.checkBox()->isChecked());
}

void TestMoxBoundWidgets::wrongModelTypeIsIgnored()
{
    auto* model = new MoxIntModel(m_root.get(), "number", 1);
    ChangeCounter counter(model);
    MoxCheckBoxModelWidget widget(nullptr, MoxModelPtr(model));
    widget.checkBox()->setChecked(true);
    widget.apply();
    QCOMPARE(model->value(), 1);
    QCOMPARE(counter.changes, 0);
}

void TestMoxBoundWidgets::setButtonApplies()
{
    auto* model = new MoxBoolModel(m_root.get(), "flag", false);
    MoxCheckBoxModelWidget widget(nullptr, MoxModelPtr(model));
    QPushButton* button = widget.addSetButton();
    QCOMPARE(button->text(), QStringLiteral("Set"));
    QCOMPARE(button->maximumWidth(), 25);

    // With edit signals off, ticking the box stays local until the button applies it.
    widget.setEditorSignalsEnabled(false);
    widget.checkBox()->setChecked(true);
    QCOMPARE(model->value(), false);
    button->click();
    QCOMPARE(model->value(), true);
}

void TestMoxBoundWidgets::hostPortHistory()
{
    auto* model = new MoxHostAddressPortModel(m_root.get(), "host", MoxHostAddressPort("a", 1));
    ChangeCounter counter(model);
    MoxHostAddresPortModelWidget widget(nullptr, MoxModelPtr(model));
    QVERIFY(widget.comboBox()->isEditable());
    QCOMPARE(itemTexts(widget.comboBox()), QStringList{"a:1"});

    // Entries are split at semicolons: a:1 is already listed, the empty part is dropped, b:2 and
    // c:3 are appended.
    widget.addHistory("b:2;a:1;;c:3");
    QCOMPARE(itemTexts(widget.comboBox()), QStringList({"a:1", "b:2", "c:3"}));
    QCOMPARE(widget.comboBox()->currentText(), QStringLiteral("a:1"));
    QCOMPARE(widget.history(), QStringLiteral("a:1;b:2;c:3"));

    // Merging is case-sensitive; history() never repeats an entry.
    widget.addHistory("A:1");
    // Bypasses addHistory(), so the list now holds b:2 twice, and history() must name it once.
    widget.comboBox()->addItem("b:2");
    QCOMPARE(widget.history(), QStringLiteral("a:1;b:2;c:3;A:1"));
    QCOMPARE(counter.changes, 0);

    MoxHostAddresPortModelWidget unbound(nullptr, MoxModelPtr());
    QCOMPARE(unbound.history(), QString());
}

void TestMoxBoundWidgets::hostPortUserInput_data()
{
    QTest::addColumn<bool>("typed");
    QTest::newRow("typed and Return") << true;
    QTest::newRow("chosen from the list") << false;
}

void TestMoxBoundWidgets::hostPortUserInput()
{
    QFETCH(bool, typed);

    auto* model = new MoxHostAddressPortModel(m_root.get(), "host", MoxHostAddressPort("a", 1));
    ChangeCounter counter(model);
    MoxHostAddresPortModelWidget widget(nullptr, MoxModelPtr(model));
    widget.show();
    if (typed) {
        QLineEdit* edit = widget.comboBox()->lineEdit();
        // Without the selection the keys would be added to a:1 instead of replacing it.
        edit->selectAll();
        QTest::keyClicks(edit, "x:5");
        QTest::keyClick(edit, Qt::Key_Return);
    } else {
        widget.addHistory("x:5");
        QTest::keyClick(widget.comboBox(), Qt::Key_Down);
    }

    QCOMPARE(model->value(), MoxHostAddressPort("x", 5));
    // The half-typed x and x: must not be written; only Return commits.
    QCOMPARE(counter.changes, 1);
    QCOMPARE(counter.source, static_cast<const void*>(static_cast<QObject*>(&widget)));
    QCOMPARE(widget.history(), QStringLiteral("a:1;x:5"));
}

void TestMoxBoundWidgets::hostPortFollowsModel()
{
    auto* model = new MoxHostAddressPortModel(m_root.get(), "host", MoxHostAddressPort("a", 1));
    MoxHostAddresPortModelWidget widget(nullptr, MoxModelPtr(model));
    widget.addHistory("b:2");

    model->setValue(MoxHostAddressPort("b", 2), nullptr);
    QCOMPARE(widget.comboBox()->currentText(), QStringLiteral("b:2"));
    QCOMPARE(widget.comboBox()->count(), 2);

    // An unknown address is put in front of the list, whereas the known b:2 was merely selected.
    model->setValue(MoxHostAddressPort("z", 9), nullptr);
    QCOMPARE(itemTexts(widget.comboBox()), QStringList({"z:9", "a:1", "b:2"}));
    QCOMPARE(widget.comboBox()->currentIndex(), 0);
    QCOMPARE(model->value(), MoxHostAddressPort("z", 9));
}

void TestMoxBoundWidgets::actionBothWays()
{
    auto* model = new MoxBoolModel(m_root.get(), "sound", false);
    ChangeCounter counter(model);
    MoxBoolModelAction action("Звук", nullptr, MoxTModelPtr<MoxBoolModel>(model));
    QVERIFY(action.isCheckable());
    QVERIFY(!action.isChecked());

    action.trigger();
    QCOMPARE(model->value(), true);
    QCOMPARE(counter.changes, 1);
    QCOMPARE(counter.source, static_cast<const void*>(static_cast<QObject*>(&action)));

    QSignalSpy triggered(&action, &QAction::triggered);
    // A programmatic check emits toggled() but not triggered(), which keeps a model change apart
    // from a user's click.
    model->setValue(false, nullptr);
    QVERIFY(!action.isChecked());
    QCOMPARE(triggered.count(), 0);
    QCOMPARE(counter.changes, 2);  // only the change made here, no echo

    delete model;
    action.trigger();  // the model is gone: nothing to write
    QVERIFY(action.isChecked());
}

void TestMoxBoundWidgets::actionWithoutModel()
{
    auto* model = new MoxBoolModel(m_root.get(), "sound", true);
    // Taken while the model is alive, so the action receives a pointer whose model has since been
    // deleted.
    MoxTModelPtr<MoxBoolModel> ptr(model);
    delete model;
    MoxBoolModelAction action("Звук", nullptr, ptr);
    QVERIFY(action.isCheckable());
    QVERIFY(!action.isChecked());
    action.trigger();
}

QTEST_MAIN(TestMoxBoundWidgets)
#include "tst_moxboundwidgets.moc"
