/*
 * Switches a combo box to read-only by borrowing the line edit of editable mode and hiding the
 * arrow with a style sheet.
 */
#include "ComboBox.h"

#include <QLineEdit>

ComboBox::ComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

void ComboBox::setReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    m_readOnly = on;
    if (on) {
        // Must be read before setEditable(true) overwrites it; the early return keeps a repeated
        // call from recording the forced state.
        m_wasEditable = isEditable();
        // An editable box brings a line edit, which can be made read-only.
        setEditable(true);
        lineEdit()->setReadOnly(true);
        setStyleSheet(QStringLiteral("QComboBox::drop-down { width: 0px; border-style: none}"));
    } else {
        if (QLineEdit* edit = lineEdit())
            edit->setReadOnly(false);
        if (!m_wasEditable)
            setEditable(false);
        setStyleSheet(QString());
    }
}
