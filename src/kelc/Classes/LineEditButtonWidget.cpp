/*
 * Joins a line edit and a tool button into one widget; the text accessors pass straight to the two
 * children, so no text is stored twice.
 */
#include "LineEditButtonWidget.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

LineEditButtonWidget::LineEditButtonWidget(QWidget* parent)
    : QWidget(parent)
    , m_lineEdit(new QLineEdit(this))
    , m_button(new QToolButton(this))
{
    m_button->setText(QStringLiteral("..."));
    auto* layout = new QHBoxLayout(this);
    // Without margins the pair fills the widget to its edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lineEdit);
    layout->addWidget(m_button);
    // Signal to signal: the click goes out again with its checked flag.
    connect(m_button, &QToolButton::clicked, this, &LineEditButtonWidget::buttonClicked);
}

LineEditButtonWidget::~LineEditButtonWidget() = default;

QString LineEditButtonWidget::text() const
{
    return m_lineEdit->text();
}

void LineEditButtonWidget::setText(const QString& text)
{
    m_lineEdit->setText(text);
}

QString LineEditButtonWidget::buttonText() const
{
    return m_button->text();
}

void LineEditButtonWidget::setButtonText(const QString& text)
{
    m_button->setText(text);
}
