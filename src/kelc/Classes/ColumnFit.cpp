#include "ColumnFit.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>

ColumnFit::ColumnFit(QAbstractItemView* view, QHeaderView* header, const QList<int>& columns)
    : QObject(view)
    , m_view(view)
    , m_header(header)
    , m_columns(columns)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ColumnFit::fitNow);
}

ColumnFit* ColumnFit::attach(QAbstractItemView* view, QHeaderView* header, const QList<int>& columns)
{
    auto* fit = new ColumnFit(view, header, columns);
    connect(header, &QHeaderView::sectionResized, fit, [fit](int logical) { fit->sectionResized(logical); });
    if (QAbstractItemModel* model = view->model()) {
        connect(model, &QAbstractItemModel::modelReset, fit, &ColumnFit::schedule);
        connect(model, &QAbstractItemModel::layoutChanged, fit, &ColumnFit::schedule);
        connect(model, &QAbstractItemModel::rowsInserted, fit, &ColumnFit::schedule);
        // Values filling rows already there (a page that arrives) are
        // measured at most twice a second: a live feed must not measure
        // the view again and again.
        connect(model, &QAbstractItemModel::dataChanged, fit, [fit] {
            if (!fit->m_timer.isActive())
                fit->m_timer.start(ValuesDelay);
        });
    }
    if (auto* tree = qobject_cast<QTreeView*>(view))
        connect(tree, &QTreeView::expanded, fit, &ColumnFit::schedule);
    // The room is known once the view is laid out on the screen.
    fit->m_viewport = view->viewport();
    fit->m_viewport->installEventFilter(fit);
    fit->schedule();
    return fit;
}

bool ColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    // A view that gains room gives it to a column that had too little.
    // Compared with the viewport kept at the start: while the view is being
    // destroyed its viewport still gets events, and the view is no longer
    // one to ask.
    if (watched == m_viewport
        && (event->type() == QEvent::Show || (event->type() == QEvent::Resize && m_roomShort)))
        schedule();
    return QObject::eventFilter(watched, event);
}

bool ColumnFit::wanted(int logical) const
{
    return (m_columns.isEmpty() || m_columns.contains(logical)) && !m_userSized.contains(logical)
           && m_header->sectionResizeMode(logical) == QHeaderView::Interactive && !m_header->isSectionHidden(logical)
           && !(m_header->stretchLastSection() && m_header->visualIndex(logical) == m_header->count() - 1);
}

void ColumnFit::sectionResized(int logical)
{
    // The last section follows the view's width when it stretches: that
    // is no choice of the user's.
    if (m_fitting || (m_header->stretchLastSection() && m_header->logicalIndex(m_header->count() - 1) == logical))
        return;
    m_userSized.insert(logical);
}

void ColumnFit::schedule()
{
    // Rows come in bursts; one measure after the burst is enough.
    if (!m_timer.isActive() || m_timer.remainingTime() > 0)
        m_timer.start(0);
}

int ColumnFit::neededLength() const
{
    // A stretching last section takes what is left; it needs its title.
    int length = 0;
    for (int logical = 0; logical < m_header->count(); ++logical) {
        if (m_header->isSectionHidden(logical))
            continue;
        const bool stretching =
            m_header->stretchLastSection() && m_header->visualIndex(logical) == m_header->count() - 1;
        length += stretching ? m_header->sectionSizeHint(logical) : m_header->sectionSize(logical);
    }
    return length;
}

void ColumnFit::fitNow()
{
    if (!m_view->model() || !m_view->isVisible())
        return;
    // A column may take up to two thirds of the view: its neighbours keep
    // a part of the room at least.
    const int viewWidth = m_view->viewport()->width();
    const int room = qMax(m_header->minimumSectionSize(), viewWidth * 2 / 3);
    m_fitting = true;
    m_roomShort = false;
    QHash<int, int> wantedWidths;
    // What the fitted columns would take whole beside the others.
    int wholeLength = neededLength();
    for (int logical = 0; logical < m_header->count(); ++logical) {
        if (!wanted(logical))
            continue;
        // The rows measured are those the view would lay out itself: a
        // bounded number, whatever the model holds.
        const int content = m_view->sizeHintForColumn(logical);
        const int width = qMax(content, m_header->sectionSizeHint(logical));
        wholeLength += width - m_header->sectionSize(logical);
        m_roomShort = m_roomShort || width > room;
        wantedWidths.insert(logical, qMin(room, width));
        // A column too narrow for what it shows widens.
        if (wantedWidths.value(logical) > m_header->sectionSize(logical))
            m_header->resizeSection(logical, wantedWidths.value(logical));
    }
    // A first width wider than needed is kept while all columns fit; when
    // they do not, such columns give their spare room back.
    if (neededLength() > viewWidth) {
        for (auto it = wantedWidths.cbegin(); it != wantedWidths.cend(); ++it) {
            if (m_header->sectionSize(it.key()) > it.value())
                m_header->resizeSection(it.key(), it.value());
        }
    }
    m_fitting = false;
    m_rowsMeasured = m_rowsMeasured || m_view->model()->rowCount(m_view->rootIndex()) > 0;
    if (wholeLength > viewWidth)
        emit roomWanted(wholeLength - viewWidth);
}
