/*
 * Shows one type at a time in a dialog and keeps the shown data in step with the server. The
 * constructor builds the view, attaches to the session's receive buffer and asks for the type; the
 * answer comes back through changeModelEvent, readReply and showRow into the description. m_typeId
 * ties the two halves together: it goes out with each request, and a reply with another id is
 * dropped. A double click on a model or a finished dialog sends the next request along the same
 * path.
 */
#include "ZipTypeWidget.h"

#include "CardGeometry.h"
#include "InertTextBrowser.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "ShownText.h"
#include "TableView.h"
#include "ZipPhotoWidget.h"
#include "ZipTypeTableViewModel.h"

#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QTextBrowser>

namespace {

const QString modelsTitle = QStringLiteral("Модели деталей");

} // namespace

ZipTypeWidget::ZipTypeWidget(QWidget* parent, int typeId, const QString& objectName)
    : QDialog(parent)
    , m_typeId(typeId)
{
    setObjectName(objectName.isEmpty() ? QStringLiteral("ZipTypeWidget") : objectName);

    MoxWidgetCreator outer(this, 0, 1);
    outer.setContentsMargins(3, 3, 3, 3);
    m_actions = ZipTypeActions::addMenuFrame(outer, this, QStringLiteral("Действие"));
    // Queued, so the slot runs from the event loop once triggered() has returned, not inside it.
    // sender() still names the action then, which actionTriggeredSlot relies on.
    for (QAction* action : {m_actions.add, m_actions.edit})
        connect(action, &QAction::triggered, this, &ZipTypeWidget::actionTriggeredSlot, Qt::QueuedConnection);

    QGroupBox* box = outer.addGroupBox(QStringLiteral("Описание"));
    MoxWidgetCreator top(box, 0, 10);
    m_photo = top.create<ZipPhotoWidget>();
    // Server text: nothing it names is fetched.
    m_description = top.create<InertTextBrowser>(9);
    // Room for the longest caption and a value beside it: a narrower
    // browser wraps the captions letter by letter.
    QFont bold = m_description->font();
    bold.setBold(true);
    m_description->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("Оригинальное наименование: "))
                                   + 20 * m_description->fontMetrics().averageCharWidth());

    m_modelsBox = outer.addGroupBox(modelsTitle);
    MoxWidgetCreator models(m_modelsBox, 0, 1);
    m_view = new TableView(m_modelsBox, QStringLiteral("ZipTypeModelsView"));
    models.addWidget(m_view);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setAlternatingRowColors(true);
    m_view->setTabKeyNavigation(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->verticalHeader()->hide();
    m_model = new ZipTypeTableViewModel(m_view);
    m_model->setZipTypeId(typeId);
    m_view->setModel(m_model);
    // Both signals end in the box title: a reset and a change of the total each need it rewritten.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ZipTypeWidget::viewModelReset);
    connect(m_model, &ZipTypeTableViewModel::totalChanged, this, &ZipTypeWidget::viewModelReset);
    connect(m_model, &PagedViewModel::stateChaged, this,
            [this](PagedViewModel::State state) { TipLabel::showLoadState(m_view, m_tipLabel, state, m_model->refusal());
            });
    connect(m_view.data(), &QWidget::customContextMenuRequested, this,
            &ZipTypeWidget::taskListTableViewCustomContextMenuRequested);
    connect(m_view.data(), &QAbstractItemView::doubleClicked, this, &ZipTypeWidget::taskListTableViewDoubleClicked);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(cardGeometry(screen->geometry()));
    MoxUserSettings().restoreWidgetGeometry(this);

    // Attached before the request goes out, so the card is already listening when the answer
    // arrives.
    m_rxBuf = ZipCatalog::sessionRxBuf();
    attach(m_rxBuf);
    ZipCatalog::sendId(ZipTypeVD::Device, ZipCmd::ReqGet, m_typeId);
}

ZipTypeWidget::~ZipTypeWidget()
{
    MoxUserSettings().saveWidgetGeometry(this);
}

void ZipTypeWidget::requestType(int typeId)
{
    // Stored before sending, because showRow compares each reply with it. If the card moves from
    // type 5 to type 7 while the reply for 5 is still under way, that reply is dropped and only
    // the one for 7 is shown.
    m_typeId = typeId;
    ZipCatalog::sendId(ZipTypeVD::Device, ZipCmd::ReqGet, m_typeId);
}

QString ZipTypeWidget::rowHtml(const ZipTypeVD::Row& row)
{
    // The pairs point into row and live only for this call. Captions are literals and go in as
    // they are; the values pass through ShownText::escaped.
    const QPair<const char*, const QString*> lines[] = {
        {"Артикул: ", &row.article},
        {"Поставщик: ", &row.vendorName},
        {"Категория: ", &row.categoryName},
        {"Наименование: ", &row.name},
        {"Оригинальное наименование: ", &row.originalName},
    };
    QString html = QStringLiteral("<table>");
    for (const auto& line : lines) {
        html += QStringLiteral("<tr><td><b>") + QString::fromUtf8(line.first) + QStringLiteral("</b></td><td>")
                + ShownText::escaped(*line.second) + QStringLiteral("</td></tr>");
    }
    html += QStringLiteral("</table>");
    return html;
}

void ZipTypeWidget::viewModelReset()
{
    // A negative total, or no model, leaves the plain title without a number. Zero is a real count
    // and is shown as " - 0".
    const int total = m_model ? m_model->total() : -1;
    m_modelsBox->setTitle(total < 0 ? modelsTitle : modelsTitle + QStringLiteral(" - ") + QString::number(total));
}

void ZipTypeWidget::taskListTableViewCustomContextMenuRequested(const QPoint& pos)
{
    if (m_view)
        ZipTypeActions::runContextMenu(m_view, pos, m_actions);
}

void ZipTypeWidget::taskListTableViewDoubleClicked(const QModelIndex& index)
{
    // An index without a positive id opens nothing. Otherwise this same card moves to the chosen
    // model: the description and the list below it must both get the new id.
    const int id = ZipTypeActions::idAt(index);
    if (id <= 0 || !m_model)
        return;
    requestType(id);
    m_model->setZipTypeId(id);
}

void ZipTypeWidget::actionTriggeredSlot(bool checked)
{
    Q_UNUSED(checked)
    // "Редактировать" without a model chosen edits the card's own type.
    if (!ZipTypeActions::runTypeDialog(this, qobject_cast<QAction*>(sender()), m_actions, m_view, m_typeId))
        return;
    // The dialog may have changed the card's own type or one in the list, so both are asked for
    // again.
    if (m_model)
        m_model->refresh();
    requestType(m_typeId);
}

void ZipTypeWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->model == m_rxBuf)
        readReply();
}

void ZipTypeWidget::readReply()
{
    MoxFixedBuf* buf = ZipCatalog::messageOf(m_rxBuf, ZipTypeVD::Device);
    if (!buf)
        return;
    RxCommMsg body(buf);
    if (body.msgId() == ZipCmd::ResGet)
        showRow(body);
}

void ZipTypeWidget::showRow(RxCommMsg& body)
{
    ZipTypeVD::Row row;
    // Other windows ask for other types on the same device.
    if (!row.readDataFrom(body) || row.id != m_typeId)
        return;
    setEnabled(true);
    m_description->setHtml(rowHtml(row));
}

QString ZipTypeWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}
