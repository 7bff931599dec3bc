/*
 * Provides an editor dialog for each kind of value model; four integer models share one spin box
 * template. moxInstallModelEditors registers an opener that passes a model to
 * moxCreateModifyDialog, which picks the dialog by the model's dynamic type and shows it. A dialog
 * with a field fills it through load, writes it back in apply, and loads again when
 * changeModelEvent reports a change. Writes carry changeSource(), by which the spin box editors
 * tell their own changes from foreign ones. A secret model shows a mask or no selection instead of
 * its value, and is written only after user input.
 */
#include "MoxValueModelModifyDialogs.h"

#include "MoxValueModels.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace {

// QSpinBox holds an int, so these are the widest limits an editor can offer. The unsigned models
// use 0 to IntMax, although their values can lie above that; clampToSpin and the comparison in
// apply deal with such values.
constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();
// Range, in both directions, of the spin box for enumerations without names. Its lower end is also
// where the field rests while it shows the mask of a secret.
constexpr int EnumSpinLimit = 16777215;

// A secret is never put into a field: the field stays empty behind the mask
// and is written back only once the user typed something into it.
void loadLineEdit(QLineEdit* edit, const MoxModel* model, const QString& text)
{
    if (model->isSecret()) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setPlaceholderText(MoxModelModifyDialog::secretMask());
        edit->setText(QString()); // unlike clear(), resets the modified flag
    } else {
        edit->setText(text);
    }
}

// Decides whether apply may write the field. A plain value counts as input even when untouched;
// for a secret, the modified flag that loadLineEdit has reset must have been set again by the
// user's typing.
bool lineEditHasInput(const QLineEdit* edit, const MoxModel* model)
{
    return !model->isSecret() || edit->isModified();
}

void loadTextEdit(QPlainTextEdit* edit, const MoxModel* model, const QString& text)
{
    if (model->isSecret()) {
        edit->setPlaceholderText(MoxModelModifyDialog::secretMask());
        edit->setPlainText(QString());
    } else {
        edit->setPlainText(text);
    }
    // Comes after the text is in, so that filling the editor does not count as typing in
    // textEditHasInput.
    edit->document()->setModified(false);
}

// Counterpart of lineEditHasInput: here the document carries the modified flag.
bool textEditHasInput(const QPlainTextEdit* edit, const MoxModel* model)
{
    return !model->isSecret() || edit->document()->isModified();
}

// Runs in the member initializer of the byte dialogs, when the base class is already built, so
// contentLayout() and okButton() can be used. The dialog's own members are not ready yet, which is
// why the editor is returned instead of stored.
QPlainTextEdit* addByteEditor(MoxModelModifyDialog* dialog)
{
    auto* grid = new QGridLayout;
    grid->setSpacing(3);
    auto* edit = new QPlainTextEdit(dialog);
    grid->addWidget(edit, 0, 0);
    dialog->contentLayout()->addLayout(grid);
    dialog->resize(400, 500);
    QWidget::setTabOrder(edit, dialog->okButton());
    return edit;
}

QString byteEditorTitle(const MoxModel* model)
{
    return MoxModelModifyDialog::tr("Изменить: %1").arg(model->path());
}

// What a spin box shows of a model value it may not be able to hold.
int clampToSpin(qint64 value, const QSpinBox* spin)
{
    // Bounds in 64 bits before narrowing to int. With a range of 0 to 2147483647, a value of
    // 3000000000 shows as 2147483647 instead of wrapping to a negative number.
    return int(qBound<qint64>(spin->minimum(), value, spin->maximum()));
}

qint64 spinModelValue(const MoxIntModel* m) { return m->value(); }
qint64 spinModelValue(const MoxUIntModel* m) { return m->value(); }
// Capped before the conversion to qint64: a value of 2^63 or more would turn negative there, and
// clampToSpin would show it as 0 instead of the maximum.
qint64 spinModelValue(const MoxUInt64Model* m) { return qint64(qMin<quint64>(m->value(), quint64(IntMax))); }
qint64 spinModelValue(const MoxRangeIntModel* m) { return m->value(); }

