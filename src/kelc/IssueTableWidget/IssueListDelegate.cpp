/*
 * Paints issues as cards by filling one widget and rendering it into the view's painter, instead
 * of keeping a widget per row. For each item paint() takes the IssueTableRow pointer from the
 * display role, loads the card with setIssue() and setSelected(), fits its size and renders it.
 * Since the card still holds the row painted before, setIssue() has to cover every label,
 * including those with nothing to show. The setters compare first, so values shared by
 * neighbouring rows cost no new layout or palette change.
 */
#include "IssueListDelegate.h"

#include "CurrentUser.h"
#include "ElidedLabel.h"
#include "IssueRowLooks.h"
#include "IssueTable.h"
#include "IssueTableViewModel.h"
#include "MoxWidgetCreator.h"
#include "RootModel.h"
#include "ShellHelpers.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>

namespace {

const QFont& italicFont()
{
    // Built on the first call rather than at program start, because a QFont needs the application
    // object to exist.
    static const QFont font = [] {
        QFont f;
        f.setItalic(true);
        return f;
    }();
    return font;
}

const QFont& titleFont(bool unread)
{
    static const QFont normal = [] {
        QFont f;
        f.setPointSize(11);
        return f;
    }();
    static const QFont bold = [] {
        QFont f;
        f.setPointSize(11);
        f.setWeight(75);
        return f;
    }();
    return unread ? bold : normal;
}

// Texts come from the server: plain, one line, elided inside their column.
ElidedLabel* cardLabel(MoxWidgetCreator& creator, ElidedLabel*& out)
{
    // The label goes into the caller's member through the reference and is also returned, so a
    // fixed width can be chained to the call.
    creator.create(out);
    out->setFont(italicFont());
    return out;
}

// QLabel relayouts on every setText; cards repeat many texts.
void setLabelText(ElidedLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

MyListItemWidget::MyListItemWidget()
    : QWidget(nullptr)
{
    MoxWidgetCreator card(this, 0, 1);
    card.setContentsMargins(1, 1, 1, 1);
    card.addGroupBox(frameBox);

    MoxWidgetCreator frame(frameBox, 0, 1);
    frame.setContentsMargins(1, 1, 1, 1);
    // Three lines in 70 pixels: with the usual desktop fonts the default
    // spacing would push the last line out of the card.
    frame.setSpacing(0);

    auto* top = new QWidget(frameBox);
    frame.addWidget(top);
    MoxWidgetCreator topRow(top, 0, 50);
    topRow.setContentsMargins(1, 1, 1, 1);
    cardLabel(topRow, createdLabel)->setFixedWidth(96);
    cardLabel(topRow, stateLabel)->setFixedWidth(96);
    stateLabel->setAutoFillBackground(true);
    topRow.addSpacer();
    cardLabel(topRow, updatedLabel);

    titleLabel = new ElidedLabel(frameBox);
    QFont initial = titleLabel->font();
    // Holds only until the first setIssue(): titleFont() has 11 points, so the comparison there
    // differs and replaces this font.
    initial.setPointSize(12);
    titleLabel->setFont(initial);
    frame.addWidget(titleLabel);

    auto* bottom = new QWidget(frameBox);
    frame.addWidget(bottom);
    MoxWidgetCreator bottomRow(bottom, 0, 50);
    bottomRow.setContentsMargins(1, 1, 1, 1);
    cardLabel(bottomRow, creatorLabel);
    creatorLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    cardLabel(bottomRow, executorLabel)->setFixedWidth(196);
    cardLabel(bottomRow, deadlineLabel)->setFixedWidth(96);
    bottomRow.addSpacer();

    setSelected(false);
}

QColor MyListItemWidget::stateTextColor(int state)
{
    switch (state) {
    case 101:
    case 200:
        return QColor(0, 128, 32);
    case 300:
        return QColor(0, 128, 255);
    case 401:
        return QColor(29, 24, 255);
    case 500:
        return QColor(127, 127, 0);
    case 900:
        return QColor(188, 143, 143);
    // A state without a case of its own is drawn in black, so an unknown code still gives readable
    // text.
    default:
        return QColor(Qt::black);
    }
}

void MyListItemWidget::setIssue(const IssueTableRow& issue, int currentUserId)
{
    // An invalid date gives an empty text, which also wipes the date of the row painted before;
    // the deadline keeps its prefix even then.
    setLabelText(createdLabel, issue.created.isValid() ? compactDateTimeText(issue.created) : QString());
    setLabelText(updatedLabel, issue.updated.isValid() ? compactDateTimeText(issue.updated) : QString());
    setLabelText(deadlineLabel,
                 tr("До ") + (issue.deadline.isValid() ? shortDateText(issue.deadline) : QString()));

    QString text;
    IssueRowLooks::stateName(issue.state, text);
    setLabelText(stateLabel, text);
    const QColor color = stateTextColor(issue.state);
    // States 101 and 200 share a colour, so going from one to the other leaves the palette alone.
    if (stateLabel->palette().color(QPalette::WindowText) != color) {
        QPalette palette = stateLabel->palette();
        palette.setBrush(QPalette::WindowText, color);
        stateLabel->setPalette(palette);
    }

    text.clear();
    IssueRowLooks::userName(issue.creatorId, text);
    setLabelText(creatorLabel, text);
    // Cleared before the next lookup, so that the creator's name cannot show up as the executor's
    // if the lookup writes nothing.
    text.clear();
    IssueRowLooks::userName(issue.executorId, text);
    setLabelText(executorLabel, text);

    setLabelText(titleLabel, tr("№: ") + QString::number(issue.id) + QStringLiteral(". ")
                                 + IssueTableViewModel::shownText(issue.subject));
    // Bold depends on the user passed in: the same issue can be bold for one user and normal for
    // another.
    const QFont& font = titleFont(!issue.isReadBy(currentUserId));
    if (titleLabel->font() != font)
        titleLabel->setFont(font);
}

void MyListItemWidget::setSelected(bool selected)
{
    if (m_selected == int(selected))
        return;
    m_selected = int(selected);
    // Starts from an empty palette with just the Window role set, so the card's other colours stay
    // inherited.
    QPalette palette;
    palette.setBrush(QPalette::Window, selected ? QColor(200, 200, 255) : QColor(Qt::white));
    setPalette(palette);
}

IssueListDelegate::IssueListDelegate(QObject* parent)
    : QItemDelegate(parent)
    , m_card(new MyListItemWidget)
{
    IssueRowLooks::issueRowMetaType();
}

IssueListDelegate::~IssueListDelegate() = default;

void IssueListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant value = index.model() ? index.model()->data(index, Qt::DisplayRole) : QVariant();
    // An item whose value holds no issue row, or a null one, is left unpainted; the base class is
    // not asked to draw it.
    if (!value.canConvert<IssueTableRow*>())
        return;
    const IssueTableRow* issue = value.value<IssueTableRow*>();
    if (!issue)
        return;

    m_card->setIssue(*issue, currentUserId());
    m_card->setSelected(option.state & QStyle::State_Selected);
    // Three pixels narrower than the item, at full height: an item 300 wide gets a card of 297.
    // The size is set only when it changes, as rows of one width would otherwise repeat the
    // layout.
    const QSize size(option.rect.width() - 3, option.rect.height());
    if (m_card->size() != size)
        m_card->setFixedSize(size);

    // The view uses the same painter for the following items, so the shift and the render hint
    // must be undone by restore().
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(option.rect.topLeft());
    // The background flag is what makes the selection colour visible, as it fills the card with
    // its Window brush; without DrawChildren the frame and the labels would be missing.
    m_card->render(painter, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter->restore();
}

QSize IssueListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The same for every item; paint() follows option.rect, so a view that gives the item another
    // width still gets a fitting card.
    Q_UNUSED(option)
    Q_UNUSED(index)
    return QSize(CardWidth, CardHeight);
}
