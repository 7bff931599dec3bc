#include "FindComboBox.h"

#include "FindFieldButtons.h"
#include "MoxWidgetCreator.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

const QString FindComboBox::HistorySeparator = QStringLiteral("<sep>");

FindComboBox::FindComboBox(QWidget* parent)
    : QWidget(parent)
{
    MoxWidgetCreator creator(this, -1, 10);
    creator.setContentsMargins(0, 0, 0, 0);
    creator.setSpacing(0);
    creator.create(m_comboBox);
    m_comboBox->setObjectName(QStringLiteral("_findTextWidget"));
    m_comboBox->setEditable(true);
    m_comboBox->setDuplicatesEnabled(false);
    // find() keeps the history itself: trimmed, most recent first.
    m_comboBox->setInsertPolicy(QComboBox::NoInsert);
    connect(m_comboBox->lineEdit(), &QLineEdit::returnPressed, this, &FindComboBox::find);

    const FindFieldButtons::Buttons buttons = FindFieldButtons::add(creator);
    connect(buttons.clear, &QToolButton::clicked, this, &FindComboBox::clear);
    connect(buttons.find, &QToolButton::clicked, this, &FindComboBox::find);
}

FindComboBox::~FindComboBox() = default;

QString FindComboBox::currentText() const
{
    return m_comboBox->currentText();
}

QString FindComboBox::historyText() const
{
    const QString separator = tr("<sep>");
    QString text;
    const int count = qMin(m_comboBox->count(), MaxHistoryEntries);
    for (int i = 0; i < count; ++i)
        text += m_comboBox->itemText(i) + separator;
    return text;
}

void FindComboBox::setHistoryText(const QString& text)
{
    const QStringList parts = text.split(HistorySeparator, Qt::KeepEmptyParts);
    for (const QString& part : parts) {
        const QString entry = part.trimmed();
        if (!entry.isEmpty())
            m_comboBox->addItem(entry);
    }
}

void FindComboBox::setCurrentIndex(int index)
{
    m_comboBox->setCurrentIndex(index);
}

void FindComboBox::find()
{
    const QString text = m_comboBox->currentText().trimmed();
    emit changed(text);
    if (text.isEmpty())
        return;
    for (int i = m_comboBox->count() - 1; i >= 0; --i) {
        if (m_comboBox->itemText(i) == text)
            m_comboBox->removeItem(i);
    }
    m_comboBox->insertItem(0, text);
    m_comboBox->setCurrentIndex(0);
}

void FindComboBox::clear()
{
    m_comboBox->clearEditText();
    emit changed(m_comboBox->currentText());
}
