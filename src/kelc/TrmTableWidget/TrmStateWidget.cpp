/*
 * Shows the devices of one terminal as a grid of coloured labels and keeps them current. The
 * constructor builds the labels, fills them once and then attaches to the data model's notice of
 * changed terminal states. Each notice carries a terminal id, and a match with the panel's own id
 * leads to a full redraw from the terminal's state word and its table of change times. Labels are
 * stored by device code, so the order on screen is independent of the order of the redraw.
 */
#include "TrmStateWidget.h"

#include "MoxWidgetCreator.h"
#include "RootModel.h"
#include "ShellHelpers.h"
#include "TrmListModel.h"
#include "TrmStateText.h"

#include <QLabel>

namespace {

// Four devices per row, doors and sensors first.
constexpr int LabelOrder[] = {TrmDevice::SFD,  TrmDevice::SRD, TrmDevice::AS,   TrmDevice::SHD,
                              TrmDevice::PWAC, TrmDevice::PWDC, TrmDevice::CR,  TrmDevice::CP,
                              TrmDevice::JP,   TrmDevice::PP,  TrmDevice::DSP,  TrmDevice::DPS,
                              TrmDevice::LCD,  TrmDevice::OD,  TrmDevice::TRM,  TrmDevice::DSPC};
// The 16 codes above give four rows, with a new row begun after labels 4, 8, 12 and 16.
constexpr int LabelsPerRow = 4;
// Shown for every device while the watchdog is not ONLINE: its report is
// not current.
const QColor StaleColor(0xCC, 0xCC, 0xCC);

void setBackground(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(color, Qt::SolidPattern));
    label->setPalette(palette);
}

} // namespace

TrmStateWidget::TrmStateWidget(QWidget* parent, int trmId)
    : QGroupBox(parent)
    , m_trmId(trmId)
{
    if (RootModel* root = rootModelPtr.typed())
        m_data = root->dataModel;
    setObjectName(QStringLiteral("TrmStateWidget"));
    setTitle(tr("Состояние"));

    MoxWidgetCreator creator(this, 0, 10);
    creator.setContentsMargins(3, 3, 3, 3);
    creator.setSpacing(2);
    int placed = 0;
    for (int code : LabelOrder) {
        QLabel* label = creator.addLabel(1, Qt::AlignLeft | Qt::AlignTop);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setFrameShape(QFrame::Box);
        // Without this a QLabel does not paint its Window brush, and the colours from
        // setBackground() would not be seen.
        label->setAutoFillBackground(true);
        setBackground(label, Qt::white);
        m_labels[size_t(code)] = label;
        if (++placed % LabelsPerRow == 0)
            creator.newRow();
    }

    // Filled before attaching, because a notice comes only with a later change and the panel would
    // stay blank until then.
    refresh();
    if (DataModel* data = m_data.typed())
        attach(data->trmIdTrmStateChanged);
}

TrmStateWidget::~TrmStateWidget() = default;

QLabel* TrmStateWidget::label(int code) const
{
    return code >= 0 && code < TrmDevice::Count ? m_labels[size_t(code)] : nullptr;
}

void TrmStateWidget::refresh()
{
    DataModel* data = m_data.typed();
    TrmListModel* list = data ? data->trmListModelPtr.typed() : nullptr;
    ChangedTrmStateContainerModel* times = data ? data->changedTrmStateContainerModel.typed() : nullptr;
    // Without the terminal list or the change times the labels keep what they last showed.
    if (!list || !times)
        return;
    TrmModel* trm = list->findOrCreateTrm(m_trmId).typed();
    const TrmChangeTimes& changes = times->container().trmTimes(m_trmId);
    const TrmState state = trm->trmState->value();
    const bool online = state.watchDog() == 1;

    for (int code = TrmDevice::First; code <= TrmDevice::Last; ++code) {
        QLabel* label = m_labels[size_t(code)];
        // A code left out of LabelOrder has a null entry in the array and is skipped.
        if (!label)
            continue;
        const QString text = trmDeviceName(code) + QStringLiteral(": ") + trmDeviceText(state, code);
        const quint32 t = ChangedTrmStateContainer::changeTime(changes, code);
        // A change time of 0 counts as no time known: the second line of the label stays empty
        // instead of showing the start of 1970.
        const QString when = t ? dateTimeText(QDateTime::fromSecsSinceEpoch(qint64(t)).toLocalTime()) : QString();
        label->setText(text + QLatin1Char('\n') + when);
        label->setToolTip(text + tr("\nИзменен: ") + when);
        // The watchdog affects only the colour; the text keeps showing the last decoded state even
        // when the label is grey.
        setBackground(label, online ? QColor::fromRgba(trmDeviceColor(state, code)) : StaleColor);
    }
}

void TrmStateWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    DataModel* data = m_data.typed();
    if (!data || event->type != MOX_MODEL_CHANGED || !(event->model == data->trmIdTrmStateChanged))
        return;
    // The notice is shared by all terminals, so its value is compared first to spare a redraw for
    // the others.
    if (data->trmIdTrmStateChanged->value() == m_trmId)
        refresh();
}
