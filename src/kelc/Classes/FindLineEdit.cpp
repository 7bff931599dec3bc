/*
 * Search field that reports its text through changed() when Return or a button is used, not while
 * typing; clear() empties the field first and so reports an empty text.
 */
#include "FindLineEdit.h"

#include "FindFieldButtons.h"

#include <QLineEdit>

FindLineEdit::FindLineEdit(QWidget* parent)
    : QWidget(parent)
    , m_lineEdit(new QLineEdit(this))
{
    FindFieldButtons::layOut(this, m_lineEdit, m_lineEdit, [this] { find(); }, [this] { clear(); });
}

FindLineEdit::~FindLineEdit() = default;

QString FindLineEdit::text() const
{
    return m_lineEdit->text();
}

void FindLineEdit::find()
{
    emit changed(m_lineEdit->text());
}

void FindLineEdit::clear()
{
    m_lineEdit->clear();
    emit changed(m_lineEdit->text());
}
