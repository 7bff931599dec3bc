/*
 * Search field over an editable combo box whose item list is the history. Return and the find
 * button run find(), which reports the text through changed() and moves it to the top; clear()
 * reports an empty text and leaves the history alone.
 */
#include "FindComboBox.h"

#include "FindFieldButtons.h"

#include <QComboBox>
#include <QLineEdit>

const QString FindComboBox::HistorySeparator = QStringLiteral("<sep>");

FindComboBox::FindComboBox(QWidget* parent)
    : QWidget(parent)
    , m_comboBox(new QComboBox(this))
{
    m_comboBox->setEditable(true);
    m_comboBox->setDuplicatesEnabled(false);
    // find() keeps the history itself: trimmed, most recent first.
    m_comboBox->setInsertPolicy(QComboBox::NoInsert);
    FindFieldButtons::layOut(this, m_comboBox, m_comboBox->lineEdit(), [this] { find(); }, [this] { clear(); });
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

// Entries are added after those already there, in the order of the text: "a<sep> <sep>b<sep>" adds
// "a" and "b".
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
    // Emitted before the blank test, so searching for nothing still reaches the owner but never
    // enters the history.
    emit changed(text);
    if (text.isEmpty())
        return;
    // Runs from the end because removing an item shifts those after it. Finding "b" in a, b, c
    // leaves b, a, c.
    for (int i = m_comboBox->count() - 1; i >= 0; --i) {
        if (m_comboBox->itemText(i) == text)
            m_comboBox->removeItem(i);
    }
    m_comboBox->insertItem(0, text);
    // Removing and inserting items can move the current index and change the edit text; this puts
    // the searched text back.
    m_comboBox->setCurrentIndex(0);
}

void FindComboBox::clear()
{
    m_comboBox->clearEditText();
    emit changed(m_comboBox->currentText());
}
