#include "TrmEditWidget.h"

#include "CoordinateBox.h"
#include "KmxParams.h"
#include "KmxParamsPage.h"
#include "LiabilityShortText.h"
#include "MoxWidgetCreator.h"
#include "MoxWindowFit.h"
#include "ReplyWaiter.h"
#include "RootModel.h"
#include "ShownTextViews.h"
#include "StaticTableModel.h"
#include "TableWatch.h"
#include "TerminalProjects.h"
#include "TreeItem.h"
#include "TrmTableCvdh.h"
#include "VirtualDevHandler.h"
#include "WidgetTips.h"
#include "WindowOpeners.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>

#include <vector>

namespace {

constexpr int CoordinateDecimals = 8;
constexpr double MaxLatitude = 90.0;
constexpr double MaxLongitude = 180.0;
// What a new terminal carries in the fields the form does not show.
constexpr qint32 NewTrmSoftId = 1;
const QDate NewAssignDate(2000, 1, 1);

StaticTableModel* programTables()
{
    DataModel* data = dataModel();
    return data ? data->staticTableModel.typed() : nullptr;
}

// The rows of a replicated table, in table order; none while there is no
// model tree. Read them at once: the next change of the table frees them.
template<class M>
QList<typename M::TableType::RowType*> rowsOf(MoxTModelPtr<M> StaticTableModel::*member)
{
    StaticTableModel* tables = programTables();
    const M* model = tables ? (tables->*member).typed() : nullptr;
    return model ? model->table()->rows() : QList<typename M::TableType::RowType*>();
}

template<class M>
const typename M::TableType::RowType* rowById(MoxTModelPtr<M> StaticTableModel::*member, int id)
{
    StaticTableModel* tables = programTables();
    const M* model = tables ? (tables->*member).typed() : nullptr;
    return model ? model->table()->rowById(id) : nullptr;
}

// The id a combo holds for its choice; 0 without one.
int chosenId(const QComboBox* combo)
{
    return combo->currentIndex() >= 0 ? combo->currentData().toInt() : 0;
}

CoordinateBox* makeCoordinateBox(CoordinateBox* box, double limit)
{
    box->setDecimals(CoordinateDecimals);
    box->setRange(-limit, limit);
    return box;
}

} // namespace

TrmEditWidget::TrmEditWidget(QWidget* parent, int trmId)
    : QDialog(parent)
    , m_trmId(trmId)
    , m_waiter(new ReplyWaiter(this))
{
    setObjectName(QStringLiteral("TrmEditWidget"));
    m_kindKnown = trmId == 0;

    MoxWidgetCreator outer(this, 0, 1);
    outer.create(m_tabs);
    m_propertiesPage = createPropertiesPage();
    m_tabs->addTab(m_propertiesPage, tr("Свойства"));

    auto* buttonRow = outer.create<QWidget>();
    MoxWidgetCreator buttons(buttonRow, 0, 10);
    buttons.addSpacer();
    m_okButton = buttons.addPushButton(tr("&ОК"));
    m_closeButton = buttons.addPushButton(tr("&Закрыть"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &TrmEditWidget::request);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);

    // The page is built in any case, so that what is sent reads the same
    // fields; only a unit whose limits the server already keeps shows it.
    m_kmxPage = new KmxParamsPage(this);
    m_kmxPage->hide();

    // The projects come with the tables' choices: "&ОК" waits for both.
    TerminalProjects* projects = TerminalProjects::current();
    projects->load();
    m_tables = new TableWatch({"Trm", "org", "Contract", "Liability", "LiabilityType", "TrmType", "Region", "City"},
                              [this] { fillFromTables(); }, this);
    m_tables->alsoWaitFor([projects = QPointer<TerminalProjects>(projects)] {
        return projects ? TableWatch::State(projects->state()) : TableWatch::Loaded;
    });
    connect(projects, &TerminalProjects::changed, m_tables, &TableWatch::refill);
    m_tables->sayOn(this);
    m_tables->holdBack(m_okButton);
    for (QComboBox* combo :
         {m_projectCombo, m_orgCombo, m_contractCombo, m_liabilityCombo, m_modelCombo, m_regionCombo, m_cityCombo})
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TrmEditWidget::widgetChanged);

    m_waiter->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);
    m_waiter->setShortReply(ReplyWaiter::ShortReply::EndWait);
    connect(m_waiter, &ReplyWaiter::replied, this, &TrmEditWidget::takeResultCode);
    connect(m_waiter, &ReplyWaiter::repliedEmpty, this, &TrmEditWidget::stopWaiting);
    connect(m_waiter, &ReplyWaiter::timedOut, this, &TrmEditWidget::showNoReply);
}

