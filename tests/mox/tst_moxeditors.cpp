/*
 * Drives the dialogs that edit a model's value: which field each model type gets, how OK, Apply,
 * Cancel and the Return key behave, how text is parsed and shown, and how secret values stay
 * hidden. moxInstallModelEditors() runs once before everything else; a typical test then creates a
 * model under m_root, opens its dialog as a child of m_parent, edits the field and applies. The
 * result is read from the model and from a ChangeCounter. Closed dialogs are deleted through a
 * posted event, so tests that check for this flush the deferred deletes by hand and watch a
 * QPointer.
 */
#include "MoxValueModelModifyDialogs.h"
#include "MoxValueModels.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Counts the change notifications of one model and remembers their source.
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

// Converts to QObject first and only then to void, so that the address matches a source recorded
// as the dialog's QObject part. Another base part of the same object may lie at a different
// address.
const void* sourceOf(QObject* object)
{
    return object;
}

// Follows the focus chain to the next widget that accepts Tab, passing over labels and the like.
// The chain is a ring, so a widget with no other stop gets itself back and the loop ends.
QWidget* nextTabStop(QWidget* widget)
{
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

// Every text the dialog puts on screen, for the secret checks.
QStringList visibleTexts(QWidget* dialog)
{
    QStringList texts{dialog->windowTitle()};
    // text() is taken along with displayText(), since a password field masks only the latter. The
    // search is recursive and so also finds the line edits inside spin boxes and editable combo
    // boxes.
    for (auto* e : dialog->findChildren<QLineEdit*>())
        texts << e->text() << e->displayText();
    for (auto* e : dialog->findChildren<QPlainTextEdit*>())
        texts << e->toPlainText();
    // A special text can cover up the number on screen, so the value behind it is collected too.
    for (auto* s : dialog->findChildren<QSpinBox*>())
        texts << s->text() << QString::number(s->value());
    // The current text alone is taken: the list of choices says nothing about which one is set.
    for (auto* c : dialog->findChildren<QComboBox*>())
        texts << c->currentText();
    return texts;
}

} // namespace

class TestMoxEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensEditorPerType_data();
    void opensEditorPerType();
    void frame();
    void buttons_data();
    void buttons();
    void keys_data();
    void keys();
    void followsTheModel();
    void spinBoxKeepsWhatWasTypedAfterLimit();
    void spinBoxLeavesOutOfRangeUnsignedAlone();
    void boolEditor();
    void enumEditor();
    void intListRoundTrip();
    void hostAddressPort_data();
    void hostAddressPort();
    void escapedBytes_data();
    void escapedBytes();
    void byteEditorsAlwaysNotify();
    void dateTimeEditorHasNoField();
    void modelGoneWhileOpen();
    void secretIsNeverShown_data();
    void secretIsNeverShown();
    void secretIsWrittenOnlyWhenEdited();

private:
    std::unique_ptr<MoxRootModel> m_root;
    // Never shown itself; it serves to own the dialogs and to find them again with findChildren().
    std::unique_ptr<QWidget> m_parent;
};

void TestMoxEditors::initTestCase()
{
    // Once for the whole run, ahead of the first test that asks for a dialog.
    moxInstallModelEditors();
}

void TestMoxEditors::init()
{
    m_root.reset(new MoxRootModel);
    m_parent.reset(new QWidget);
}

void TestMoxEditors::cleanup()
{
    m_parent.reset();  // takes its editor dialogs along
    // Goes second, so the dialogs are destroyed while their models still exist.
    m_root.reset();
}

// The field column names the editor class expected directly in the dialog. It is empty for
// date-time, whose dialog has the common label and buttons but no field.
void TestMoxEditors::opensEditorPerType_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");

    QTest::newRow("string") << "string" << "QLineEdit";
    QTest::newRow("int list") << "intlist" << "QLineEdit";
    QTest::newRow("int") << "int" << "QSpinBox";
    QTest::newRow("uint") << "uint" << "QSpinBox";
    QTest::newRow("uint64") << "uint64" << "QSpinBox";
    QTest::newRow("range int") << "range" << "QSpinBox";
    QTest::newRow("enum with names") << "enum" << "QComboBox";
    QTest::newRow("enum without names") << "enumraw" << "QSpinBox";
    QTest::newRow("bool") << "bool" << "QComboBox";
    QTest::newRow("byte array") << "bytes" << "QPlainTextEdit";
    QTest::newRow("fixed buffer") << "fixedbuf" << "QPlainTextEdit";
    QTest::newRow("host and port") << "host" << "QLineEdit";
    QTest::newRow("date-time") << "datetime" << "";
}

