/*
 * Asks for user and password and follows the application state until it ends the dialog. login()
 * only writes to the models; progress comes back as a change of the application state, which
 * changeModelEvent() turns into a status text through refreshState() or into close(). g_instance
 * holds the one open dialog: showModal() refuses a second, and destroyInstance() deletes it from
 * outside, even while exec() is running. A close event in a state that does not end the dialog
 * sets APPSTATE_QUIT.
 */
#include "AuthDialog.h"

#include "CommTcpSocket.h"
#include "ConnectionSettingsWidget.h"
#include "MoxApplication.h"
#include "MoxModelWidget.h"
#include "MoxWidgetCreator.h"
#include "RootModel.h"
#include "ShownTextViews.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopWidget>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {
// Set by the constructor and cleared by the destructor or destroyInstance().
AuthDialog* g_instance = nullptr;

// Compares by number, so the order of the state constants matters: each one above
// APPSTATE_NOT_AUTHORISE closes the dialog, that one itself does not.
bool closesDialog(int state)
{
    return state == APPSTATE_QUIT || state == APPSTATE_APP_UPDATE || state > APPSTATE_NOT_AUTHORISE;
}
} // namespace

AuthDialog::AuthDialog(QWidget* parent, const MoxTModelPtr<CommClientModel>& model)
    : QDialog(parent)
    , m_comm(model)
{
    g_instance = this;
    setObjectName(QStringLiteral("AuthDialog"));
    setWindowIcon(QIcon(QStringLiteral(":/Icon/appicon.png")));
    setWindowTitle(MoxApplication::applicationName() + QLatin1Char('-') + QCoreApplication::applicationVersion()
                   + QStringLiteral(" - ") + tr("Авторизация"));
    setMinimumWidth(200);
    connect(this, &QDialog::rejected, this, &AuthDialog::onRejected);

    // May be null. The form is then built with empty model pointers, and login() does nothing.
    CommClientModel* comm = m_comm.typed();

    MoxWidgetCreator form(this, 0, 2);
    form.addLabel(tr("Пользователь"));
    form.create(m_login);
    m_login->setObjectName(QStringLiteral("_login"));
    connect(m_login, &QLineEdit::textChanged, this, &AuthDialog::allTextChanged);

    form.addLabel(tr("Пароль"));
    form.create(m_password);
    m_password->setObjectName(QStringLiteral("_password"));
    m_password->setEchoMode(QLineEdit::Password);
    connect(m_password, &QLineEdit::textChanged, this, &AuthDialog::allTextChanged);

    form.addLabel(tr("Автовход"));
    m_autoLogin = new MoxCheckBoxModelWidget(this, comm ? MoxModelPtr(comm->autoLogin) : MoxModelPtr());
    form.addWidget(m_autoLogin);

    // Outside of debug mode m_address stays null, which is why later uses test it.
    if (debugMode) {
        form.addLabel(tr("Адрес"));
        m_address = new MoxHostAddresPortModelWidget(this, comm ? MoxModelPtr(comm->hostAddressPort) : MoxModelPtr());
        form.addWidget(m_address);
        if (comm)
            m_address->addHistory(comm->historyHostAddressPort->value());
    }

    // The whole row's width: a cell aligned in the layout would get only
    // the label's own hint, a fifth of a line when the text wraps, and one
    // line of height, so that only its first word showed.
    form.create(m_status, 2);
    m_status->setAlignment(Qt::AlignCenter);
    // The status may carry the server's refusal text: never rich text.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ShownText::wrapLabel(m_status);

    form.addHLine(2);

    QWidget* buttons = form.create<QWidget>(2);
    MoxWidgetCreator buttonRow(buttons, 0, 10);
    QLabel* params = buttonRow.addLabel(
        QStringLiteral("<a href='connectionsettings' >") + tr("Параметры соединения") + QStringLiteral("</a>"));
    params->setTextFormat(Qt::RichText);
    connect(params, &QLabel::linkActivated, this, &AuthDialog::paramClicked);
    buttonRow.addPushButton(m_loginButton, tr("&Войти"));
    m_loginButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_loginButton->setDefault(true);
    connect(m_loginButton, &QPushButton::clicked, this, &AuthDialog::login);

    // From here on, changes of the application state reach changeModelEvent().
    if (DataModel* data = dataModel())
        attach(data->appStateModel);

    // The user name is always filled in, the stored password only with automatic login; otherwise
    // it has to be typed.
    if (comm) {
        m_login->setText(comm->login->value());
        if (comm->autoLogin->value())
            m_password->setText(comm->password->value());
    }
    // Setting an empty text emits no textChanged, so the button gets its first state by hand.
    allTextChanged(QString());

    // With a known user the password comes next; it is selected, so typing replaces it.
    if (!m_login->text().isEmpty()) {
        m_password->setFocus();
        m_password->selectAll();
    } else {
        m_login->setFocus();
    }
    resize(400, 100);
}