void TrmEditWidget::fillFromTables()
{
    takeStoredRow();
    // Refilled quietly: only the user's own choices are recorded.
    std::vector<QSignalBlocker> quiet;
    for (QComboBox* combo :
         {m_projectCombo, m_orgCombo, m_contractCombo, m_liabilityCombo, m_modelCombo, m_regionCombo, m_cityCombo})
        quiet.emplace_back(combo);
    fillProjects();
    fillOrganisations();
    fillContracts(chosenId(m_orgCombo));
    fillLiabilities(chosenId(m_contractCombo));
    fillModels();
    fillRegions();
    fillCities(chosenId(m_regionCombo));
    // Choices that came after the dialog was shown widen it as at its show.
    if (m_sizedForChoices)
        MoxWindowFit::growToHint(this);
}

void TrmEditWidget::takeStoredRow()
{
    if (m_kindKnown)
        return;
    // An id the terminal table does not hold once it came is a new
    // terminal's; until then the dialog cannot tell, and waits.
    if (const TrmTableRow* stored = rowById(&StaticTableModel::trmTableModel, m_trmId)) {
        m_stored = *stored;
        m_kindKnown = true;
        showStoredValues();
        showKmxPage();
    } else if (TableWatch::tableState("Trm") == TableWatch::Loaded) {
        m_kindKnown = true;
    }
}

void TrmEditWidget::showKmxPage()
{
    const bool hasUnit = m_stored && m_stored->wdha >= 1;
    const QString storedParams = hasUnit ? QString(m_stored->kmxParams) : QString();
    m_kmxPage->setParamsText(storedParams);
    if (hasUnit && !KmxParams::items(storedParams).isEmpty() && !isKmxTabShown())
        m_tabs->addTab(m_kmxPage, tr("Параметры KMX"));
}

void TrmEditWidget::showEvent(QShowEvent* event)
{
    // Wide enough for the longest choice, where Qt's first size stops at two
    // thirds of the screen; never past the screen. The combo boxes know
    // their choices' width once shown, before the dialog's own show event.
    if (!m_sizedForChoices) {
        m_sizedForChoices = true;
        MoxWindowFit::growToHint(this);
    }
    QDialog::showEvent(event);
}

bool TrmEditWidget::runModal(QWidget* parent, int trmId)
{
    // On the heap: should the parent go while the dialog runs, it deletes
    // the dialog as a child and the guard sees that.
    QPointer<TrmEditWidget> dialog = new TrmEditWidget(parent, trmId);
    const int result = dialog->exec();
    const bool accepted = dialog && result == QDialog::Accepted;
    delete dialog;
    return accepted;
}