void TestMoxEditors::opensEditorPerType()
{
    QFETCH(QString, kind);
    QFETCH(QString, field);

    MoxModel* model = nullptr;
    // These limits are compared only if the dialog has a spin box, so the other kinds leave them
    // at 0.
    int minimum = 0;
    int maximum = 0;
    if (kind == "string") model = new MoxStringModel(m_root.get(), "m");
    if (kind == "intlist") model = new MoxIntListModel(m_root.get(), "m");
    if (kind == "int") { model = new MoxIntModel(m_root.get(), "m", 0); minimum = INT_MIN; maximum = INT_MAX; }
    // QSpinBox works on int, so an unsigned field runs from 0 to INT_MAX although the type can
    // hold more.
    if (kind == "uint") { model = new MoxUIntModel(m_root.get(), "m", 0); maximum = INT_MAX; }
    if (kind == "uint64") { model = new MoxUInt64Model(m_root.get(), "m", 0); maximum = INT_MAX; }
    // The field does not take over the model's 1 to 10; the model itself limits the value when it
    // is applied.
    if (kind == "range") { model = new MoxRangeIntModel(m_root.get(), "m", 1, 10, 5); minimum = INT_MIN; maximum = INT_MAX; }
    if (kind == "enum") model = new MoxEnumModelBase(m_root.get(), "m", 0, "a\nb");
    if (kind == "enumraw") { model = new MoxEnumModelBase(m_root.get(), "m", 0); minimum = -16777215; maximum = 16777215; }
    if (kind == "bool") model = new MoxBoolModel(m_root.get(), "m", true);
    if (kind == "bytes") model = new MoxByteArrayModel(m_root.get(), "m");
    if (kind == "fixedbuf") model = new MoxFixedBufModel(m_root.get(), "m");
    if (kind == "host") model = new MoxHostAddressPortModel(m_root.get(), "m");
    if (kind == "datetime") model = new MoxDateTimeModel(m_root.get(), "m", QDateTime());
    QVERIFY(model);

    model->showModifyDialog(m_parent.get());
    const auto dialogs = m_parent->findChildren<MoxModelModifyDialog*>();
    QCOMPARE(dialogs.size(), 1);
    MoxModelModifyDialog* dialog = dialogs.first();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->model().get(), model);

    QStringList editors;
    // findChildren() also returns nested widgets such as the line edit inside a spin box. Only
    // direct children count as fields, otherwise the int rows would list QLineEdit next to
    // QSpinBox.
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        const QString cls = QString::fromLatin1(w->metaObject()->className());
        if (w->parentWidget() == dialog && (cls == "QLineEdit" || cls == "QSpinBox" || cls == "QComboBox"
                                            || cls == "QPlainTextEdit"))
            editors << cls;
    }
    QCOMPARE(editors, field.isEmpty() ? QStringList() : QStringList{field});
    if (auto* spin = dialog->findChild<QSpinBox*>()) {
        QCOMPARE(spin->minimum(), minimum);
        QCOMPARE(spin->maximum(), maximum);
    }

    // A model without an editor opens nothing.
    MoxModel plain(m_root.get(), "plain");
    plain.showModifyDialog(m_parent.get());
    QCOMPARE(m_parent->findChildren<MoxModelModifyDialog*>().size(), 1);
}

