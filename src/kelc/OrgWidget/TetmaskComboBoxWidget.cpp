#include "TetmaskComboBoxWidget.h"

#include <QIcon>

// The widget is always placed in a layout, which reparents it; the parent is
// still given so that a combo box left out of a layout is not leaked.
TetmaskComboBoxWidget::TetmaskComboBoxWidget(QWidget* parent)
    : QComboBox(parent)
{
    fillItems();
}

TetmaskComboBoxWidget::TetmaskComboBoxWidget(QWidget* parent, const Tetmask& mask)
    : QComboBox(parent)
    , m_mask(mask)
{
    fillItems();
    setCurrentMask(mask);
}

void TetmaskComboBoxWidget::fillItems()
{
    addItem(QIcon(), QString(), NoType);
    for (unsigned bit = 0; bit < Tetmask::BitCount; ++bit)
        addItem(QIcon(), Tetmask::bitName(bit), int(bit));
}

void TetmaskComboBoxWidget::setCurrentMask(const Tetmask& mask)
{
    for (int i = 0; i < count(); ++i) {
        if (mask.testBit(unsigned(i))) {
            // The last type has no item after it when the list is short.
            if (i + 1 < count())
                setCurrentIndex(i + 1);
            return;
        }
    }
}

Tetmask TetmaskComboBoxWidget::currentMask() const
{
    Tetmask mask;
    if (currentIndex() < 0)
        return mask;
    bool ok = false;
    const int bit = currentData(Qt::UserRole).toInt(&ok);
    if (ok && bit >= 0)
        mask.setBit(unsigned(bit), true);
    return mask;
}