AuthDialog::~AuthDialog()
{
    // destroyInstance() has already cleared the pointer when it gets here.
    if (g_instance == this)
        g_instance = nullptr;
    CommClientModel* comm = m_comm.typed();
    if (m_address && comm) {
        const QString history = m_address->history();
        // Written back only when it differs, so an unchanged history causes no change in the
        // model.
        if (history != comm->historyHostAddressPort->value())
            comm->historyHostAddressPort->setValue(history, this);
    }
}

AuthDialog* AuthDialog::currentInstance()
{
    return g_instance;
}

void AuthDialog::showModal(QWidget* parent)
{
    if (g_instance)
        return;
    RootModel* root = rootModelPtr.typed();
    // exec() runs an event loop in which destroyInstance() may delete the dialog; the QPointer is
    // null then and the code below leaves it alone.
    QPointer<AuthDialog> dialog = new AuthDialog(parent, root ? root->commClientModel : MoxTModelPtr<CommClientModel>());
    dialog->exec();
    // Rejected (Escape) or closed: a hidden dialog left behind would block
    // every later re-login, so it goes now; a logged-in session already
    // destroyed it through destroyInstance.
    if (dialog && !dialog->isVisible())
        delete dialog.data();
}

// Clears the pointer before deleting, so currentInstance() does not return a dialog that is being
// destroyed. Without a dialog nothing happens.
void AuthDialog::destroyInstance()
{
    AuthDialog* dialog = g_instance;
    g_instance = nullptr;
    delete dialog;
}

void AuthDialog::allTextChanged(const QString&)
{
    updateLoginButton();
}

void AuthDialog::updateLoginButton()
{
    m_loginButton->setEnabled(!m_login->text().isEmpty() && !m_password->text().isEmpty());
}

void AuthDialog::login()
{
    CommClientModel* comm = m_comm.typed();
    if (!comm)
        return;
    // The typed values have to be in the model before the connection or the new request starts
    // below.
    comm->login->setValue(m_login->text(), this);
    comm->password->setValue(m_password->text(), this);

    // On an open connection only a refused login leads to a new request; in any other state the
    // values are stored and nothing more is done.
    if (comm->state->value() == CommTcpSocket::Connected) {
        // After a refusal the connection stays open: ask again on it.
        if (appState() == APPSTATE_LOGIN_FAIL)
            setAppState(APPSTATE_REQ_LOGIN, this);
        return;
    }
    // Switching off first makes the next step a real change from false to true, so a connection
    // that was already enabled is started anew.
    if (comm->isEnable->value())
        comm->isEnable->setValue(false, this);
    if (!comm->isEnable->value())
        comm->isEnable->setValue(true, this);
}

void AuthDialog::onRejected()
{
}

void AuthDialog::paramClicked(const QString&)
{
    ConnectionSettingsWidget settings(this);
    settings.exec();
}

