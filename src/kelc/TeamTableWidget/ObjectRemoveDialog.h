#ifndef OBJECTREMOVEDIALOG_H
#define OBJECTREMOVEDIALOG_H

#include <QDialog>
#include <QMap>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QRadioButton;

// Removes a user from the server and settles the user's objects: they go
// to another user (the current one by default) or with the user. One
// request on device 8 (command 15); the dialog closes shortly after it
// without reading a reply.
class ObjectRemoveDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int AcceptDelayMs = 300;
    enum Commands { CmdRemoveUser = 15 };

    // users: every user the caller knows, id to name.
    ObjectRemoveDialog(const QMap<int, QString>& users, const QString& name, const QString& type, int id,
                       QWidget* parent = nullptr);
    ~ObjectRemoveDialog() override;

    QComboBox* userCombo() const { return m_comboUser; }
    QRadioButton* reassignRadio() const { return m_radioUser; }
    QRadioButton* removeAllRadio() const { return m_radioRemoveAll; }
    QLabel* errorLabel() const { return m_labelError; }
    QLabel* titleLabel() const { return m_labelTitle; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }
    bool isSent() const { return m_sent; }

private slots:
    void slot_accept();

private:
    QString m_type;
    int m_id;
    bool m_sent = false;

    QLabel* m_labelError = nullptr;
    QLabel* m_labelTitle = nullptr;
    QRadioButton* m_radioUser = nullptr;
    QComboBox* m_comboUser = nullptr;
    QRadioButton* m_radioRemoveAll = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
};

#endif // OBJECTREMOVEDIALOG_H
