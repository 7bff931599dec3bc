#ifndef MOXVALUEMODELMODIFYDIALOGS_H
#define MOXVALUEMODELMODIFYDIALOGS_H

#include "MoxModelModifyDialog.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class MoxBoolModel;
class MoxByteArrayModel;
class MoxEnumModelBase;
class MoxFixedBufModel;
class MoxHostAddressPortModel;
class MoxIntListModel;
class MoxStringModel;

// Installs the editors as the dialogs that value models open from
// MoxModel::showModifyDialog. main() and the tests call it once.
void moxInstallModelEditors();

// Builds and shows the editor for the model's type with the given parent;
// null for a model type without an editor.
MoxModelModifyDialog* moxCreateModifyDialog(MoxModel* model, QWidget* parent);

// Text form of the byte editors: every byte as a backslash and two lower-case
// hex digits. Reading turns back each valid escape and keeps everything else
// as its Latin-1 byte.
QString moxEscapeBytes(const char* data, int len);
QByteArray moxUnescapeBytes(const QString& text);

class MoxStringModelModifyDialog : public MoxModelModifyDialog
{
public:
    MoxStringModelModifyDialog(const MoxModelPtr& model, QWidget* parent);

    QLineEdit* lineEdit() const { return m_lineEdit; }
    bool apply() override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void load(const MoxStringModel* model);

    QLineEdit* m_lineEdit;
};

class MoxIntListModelModifyDialog : public MoxModelModifyDialog
{
public:
    MoxIntListModelModifyDialog(const MoxModelPtr& model, QWidget* parent);

    QLineEdit* lineEdit() const { return m_lineEdit; }
    bool apply() override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void load(const MoxIntListModel* model);

    QLineEdit* m_lineEdit;
};

// One editor for the integer models; the spin box's range comes from the
// opener, not from the model. Ignores the echo of its own writes, so a value
// the model limited does not overwrite what the user typed.
template<class T>
class MoxSpinBoxModelModifyDialog : public MoxModelModifyDialog
{
public:
    MoxSpinBoxModelModifyDialog(const MoxModelPtr& model, QWidget* parent, int minimum, int maximum);

    QSpinBox* spinBox() const { return m_spinBox; }
    bool apply() override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void load(const T* model);

    QSpinBox* m_spinBox;
    bool m_edited = false;
};

class MoxDateTimeModelModifyDialog : public MoxModelModifyDialog
{
public:
    MoxDateTimeModelModifyDialog(const MoxModelPtr& model, QWidget* parent);

    bool apply() override;
    void changeModelEvent(MoxChangeModelEvent* event) override;
};

class MoxFixedBufModelModifyDialog : public MoxModelModifyDialog
{
public:
    MoxFixedBufModelModifyDialog(const MoxModelPtr& model, QWidget* parent);

    QPlainTextEdit* textEdit() const { return m_textEdit; }
    bool apply() override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void load(const MoxFixedBufModel* model);

    QPlainTextEdit* m_textEdit;
};

class MoxByteArrayModelModifyDialog : public MoxModelModifyDialog
{
public:
    MoxByteArrayModelModifyDialog(const MoxModelPtr& model, QWidget* parent);

    QPlainTextEdit* textEdit() const { return m_textEdit; }
    bool apply() override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void load(const MoxByteArrayModel* model);

    QPlainTextEdit* m_textEdit;
};

class MoxBoolModelModifyDialog : public MoxModelModifyDialog
{
public:
    MoxBoolModelModifyDialog(const MoxModelPtr& model, QWidget* parent);

    QComboBox* comboBox() const { return m_comboBox; }
    bool apply() override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void load(const MoxBoolModel* model);

    QComboBox* m_comboBox;
};

// A combo box of the value names, or a spin box when the model has none.
class MoxEnumModelModifyDialog : public MoxModelModifyDialog
{
public:
    MoxEnumModelModifyDialog(const MoxModelPtr& model, QWidget* parent);

    QComboBox* comboBox() const { return m_comboBox; }
    QSpinBox* spinBox() const { return m_spinBox; }
    bool apply() override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void load(const MoxEnumModelBase* model);

    QComboBox* m_comboBox = nullptr;
    QSpinBox* m_spinBox = nullptr;
    bool m_edited = false;
};

class MoxHostAddressPortModelModifyDialog : public MoxModelModifyDialog
{
public:
    MoxHostAddressPortModelModifyDialog(const MoxModelPtr& model, QWidget* parent);

    QLineEdit* lineEdit() const { return m_lineEdit; }
    bool apply() override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void load(const MoxHostAddressPortModel* model);

    QLineEdit* m_lineEdit;
};

#endif // MOXVALUEMODELMODIFYDIALOGS_H
