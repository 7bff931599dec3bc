/*
 * Runs the form for one part type, from loading its choices to sending the change. The constructor
 * attaches to the session's receive buffer, asks for both lists and, when editing, for the row;
 * changeModelEvent then hands each message to the reader for its device. Whichever of list and row
 * comes second sets the combo choice, so the order of arrival does not matter. Once everything is
 * in, the dialog detaches, and the result of a change reaches it through m_waiter.
 */
#include "ZipTypeEditWidget.h"

#include "ListLoad.h"
#include "MoxWidgetCreator.h"
#include "ReplyWaiter.h"
#include "RequestCookie.h"
#include "ShownTextViews.h"
#include "TipLabel.h"
#include "WidgetTips.h"
#include "ZipDialogParts.h"
#include "ZipPhotoWidget.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Nothing is trimmed: blanks are text as far as the server is concerned.
bool checkFilled(QLineEdit* field)
{
    if (!field->text().isEmpty())
        return true;
    refuseRequiredField(field);
    return false;
}

} // namespace

ZipTypeEditWidget::ZipTypeEditWidget(QWidget* parent, int typeId)
    : QDialog(parent)
    , m_typeId(typeId)
    , m_waiter(ZipDialogParts::createChangeWaiter(this))
{
    setObjectName(QStringLiteral("ZipTypeEditWidget"));

    MoxWidgetCreator outer(this, 0, 1);
    outer.setContentsMargins(3, 3, 3, 3);
    QGroupBox* description = outer.addGroupBox(QStringLiteral("Описание"));
    MoxWidgetCreator top(description, 0, 10);
    m_photo = top.create<ZipPhotoWidget>();
    QGroupBox* fieldsBox = top.addGroupBox(9);
    MoxWidgetCreator fields(fieldsBox, 0, 2);
    fields.addLabel(QStringLiteral("Поставщик"));
    m_vendor = fields.create<QComboBox>();
    fields.addLabel(QStringLiteral("Категория"));
    m_category = fields.create<QComboBox>();
    fields.addLabel(QStringLiteral("Артикул"));
    m_article = fields.create<QLineEdit>();
    fields.addLabel(QStringLiteral("Наименование"));
    m_name = fields.create<QLineEdit>();
    fields.addLabel(QStringLiteral("Оригинальное наименование"));
    m_originalName = fields.create<QLineEdit>();
    fields.addHLine(2);
    // Index -1 means nothing chosen: fillList would take any other index for a choice to keep.
    m_vendor->setCurrentIndex(-1);
    m_category->setCurrentIndex(-1);

    m_ok = ZipDialogParts::addOkCancelRow(outer, this);
    connect(m_ok, &QPushButton::clicked, this, &ZipTypeEditWidget::request);

    m_rxBuf = ZipCatalog::sessionRxBuf();
    // Attached before the requests go out, so that an early reply still finds a listener.
    attach(m_rxBuf);
    // Fresh tags: the lists carry them back, and no other asker shares one.
    ZipVendorVD::ReqListHeader vendors;
    vendors.tag = nextRequestCookie();
    vendors.count = 100;
    ZipCatalog::sendListRequest(ZipVendorVD::Device, vendors);
    ZipCategoryVD::ReqListHeader categories;
    categories.tag = nextRequestCookie();
    categories.count = 100;
    ZipCatalog::sendListRequest(ZipCategoryVD::Device, categories);
    // When adding there is no row to wait for, so the form is usable at once and m_rowLoad stays
    // null.
    if (m_typeId > 0) {
        m_rowLoad = ZipDialogParts::loadRow(
            this, m_ok, ZipTypeVD::Device, m_typeId,
            [this] { return ZipCatalog::sendId(ZipTypeVD::Device, ZipCmd::ReqGet, m_typeId); }, m_loadTip);
    }
    resize(800, 100);
}

ZipTypeEditWidget::~ZipTypeEditWidget() = default;

QString ZipTypeEditWidget::loadTipText() const
{
    return TipLabel::shownText(m_loadTip);
}

bool ZipTypeEditWidget::isListening() const
{
    // Adding with id 0 needs just the two lists; editing id 12 needs them and the row as well.
    return !(m_vendorsIn && m_categoriesIn && (m_typeId <= 0 || m_row));
}

