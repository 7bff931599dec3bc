#ifndef CONNECTIONSETTINGSWIDGET_H
#define CONNECTIONSETTINGSWIDGET_H

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// Whether the connection goes through a proxy, and which one. Writes the
// models quietly: the session controller reads them at the next connect.
class ConnectionSettingsWidget : public QDialog
{
    Q_OBJECT
public:
    explicit ConnectionSettingsWidget(QWidget* parent);
    ~ConnectionSettingsWidget() override;

    QCheckBox* useProxyBox() const { return m_useProxy; }
    QComboBox* typeBox() const { return m_type; }
    QLineEdit* addressEdit() const { return m_address; }
    QSpinBox* portBox() const { return m_port; }
    QLineEdit* userEdit() const { return m_user; }
    QLineEdit* passwordEdit() const { return m_password; }

public slots:
    void submit();

private:
    QCheckBox* m_useProxy = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_address = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};

#endif // CONNECTIONSETTINGSWIDGET_H
