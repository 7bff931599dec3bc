#include "TrmGridWidget.h"

#include "ListLoad.h"
#include "MoxSettings.h"
#include "MoxValueModels.h"
#include "MoxWidgetCreator.h"
#include "RootModel.h"
#include "ShellRegistry.h"
#include "ShownOnce.h"
#include "TipLabel.h"
#include "TrmStatusCvdh.h"
#include "TrmTableCvdh.h"
#include "TrmGridView.h"
#include "TrmGridViewModel.h"
#include "WindowOpeners.h"

#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QResizeEvent>
#include <QSplitter>

namespace {

// Index of "На сервисе", the filter of a page that has no saved one.
constexpr int DefaultFilterIndex = 1;
// The filter panel's width at a first start, where the page has room.
constexpr int DefaultFilterWidth = 200;

} // namespace

TrmGridWidget::TrmGridWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TrmGridWidget"));
    setWindowTitle(QStringLiteral("Мониторинг"));

    MoxWidgetCreator page(this, 0, 1);
    page.create(m_splitter);
    m_splitter->setObjectName(QStringLiteral("_splitter"));
    m_splitter->setOrientation(Qt::Horizontal);

    auto* filter = new QGroupBox(tr("Фильтр"), m_splitter);
    MoxWidgetCreator form(filter, 0, 2);
    form.addLabel(tr("Статус"));
    form.create(m_blockedCombo);
    m_blockedCombo->setObjectName(QStringLiteral("_blockedTrmWidget"));
    m_blockedCombo->setStyleSheet(QStringLiteral("QComboBox {}QComboBox::drop-down {}QComboBox::down-arrow "
                                                 "{image: url(:/Icon/arrow-down.png); width: 22px; }"));
    m_blockedCombo->addItem(QIcon(), tr("Все"), TrmGridViewModel::AllTerminals);
    m_blockedCombo->addItem(QIcon(), tr("На сервисе"), TrmGridViewModel::InService);
    m_blockedCombo->addItem(QIcon(), tr("Снят с сервиса"), TrmGridViewModel::OutOfService);
    form.addSpacerRow();
    m_blockedCombo->setCurrentIndex(DefaultFilterIndex);
    // The text overload of the signal is deprecated for pointer connections;
    // the slot ignores the text anyway.
    connect(m_blockedCombo, SIGNAL(currentIndexChanged(QString)), this, SLOT(filterEditTextChanged(QString)));
    m_splitter->addWidget(filter);

    m_view = new TrmGridView(this);
    m_view->setObjectName(QStringLiteral("_view"));
    m_model = new TrmGridViewModel(m_view);
    m_view->setModel(m_model);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &TrmGridWidget::viewDoubleClicked);
    m_splitter->addWidget(m_view);

    restoreSettings();

    // The tiles are the session's terminal table and their states: the
    // loads of both are said over them (the table's first), so that an
    // empty or grey page is never taken for what the server has.
    const QPointer<ListLoad> table = TrmTableCvdh::sessionTableLoad();
    const QPointer<ListLoad> states = TrmStatusCvdh::sessionStatesLoad();
    const auto show = [this, table, states] {
        const ListLoad* said = table && table->state() != ListLoad::Loaded ? table.data() : states.data();
        if (said)
            TipLabel::showLoadState(m_view, m_tipLabel, said->state(), said->error());
    };
    for (const ListLoad* load : {table.data(), states.data()}) {
        if (load)
            connect(load, &ListLoad::stateChanged, this, show);
    }
    show();

    if (DataModel* data = dataModel())
        m_trmIdChanged = data->trmIdTrmStateChanged;
    attach(m_trmIdChanged);
}

TrmGridWidget::~TrmGridWidget()
{
    MoxUserSettings settings;
    ShownOnce::saveIfShown(settings, settingsKey(m_splitter->objectName()), m_splitter, m_splitter->saveState());
    if (m_view)
        settings.setValue(settingsKey(m_view->objectName() + QStringLiteral("/cellSize")), m_view->cellSize());
    settings.setValue(settingsKey(m_blockedCombo->objectName()), m_blockedCombo->currentIndex());
}

QString TrmGridWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}

