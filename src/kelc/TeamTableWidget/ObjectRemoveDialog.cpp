/*
 * Asks what becomes of a user's objects, then sends one removal request and closes itself. The
 * constructor builds the widgets in code and fills the list of possible new owners; slot_accept()
 * turns the choice into a message. Each early return there leaves the dialog open, and m_sent is
 * set only after a successful send, so a failed attempt can be repeated.
 */
#include "ObjectRemoveDialog.h"

#include "CommTcpSocket.h"
#include "CurrentUser.h"
#include "ShownText.h"
#include "ShownTextViews.h"
#include "VirtualDevHandler.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

ObjectRemoveDialog::ObjectRemoveDialog(const QMap<int, QString>& users, const QString& name, const QString& type,
                                       int id, QWidget* parent)
    : QDialog(parent)
    , m_type(type)
    , m_id(id)
{
    setObjectName(QStringLiteral("ObjectRemoveDialog"));
    resize(400, 198);
    setWindowTitle(tr("Удаление %1(%2)").arg(ShownText::inTitle(name), ShownText::inTitle(type)));
    auto* layout = new QVBoxLayout(this);

    m_labelError = new QLabel(this);
    m_labelError->setObjectName(QStringLiteral("labelError"));
    m_labelError->setTextFormat(Qt::PlainText);
    layout->addWidget(m_labelError);
    m_labelTitle = new QLabel(tr("Вы действительно хотите\nудалить \"%1\"?\nУкажите что нужно сделать с его объектами:")
                                  .arg(ShownText::wrappable(name, ShownText::MaxFieldLength)),
                              this);
    m_labelTitle->setObjectName(QStringLiteral("labelTitle"));
    m_labelTitle->setTextFormat(Qt::PlainText);
    // A long name grows the question down, never the dialog wider.
    ShownText::wrapLabel(m_labelTitle);
    layout->addWidget(m_labelTitle);
    layout->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* inner = new QVBoxLayout;
    m_radioUser = new QRadioButton(tr("Переназначить на:"), this);
    m_radioUser->setObjectName(QStringLiteral("radioUser"));
    m_comboUser = new QComboBox(this);
    m_comboUser->setObjectName(QStringLiteral("comboUser"));
    inner->addWidget(m_radioUser);
    inner->addWidget(m_comboUser);
    layout->addLayout(inner);
    m_radioRemoveAll = new QRadioButton(tr("Удалить все объекты"), this);
    m_radioRemoveAll->setObjectName(QStringLiteral("radioRemoveAll"));
    layout->addWidget(m_radioRemoveAll);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);

    const int current = currentUserId();
    m_comboUser->addItem(tr("<текущего пользователя>"), current);
    // QMap keeps its users by ascending id; namesakes stay apart.
    for (auto it = users.constBegin(); it != users.constEnd(); ++it) {
        // The current user already heads the list, and the one being removed cannot inherit. With
        // current user 5 and user 7 being removed, users 3, 5 and 7 leave the first entry and 3.
        if (it.key() != current && it.key() != id)
            m_comboUser->addItem(it.value(), it.key());
    }
    ShownText::fitCombo(m_comboUser);
    m_comboUser->setCurrentIndex(0);
    // Both radio buttons have the dialog as parent, so Qt makes them exclusive: checking one
    // clears the other.
    m_radioUser->setChecked(true);

    // OK sends; the timer after it accepts.
    connect(m_buttonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &ObjectRemoveDialog::slot_accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_labelError->hide();
}

ObjectRemoveDialog::~ObjectRemoveDialog() = default;

void ObjectRemoveDialog::slot_accept()
{
    if (m_sent)
        return;
    if (!commSocket())
        return;
    // Checked before a message is begun, so an unsupported type leaves no half-written request.
    if (m_type != QLatin1String("user")) {
        m_labelError->setText(tr("no support removing type %1").arg(m_type));
        m_labelError->show();
        return;
    }
    TxCommMsg* msg = beginCommRequest(KelcDev::UserTable, CmdRemoveUser);
    if (!msg)
        return;
    // The fields go out in a fixed order: type, id, new owner.
    msg->writeString(m_type);
    msg->writeInt32(qint32(m_id));
    // Owner 0 goes out when all objects are to be removed; otherwise it is the id stored with the
    // chosen entry.
    const quint32 newOwner = m_radioUser->isChecked() ? m_comboUser->currentData().toUInt() : 0;
    msg->writeInt32(newOwner);
    if (!sendCommRequest())
        return;
    // One removal per dialog: a second press must not send it again.
    m_sent = true;
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    // With the dialog as its context, the timer does nothing if the dialog is destroyed first.
    QTimer::singleShot(AcceptDelayMs, this, &QDialog::accept);
}