void storeSpinValue(MoxIntModel* m, int v, const void* source) { m->setValue(v, source); }
// The opener gives this editor a minimum of 0, so the conversion to unsigned does not wrap. A
// wider range would need a check such as the one for the 64-bit model.
void storeSpinValue(MoxUIntModel* m, int v, const void* source) { m->setValue(unsigned(v), source); }
// Without qMax, a negative v would turn into a huge unsigned number.
void storeSpinValue(MoxUInt64Model* m, int v, const void* source) { m->setValue(quint64(qMax(v, 0)), source); }

void storeSpinValue(MoxRangeIntModel* m, int v, const void* source)
{
    // The spin box spans all of int, so the model's own limits are applied here. With limits 1 to
    // 10, an entry of 50 is stored as 10.
    m->setValue(qBound(m->minimum(), v, m->maximum()), source);
}

// Returns -1 for a character that is no hex digit, which lets moxUnescapeBytes recognise an
// incomplete or malformed escape. Upper-case digits are accepted too, although moxEscapeBytes
// writes lower-case ones.
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Each byte takes exactly three characters, zero-filled: the bytes 0x0A 0xF0 become \0a\f0. The
// cast to uchar keeps a byte above 0x7F from being sign-extended, which would print 0xF0 as
// fffffff0 where char is signed.
QString moxEscapeBytes(const char* data, int len)
{
    QString text;
    text.reserve(len * 3);
    for (int i = 0; i < len; ++i)
        text += QStringLiteral("\\%1").arg(uint(uchar(data[i])), 2, 16, QLatin1Char('0'));
    return text;
}

QByteArray moxUnescapeBytes(const QString& text)
{
    const QByteArray in = text.toLatin1();
    QByteArray out;
    // Upper bound: an escape shrinks from three bytes to one, and other bytes are copied one for
    // one.
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        // Both digits must exist before they are read. For \41B the result is 0x41 0x42, while a
        // trailing \4 fails this test and stays as two bytes.
        if (c == '\\' && i + 2 < in.size()) {
            const int high = hexDigitValue(in.at(i + 1));
            const int low = hexDigitValue(in.at(i + 2));
            if (high >= 0 && low >= 0) {
                out.append(char(high * 16 + low));
                // Skips the two digits; the loop's own increment then steps past the backslash.
                i += 2;
                continue;
            }
        }
        // Reached by ordinary characters and by a backslash that starts no valid escape. In the
        // latter case only the backslash is copied, and the next characters are examined on their
        // own. A line break in the editor is copied as a byte too.
        out.append(c);
    }
    return out;
}

// String

MoxStringModelModifyDialog::MoxStringModelModifyDialog(const MoxModelPtr& model, QWidget* parent)
    : MoxModelModifyDialog(model, parent)
    , m_lineEdit(new QLineEdit(this))
{
    addValueField(m_lineEdit);
    if (auto* m = dynamic_cast<MoxStringModel*>(model.get()))
        load(m);
    attach(model);
}

void MoxStringModelModifyDialog::load(const MoxStringModel* model)
{
    loadLineEdit(m_lineEdit, model, model->value());
}

bool MoxStringModelModifyDialog::apply()
{
    auto* m = dynamic_cast<MoxStringModel*>(model().get());
    // A secret the user has not typed over is left alone; the dialog still reports true.
    if (m && lineEditHasInput(m_lineEdit, m))
        m->setValue(m_lineEdit->text(), changeSource());
    return true;
}

// Refills the field without looking at the event's source, so typed text that was not applied is
// replaced. For a secret, this empties the field and resets its modified flag.
void MoxStringModelModifyDialog::changeModelEvent(MoxChangeModelEvent* event)
{
    if (auto* m = dynamic_cast<MoxStringModel*>(event->model.get()))
        load(m);
}

// Int list