void TestMoxEditors::frame()
{
    MoxModel* group = new MoxModel(m_root.get(), "group");
    auto* model = new MoxStringModel(group, "name", "x");
    auto* dialog = moxCreateModifyDialog(model, m_parent.get());

    // The path is built from the model names below the root, which itself adds no name.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Changed model: /group/name"));
    QCOMPARE(dialog->windowModality(), Qt::NonModal);
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(dialog->okButton()->objectName(), QStringLiteral("pushButtonOk"));
    QCOMPARE(dialog->cancelButton()->objectName(), QStringLiteral("pushButtonCancel"));
    QCOMPARE(dialog->applyButton()->objectName(), QStringLiteral("pushButtonApply"));
    QVERIFY(dialog->okButton()->isDefault());
    // A QPushButton in a dialog is autoDefault unless told otherwise, and would then take over
    // Return once focused. With this switched off, Return keeps meaning OK.
    QVERIFY(!dialog->cancelButton()->autoDefault());
    QVERIFY(!dialog->applyButton()->autoDefault());
    QCOMPARE(dialog->findChild<QLabel*>()->text(), QStringLiteral("Value"));

    auto* edit = static_cast<MoxStringModelModifyDialog*>(dialog)->lineEdit();
    // The four stops form a closed ring: field, OK, Cancel, Apply and back to the field.
    QCOMPARE(nextTabStop(edit), dialog->okButton());
    QCOMPARE(nextTabStop(dialog->okButton()), dialog->cancelButton());
    QCOMPARE(nextTabStop(dialog->cancelButton()), dialog->applyButton());
    QCOMPARE(nextTabStop(dialog->applyButton()), edit);
}

void TestMoxEditors::buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<bool>("closes");

    QTest::newRow("OK") << "pushButtonOk" << true << true;
    QTest::newRow("Apply") << "pushButtonApply" << true << false;
    QTest::newRow("Cancel") << "pushButtonCancel" << false << true;
}

void TestMoxEditors::buttons()
{
    QFETCH(QString, button);
    QFETCH(bool, applies);
    QFETCH(bool, closes);

    auto* model = new MoxStringModel(m_root.get(), "name", "old");
    ChangeCounter counter(model);
    QPointer<MoxModelModifyDialog> dialog = moxCreateModifyDialog(model, m_parent.get());
    static_cast<MoxStringModelModifyDialog*>(dialog.data())->lineEdit()->setText("new");

    QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
    QCOMPARE(model->value(), applies ? QStringLiteral("new") : QStringLiteral("old"));
    QCOMPARE(counter.changes, applies ? 1 : 0);
    // Has to be read before the deletes are flushed: after OK the dialog is closed, but it still
    // exists until then.
    if (applies)
        QCOMPARE(counter.source, sourceOf(dialog));

    // WA_DeleteOnClose leads to a deferred delete, and no event loop is running here to deliver
    // it. Without this call the dialog would still exist and the OK and Cancel rows would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(dialog.isNull(), closes);
}

void TestMoxEditors::keys_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<bool>("closes");

    const int ctrl = Qt::ControlModifier;
    // Gives twelve rows, four key combinations for each kind of field, since a field may handle a
    // key in its own way before the dialog sees it.
    for (const char* kind : {"line edit", "spin box", "combo box"}) {
        QTest::addRow("%s: Ctrl+Return applies in place", kind) << kind << int(Qt::Key_Return) << ctrl << true << false;
        QTest::addRow("%s: Return presses OK", kind) << kind << int(Qt::Key_Return) << 0 << true << true;
        // Key_Enter is the keypad key and differs from Key_Return; with Ctrl it neither applies
        // nor presses OK.
        QTest::addRow("%s: Ctrl+Enter is not caught", kind) << kind << int(Qt::Key_Enter) << ctrl << false << false;
        QTest::addRow("%s: Ctrl+Shift+Return is not caught", kind)
                << kind << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::ShiftModifier) << false << false;
    }
}

void TestMoxEditors::keys()
{
    QFETCH(QString, kind);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, applies);
    QFETCH(bool, closes);

    MoxModel* model = nullptr;
    QWidget* field = nullptr;
    // The models have different value types, so each branch supplies its own check. The lambdas
    // hold raw model pointers, which are used only before cleanup().
    std::function<bool()> changed;
    QPointer<MoxModelModifyDialog> dialog;
    if (kind == "line edit") {
        auto* m = new MoxStringModel(m_root.get(), "s", "old");
        dialog = moxCreateModifyDialog(m, m_parent.get());
        auto* edit = static_cast<MoxStringModelModifyDialog*>(dialog.data())->lineEdit();
        edit->setText("new");
        field = edit;
        model = m;
        changed = [m] { return m->value() == "new"; };
    } else if (kind == "spin box") {
        auto* m = new MoxIntModel(m_root.get(), "i", 1);
        dialog = moxCreateModifyDialog(m, m_parent.get());
        auto* spin = dialog->findChild<QSpinBox*>();
        spin->setValue(7);
        field = spin;
        model = m;
        changed = [m] { return m->value() == 7; };
    } else {
        auto* m = new MoxBoolModel(m_root.get(), "b", true);
        dialog = moxCreateModifyDialog(m, m_parent.get());
        auto* combo = dialog->findChild<QComboBox*>();
        // True is entry 0 and False entry 1, so this picks the opposite of the model's value.
        combo->setCurrentIndex(1);
        field = combo;
        model = m;
        changed = [m] { return !m->value(); };
    }
    // Attached after the field was edited, so one change can only come from the key.
    ChangeCounter counter(model);

    QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(changed(), applies);
    QCOMPARE(counter.changes, applies ? 1 : 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(dialog.isNull(), closes);
}

