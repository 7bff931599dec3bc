#ifndef COORDINATEBOX_H
#define COORDINATEBOX_H

#include <QDoubleSpinBox>

// A latitude or longitude field of an edit dialog. A stored coordinate that
// is no number (NaN, infinite) shows as absent, an empty field, and stays
// absent until the user types or steps a value; what the dialog sends for a
// field the user did not touch is the stored value, never one the field
// made up by clamping it to its range.
class CoordinateBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit CoordinateBox(QWidget* parent = nullptr);

    // Shows a stored coordinate; the field counts as untouched afterwards.
    void showCoordinate(double value);
    bool isAbsent() const { return m_absent; }
    // Whether the user changed the field since it was shown.
    bool isEdited() const { return m_edited; }
    // What to send: the user's value once edited, else the stored one.
    float valueToSend(float stored) const { return m_edited ? float(value()) : stored; }

    void stepBy(int steps) override;

protected:
    QString textFromValue(double value) const override;

private:
    void takeUserInput();

    bool m_absent = false;
    bool m_edited = false;
    bool m_showing = false;
};

#endif // COORDINATEBOX_H
