/*
 * Ties an editor widget to one value model, in both directions. setModel stores the model and
 * attaches to it; the attach event loads the value with the editor's signals off, then a user's
 * edit runs apply, which writes the model under this widget's changeSource. Changes from another
 * source come back through changeModelEvent and reload the editor. Derived constructors create and
 * connect their editor first and call setModel last, because events from attaching reach
 * updateFromModel, which uses the editor.
 */
#include "MoxModelWidget.h"

#include "MoxValueModels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>

MoxModelWidget::MoxModelWidget(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QGridLayout(this))
{
    setMinimumSize(20, 0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Stays disabled until attachModelEvent, so nothing can be edited without a model.
    setEnabled(false);
}

MoxModelWidget::~MoxModelWidget() = default;

void MoxModelWidget::setModel(const MoxModelPtr& model)
{
    // Stored before attaching, so that model() already returns it to whatever attach sets off.
    m_model = model;
    attach(model);
}

void MoxModelWidget::unsetModel(const MoxModelPtr& model)
{
    if (model == m_model)
        m_model = MoxModelPtr();
    detach(model);
}

QPushButton* MoxModelWidget::addSetButton()
{
    auto* button = new QPushButton(tr("Set"), this);
    button->setFixedWidth(25);
    // Cell 0, 0 belongs to the editor.
    m_layout->addWidget(button, 0, 1);
    // apply is virtual, so the button writes through the derived class's editor.
    connect(button, &QPushButton::clicked, this, &MoxModelWidget::apply);
    return button;
}

void MoxModelWidget::attachModelEvent(MoxChangeModelEvent* event)
{
    // Loading must not echo back into the model.
    const bool block = editorSignalsEnabled();
    // Signals are switched back on below only if they were on here; a block set by the caller
    // outlives the load.
    if (block)
        setEditorSignalsEnabled(false);
    setEnabled(true);
    updateFromModel(event->model);
    if (block)
        setEditorSignalsEnabled(true);
}

void MoxModelWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    // The widget's own apply comes back here as a change too. Reloading then would overwrite the
    // editor while the user is working in it.
    if (m_reload && event->source != changeSource())
        updateFromModel(event->model);
}

void MoxModelWidget::detachModelEvent(MoxChangeModelEvent*)
{
    // m_model is kept; only editing stops.
    setEnabled(false);
}

// Check box

MoxCheckBoxModelWidget::MoxCheckBoxModelWidget(QWidget* parent, const MoxModelPtr& model)
    : MoxModelWidget(parent)
    , m_checkBox(new QCheckBox(this))
{
    gridLayout()->addWidget(m_checkBox, 0, 0);
    connect(m_checkBox, &QCheckBox::stateChanged, this, &MoxCheckBoxModelWidget::stateChanged);
    setModel(model);
}

void MoxCheckBoxModelWidget::setEditorSignalsEnabled(bool on)
{
    m_checkBox->blockSignals(!on);
}

bool MoxCheckBoxModelWidget::editorSignalsEnabled() const
{
    return m_checkBox && !m_checkBox->signalsBlocked();
}

void MoxCheckBoxModelWidget::updateFromModel(const MoxModelPtr& model)
{
    // A null model or one of another type gives a null cast, and the box keeps its state.
    if (auto* m = dynamic_cast<MoxBoolModel*>(model.get()))
        m_checkBox->setChecked(m->value());
}

void MoxCheckBoxModelWidget::apply()
{
    if (auto* m = dynamic_cast<MoxBoolModel*>(model().get()))
        m->setValue(m_checkBox->isChecked(), changeSource());
}

// The state argument is not needed, since apply reads the box itself.
void MoxCheckBoxModelWidget::stateChanged(int)
{
    apply();
}

// Host and port

MoxHostAddresPortModelWidget::MoxHostAddresPortModelWidget(QWidget* parent, const MoxModelPtr& model)
    : MoxModelWidget(parent)
    , m_comboBox(new QComboBox(this))
{
    m_comboBox->setEditable(true);
    gridLayout()->addWidget(m_comboBox, 0, 0);
    // textActivated follows a choice by the user, not setCurrentIndex, so loading a value does not
    // call onChanged.
    connect(m_comboBox, &QComboBox::textActivated, this, &MoxHostAddresPortModelWidget::onChanged);
    setModel(model);
}

void MoxHostAddresPortModelWidget::addHistory(const QString& list)
{
    const QStringList entries = list.split(QLatin1Char(';'));
    for (const QString& entry : entries) {
        // With an empty list, "a;;b;a" adds "a" and "b": the blank is skipped and the second "a"
        // is found.
        if (!entry.isEmpty() && m_comboBox->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            m_comboBox->addItem(entry);
    }
}

QString MoxHostAddresPortModelWidget::history() const
{
    QStringList entries;
    for (int i = 0; i < m_comboBox->count(); ++i) {
        const QString text = m_comboBox->itemText(i);
        if (!entries.contains(text))
            entries.append(text);
    }
    return entries.join(QLatin1Char(';'));
}

void MoxHostAddresPortModelWidget::setEditorSignalsEnabled(bool on)
{
    m_comboBox->blockSignals(!on);
}

bool MoxHostAddresPortModelWidget::editorSignalsEnabled() const
{
    return m_comboBox && !m_comboBox->signalsBlocked();
}

void MoxHostAddresPortModelWidget::updateFromModel(const MoxModelPtr& model)
{
    auto* m = dynamic_cast<MoxHostAddressPortModel*>(model.get());
    if (!m)
        return;
    const QString text = m->toString();
    // An address not listed yet goes in at the top, so that the server shown is also part of
    // history().
    int index = m_comboBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        m_comboBox->insertItem(0, text);
        index = 0;
    }
    m_comboBox->setCurrentIndex(index);
}

void MoxHostAddresPortModelWidget::apply()
{
    auto* m = dynamic_cast<MoxHostAddressPortModel*>(model().get());
    if (!m)
        return;
    QString host;
    quint16 port = 0;
    // Takes the edit text, which may be typed and not be in the list.
    MoxHostAddressPort::parse(m_comboBox->currentText(), host, port);
    m->setValue(MoxHostAddressPort(host, port), changeSource());
}

void MoxHostAddresPortModelWidget::onChanged(const QString&)
{
    apply();
}