QWidget* TrmEditWidget::createPropertiesPage()
{
    auto* page = new QWidget(this);
    MoxWidgetCreator grid(page, 0, 2);
    grid.addLabel(tr("Проект"));
    grid.create(m_projectCombo);
    grid.addLabel(tr("Организация"));
    grid.create(m_orgCombo);
    grid.addLabel(tr("Контракт"));
    grid.create(m_contractCombo);
    grid.addLabel(tr("Условия выполнения работ"));
    grid.create(m_liabilityCombo);
    grid.addHLine(2);
    grid.addLabel(tr("Модель"));
    grid.create(m_modelCombo);
    grid.addHLine(2);
    grid.addLabel(tr("Серийный номер банкомата"));
    grid.create(m_serialEdit);
    grid.addLabel(tr("Номер на ПЦ"));
    grid.create(m_pcNumberEdit);
    grid.addHLine(2);
    grid.addLabel(tr("Область"));
    grid.create(m_regionCombo);
    QLabel* cityLabel = grid.addLabel(tr("<a href='CityTableWidget'>Город</a>"));
    grid.create(m_cityCombo);
    grid.addLabel(tr("Адрес"));
    grid.create(m_addressEdit);
    grid.addLabel(tr("Описание"));
    grid.create(m_descriptionEdit);
    grid.addLabel(tr("Широта"));
    makeCoordinateBox(grid.create(m_latitudeBox), MaxLatitude);
    grid.addLabel(tr("Долгота"));
    makeCoordinateBox(grid.create(m_longitudeBox), MaxLongitude);
    grid.addHLine(2);
    grid.addLabel(tr("WDID"));
    grid.create(m_wdhaBox);
    grid.addHLine(2);
    grid.addLabel(tr("Снят с сервиса"));
    grid.create(m_blockedBox);

    cityLabel->setTextFormat(Qt::RichText);
    cityLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(cityLabel, &QLabel::linkActivated, this, &TrmEditWidget::cityLinkActivated);
    m_serialEdit->setMaxLength(NumberMaxLength);
    m_pcNumberEdit->setMaxLength(NumberMaxLength);
    m_addressEdit->setMaxLength(AddressMaxLength);
    m_descriptionEdit->setMaxLength(DescriptionMaxLength);
    m_wdhaBox->setRange(0, WdhaMax);
    return page;
}

void TrmEditWidget::fillProjects()
{
    const TerminalProjects* known = TerminalProjects::current();
    m_projectCombo->clear();
    for (const auto& project : known->projects())
        m_projectCombo->addItem(project.second, project.first);
    // Only the user's choice or the terminal's own project is chosen: a
    // terminal without one, or with one the list does not offer, is never
    // moved into a project the user did not choose.
    ShownText::fitCombo(m_projectCombo);
    choose(m_projectCombo, wanted(m_projectCombo));
    const bool none = known->state() == TerminalProjects::Loaded && known->projects().isEmpty();
    m_projectCombo->setPlaceholderText(none ? noProjectText() : QString());
}

QString TrmEditWidget::noProjectText()
{
    return noTerminalProjectText();
}

void TrmEditWidget::fillOrganisations()
{
    m_orgCombo->clear();
    // An edit keeps the terminal with its organisation.
    for (const OrgTableRow* org : rowsOf(&StaticTableModel::orgTableModel)) {
        if (!m_stored || org->id == m_stored->orgId)
            m_orgCombo->addItem(org->name, org->id);
    }
    ShownText::fitCombo(m_orgCombo);
    choose(m_orgCombo, wanted(m_orgCombo));
}

void TrmEditWidget::fillModels()
{
    m_modelCombo->clear();
    for (const TrmTypeTableRow* type : rowsOf(&StaticTableModel::trmTypeTableModel))
        m_modelCombo->addItem(type->name, type->id);
    ShownText::fitCombo(m_modelCombo);
    choose(m_modelCombo, wanted(m_modelCombo));
}

void TrmEditWidget::fillRegions()
{
    m_regionCombo->clear();
    for (const RegionTableRow* region : rowsOf(&StaticTableModel::regionTableModel))
        m_regionCombo->addItem(region->name, region->id);
    ShownText::fitCombo(m_regionCombo);
    choose(m_regionCombo, wanted(m_regionCombo));
}

void TrmEditWidget::fillContracts(int orgId)
{
    m_contractCombo->clear();
    for (const ContractTableRow* contract : rowsOf(&StaticTableModel::contractTableModel)) {
        if (contract->orgId == orgId)
            m_contractCombo->addItem(contract->number, contract->id);
    }
    ShownText::fitCombo(m_contractCombo);
    choose(m_contractCombo, wanted(m_contractCombo));
}