void TestMoxEditors::followsTheModel()
{
    auto* model = new MoxStringModel(m_root.get(), "s", "a");
    auto* dialog = static_cast<MoxStringModelModifyDialog*>(moxCreateModifyDialog(model, m_parent.get()));
    QCOMPARE(dialog->lineEdit()->text(), QStringLiteral("a"));
    // A null source marks the change as someone else's, so the dialog has to reload.
    model->setValue("b", nullptr);
    QCOMPARE(dialog->lineEdit()->text(), QStringLiteral("b"));

    auto* number = new MoxIntModel(m_root.get(), "i", 3);
    auto* spin = moxCreateModifyDialog(number, m_parent.get())->findChild<QSpinBox*>();
    QCOMPARE(spin->value(), 3);
    number->setValue(-4, nullptr);
    QCOMPARE(spin->value(), -4);
}

void TestMoxEditors::spinBoxKeepsWhatWasTypedAfterLimit()
{
    auto* model = new MoxRangeIntModel(m_root.get(), "r", 1, 10, 5);
    ChangeCounter counter(model);
    auto* dialog = moxCreateModifyDialog(model, m_parent.get());
    auto* spin = dialog->findChild<QSpinBox*>();
    spin->selectAll();
    QTest::keyClicks(spin, "50");
    QCOMPARE(spin->value(), 50);

    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    // The typed 50 is cut down to 10 by the model and reported once. The dialog does not reload
    // its own write here, which is why the field still shows 50 afterwards.
    QCOMPARE(model->value(), 10);
    QCOMPARE(counter.changes, 1);
    QCOMPARE(spin->value(), 50);

    // Changes from elsewhere still reach the spin box.
    model->setValue(2, nullptr);
    QCOMPARE(spin->value(), 2);
}

void TestMoxEditors::spinBoxLeavesOutOfRangeUnsignedAlone()
{
    auto* model = new MoxUIntModel(m_root.get(), "u", 3000000000u);
    // 2 to the power of 32 plus 5: cut to 32 bits it would be 5, so a lossy round trip would be
    // noticed.
    auto* big = new MoxUInt64Model(m_root.get(), "u64", (quint64(1) << 32) + 5);
    ChangeCounter counter(model);
    ChangeCounter bigCounter(big);

    // An untouched field must not overwrite a value it cannot show.
    auto* dialog = moxCreateModifyDialog(model, m_parent.get());
    // 3000000000 lies above INT_MAX, 2147483647, so the field stands at its upper end while the
    // model keeps its value.
    QCOMPARE(dialog->findChild<QSpinBox*>()->value(), INT_MAX);
    // An untouched field counts as success: apply() returns true and writes nothing.
    QVERIFY(dialog->apply());
    QCOMPARE(model->value(), 3000000000u);

    auto* bigDialog = moxCreateModifyDialog(big, m_parent.get());
    QVERIFY(bigDialog->apply());
    QCOMPARE(big->value(), (quint64(1) << 32) + 5);
    QCOMPARE(counter.changes + bigCounter.changes, 0);

    bigDialog->findChild<QSpinBox*>()->setValue(12);
    bigDialog->apply();
    QCOMPARE(big->value(), quint64(12));
}

void TestMoxEditors::boolEditor()
{
    auto* model = new MoxBoolModel(m_root.get(), "b", true);
    ChangeCounter counter(model);
    auto* dialog = static_cast<MoxBoolModelModifyDialog*>(moxCreateModifyDialog(model, m_parent.get()));
    QComboBox* combo = dialog->comboBox();
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("True"));
    QCOMPARE(combo->itemText(1), QStringLiteral("False"));
    QCOMPARE(combo->currentIndex(), 0);

    combo->setCurrentIndex(1);
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    QCOMPARE(model->value(), false);
    QCOMPARE(counter.changes, 1);
    QCOMPARE(counter.source, sourceOf(dialog));

    // Unchanged: no further notification.
    dialog->apply();
    QCOMPARE(counter.changes, 1);
}