void ZipTypeEditWidget::request()
{
    // The checks stop at the first one that fails, so one field is complained of at a time. The
    // article is not checked and may be sent empty.
    if (!requireChosen(m_vendor) || !requireChosen(m_category) || !checkFilled(m_name) || !checkFilled(m_originalName))
        return;
    ZipTypeVD::Row row;
    row.id = m_typeId < 1 ? 0 : m_typeId;
    row.vendorId = m_vendor->currentData().toInt();
    row.categoryId = m_category->currentData().toInt();
    row.name = m_name->text();
    row.originalName = m_originalName->text();
    row.article = m_article->text();
    const bool sent = ZipCatalog::sendRow(ZipTypeVD::Device, m_typeId < 1 ? ZipCmd::ReqAdd : ZipCmd::ReqEdit, row);
    // The outcome of the send goes to the waiter too; a result code of 0 then accepts the dialog.
    m_waiter->wait(sent, ZipTypeVD::Device, ZipCatalog::changeReplies());
}

void ZipTypeEditWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->model == m_rxBuf)
        readReply();
}

void ZipTypeEditWidget::readReply()
{
    // Handles one message per event: the first device that has one ends the loop, even when its
    // message id is not one read here.
    for (CommMsgHeader::DevId dev : {ZipVendorVD::Device, ZipCategoryVD::Device, ZipTypeVD::Device}) {
        MoxFixedBuf* buf = ZipCatalog::messageOf(m_rxBuf, dev);
        if (!buf)
            continue;
        RxCommMsg body(buf);
        if (dev == ZipVendorVD::Device && body.msgId() == ZipCmd::ResList)
            readVendorList(body);
        else if (dev == ZipCategoryVD::Device && body.msgId() == ZipCmd::ResList)
            readCategoryList(body);
        else if (dev == ZipTypeVD::Device && body.msgId() == ZipCmd::ResGet)
            readRow(body);
        return;
    }
}

void ZipTypeEditWidget::fillList(QComboBox* field, const QVector<ZipNamedRow>& rows, int rowChoice)
{
    // A choice the user made stays while the new list still holds it; else
    // the type's own, once it is known.
    const int chosen = field->currentIndex() >= 0 ? field->currentData().toInt() : rowChoice;
    // The chosen id had to be read before this, because clearing drops the current item and its
    // data.
    field->clear();
    for (const ZipNamedRow& row : rows)
        field->addItem(row.name, row.id);
    ShownText::fitCombo(field);
    // An id missing from the list gives -1, and requireChosen then holds back the request. Setting
    // the index is needed even so, as Qt selects the first item added to an empty combo box.
    // Example: with vendor 7 chosen and a new list holding 7 in fourth place, index 3 is set.
    field->setCurrentIndex(field->findData(chosen));
}

void ZipTypeEditWidget::readVendorList(RxCommMsg& body)
{
    fillList(m_vendor, ZipCatalog::readNamedRows(body), m_row ? m_row->vendorId : 0);
    m_vendorsIn = true;
    stopWhenComplete();
}

void ZipTypeEditWidget::readCategoryList(RxCommMsg& body)
{
    fillList(m_category, ZipCatalog::readNamedRows(body), m_row ? m_row->categoryId : 0);
    m_categoriesIn = true;
    stopWhenComplete();
}

void ZipTypeEditWidget::readRow(RxCommMsg& body)
{
    // Once the row is in, a second reply is ignored and cannot overwrite what the user has typed.
    // The refusal test comes before the parsing because a refusal has no row to read.
    if (m_typeId <= 0 || m_row || ZipDialogParts::takeRowRefusal(body, m_rowLoad))
        return;
    ZipTypeVD::Row row;
    // A type other than the one edited is another window's answer.
    if (!row.readDataFrom(body) || row.id != m_typeId)
        return;
    m_row = row;
    // If the list is not in yet, findData gives -1 and the field stays unchosen; fillList picks
    // the id from m_row later.
    m_vendor->setCurrentIndex(m_vendor->findData(row.vendorId));
    m_category->setCurrentIndex(m_category->findData(row.categoryId));
    m_name->setText(row.name);
    m_originalName->setText(row.originalName);
    m_article->setText(row.article);
    ZipDialogParts::setFormEnabled(this, m_ok, true);
    // Ends the wait for the row; m_rowLoad is set here because ids of 0 or less returned above.
    m_rowLoad->answered();
    stopWhenComplete();
}

void ZipTypeEditWidget::stopWhenComplete()
{
    if (!isListening())
        detach(m_rxBuf);
}
