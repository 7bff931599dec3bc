#include "OrgPropWidget.h"

#include "CardGeometry.h"
#include "CardWindow.h"
#include "ContractWidget.h"
#include "DictionaryRows.h"
#include "LiabilityWidget.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "ShownTextViews.h"
#include "StaticTableModel.h"
#include "TableWatch.h"
#include "UserTableWidget.h"
#include "UserViewModel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>

namespace {

const QString WindowName = QStringLiteral("OrgPropWidget");
const QString ValueStyleSheet = QStringLiteral("QLabel { background-color: #FFFFFF; }");

// A value of the strip: names and contacts come from the server, so they are
// shown as typed, never as rich text, and the user may copy them.
QLabel* newValueLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setStyleSheet(ValueStyleSheet);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFrameShape(QFrame::Box);
    ShownText::wrapLabel(label);
    return label;
}

} // namespace

OrgPropWidget::OrgPropWidget(QWidget* parent, int orgId)
    : QMainWindow(parent)
    , m_orgId(orgId)
{
    setObjectName(WindowName);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(cardGeometry(screen->geometry()));

    CardWindow::addMenuBar(this);

    auto* central = new QWidget(this);
    setCentralWidget(central);
    MoxWidgetCreator grid(central, 0, 1);
    grid.setSpacing(2);
    auto* strip = new QWidget(central);
    createStrip(strip);
    grid.addWidget(strip);

    m_tabs = new QTabWidget(central);
    grid.addWidget(m_tabs);
    m_usersTab = new UserTableWidget(m_tabs, Qt::WindowFlags());
    m_usersTab->viewModel()->setOrgFilter(orgId);
    m_tabs->addTab(m_usersTab, m_usersTab->windowTitle());
    m_contractsTab = new ContractWidget(m_tabs, orgId);
    m_tabs->addTab(m_contractsTab, m_contractsTab->windowTitle());
    m_termsTab = new LiabilityWidget(m_tabs, orgId);
    m_tabs->addTab(m_termsTab, m_termsTab->windowTitle());

    MoxUserSettings settings;
    settings.restoreWidgetGeometry(this);
    settings.restoreWidgetState(this);
    CardWindow::restoreTab(m_tabs, settings);
}

OrgPropWidget::~OrgPropWidget()
{
    MoxUserSettings settings;
    CardWindow::saveTab(m_tabs, settings);
    settings.saveWidgetState(this);
    settings.saveWidgetGeometry(this);
}

void OrgPropWidget::createStrip(QWidget* strip)
{
    MoxWidgetCreator grid(strip, 0, 10);
    grid.addLabel(tr("Организация"));
    m_nameLabel = newValueLabel(strip);
    grid.addWidget(m_nameLabel);
    grid.addLabel(tr("Тел"));
    m_phoneLabel = newValueLabel(strip);
    grid.addWidget(m_phoneLabel);
    grid.addLabel(tr("eMail"));
    m_emailLabel = newValueLabel(strip);
    grid.addWidget(m_emailLabel);
    grid.addLabel(tr("www"));
    m_siteLabel = newValueLabel(strip);
    grid.addWidget(m_siteLabel);

    // The card may open before the organisations came: the strip follows
    // their table and says it waits until then.
    m_orgTable = new TableWatch({"org"}, [this] { fillStrip(); }, this);
    m_orgTable->sayOn(m_nameLabel);
}

void OrgPropWidget::fillStrip()
{
    // An organisation the table does not hold (or no longer: emptied at a
    // login as another user) leaves the strip empty; the tabs still show
    // what their pages find for the id.
    const auto org = DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::orgTableModel), m_orgId);
    m_nameLabel->setText(org ? ShownText::wrappable(org->name, ShownText::MaxFieldLength) : QString());
    m_phoneLabel->setText(org ? ShownText::wrappable(org->phone, ShownText::MaxFieldLength) : QString());
    m_emailLabel->setText(org ? ShownText::wrappable(org->email, ShownText::MaxFieldLength) : QString());
    m_siteLabel->setText(org ? ShownText::wrappable(org->site, ShownText::MaxFieldLength) : QString());
}

void OrgPropWidget::actionTriggeredSlot(bool checked)
{
    Q_UNUSED(checked)
}

void OrgPropWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    // Other keys stop here: the card has no keys of its own to pass on.
}

void OrgPropWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    // The strip follows its table through its watch; the pages follow
    // their own tables.
    Q_UNUSED(event)
}