void TestMoxEditors::enumEditor()
{
    // Each line holds a number, a tab and a name. The lines come in the order 5, 1, 3, and the
    // combo box sorts them by number into one, three, five, so index 2 carries 5.
    auto* model = new MoxEnumModelBase(m_root.get(), "e", 9, "5\tfive\n1\tone\n3\tthree");
    auto* dialog = static_cast<MoxEnumModelModifyDialog*>(moxCreateModifyDialog(model, m_parent.get()));
    QComboBox* combo = dialog->comboBox();
    QVERIFY(!dialog->spinBox());
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("one"));
    QCOMPARE(combo->itemData(2).toInt(), 5);
    QCOMPARE(combo->currentIndex(), -1);  // 9 has no name

    model->setValue(3, nullptr);
    QCOMPARE(combo->currentText(), QStringLiteral("three"));
    model->setValue(9, nullptr);
    QCOMPARE(combo->currentIndex(), -1);

    QPointer<MoxModelModifyDialog> guard(dialog);
    // With nothing selected, OK stores 0 instead of keeping 9, and the dialog closes as usual.
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QCOMPARE(model->value(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
}

void TestMoxEditors::intListRoundTrip()
{
    auto* model = new MoxIntListModel(m_root.get(), "l", {4, 5});
    ChangeCounter counter(model);
    auto* dialog = static_cast<MoxIntListModelModifyDialog*>(moxCreateModifyDialog(model, m_parent.get()));
    QCOMPARE(dialog->lineEdit()->text(), QStringLiteral("4;5;"));

    // Parts that are not numbers and empty parts are dropped, which leaves 1 and 2.
    dialog->lineEdit()->setText("1;x;;2");
    dialog->apply();
    QCOMPARE(model->value(), QList<int>({1, 2}));
    QCOMPARE(dialog->lineEdit()->text(), QStringLiteral("1;2;"));  // reloads its own write

    // The missing last semicolon makes no difference to the parsed list, so the value is unchanged
    // and the count stays at 1.
    dialog->lineEdit()->setText("1;2");
    dialog->apply();
    QCOMPARE(counter.changes, 1);
}

void TestMoxEditors::hostAddressPort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("host and port") << "server:4243" << "server" << 4243;
    QTest::newRow("no port gives 0") << "server" << "server" << 0;
    QTest::newRow("bad port gives 0") << "server:x" << "server" << 0;
}

void TestMoxEditors::hostAddressPort()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);

    auto* model = new MoxHostAddressPortModel(m_root.get(), "h", MoxHostAddressPort("a", 1));
    auto* dialog = static_cast<MoxHostAddressPortModelModifyDialog*>(moxCreateModifyDialog(model, m_parent.get()));
    QCOMPARE(dialog->lineEdit()->text(), QStringLiteral("a:1"));
    dialog->lineEdit()->setText(text);
    dialog->apply();
    QCOMPARE(model->value().host(), host);
    QCOMPARE(int(model->value().port()), port);
}

void TestMoxEditors::escapedBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // A backslash and two hex digits stand for one byte, so the nine characters give three bytes.
    QTest::newRow("escapes") << "\\01\\ab\\5c" << QByteArray("\x01\xab\x5c");
    QTest::newRow("upper-case digits") << "\\AB" << QByteArray("\xab");
    // \41 becomes A and takes just two digits, so the B after it stays text. zz is not hex and a
    // single digit is too short, so both keep their backslash.
    QTest::newRow("bad and short escapes stay text") << "\\41B\\zz\\4" << QByteArray("AB\\zz\\4");
    // A general number parser would accept +1 as 1, so both characters have to be checked as hex
    // digits.
    QTest::newRow("sign is no hex digit") << "\\+1" << QByteArray("\\+1");
    QTest::newRow("trailing backslash") << "a\\" << QByteArray("a\\");
    QTest::newRow("Latin-1 text") << QString::fromLatin1("\xe9t\xe9") << QByteArray("\xe9t\xe9");
    QTest::newRow("empty") << "" << QByteArray();
}

