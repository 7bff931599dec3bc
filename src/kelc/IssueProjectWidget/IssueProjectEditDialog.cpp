/*
 * Lets the user enter a name and a description, sends them as a JSON tree node to the given device
 * and waits for the server's verdict. Both constructors build the form, which also attaches the
 * dialog to the shared receive buffer. OK checks the name, sends requestNode() and sets m_waiting;
 * changeModelEvent then picks the reply out of the buffer's changes and either accepts the dialog
 * or shows the error and leaves it open for another try.
 */
#include "IssueProjectEditDialog.h"

#include "CommTcpSocket.h"
#include "MoxLogFile.h"
#include "RootModel.h"
#include "TreeErrorLine.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

// The record kept here is the parent's, not the new node's, so the fields stay empty instead of
// being filled from it.
IssueProjectEditDialog::IssueProjectEditDialog(const TreeItem::ItemInfo& parentRecord, const QString& newType,
                                               QWidget* parent, int device)
    : QDialog(parent)
    , m_device(device)
    , m_createMode(true)
    , m_newType(newType)
    , m_record(parentRecord)
{
    buildForm();
    setWindowTitle(tr("Создать"));
}

IssueProjectEditDialog::IssueProjectEditDialog(const TreeItem::ItemInfo& nodeRecord, QWidget* parent, int device)
    : QDialog(parent)
    , m_device(device)
    , m_createMode(false)
    , m_record(nodeRecord)
{
    buildForm();
    setWindowTitle(tr("Редактировать"));
    m_editName->setText(m_record.title);
    // Shown and sent back exactly as stored: a description is no markup,
    // and its backslashes are the user's.
    m_editDesc->setPlainText(m_record.desc);
}

IssueProjectEditDialog::~IssueProjectEditDialog()
{
    detach(m_rxBuf);
}

// Has to run before a constructor touches the fields, since it creates them; edit mode fills them
// right afterwards.
void IssueProjectEditDialog::buildForm()
{
    setObjectName(QStringLiteral("IssueProjectEditDialog"));
    resize(400, 374);
    auto* layout = new QVBoxLayout(this);

    m_labelError = new QLabel(this);
    m_labelError->setObjectName(QStringLiteral("labelError"));
    m_labelError->setAlignment(Qt::AlignCenter);
    m_labelError->setTextFormat(Qt::RichText);
    m_labelError->hide();
    layout->addWidget(m_labelError);

    auto* nameRow = new QHBoxLayout;
    m_labelName = new QLabel(tr("Название"), this);
    m_labelName->setObjectName(QStringLiteral("labelName"));
    m_editName = new QLineEdit(this);
    m_editName->setObjectName(QStringLiteral("editName"));
    nameRow->addWidget(m_labelName);
    nameRow->addWidget(m_editName);
    layout->addLayout(nameRow);

    m_editDesc = new QTextEdit(this);
    m_editDesc->setObjectName(QStringLiteral("editDesc"));
    m_editDesc->setAcceptRichText(false);
    layout->addWidget(m_editDesc);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    // OK only sends; the server's confirmation closes the dialog.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &IssueProjectEditDialog::slot_accepted);
    // Cancel only closes the dialog; a request already sent is not withdrawn.
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Without a client model m_rxBuf stays null, and changeModelEvent then ignores every event.
    if (CommClientModel* comm = commClientModel())
        m_rxBuf = comm->rxBuf;
    attach(m_rxBuf);
}

void IssueProjectEditDialog::showError(const QString& text)
{
    showTreeError(m_labelError, text);
}

// Edit mode gives the record with the new texts. Creating under node 12 gives node 12 with one
// child, which has id 0, the new type and the entered texts; its other fields are copied from the
// parent's record. Creating at the top level has no parent to wrap the node in, so the record
// itself, with id 0, takes the new type.
TreeItem IssueProjectEditDialog::requestNode() const
{
    TreeItem::ItemInfo record = m_record;
    record.title = m_editName->text();
    record.desc = m_editDesc->toPlainText();
    TreeItem node(record);
    if (!m_createMode)
        return node;
    if (record.id != 0) {
        TreeItem::ItemInfo child = record;
        child.id = 0;
        child.type = m_newType;
        node.appendChild(child);
    } else {
        node.info.type = m_newType;
    }
    return node;
}

void IssueProjectEditDialog::slot_accepted()
{
    const QString name = m_editName->text();
    if (name.isEmpty()) {
        showError(tr("Укажите имя"));
        return;
    }
    // The length counts UTF-16 units, as QString does: 128 pass, 129 are refused.
    if (name.size() > MaxNameLength) {
        showError(tr("Максимальная длина названия 128 символов"));
        return;
    }
    TxCommMsg* msg = beginCommRequest(CommMsgHeader::DevId(m_device),
                                      CommMsgHeader::MsgId(m_createMode ? CmdCreate : CmdEdit));
    if (!msg)
        return;
    m_record.title = name;
    m_record.desc = m_editDesc->toPlainText();
    requestNode().writeJson(*msg);
    // Set only when the request went out. After a failed send the dialog stays open, takes no
    // reply for its own, and OK can be pressed again.
    if (sendCommRequest())
        m_waiting = true;
}

void IssueProjectEditDialog::changeModelEvent(MoxChangeModelEvent* event)
{
    // The buffer is shared by all devices, so the event alone says little: the model, then the
    // device and the command in the header, must fit before the body is read.
    if (!m_waiting || !m_rxBuf || !(event->model == m_rxBuf))
        return;
    auto* buf = static_cast<MoxFixedBufModel*>(m_rxBuf.get());
    RxCommMsg msg(&buf->buffer());
    if (msg.devId() != m_device || (msg.msgId() != CmdCreateReply && msg.msgId() != CmdEditReply))
        return;
    // Cleared before the verdict is known: after an error, later replies are ignored until OK
    // sends again.
    m_waiting = false;
    m_labelError->hide();
    TreeItem reply;
    const int result = reply.readJson(msg);
    if (result == 0) {
        MoxLogFile::debug(msg.msgId() == CmdCreateReply ? QStringLiteral("object was created")
                                                        : QStringLiteral("object was edited"));
        accept();
        return;
    }
    // This one status gets a text of the dialog's own; any other non-zero result shows the text
    // that came with the reply.
    if (result == StatusNameInUse)
        showError(tr("Объект с таким именем уже существует"));
    else
        showError(reply.errorText);
}

TeamEditDialog::TeamEditDialog(const TreeItem::ItemInfo& parentRecord, const QString& newType, QWidget* parent)
    : IssueProjectEditDialog(parentRecord, newType, parent, 31)
{
}

TeamEditDialog::TeamEditDialog(const TreeItem::ItemInfo& nodeRecord, QWidget* parent)
    : IssueProjectEditDialog(nodeRecord, parent, 31)
{
}
