/*
 * Shows a tooltip-styled label in the lower left corner of its parent, saying how a load stands. A
 * load's state reaches showLoadState(), which makes the label on first use and then hides it or
 * gives it a text through present(). Showing and hiding both pass through setVisible(), which only
 * notes the wish; sayOneState() then picks the one tip to be seen among those sharing a parent. An
 * event filter on the parent and its viewport keeps the tip in its corner.
 */
#include "TipLabel.h"

#include "ListLoad.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <QTextDocument>
#include <QToolTip>

TipLabel::TipLabel(QWidget* parent)
    : QLabel(parent, Qt::BypassGraphicsProxyWidget)
{
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    // Lets the style settle the font and palette before its metrics are read below.
    ensurePolished();
    setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
    setFrameStyle(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft);
    setIndent(1);
    setWindowOpacity(style()->styleHint(QStyle::SH_ToolTipLabel_Opacity, nullptr, this) / 255.0);
    QFont labelFont = font();
    labelFont.setPointSize(10);
    setFont(labelFont);
    // The room changes with the parent's size and, on a scrolled view, with
    // the scroll bars that take a part of it as rows come.
    if (parent) {
        parent->installEventFilter(this);
        if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(parent))
            scrolled->viewport()->installEventFilter(this);
    }
    show();
}

TipLabel::~TipLabel() = default;

QString TipLabel::stateText(State state)
{
    switch (state) {
    case Loading:
        return QCoreApplication::translate("TipLabel", "Загрузка ...");
    case NoAnswer:
        return QCoreApplication::translate("TipLabel", "Не отвечает");
    case Loaded:
        return QCoreApplication::translate("TipLabel", "Загруженно");
    case Refused:
        break;
    }
    return QCoreApplication::translate("TipLabel", "Статус: %1").arg(int(state));
}

QString TipLabel::refusalText(int error)
{
    return QCoreApplication::translate("TipLabel", "Ошибка %1").arg(error);
}

// The connection ends with context or load. Until then the lambda uses parent as a bare pointer
// and label by reference, so both must live at least as long as context.
void TipLabel::followLoad(const ListLoad* load, QObject* context, QWidget* parent, QPointer<TipLabel>& label)
{
    const auto show = [load, parent, &label](int state) { showLoadState(parent, label, state, load->error()); };
    QObject::connect(load, &ListLoad::stateChanged, context, show);
    // The signal tells only of later changes; the state the load is already in has to be shown
    // here.
    show(load->state());
}

QString TipLabel::shownText(const TipLabel* label)
{
    // Goes by the wish, not by visibility: a tip that gives way to a worse one, or whose window is
    // not on the screen yet, still reports its text.
    return label && label->m_wanted ? label->text() : QString();
}

void TipLabel::showLoadState(QWidget* parent, QPointer<TipLabel>& label, int state, int error)
{
    // The state comes as a plain int; an unknown number is dropped before a label is made for it.
    if (state != Loading && state != NoAnswer && state != Loaded && state != Refused)
        return;
    if (!label)
        label = new TipLabel(parent);
    if (state == Loaded)
        label->hide();
    else if (state == Refused)
        label->showText(refusalText(error));
    else
        label->setState(State(state));
}

void TipLabel::setState(State state)
{
    // Hiding the label once loaded is the owner's call.
    const Severity severity = state == Loading ? SaysLoading : state == NoAnswer ? SaysNoAnswer : SaysOther;
    present(stateText(state), severity);
}

void TipLabel::showText(const QString& text)
{
    present(text, SaysOther);
}

void TipLabel::present(const QString& text, Severity severity)
{
    // Set before show(), which compares the severities of the parent's tips.
    m_severity = severity;
    setWordWrap(Qt::mightBeRichText(text));
    // Tips carry server texts too: shown as they are, never as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    const QFontMetrics metrics(font());
    // The width always gets one spare pixel. With a descent of 2, an ascent of 11 adds one to the
    // height too, an ascent of 10 does not.
    QSize extra(1, 0);
    // Fonts of this shape clip their descenders without one more pixel.
    if (metrics.descent() == 2 && metrics.ascent() >= 11)
        ++extra.rheight();
    resize(sizeHint() + extra);
    show();
    // A tip already visible gets no show event, so a text that changed its height is placed here,
    // after the resize.
    placeTip();
}

void TipLabel::setVisible(bool visible)
{
    m_wanted = visible;
    sayOneState();
}

// Looks at all sibling tips, not just this one: when the worst is hidden, the next one still
// wanted comes back without a call from its owner.
void TipLabel::sayOneState()
{
    QWidget* parent = parentWidget();
    if (!parent) {
        QLabel::setVisible(m_wanted);
        return;
    }
    // TipLabel declares no meta-object of its own: told from other labels
    // by its type.
    QList<TipLabel*> tips;
    for (QLabel* label : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto* tip = dynamic_cast<TipLabel*>(label))
            tips.append(tip);
    }
    TipLabel* worst = nullptr;
    for (TipLabel* tip : qAsConst(tips)) {
        // The comparison is strict, so of two equally severe tips the first found stays.
        if (tip->m_wanted && (!worst || tip->m_severity > worst->m_severity))
            worst = tip;
    }
    for (TipLabel* tip : qAsConst(tips)) {
        if (tip != worst)
            tip->QLabel::setVisible(false);
    }
    if (worst)
        worst->QLabel::setVisible(true);
}

QRect TipLabel::room() const
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return QRect();
    if (const auto* scrolled = qobject_cast<const QAbstractScrollArea*>(parent)) {
        // geometry() is in the coordinates of the viewport's parent, which fit the tip only when
        // that is its parent too.
        if (const QWidget* viewport = scrolled->viewport(); viewport && viewport->parentWidget() == parent)
            return viewport->geometry();
    }
    return parent->rect();
}

void TipLabel::placeTip()
{
    if (!parentWidget())
        return;
    const QRect area = room();
    // QRect's bottom() is the last row inside, hence the + 1. In an area 100 high from 0, a tip 20
    // high goes to 99 + 1 - 20 - 3 = 77 and leaves three rows free below.
    move(area.left() + 3, area.bottom() + 1 - height() - 3);
    // Above the viewport, which a view may raise over its other children.
    raise();
}

bool TipLabel::eventFilter(QObject* watched, QEvent* event)
{
    const bool moved = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    // The second test is for the viewport, whose geometry can change while the parent's size
    // stays.
    if (moved && (watched == parentWidget() || watched->parent() == parentWidget()))
        placeTip();
    return QLabel::eventFilter(watched, event);
}

void TipLabel::paintEvent(QPaintEvent* event)
{
    QStylePainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_PanelTipLabel, option);
    // QLabel opens its own painter on this widget, and two may not be active at once. The panel
    // comes first so that the text lies on it.
    painter.end();
    QLabel::paintEvent(event);
}

void TipLabel::resizeEvent(QResizeEvent* event)
{
    QStyleHintReturnMask frameMask;
    QStyleOption option;
    option.initFrom(this);
    // The mask follows the label's size, so it is asked for again at each resize.
    if (style()->styleHint(QStyle::SH_ToolTip_Mask, &option, this, &frameMask))
        setMask(frameMask.region);
    QLabel::resizeEvent(event);
}

void TipLabel::showEvent(QShowEvent* event)
{
    placeTip();
    QLabel::showEvent(event);
}