QSize TrmGridWidget::sizeHint() const
{
    // The splitter leaves the filter its minimum and gives the tiles the rest.
    const QSize hint = QWidget::sizeHint();
    const QWidget* filter = m_splitter->widget(0);
    if (!filter || !m_view || !layout())
        return hint;
    const QMargins margins = layout()->contentsMargins();
    const int width = margins.left() + filter->minimumSizeHint().width() + m_splitter->handleWidth()
                      + m_view->sizeHint().width() + margins.right();
    return QSize(qMax(hint.width(), width), hint.height());
}

void TrmGridWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout has sized the splitter by now.
    if (m_arrangesPanes)
        arrangePanes();
}

void TrmGridWidget::arrangePanes()
{
    QWidget* filter = m_splitter->widget(0);
    if (!filter || !m_view)
        return;
    const int handle = m_splitter->handleWidth();
    const int width = m_splitter->width();
    const int tile = m_view->sizeHint().width();
    const int filterLeast = filter->minimumSizeHint().width();
    if (width >= filterLeast + handle + tile) {
        m_splitter->setOrientation(Qt::Horizontal);
        const int filterWidth = qMax(filterLeast, qMin(DefaultFilterWidth, width - handle - tile));
        m_splitter->setSizes({filterWidth, width - handle - filterWidth});
    } else {
        // Beside the filter no tile would be whole: it goes above them,
        // as low as its lines allow.
        m_splitter->setOrientation(Qt::Vertical);
        const int filterHeight = filter->minimumSizeHint().height();
        m_splitter->setSizes({filterHeight, qMax(0, m_splitter->height() - handle - filterHeight)});
    }
}

TrmGridView* TrmGridWidget::view() const
{
    return m_view;
}

TrmGridViewModel* TrmGridWidget::model() const
{
    return m_model;
}

QString TrmGridWidget::settingsKey(const QString& child) const
{
    return objectName() + QLatin1Char('/') + child;
}

void TrmGridWidget::restoreSettings()
{
    MoxUserSettings settings;
    ShownOnce::watch(m_splitter);
    m_splitter->setSizes({DefaultFilterWidth, 1024});
    const QByteArray state = m_splitter->saveState();
    const QString splitterKey = settingsKey(m_splitter->objectName());
    m_splitter->restoreState(settings.value(splitterKey, state).toByteArray());
    // Without a saved state the dock may get far less than the page's hint
    // (the pages beside it need most of a 1280 screen): the panes follow
    // the page's size until the user places them.
    m_arrangesPanes = !settings.contains(splitterKey);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_arrangesPanes = false; });

    // The view refuses an empty tile and bounds the height, so a damaged
    // setting cannot reach its divisions.
    const QSize cellSize =
        settings.value(settingsKey(m_view->objectName() + QStringLiteral("/cellSize")), m_view->cellSize()).toSize();
    m_view->setCellSize(cellSize);

    bool ok = false;
    int index = settings.value(settingsKey(m_blockedCombo->objectName()), DefaultFilterIndex).toInt(&ok);
    if (!ok || index < 0 || index >= m_blockedCombo->count())
        index = DefaultFilterIndex;
    m_blockedCombo->setCurrentIndex(index);
}

void TrmGridWidget::filterEditTextChanged(const QString&)
{
    if (sender() != m_blockedCombo || !m_model)
        return;
    m_model->setStatusFilter(m_blockedCombo->currentData(Qt::UserRole).toInt());
}

void TrmGridWidget::viewDoubleClicked(const QModelIndex& index)
{
    const QAbstractItemModel* model = index.model();
    const int trmId = model && index.isValid()
        ? model->index(index.row(), TrmGridViewModel::IdColumn).data().toInt()
        : -1;
    if (trmId > 0)
        WindowOpeners::open(WindowKind::TrmCard, this, trmId, 0, Qt::ApplicationModal);
}

void TrmGridWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->model == m_trmIdChanged && m_view)
        m_view->viewport()->update();
}

void registerTrmGridWindows()
{
    ShellRegistry::setMonitoringFactory([](QWidget* parent) -> QWidget* { return new TrmGridWidget(parent); });
}