// Brings the fields, the status text and its colour in line with the application state. The label
// shows what lastErrorStr holds; a state with a text of its own puts it there first.
void AuthDialog::refreshState()
{
    const int state = appState();
    // Locked while connecting and while waiting for the login answer, so the values cannot change
    // during an attempt.
    const bool editable = state != APPSTATE_CONNECTING_TO_SRV && state != APPSTATE_WAIT_LOGIN;
    m_login->setEnabled(editable);
    m_password->setEnabled(editable);
    m_autoLogin->setEnabled(editable);
    if (m_address)
        m_address->setEnabled(editable);
    m_loginButton->setEnabled(editable);

    DataModel* data = dataModel();
    if (!data)
        return;
    MoxStringModel* lastError = data->lastErrorStr.typed();
    QPalette palette = m_status->palette();
    QString text;
    bool setText = false;
    QColor colour;
    switch (state) {
    // No text of its own: the last error stays readable after the connection is gone.
    case APPSTATE_DISCONNECTED_FROM_SRV: colour = Qt::black; break;
    case APPSTATE_CONNECTING_TO_SRV: text = tr("Соединение..."); setText = true; colour = Qt::black; break;
    case APPSTATE_CANNOT_CONNECT_TO_SRV: text = tr("Невозможно подключиться"); setText = true; colour = Qt::red; break;
    case APPSTATE_WAIT_LOGIN: text = tr("Авторизация..."); setText = true; colour = Qt::black; break;
    case APPSTATE_NOT_LOGIN_ANSWER: text = tr("Сервер не отвечает"); setText = true; colour = Qt::red; break;
    // The reason already in the model goes first; the general text is used only when there is
    // none.
    case APPSTATE_LOGIN_FAIL:
        text = tr("Неверный пользователь или пароль");
        setText = lastError->value().isEmpty();
        colour = Qt::red;
        m_password->setFocus();
        break;
    case APPSTATE_LOGOUT:
    case APPSTATE_SELF_LOGOUT:
    case APPSTATE_SELF_CHANGESERVER:
        text = tr("Сеанс завершен");
        setText = true;
        colour = Qt::black;
        break;
    // The colour stays invalid, so the label keeps the palette it had.
    default: break;
    }
    // The dialog's own texts go into the model silently; only the label shows them.
    if (setText && lastError->value() != text)
        lastError->setValueQuietly(text);
    if (colour.isValid())
        palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(colour));
    m_status->setText(ShownText::wrappable(lastError->value()));
    m_status->setPalette(palette);
    fitStatus();
}

void AuthDialog::fitStatus()
{
    // The window's minimum follows the layout's, which counts a wrapped
    // label as one line: a text of several lines gets the height it needs
    // at the dialog's width.
    QLayout* grid = layout();
    if (!grid || !grid->hasHeightForWidth())
        return;
    // Makes the layout take in the new text before it is measured. The window only grows: at 400 x
    // 100 with 130 needed it becomes 400 x 130, and a shorter text later leaves it so.
    grid->activate();
    const int needed = grid->totalHeightForWidth(width());
    if (needed > height())
        resize(width(), needed);
}

void AuthDialog::showEvent(QShowEvent*)
{
    QRect reference;
    // Centres over the parent, or over the desktop when there is no parent or its geometry is
    // empty.
    if (parentWidget() && !parentWidget()->geometry().isEmpty())
        reference = parentWidget()->geometry();
    else if (!QApplication::desktop()->geometry().isEmpty())
        reference = QApplication::desktop()->geometry();
    if (!reference.isEmpty()) {
        // For a 1920 x 1080 parent at (0, 0) and a dialog of 400 x 100 this gives x = 960 - 200 =
        // 760 and y = 540 - 50 = 490.
        int x = reference.left() + reference.width() / 2 - width() / 2;
        int y = reference.top() + reference.height() / 2 - height() / 2;
        x = qMax(x, 0);
        y = qMax(y, 0);
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QRect screen = primary ? primary->geometry() : reference;
        x = qMin(x, screen.width());
        y = qMin(y, screen.height());
        move(x, y);
    }
    // Returns to the standard width but keeps the height; refreshState() may then enlarge it for a
    // long status.
    resize(400, height());
    refreshState();
    // Has to follow refreshState(), which enables the button by the state alone; this disables it
    // again when a field is empty.
    updateLoginButton();

    CommClientModel* comm = m_comm.typed();
    const int state = appState();
    // Automatic login takes the same path as a click by the user. It is left out after a logout or
    // a change of server, or the dialog would log straight in again.
    if (comm && state != APPSTATE_LOGOUT && state != APPSTATE_SELF_LOGOUT && state != APPSTATE_SELF_CHANGESERVER
        && comm->autoLogin->value() && !m_login->text().isEmpty() && !m_password->text().isEmpty()) {
        m_loginButton->click();
    }
}

void AuthDialog::changeModelEvent(MoxChangeModelEvent* event)
{
    DataModel* data = dataModel();
    // Changes of other models are ignored.
    if (!data || !(event->model == data->appStateModel))
        return;
    refreshState();
    // The state is already a closing one here, so closeEvent leaves it as it is.
    if (closesDialog(appState()))
        close();
}

void AuthDialog::closeEvent(QCloseEvent* event)
{
    // Closing the window without a login means leaving the program. The test keeps a state that
    // itself ended the dialog, such as APPSTATE_APP_UPDATE, from being overwritten.
    if (!closesDialog(appState()))
        setAppState(APPSTATE_QUIT, this);
    event->accept();
}
