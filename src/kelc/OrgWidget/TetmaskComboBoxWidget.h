#ifndef TETMASKCOMBOBOXWIDGET_H
#define TETMASKCOMBOBOXWIDGET_H

#include "Tetmask.h"

#include <QComboBox>

// Picks one terminal event type: an empty first item (no type, data -1),
// then the 20 types in bit order (data = the bit).
class TetmaskComboBoxWidget : public QComboBox
{
    Q_OBJECT

public:
    static constexpr int NoType = -1;

    explicit TetmaskComboBoxWidget(QWidget* parent = nullptr);
    TetmaskComboBoxWidget(QWidget* parent, const Tetmask& mask);

    // Appends the 21 items after those already present.
    void fillItems();
    // Makes the type of the lowest set bit current; a mask without a type
    // bit leaves the current item as it is.
    void setCurrentMask(const Tetmask& mask);
    // The current type as a mask of at most one bit; empty for the first
    // item or when nothing is current.
    Tetmask currentMask() const;
    // The mask the combo box was built with; empty for the first constructor.
    const Tetmask& initialMask() const { return m_mask; }

private:
    Tetmask m_mask;
};

#endif // TETMASKCOMBOBOXWIDGET_H
