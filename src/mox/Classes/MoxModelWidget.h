#ifndef MOXMODELWIDGET_H
#define MOXMODELWIDGET_H

#include "MoxModel.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QPushButton;

// Shows one value model in an editor widget and writes the user's changes
// back, naming itself as the source. Enabled only while attached to a live
// model; changes it made itself are not reloaded.
class MoxModelWidget : public QWidget, public MoxHandler
{
    Q_OBJECT

public:
    explicit MoxModelWidget(QWidget* parent);
    ~MoxModelWidget() override;

    const MoxModelPtr& model() const { return m_model; }
    QGridLayout* gridLayout() const { return m_layout; }

    void setModel(const MoxModelPtr& model);
    void unsetModel(const MoxModelPtr& model);
    QPushButton* addSetButton();

    virtual void setEditorSignalsEnabled(bool on) = 0;
    virtual bool editorSignalsEnabled() const = 0;

    void attachModelEvent(MoxChangeModelEvent* event) override;
    void changeModelEvent(MoxChangeModelEvent* event) override;
    void detachModelEvent(MoxChangeModelEvent* event) override;

    // Shows the given model's value when it has the editor's type.
    virtual void updateFromModel(const MoxModelPtr& model) = 0;

public slots:
    virtual void apply() = 0;

protected:
    const void* changeSource() const { return static_cast<const QObject*>(this); }

private:
    MoxModelPtr m_model;
    QGridLayout* m_layout;
    bool m_reload = true;
};

// A check box over a MoxBoolModel.
class MoxCheckBoxModelWidget : public MoxModelWidget
{
    Q_OBJECT

public:
    MoxCheckBoxModelWidget(QWidget* parent, const MoxModelPtr& model);

    QCheckBox* checkBox() const { return m_checkBox; }

    void setEditorSignalsEnabled(bool on) override;
    bool editorSignalsEnabled() const override;
    void updateFromModel(const MoxModelPtr& model) override;

public slots:
    void apply() override;

private slots:
    void stateChanged(int state);

private:
    QCheckBox* m_checkBox;
};

// An editable host:port combo box over a MoxHostAddressPortModel that also
// keeps the list of recently used servers.
class MoxHostAddresPortModelWidget : public MoxModelWidget
{
    Q_OBJECT

public:
    MoxHostAddresPortModelWidget(QWidget* parent, const MoxModelPtr& model);

    QComboBox* comboBox() const { return m_comboBox; }

    // Appends the non-empty ";"-separated entries not listed yet.
    void addHistory(const QString& list);
    // The distinct entries in list order, ";"-separated.
    QString history() const;

    void setEditorSignalsEnabled(bool on) override;
    bool editorSignalsEnabled() const override;
    void updateFromModel(const MoxModelPtr& model) override;

public slots:
    void apply() override;

private slots:
    void onChanged(const QString& text);

private:
    QComboBox* m_comboBox;
};

#endif // MOXMODELWIDGET_H
