/*
 * Builds the description of one terminal as an HTML table and keeps it in a rich-text label.
 * descripHtml joins the terminal's row with the organisation, type, city and region rows, and an
 * empty result means the terminal is unknown. updateDescrip puts that text into the label, while
 * followTables, run by the table watch, may also clear it. The out-of-reach flag shared by these
 * methods decides whether a missing terminal keeps its notice or leaves an empty label.
 */
#include "TrmDescripWidget.h"

#include "LiabilityShortText.h"
#include "LinkHandler.h"
#include "MoxWidgetCreator.h"
#include "RootModel.h"
#include "ShownText.h"
#include "StaticTableModel.h"
#include "TableWatch.h"

#include <QLabel>

namespace {

// Makes three cells: label, value and a spacer. Both arguments go in as markup, so plain text has
// to be escaped by the caller.
QString pair(const QString& label, const QString& valueHtml)
{
    return QStringLiteral("<td>") + label + QStringLiteral("</td><td>") + valueHtml
           + QStringLiteral("</td><td>&nbsp;</td>");
}

// Takes the same three cells as pair, so that the pairs after it in the row stay in their column.
QString emptyPair()
{
    return QStringLiteral("<td></td><td></td><td>&nbsp;</td>");
}

// Names and other free text from the tables pass through here before they enter the markup: the
// label renders rich text, and a "<" in a name would otherwise start a tag.
QString text(const QString& value)
{
    return ShownText::escaped(value, ShownText::MaxFieldLength);
}

} // namespace

TrmDescripWidget::TrmDescripWidget(QWidget* parent, int trmId)
    : QGroupBox(parent)
    , m_trmId(trmId)
{
    setObjectName(QStringLiteral("TrmDescripWidget"));
    setTitle(tr("Описание оборудования"));
    MoxWidgetCreator grid(this, 0, 4);
    grid.setSpacing(2);
    grid.create(m_label, 4);
    // Server text wraps at spaces; a word longer than the window is cut
    // at the label's edge instead of widening the window.
    m_label->setWordWrap(true);
    // With the Ignored policy the label's width hint does not count, so long text cannot push the
    // window wider.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_label->setStyleSheet(QStringLiteral("QLabel {background-color: #FFFFFF;}"));
    m_label->setTextFormat(Qt::RichText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                     | Qt::LinksAccessibleByKeyboard);
    m_label->setFrameShape(QFrame::Box);
    connect(m_label, &QLabel::linkActivated, this, &TrmDescripWidget::linkActivated);
    // A card may open before the tables it describes the terminal from
    // came: the description follows them and says it waits until then.
    m_tables = new TableWatch(describedTables(), [this] { followTables(); }, this);
    m_tables->sayOn(m_label);
}

const QByteArrayList& TrmDescripWidget::describedTables()
{
    static const QByteArrayList names = {"Trm", "org", "TrmType", "City", "Region", "Liability", "LiabilityType"};
    return names;
}

// The flag is dropped first: it belonged to the previous terminal. If the new one is unknown,
// updateDescrip leaves the label's old text in place.
void TrmDescripWidget::setTrmId(int trmId)
{
    m_trmId = trmId;
    m_outOfReach = false;
    updateDescrip();
}

namespace {

const TrmTableRow* trmRow(int trmId)
{
    DataModel* data = dataModel();
    StaticTableModel* tables = data ? data->staticTableModel.typed() : nullptr;
    const TrmTableModel* terminals = tables ? tables->trmTableModel.typed() : nullptr;
    return terminals ? terminals->table()->rowById(trmId) : nullptr;
}

} // namespace

bool TrmDescripWidget::isReachable(int trmId)
{
    return trmId > 0 && trmRow(trmId);
}

QString TrmDescripWidget::outOfReachText()
{
    return tr("Оборудование вне вашей зоны доступа");
}