void TrmEditWidget::fillLiabilities(int contractId)
{
    m_liabilityCombo->clear();
    for (const LiabilityTableRow* terms : rowsOf(&StaticTableModel::liabilityTableModel)) {
        if (terms->contractId != contractId)
            continue;
        const QString text = liabilityShortText(terms->id);
        if (!text.isEmpty())
            m_liabilityCombo->addItem(text, terms->id);
    }
    ShownText::fitCombo(m_liabilityCombo);
    choose(m_liabilityCombo, wanted(m_liabilityCombo));
}

void TrmEditWidget::fillCities(int regionId)
{
    m_cityCombo->clear();
    for (const CityTableRow* city : rowsOf(&StaticTableModel::cityTableModel)) {
        if (city->region == regionId)
            m_cityCombo->addItem(city->name, city->id);
    }
    ShownText::fitCombo(m_cityCombo);
    choose(m_cityCombo, wanted(m_cityCombo));
}

TrmEditWidget::Choice TrmEditWidget::wanted(const QComboBox* combo) const
{
    const auto chosen = m_chosen.constFind(combo);
    return chosen != m_chosen.cend() ? *chosen : storedChoice(combo);
}

TrmEditWidget::Choice TrmEditWidget::storedChoice(const QComboBox* combo) const
{
    if (!m_stored)
        return Choice();
    if (combo == m_projectCombo)
        return m_stored->project_id != 0 ? Choice(m_stored->project_id) : Choice();
    if (combo == m_orgCombo)
        return m_stored->orgId;
    if (combo == m_liabilityCombo)
        return m_stored->liabilityId;
    if (combo == m_modelCombo)
        return m_stored->trmTypeId;
    if (combo == m_cityCombo)
        return m_stored->cityId;
    // The contract of the terminal's service terms, the region of its city:
    // known once their tables came.
    if (combo == m_contractCombo) {
        const LiabilityTableRow* terms = rowById(&StaticTableModel::liabilityTableModel, m_stored->liabilityId);
        return terms ? Choice(terms->contractId) : Choice();
    }
    if (combo == m_regionCombo) {
        const CityTableRow* city = rowById(&StaticTableModel::cityTableModel, m_stored->cityId);
        return city ? Choice(city->region) : Choice();
    }
    return Choice();
}

void TrmEditWidget::choose(QComboBox* combo, const Choice& id)
{
    combo->setCurrentIndex(id ? combo->findData(*id) : -1);
}

void TrmEditWidget::showStoredValues()
{
    if (!m_stored)
        return;
    m_serialEdit->setText(m_stored->srnum);
    m_pcNumberEdit->setText(m_stored->pcnum);
    m_addressEdit->setText(m_stored->cityAddr);
    m_descriptionEdit->setText(m_stored->descrip);
    m_latitudeBox->showCoordinate(double(m_stored->lat));
    m_longitudeBox->showCoordinate(double(m_stored->lon));
    m_wdhaBox->setValue(m_stored->wdha);
    m_blockedBox->setChecked(m_stored->blocked);
}

bool TrmEditWidget::isWaiting() const
{
    return m_waiter->isWaiting();
}

bool TrmEditWidget::isKmxTabShown() const
{
    return m_tabs->indexOf(m_kmxPage) >= 0;
}

void TrmEditWidget::widgetChanged()
{
    auto* source = qobject_cast<QComboBox*>(sender());
    if (!source)
        return;
    // The user's choice outlives a refill of its table.
    m_chosen[source] = source->currentIndex() >= 0 ? Choice(chosenId(source)) : Choice();
    // The dependent combo is refilled quietly and left without a choice, so
    // that a stale contract or city is never sent with a new organisation or
    // region; the combo below it keeps its items until a choice is made.
    QComboBox* dependent = nullptr;
    if (source == m_orgCombo)
        dependent = m_contractCombo;
    else if (source == m_contractCombo)
        dependent = m_liabilityCombo;
    else if (source == m_regionCombo)
        dependent = m_cityCombo;
    if (!dependent)
        return;
    m_chosen[dependent] = Choice();
    const QSignalBlocker blocker(dependent);
    if (dependent == m_contractCombo)
        fillContracts(chosenId(m_orgCombo));
    else if (dependent == m_liabilityCombo)
        fillLiabilities(chosenId(m_contractCombo));
    else
        fillCities(chosenId(m_regionCombo));
}

