#include "CoordinateBox.h"

#include <QLineEdit>

#include <cmath>

CoordinateBox::CoordinateBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { takeUserInput(); });
    // A value set from outside counts as entered as well, unless it is the
    // stored one being shown.
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this] {
        if (!m_showing)
            takeUserInput();
    });
}

void CoordinateBox::showCoordinate(double value)
{
    m_absent = !std::isfinite(value);
    m_showing = true;
    // Setting a value always rewrites the text, also when the value stays:
    // an absent coordinate shows empty over a neutral 0.
    setValue(m_absent ? 0.0 : value);
    m_showing = false;
    m_edited = false;
}

QString CoordinateBox::textFromValue(double value) const
{
    return m_absent ? QString() : QDoubleSpinBox::textFromValue(value);
}

void CoordinateBox::stepBy(int steps)
{
    // Stepping an absent field starts from the neutral 0 it holds.
    takeUserInput();
    QDoubleSpinBox::stepBy(steps);
}

void CoordinateBox::takeUserInput()
{
    m_edited = true;
    m_absent = false;
}