MoxIntListModelModifyDialog::MoxIntListModelModifyDialog(const MoxModelPtr& model, QWidget* parent)
    : MoxModelModifyDialog(model, parent)
    , m_lineEdit(new QLineEdit(this))
{
    addValueField(m_lineEdit);
    if (auto* m = dynamic_cast<MoxIntListModel*>(model.get()))
        load(m);
    attach(model);
}

void MoxIntListModelModifyDialog::load(const MoxIntListModel* model)
{
    loadLineEdit(m_lineEdit, model, model->toString());
}

bool MoxIntListModelModifyDialog::apply()
{
    auto* m = dynamic_cast<MoxIntListModel*>(model().get());
    if (!m || !lineEditHasInput(m_lineEdit, m))
        return true;
    QList<int> list;
    // Empty parts are skipped and parts that are no decimal int are dropped: 1;x;;3 gives the list
    // 1, 3. An empty field gives an empty list, which is written as well.
    const QStringList parts = m_lineEdit->text().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        bool ok = false;
        const int v = part.toInt(&ok, 10);
        if (ok)
            list.append(v);
    }
    m->setValue(list, changeSource());
    return true;
}

void MoxIntListModelModifyDialog::changeModelEvent(MoxChangeModelEvent* event)
{
    if (auto* m = dynamic_cast<MoxIntListModel*>(event->model.get()))
        load(m);
}

// Spin boxes

template<class T>
MoxSpinBoxModelModifyDialog<T>::MoxSpinBoxModelModifyDialog(const MoxModelPtr& model, QWidget* parent,
                                                            int minimum, int maximum)
    : MoxModelModifyDialog(model, parent)
    , m_spinBox(new QSpinBox(this))
{
    m_spinBox->setRange(minimum, maximum);
    addValueField(m_spinBox);
    if (auto* m = dynamic_cast<T*>(model.get()))
        load(m);
    // Connected after the range is set and the model is loaded, so neither step counts as a user
    // edit.
    QObject::connect(m_spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { m_edited = true; });
    this->attach(model);
}

// Shows the model's value without triggering the valueChanged handler, then clears m_edited, so
// that from here on the flag stands for changes made since the last load.
template<class T>
void MoxSpinBoxModelModifyDialog<T>::load(const T* model)
{
    const QSignalBlocker blocker(m_spinBox);
    if (model->isSecret()) {
        // QSpinBox shows the special text in place of the number while it stands at its minimum,
        // so the mask needs both calls. For a plain value the text must be empty, or the minimum
        // could not be read as a number.
        m_spinBox->setSpecialValueText(secretMask());
        m_spinBox->setValue(m_spinBox->minimum());
    } else {
        m_spinBox->setSpecialValueText(QString());
        m_spinBox->setValue(clampToSpin(spinModelValue(model), m_spinBox));
    }
    m_edited = false;
}

template<class T>
bool MoxSpinBoxModelModifyDialog<T>::apply()
{
    T* m = dynamic_cast<T*>(model().get());
    if (!m)
        return true;
    // A secret is written once the box was changed, even if it is back at the minimum. A plain
    // value is compared with what the box would show for it: an unsigned 3000000000 appears as
    // 2147483647, and applying that untouched leaves the model at 3000000000.
    if (m->isSecret() ? !m_edited : m_spinBox->value() == clampToSpin(spinModelValue(m), m_spinBox))
        return true;
    storeSpinValue(m, m_spinBox->value(), changeSource());
    return true;
}

template<class T>
void MoxSpinBoxModelModifyDialog<T>::changeModelEvent(MoxChangeModelEvent* event)
{
    // After an own write the box keeps its number, even if the model stored a limited one. The
    // next apply compares against the model again.
    if (event->source == changeSource())
        return;
    if (auto* m = dynamic_cast<T*>(event->model.get()))
        load(m);
}

// The template's members are defined in this file, so other files can link only against the types
// listed here. A further integer model needs a line here, overloads of spinModelValue and
// storeSpinValue, and a branch in moxCreateModifyDialog.
template class MoxSpinBoxModelModifyDialog<MoxIntModel>;
template class MoxSpinBoxModelModifyDialog<MoxUIntModel>;
template class MoxSpinBoxModelModifyDialog<MoxUInt64Model>;
template class MoxSpinBoxModelModifyDialog<MoxRangeIntModel>;