void TestMoxEditors::escapedBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    QCOMPARE(moxUnescapeBytes(text), bytes);
    // Escaping then reading again gives back any bytes.
    QCOMPARE(moxUnescapeBytes(moxEscapeBytes(bytes.constData(), bytes.size())), bytes);

    auto* model = new MoxFixedBufModel(m_root.get(), "f");
    // Ten bytes of old content, longer than the result of any row, show that applying replaces the
    // content rather than overwriting its start.
    model->buffer().append("0123456789", 10);
    auto* dialog = static_cast<MoxFixedBufModelModifyDialog*>(moxCreateModifyDialog(model, m_parent.get()));
    dialog->textEdit()->setPlainText(text);
    dialog->apply();
    // The storage can be longer than the content, so only the first len bytes are compared. The
    // escapes row, for example, has len 3 in a storage of at least 10.
    QCOMPARE(QByteArray(model->value().constData(), model->value().len), bytes);
    QVERIFY(model->value().data.size() >= 10);  // storage never shrinks
}

void TestMoxEditors::byteEditorsAlwaysNotify()
{
    auto* bytes = new MoxByteArrayModel(m_root.get(), "b", QByteArray("\x01\xab\x5c"));
    auto* buf = new MoxFixedBufModel(m_root.get(), "f");
    buf->buffer().append("A", 1);
    ChangeCounter bytesCounter(bytes);
    ChangeCounter bufCounter(buf);

    auto* bytesDialog = static_cast<MoxByteArrayModelModifyDialog*>(moxCreateModifyDialog(bytes, m_parent.get()));
    auto* bufDialog = static_cast<MoxFixedBufModelModifyDialog*>(moxCreateModifyDialog(buf, m_parent.get()));
    QCOMPARE(bytesDialog->textEdit()->toPlainText(), QStringLiteral("\\01\\ab\\5c"));
    // Printable bytes are escaped as well: A is shown as \41.
    QCOMPARE(bufDialog->textEdit()->toPlainText(), QStringLiteral("\\41"));
    QCOMPARE(bytesDialog->windowTitle(), QStringLiteral("Изменить: /b"));
    QCOMPARE(bytesDialog->size(), QSize(400, 500));
    QVERIFY(!bytesDialog->findChild<QLabel*>());

    // Neither field was touched, yet each apply is reported, unlike in the bool and unsigned
    // editors.
    bytesDialog->apply();
    bufDialog->apply();
    QCOMPARE(bytesCounter.changes, 1);
    QCOMPARE(bufCounter.changes, 1);
    QCOMPARE(bytesCounter.source, sourceOf(bytesDialog));
    QCOMPARE(bytes->value(), QByteArray("\x01\xab\x5c"));

    // Ctrl+Return applies from inside the text too; Return alone is a new line.
    bufDialog->textEdit()->moveCursor(QTextCursor::End);
    QTest::keyClick(bufDialog->textEdit(), Qt::Key_Return);
    QTest::keyClick(bufDialog->textEdit(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(bufCounter.changes, 2);
    QCOMPARE(QByteArray(buf->value().constData(), buf->value().len), QByteArray("A\n"));
}

void TestMoxEditors::dateTimeEditorHasNoField()
{
    const QDateTime stamp(QDate(2024, 5, 6), QTime(7, 8));
    auto* model = new MoxDateTimeModel(m_root.get(), "t", stamp);
    ChangeCounter counter(model);
    QPointer<MoxModelModifyDialog> dialog = moxCreateModifyDialog(model, m_parent.get());
    QCOMPARE(dialog->findChild<QLabel*>()->text(), QStringLiteral("Value"));
    QCOMPARE(nextTabStop(dialog->okButton()), dialog->cancelButton());
    QCOMPARE(nextTabStop(dialog->applyButton()), dialog->okButton());

    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog.isNull());
    // OK closes the dialog but has nothing to write, so the value stays and nobody is notified.
    QCOMPARE(model->value(), stamp);
    QCOMPARE(counter.changes, 0);
}

void TestMoxEditors::modelGoneWhileOpen()
{
    auto* model = new MoxStringModel(m_root.get(), "s", "a");
    QPointer<MoxModelModifyDialog> dialog = moxCreateModifyDialog(model, m_parent.get());
    delete model;
    // Delivers any delete the loss of the model might have posted; the dialog has to survive it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());

    // Apply has no model to write to and leaves the dialog open; OK still closes it.
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog.isNull());
}