QComboBox* TrmEditWidget::firstUnchosen() const
{
    for (QComboBox* combo :
         {m_orgCombo, m_projectCombo, m_contractCombo, m_liabilityCombo, m_regionCombo, m_cityCombo}) {
        if (combo->currentIndex() < 0)
            return combo;
    }
    return nullptr;
}

QString TrmEditWidget::kmxParamsToSend() const
{
    // The stored wdha decides, not the one typed: a unit set up only now has
    // no limits on the server yet.
    if (!m_stored || m_stored->wdha < 1)
        return QString();
    // Limits the user was not shown are not the user's to change.
    if (!isKmxTabShown())
        return m_stored->kmxParams;
    return m_kmxPage->paramsText();
}

TrmTableRow TrmEditWidget::rowToSend() const
{
    TrmTableRow row;
    if (m_stored) {
        // An edit changes what the form shows and nothing else: the fields
        // the server keeps beyond it (internal number, software, dates,
        // creator, owner, rights) go back as they came.
        row = *m_stored;
    } else {
        row.trmSoftId = NewTrmSoftId;
        row.assignts = QDateTime(NewAssignDate, QTime(0, 0));
    }
    row.project_id = chosenId(m_projectCombo);
    row.orgId = chosenId(m_orgCombo);
    row.liabilityId = chosenId(m_liabilityCombo);
    row.trmTypeId = chosenId(m_modelCombo);
    row.srnum = m_serialEdit->text();
    row.pcnum = m_pcNumberEdit->text();
    row.cityId = chosenId(m_cityCombo);
    row.cityAddr = m_addressEdit->text();
    row.descrip = m_descriptionEdit->text();
    // A coordinate the user left alone goes back as stored, also one that
    // is no number or lies beyond the field's range.
    row.lat = m_latitudeBox->valueToSend(m_stored ? m_stored->lat : 0.0f);
    row.lon = m_longitudeBox->valueToSend(m_stored ? m_stored->lon : 0.0f);
    row.wdha = m_wdhaBox->value();
    row.blocked = m_blockedBox->isChecked();
    row.kmxParams = kmxParamsToSend();
    return row;
}

void TrmEditWidget::request()
{
    // Nothing goes before the choices came (nor as a new terminal before
    // the dialog knows it edits none).
    if (isWaiting() || m_tables->state() != TableWatch::Loaded || !m_kindKnown)
        return;
    if (m_projectCombo->count() == 0) {
        // No project is open to the user, so nothing filled in could be
        // sent: say so first rather than ask for a choice there is none of.
        m_tabs->setCurrentWidget(m_propertiesPage);
        m_projectCombo->setFocus(Qt::OtherFocusReason);
        showWidgetTip(m_projectCombo, noProjectText());
        return;
    }
    if (QComboBox* missing = firstUnchosen()) {
        m_tabs->setCurrentWidget(m_propertiesPage);
        refuseRequiredField(missing);
        return;
    }
    const TrmTableRow row = rowToSend();
    const bool sent = m_stored ? TrmTableCvdh::sendReqEdit(row) : TrmTableCvdh::sendReqAdd(row);
    setEnabled(false);
    m_waiter->wait(sent, KelcDev::TrmTable, {TrmTableCvdh::ResEdit, TrmTableCvdh::ResAdd});
}

void TrmEditWidget::cityLinkActivated(const QString& link)
{
    Q_UNUSED(link)
    // The editor runs modally: the dictionary must be modal too to be usable.
    WindowOpeners::open(WindowKind::CityTableWindow, this, 0, 0, Qt::ApplicationModal);
}

void TrmEditWidget::takeResultCode(int code)
{
    stopWaiting();
    if (code == 0)
        accept();
    else
        showReplyErrorTip(this, code);
}

void TrmEditWidget::showNoReply()
{
    stopWaiting();
    showErrorCodeTip(this, 2);
}

void TrmEditWidget::stopWaiting()
{
    m_waiter->stop();
    setEnabled(true);
}