// Date-time: the editor shows only its caption.

MoxDateTimeModelModifyDialog::MoxDateTimeModelModifyDialog(const MoxModelPtr& model, QWidget* parent)
    : MoxModelModifyDialog(model, parent)
{
    addValueField(nullptr);
    attach(model);
}

bool MoxDateTimeModelModifyDialog::apply()
{
    // There is no field to read, so the model stays untouched.
    return true;
}

void MoxDateTimeModelModifyDialog::changeModelEvent(MoxChangeModelEvent*)
{
}

// Fixed buffer

MoxFixedBufModelModifyDialog::MoxFixedBufModelModifyDialog(const MoxModelPtr& model, QWidget* parent)
    : MoxModelModifyDialog(model, parent)
    , m_textEdit(addByteEditor(this))
{
    // Title, content and attach depend on the model having the matching type; otherwise the text
    // editor stays empty and unattached.
    if (auto* m = dynamic_cast<MoxFixedBufModel*>(model.get())) {
        setWindowTitle(byteEditorTitle(m));
        load(m);
        attach(model);
    }
}

void MoxFixedBufModelModifyDialog::load(const MoxFixedBufModel* model)
{
    const MoxFixedBuf& buf = model->value();
    // The length comes from len, so zero bytes inside the buffer are shown like others.
    loadTextEdit(m_textEdit, model, moxEscapeBytes(buf.constData(), buf.len));
}

bool MoxFixedBufModelModifyDialog::apply()
{
    auto* m = dynamic_cast<MoxFixedBufModel*>(model().get());
    if (!m || !textEditHasInput(m_textEdit, m))
        return true;
    const QByteArray bytes = moxUnescapeBytes(m_textEdit->toPlainText());
    // The buffer is rewritten in place: len goes to 0 first so that the new bytes replace the old
    // ones, and the change is announced after the bytes are in.
    MoxFixedBuf& buf = m->buffer();
    buf.len = 0;
    buf.append(bytes.constData(), bytes.size());
    m->emitChanged(changeSource());
    return true;
}

void MoxFixedBufModelModifyDialog::changeModelEvent(MoxChangeModelEvent* event)
{
    if (auto* m = dynamic_cast<MoxFixedBufModel*>(event->model.get()))
        load(m);
}

// Byte array

MoxByteArrayModelModifyDialog::MoxByteArrayModelModifyDialog(const MoxModelPtr& model, QWidget* parent)
    : MoxModelModifyDialog(model, parent)
    , m_textEdit(addByteEditor(this))
{
    if (auto* m = dynamic_cast<MoxByteArrayModel*>(model.get())) {
        setWindowTitle(byteEditorTitle(m));
        load(m);
        attach(model);
    }
}

void MoxByteArrayModelModifyDialog::load(const MoxByteArrayModel* model)
{
    const QByteArray& value = model->value();
    loadTextEdit(m_textEdit, model, moxEscapeBytes(value.constData(), value.size()));
}

bool MoxByteArrayModelModifyDialog::apply()
{
    auto* m = dynamic_cast<MoxByteArrayModel*>(model().get());
    if (!m || !textEditHasInput(m_textEdit, m))
        return true;
    const QByteArray bytes = moxUnescapeBytes(m_textEdit->toPlainText());
    // The byte editors announce every apply, also an unchanged one.
    if (bytes == m->value())
        m->emitChanged(changeSource());
    else
        m->setValue(bytes, changeSource());
    return true;
}

void MoxByteArrayModelModifyDialog::changeModelEvent(MoxChangeModelEvent* event)
{
    if (auto* m = dynamic_cast<MoxByteArrayModel*>(event->model.get()))
        load(m);
}

// Bool

