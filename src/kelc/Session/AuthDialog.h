#ifndef AUTHDIALOG_H
#define AUTHDIALOG_H

#include "CommClientModel.h"
#include "MoxModel.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class MoxCheckBoxModelWidget;
class MoxHostAddresPortModelWidget;

// The login dialog: stores the credentials, switches the connection on and
// shows how connecting and logging in go. The session controller does the
// talking; the dialog follows the application state and closes itself once
// the session is established or the program is to end.
class AuthDialog : public QDialog, public MoxHandler
{
    Q_OBJECT
public:
    AuthDialog(QWidget* parent, const MoxTModelPtr<CommClientModel>& model);
    ~AuthDialog() override;

    // Runs a dialog over parent unless one exists already.
    static void showModal(QWidget* parent);
    static void destroyInstance();
    static AuthDialog* currentInstance();

    QLineEdit* loginEdit() const { return m_login; }
    QLineEdit* passwordEdit() const { return m_password; }
    QPushButton* loginButton() const { return m_loginButton; }
    QLabel* statusLabel() const { return m_status; }
    MoxHostAddresPortModelWidget* addressEditor() const { return m_address; }

public slots:
    void allTextChanged(const QString& text);
    void login();
    void onRejected();
    void paramClicked(const QString& link);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void refreshState();
    void fitStatus();
    void updateLoginButton();

    MoxTModelPtr<CommClientModel> m_comm;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    MoxCheckBoxModelWidget* m_autoLogin = nullptr;
    MoxHostAddresPortModelWidget* m_address = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_loginButton = nullptr;
};

#endif // AUTHDIALOG_H
