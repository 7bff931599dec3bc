#ifndef COMBOBOX_H
#define COMBOBOX_H

#include <QComboBox>

// Combo box with a read-only mode in which it reads like a plain field: the
// text can be selected and copied but not changed, and there is no arrow.
class ComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ComboBox(QWidget* parent = nullptr);

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);

private:
    bool m_readOnly = false;
    bool m_wasEditable = false;
};

#endif // COMBOBOX_H