MoxBoolModelModifyDialog::MoxBoolModelModifyDialog(const MoxModelPtr& model, QWidget* parent)
    : MoxModelModifyDialog(model, parent)
    , m_comboBox(new QComboBox(this))
{
    // The order matters: load selects True as index 0 and False as index 1. apply reads the item
    // data instead of the index.
    m_comboBox->addItem(QStringLiteral("True"), true);
    m_comboBox->addItem(QStringLiteral("False"), false);
    addValueField(m_comboBox);
    if (auto* m = dynamic_cast<MoxBoolModel*>(model.get()))
        load(m);
    attach(model);
}

void MoxBoolModelModifyDialog::load(const MoxBoolModel* model)
{
    // No item is current for a secret: the user has to pick one to write.
    m_comboBox->setCurrentIndex(model->isSecret() ? -1 : (model->value() ? 0 : 1));
}

bool MoxBoolModelModifyDialog::apply()
{
    auto* m = dynamic_cast<MoxBoolModel*>(model().get());
    // Index -1 means that nothing was picked, as after loading a secret, and then nothing is
    // written.
    if (m && m_comboBox->currentIndex() >= 0)
        m->setValue(m_comboBox->currentData().toBool(), changeSource());
    return true;
}

void MoxBoolModelModifyDialog::changeModelEvent(MoxChangeModelEvent* event)
{
    if (auto* m = dynamic_cast<MoxBoolModel*>(event->model.get()))
        load(m);
}

// Enumeration

MoxEnumModelModifyDialog::MoxEnumModelModifyDialog(const MoxModelPtr& model, QWidget* parent)
    : MoxModelModifyDialog(model, parent)
{
    auto* m = dynamic_cast<MoxEnumModelBase*>(model.get());
    // The choice of widget is made once, here. Exactly one of m_comboBox and m_spinBox is set
    // afterwards, and the other methods branch on that.
    if (m && !m->names().isEmpty()) {
        m_comboBox = new QComboBox(this);
        const QMap<int, QString>& names = m->names();
        // QMap iterates by ascending key, so the items are ordered by number, not by name. Each
        // item carries its number as data, which load searches for and apply writes.
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            m_comboBox->addItem(it.value(), it.key());
        addValueField(m_comboBox);
    } else {
        m_spinBox = new QSpinBox(this);
        m_spinBox->setRange(-EnumSpinLimit, EnumSpinLimit);
        addValueField(m_spinBox);
    }
    if (m)
        load(m);
    if (m_spinBox)
        connect(m_spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { m_edited = true; });
    attach(model);
}

void MoxEnumModelModifyDialog::load(const MoxEnumModelBase* model)
{
    const bool secret = model->isSecret();
    if (m_comboBox) {
        m_comboBox->setCurrentIndex(secret ? -1 : m_comboBox->findData(model->value()));
        return;
    }
    // Keeps the valueChanged handler from taking this load for an edit; the mask relies on the
    // minimum as in the integer editors.
    const QSignalBlocker blocker(m_spinBox);
    m_spinBox->setSpecialValueText(secret ? secretMask() : QString());
    m_spinBox->setValue(secret ? m_spinBox->minimum() : model->value());
    m_edited = false;
}

bool MoxEnumModelModifyDialog::apply()
{
    auto* m = dynamic_cast<MoxEnumModelBase*>(model().get());
    if (!m)
        return true;
    if (m_comboBox) {
        const int index = m_comboBox->currentIndex();
        // No item picked for a secret means there is nothing to write.
        if (m->isSecret() && index < 0)
            return true;
        m->setValue(index >= 0 ? m_comboBox->itemData(index).toInt() : 0, changeSource());
    } else if (!m->isSecret() || m_edited) {
        // A plain value is written even when unchanged; a secret needs a change of the box since
        // the last load.
        m->setValue(m_spinBox->value(), changeSource());
    }
    return true;
}

void MoxEnumModelModifyDialog::changeModelEvent(MoxChangeModelEvent* event)
{
    if (auto* m = dynamic_cast<MoxEnumModelBase*>(event->model.get()))
        load(m);
}

// Host and port