void TrmDescripWidget::showOutOfReach(int trmId)
{
    m_trmId = trmId;
    // Keeps followTables from clearing this notice at the next table update; updateDescrip resets
    // the flag once the terminal's row is there.
    m_outOfReach = true;
    m_label->setText(QStringLiteral("<table cellspacing='3' ><tr>")
                     + pair(tr("<b>Номер оборудования:</b>"), QString::number(trmId))
                     + QStringLiteral("<td>") + outOfReachText().toHtmlEscaped()
                     + QStringLiteral("</td></tr></table>"));
}

QString TrmDescripWidget::descripHtml(int trmId)
{
    const TrmTableRow* trm = trmRow(trmId);
    if (!trm)
        return QString();
    // No null checks are needed here: trmRow found a row, which it can do only through an existing
    // data model and its tables.
    StaticTableModel* tables = dataModel()->staticTableModel.typed();
    const OrgTableRow* org = tables->orgTableModel ? tables->orgTableModel->table()->rowById(trm->orgId) : nullptr;
    const TrmTypeTableRow* type =
        tables->trmTypeTableModel ? tables->trmTypeTableModel->table()->rowById(trm->trmTypeId) : nullptr;
    const CityTableRow* city = tables->cityTableModel ? tables->cityTableModel->table()->rowById(trm->cityId) : nullptr;
    // The terminal's row leads to the region only through its city, so without a city there is no
    // region either.
    const RegionTableRow* region =
        city && tables->regionTableModel ? tables->regionTableModel->table()->rowById(city->region) : nullptr;

    QString html = QStringLiteral("<table cellspacing='3' >");
    html += QStringLiteral("<tr>");
    if (org) {
        // The id is filled in before the name is appended, so a "%1" inside a name stays as it is.
        // Organisation 7 gives the link "orgId=7", which linkActivated hands to LinkHandler.
        html += pair(tr("<b>Организация:</b>"), QStringLiteral("<a href='orgId=%1'>").arg(org->id) + text(org->name)
                                                      + QStringLiteral("</a>"));
    }
    if (type)
        html += pair(tr("<b>Модель оборудования:</b>"), text(type->name));
    if (region)
        html += pair(tr("<b>Область:</b>"), text(region->name));
    html += QStringLiteral("</tr><tr>");
    html += pair(tr("<b>УВР:</b>"), text(liabilityShortText(trm->liabilityId)));
    html += pair(tr("<b>Серийный номер:</b>"), text(trm->srnum));
    if (city)
        html += pair(tr("<b>Город:</b>"), text(city->name));
    html += QStringLiteral("</tr><tr>");
    html += emptyPair();
    html += pair(tr("<b>Номер на ПЦ:</b>"), text(trm->pcnum));
    html += pair(tr("<b>Адрес:</b>"), text(trm->cityAddr));
    html += QStringLiteral("</tr><tr>");
    html += emptyPair();
    // A terminal without a unit still fills these cells, which keeps the description in the third
    // column under the address.
    html += trm->wdha > 0 ? pair(tr("<b>WHDA:</b>"), QString::number(trm->wdha)) : emptyPair();
    html += pair(tr("<b>Описание:</b>"), text(trm->descrip));
    html += QStringLiteral("</tr></table>");
    return html;
}

void TrmDescripWidget::updateDescrip()
{
    const QString html = descripHtml(m_trmId);
    // An unknown terminal leaves what the label shows.
    if (!html.isEmpty()) {
        m_outOfReach = false;
        m_label->setText(html);
    }
}

void TrmDescripWidget::followTables()
{
    // A terminal the tables no longer hold (emptied at a login as another
    // user) shows nothing of what it was; one shown as out of reach keeps
    // saying so.
    if (descripHtml(m_trmId).isEmpty() && !m_outOfReach)
        m_label->clear();
    else
        updateDescrip();
}

void TrmDescripWidget::linkActivated(const QString& link)
{
    LinkHandler::decodeLink(this, link);
}