void TestMoxEditors::secretIsNeverShown_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("string") << "string";
    QTest::newRow("int") << "int";
    QTest::newRow("bytes") << "bytes";
    QTest::newRow("host") << "host";
    QTest::newRow("bool") << "bool";
}

void TestMoxEditors::secretIsNeverShown()
{
    QFETCH(QString, kind);

    MoxModel* model = nullptr;
    QString secret;
    std::function<void()> changeElsewhere;
    if (kind == "string") {
        auto* m = new MoxStringModel(m_root.get(), "password", "hunter2");
        model = m;
        secret = "hunter2";
        changeElsewhere = [m] { m->setValue("swordfish", nullptr); };
    } else if (kind == "int") {
        auto* m = new MoxIntModel(m_root.get(), "pin", 271828);
        model = m;
        secret = "271828";
        changeElsewhere = [m] { m->setValue(314159, nullptr); };
    } else if (kind == "bytes") {
        auto* m = new MoxByteArrayModel(m_root.get(), "key", "hunter2");
        model = m;
        // The byte editor shows values in escaped form, so that form is searched for; 7 is the
        // length of the text.
        secret = moxEscapeBytes("hunter2", 7);
        changeElsewhere = [m] { m->setValue("swordfish", nullptr); };
    } else if (kind == "host") {
        auto* m = new MoxHostAddressPortModel(m_root.get(), "h", MoxHostAddressPort("hidden", 4243));
        model = m;
        secret = "hidden";
        changeElsewhere = [m] { m->setValue(MoxHostAddressPort("other", 1), nullptr); };
    } else {
        auto* m = new MoxBoolModel(m_root.get(), "flag", true);
        model = m;
        secret = "True";
        changeElsewhere = [m] { m->setValue(false, nullptr); };
    }
    // Set before the dialog is created, as the dialog must not show the value even once.
    model->setSecret(true);

    auto* dialog = moxCreateModifyDialog(model, m_parent.get());
    for (const QString& text : visibleTexts(dialog))
        QVERIFY2(!text.contains(secret), qPrintable(text));

    // Covers the second way a secret could reach the screen, the reload after a change from
    // elsewhere.
    changeElsewhere();
    for (const QString& text : visibleTexts(dialog)) {
        QVERIFY2(!text.contains("swordfish") && !text.contains("314159") && !text.contains("other")
                         && !text.contains("False"),
                 qPrintable(text));
    }

    // Pressing OK on an untouched field keeps the secret as it is.
    const QByteArray before = [model] { QByteArray b; model->toBytes(b); return b; }();
    dialog->apply();
    QByteArray after;
    model->toBytes(after);
    QCOMPARE(after, before);
}

void TestMoxEditors::secretIsWrittenOnlyWhenEdited()
{
    auto* model = new MoxStringModel(m_root.get(), "password", "hunter2");
    model->setSecret(true);
    ChangeCounter counter(model);
    auto* dialog = static_cast<MoxStringModelModifyDialog*>(moxCreateModifyDialog(model, m_parent.get()));
    QLineEdit* edit = dialog->lineEdit();
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QCOMPARE(edit->placeholderText(), QStringLiteral("******"));

    // The field is empty here although the model is not. Applying it untouched must not wipe the
    // value.
    dialog->apply();
    QCOMPARE(counter.changes, 0);

    QTest::keyClicks(edit, "swordfish");
    dialog->apply();
    QCOMPARE(model->value(), QStringLiteral("swordfish"));
    QCOMPARE(counter.changes, 1);
    QCOMPARE(edit->text(), QString());  // not even the new secret stays in the field

    auto* pin = new MoxIntModel(m_root.get(), "pin", 1234);
    pin->setSecret(true);
    auto* spin = moxCreateModifyDialog(pin, m_parent.get())->findChild<QSpinBox*>();
    // A spin box has no password mode, so it shows stars as its text instead of the number.
    QCOMPARE(spin->text(), QStringLiteral("******"));
    spin->setValue(77);
    spin->window()->findChild<QPushButton*>("pushButtonApply")->click();
    QCOMPARE(pin->value(), 77);
}

QTEST_MAIN(TestMoxEditors)
#include "tst_moxeditors.moc"