MoxHostAddressPortModelModifyDialog::MoxHostAddressPortModelModifyDialog(const MoxModelPtr& model,
                                                                         QWidget* parent)
    : MoxModelModifyDialog(model, parent)
    , m_lineEdit(new QLineEdit(this))
{
    addValueField(m_lineEdit);
    if (auto* m = dynamic_cast<MoxHostAddressPortModel*>(model.get()))
        load(m);
    attach(model);
}

void MoxHostAddressPortModelModifyDialog::load(const MoxHostAddressPortModel* model)
{
    loadLineEdit(m_lineEdit, model, model->toString());
}

bool MoxHostAddressPortModelModifyDialog::apply()
{
    auto* m = dynamic_cast<MoxHostAddressPortModel*>(model().get());
    if (!m || !lineEditHasInput(m_lineEdit, m))
        return true;
    // Both start with defined values, so the model gets an empty host or port 0 for whatever parse
    // leaves unset.
    QString host;
    quint16 port = 0;
    MoxHostAddressPort::parse(m_lineEdit->text(), host, port);
    m->setValue(MoxHostAddressPort(host, port), changeSource());
    return true;
}

void MoxHostAddressPortModelModifyDialog::changeModelEvent(MoxChangeModelEvent* event)
{
    if (auto* m = dynamic_cast<MoxHostAddressPortModel*>(event->model.get()))
        load(m);
}

// Opener

MoxModelModifyDialog* moxCreateModifyDialog(MoxModel* model, QWidget* parent)
{
    if (!model)
        return nullptr;
    const MoxModelPtr ptr(model);
    // Stays null when no branch matches, and the caller then gets null without anything being
    // shown.
    MoxModelModifyDialog* dialog = nullptr;
    // Most derived first: an enumeration is an int model too.
    if (dynamic_cast<MoxEnumModelBase*>(model))
        dialog = new MoxEnumModelModifyDialog(ptr, parent);
    else if (dynamic_cast<MoxIntModel*>(model))
        dialog = new MoxSpinBoxModelModifyDialog<MoxIntModel>(ptr, parent, IntMin, IntMax);
    else if (dynamic_cast<MoxUIntModel*>(model))
        dialog = new MoxSpinBoxModelModifyDialog<MoxUIntModel>(ptr, parent, 0, IntMax);
    else if (dynamic_cast<MoxUInt64Model*>(model))
        dialog = new MoxSpinBoxModelModifyDialog<MoxUInt64Model>(ptr, parent, 0, IntMax);
    else if (dynamic_cast<MoxRangeIntModel*>(model))
        dialog = new MoxSpinBoxModelModifyDialog<MoxRangeIntModel>(ptr, parent, IntMin, IntMax);
    else if (dynamic_cast<MoxBoolModel*>(model))
        dialog = new MoxBoolModelModifyDialog(ptr, parent);
    else if (dynamic_cast<MoxStringModel*>(model))
        dialog = new MoxStringModelModifyDialog(ptr, parent);
    else if (dynamic_cast<MoxIntListModel*>(model))
        dialog = new MoxIntListModelModifyDialog(ptr, parent);
    else if (dynamic_cast<MoxDateTimeModel*>(model))
        dialog = new MoxDateTimeModelModifyDialog(ptr, parent);
    else if (dynamic_cast<MoxFixedBufModel*>(model))
        dialog = new MoxFixedBufModelModifyDialog(ptr, parent);
    else if (dynamic_cast<MoxByteArrayModel*>(model))
        dialog = new MoxByteArrayModelModifyDialog(ptr, parent);
    else if (dynamic_cast<MoxHostAddressPortModel*>(model))
        dialog = new MoxHostAddressPortModelModifyDialog(ptr, parent);

    if (dialog)
        dialog->show();
    return dialog;
}

void moxInstallModelEditors()
{
    // The returned pointer is dropped, since the dialog has already been shown by then.
    setMoxModifyDialogOpener([](MoxModel* model, QWidget* parent) { moxCreateModifyDialog(model, parent); });
}
