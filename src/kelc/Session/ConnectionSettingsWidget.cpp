/*
 * Edits the proxy switch and the proxy settings in a small form. The constructor copies the values
 * from the comm client model into the fields once, so a later change of the model does not show in
 * an open dialog. The OK button leads to submit(), which checks the required fields, writes the
 * values back and closes the window, while Cancel only closes it.
 */
#include "ConnectionSettingsWidget.h"

#include "MoxWidgetCreator.h"
#include "RootModel.h"
#include "WidgetTips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QSpinBox>

namespace {
constexpr int MaxFieldLength = 256;
}

ConnectionSettingsWidget::ConnectionSettingsWidget(QWidget* parent)
    : QDialog(parent)
{
    // With no comm client model the form still opens, with the proxy off and default settings in
    // the fields.
    CommClientModel* comm = commClientModel();
    const bool useProxy = comm && comm->useProxy->value();
    const ProxySettings proxy = comm ? comm->proxySettings->value() : ProxySettings();

    MoxWidgetCreator form(this, 0, 2);
    form.create(m_useProxy, 2);
    m_useProxy->setText(tr("Использовать прокси"));
    m_useProxy->setChecked(useProxy);

    form.addLabel(tr("Адрес"));
    form.create(m_address);
    m_address->setMaxLength(MaxFieldLength);
    m_address->setText(proxy.host);

    form.addLabel(tr("Порт"));
    form.create(m_port);
    // Zero can be entered here, but submit() asks for at least 1 when the proxy is on. The upper
    // bound keeps the later cast to quint16 lossless.
    m_port->setRange(0, 65535);
    m_port->setValue(proxy.port);

    form.addLabel(tr("Пользователь"));
    form.create(m_user);
    m_user->setMaxLength(MaxFieldLength);
    m_user->setText(proxy.user);

    form.addLabel(tr("Пароль"));
    form.create(m_password);
    m_password->setMaxLength(MaxFieldLength);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setText(proxy.password);

    form.addLabel(tr("Тип прокси"));
    form.create(m_type);
    m_type->addItem(QStringLiteral("Http"), int(QNetworkProxy::HttpProxy));
    m_type->addItem(QStringLiteral("Socks5"), int(QNetworkProxy::Socks5Proxy));
    // A stored type that is not in the list gives -1, which leaves the box without a selection
    // rather than picking Http.
    m_type->setCurrentIndex(m_type->findData(proxy.type));

    const QList<QWidget*> fields{m_address, m_port, m_user, m_password, m_type};
    for (QWidget* field : fields) {
        field->setEnabled(useProxy);
        // clicked does not fire for setChecked(), so the starting state has to be set by hand in
        // the line before.
        connect(m_useProxy, &QCheckBox::clicked, field, &QWidget::setEnabled);
    }

    QWidget* buttons = form.create<QWidget>(2);
    MoxWidgetCreator buttonRow(buttons, 0, 10);
    QPushButton* ok = buttonRow.addPushButton(tr("&ОК"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &ConnectionSettingsWidget::submit);
    QPushButton* cancel = buttonRow.addPushButton(tr("&Отмена"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    resize(300, 100);
}

ConnectionSettingsWidget::~ConnectionSettingsWidget() = default;

void ConnectionSettingsWidget::submit()
{
    CommClientModel* comm = commClientModel();
    if (!comm)
        return;
    const bool useProxy = m_useProxy->isChecked();
    comm->useProxy->setValueQuietly(useProxy);

    if (useProxy) {
        QWidget* missing = nullptr;
        // The first gap in the order address, port, type gets the focus and the tip. User and
        // password may stay empty, for a proxy without a login.
        if (m_address->text().isEmpty())
            missing = m_address;
        else if (m_port->value() < 1)
            missing = m_port;
        else if (m_type->currentIndex() < 0)
            missing = m_type;
        if (missing) {
            missing->setFocus();
            showRequiredFieldTip(missing);
            return;
        }
    }

    ProxySettings next;
    next.host = m_address->text();
    next.port = quint16(m_port->value());
    // No selection gets this far only with the proxy off. It is stored as 0, which matches neither
    // entry, so the next dialog opens without a selection again.
    next.type = m_type->currentIndex() < 0 ? 0 : m_type->currentData().toInt();
    next.user = m_user->text();
    next.password = m_password->text();
    ProxySettingsModel* model = comm->proxySettings.typed();
    if (next != model->value()) {
        // Compared before the model takes the new values, since afterwards both sides would be
        // equal and storePassword() would not run.
        const bool passwordChanged = next.password != model->value().password;
        model->setValueQuietly(next);
        if (passwordChanged)
            model->storePassword();
    }
    close();
}
