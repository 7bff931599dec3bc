#include "FindLineEdit.h"

#include "FindFieldButtons.h"
#include "MoxWidgetCreator.h"

#include <QLineEdit>
#include <QToolButton>

FindLineEdit::FindLineEdit(QWidget* parent)
    : QWidget(parent)
{
    MoxWidgetCreator creator(this, -1, 10);
    creator.setContentsMargins(0, 0, 0, 0);
    creator.setSpacing(0);
    creator.create(m_lineEdit);
    m_lineEdit->setObjectName(QStringLiteral("_findTextWidget"));
    connect(m_lineEdit, &QLineEdit::returnPressed, this, &FindLineEdit::find);

    const FindFieldButtons::Buttons buttons = FindFieldButtons::add(creator);
    connect(buttons.clear, &QToolButton::clicked, this, &FindLineEdit::clear);
    connect(buttons.find, &QToolButton::clicked, this, &FindLineEdit::find);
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
