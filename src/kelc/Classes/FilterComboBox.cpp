/*
 * Keeps a filter as plain text in a line edit, with a popup that reads and rewrites that text.
 * showPopup() emits popup(), measures the rows and shows the frame; showEvent() then sets the
 * check marks from the text. "ОК" writes the checked names back and a click on a name writes that
 * name alone, while Escape, "Закрыть" or a press outside leaves the text as it was. Each change of
 * the text or the model also runs textRoomChanged(), which keeps the line edit wide enough. The
 * popup works on the box's own line edit and drop button, so these are created before it.
 */
#include "FilterComboBox.h"

#include "FilterAbstractItemModel.h"
#include "ShownTextViews.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr int PopupBaseHeight = 48;
constexpr int PopupRowGap = 2;
constexpr int PopupMaxRows = 20;
constexpr int PopupMaxHeight = 400;
constexpr int RoomNeededBelow = 200;
constexpr int BottomMargin = 39;
// Names measured for the box's width; a dictionary longer than this is
// measured by its first rows (the popup measures what it shows).
constexpr int MeasuredNames = 2000;
// Room around a name in the popup beside the check box zone.
constexpr int PopupNamePadding = 12;

// Pixels the line edit needs beyond its text. With an 'x' 6 wide and a size hint of 112 this is
// 112 - 17 * 6 = 10. A style whose hint is smaller than 17 characters gives 0, not a negative
// width.
int lineEditChrome(const QLineEdit* edit)
{
    // QLineEdit's size hint is 17 'x' plus its margins and frame.
    return qMax(0, edit->sizeHint().width() - 17 * edit->fontMetrics().horizontalAdvance(QLatin1Char('x')));
}

} // namespace

FilterListView::FilterListView(QWidget* parent)
    : QListView(parent)
{
    // Names come from the server: a row is painted and measured bounded,
    // its whole name stays the filter's.
    setItemDelegate(new ShownTextDelegate(this));
}

void FilterListView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class handles the release that toggles a check box, so the first 20 pixels, x = 20
    // included, go to it. Further right it is not called, so a click on a name leaves the check
    // mark alone.
    if (event->pos().x() <= CheckBoxZoneWidth) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    // Below the last row indexAt() gives an invalid index, which is emitted too; the receiver has
    // to test it.
    emit currentIndexChanged(indexAt(event->pos()));
}

FilterComboBoxContainer::FilterComboBoxContainer(QWidget* parent, QLineEdit* lineEdit, QWidget* dropButton)
    : QFrame(parent, Qt::Popup)
    , m_listView(new FilterListView(this))
    , m_lineEdit(lineEdit)
    , m_dropButton(dropButton)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    // The combo box sizes the popup to its rows, down to the bare buttons.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    m_listView->setLineWidth(1);
    m_listView->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The list spans all four columns. Under it the expanding spacer in column 0 takes the spare
    // width and pushes both buttons to the right.
    layout->addWidget(m_listView, 0, 0, 1, 4);
    connect(m_listView, &FilterListView::currentIndexChanged,
            this, &FilterComboBoxContainer::listViewCurrentIndexChanged);

    layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    auto* okButton = new QPushButton(tr("ОК"), this);
    layout->addWidget(okButton, 1, 1);
    connect(okButton, &QPushButton::clicked, this, &FilterComboBoxContainer::accept);
    auto* closeButton = new QPushButton(tr("Закрыть"), this);
    layout->addWidget(closeButton, 1, 3);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void FilterComboBoxContainer::setModel(FilterAbstractItemModel* model)
{
    m_listView->setModel(model);
}

// Null when no model is set and also when the view's model is of another class, so callers test
// the result.
FilterAbstractItemModel* FilterComboBoxContainer::model() const
{
    return qobject_cast<FilterAbstractItemModel*>(m_listView->model());
}

void FilterComboBoxContainer::listViewCurrentIndexChanged(const QModelIndex& modelIndex)
{
    // With several names checked a click on a text must not throw them away.
    FilterAbstractItemModel* filterModel = model();
    // With "A" alone checked, a click on "B" makes the text "B" and closes the popup. With "A" and
    // "C" checked the same click does nothing and the popup stays open.
    if (!filterModel || !modelIndex.isValid() || filterModel->checkedNames().size() >= 2)
        return;
    m_lineEdit->setText(FilterAbstractItemModel::nameOf(modelIndex));
    close();
}

void FilterComboBoxContainer::accept()
{
    // Without a model the text is left alone and the popup just closes.
    if (FilterAbstractItemModel* filterModel = model())
        m_lineEdit->setText(filterModel->checkedText());
    close();
}

void FilterComboBoxContainer::clearAll()
{
    m_lineEdit->clear();
    close();
}

void FilterComboBoxContainer::listViewClicked(const QModelIndex& index)
{
    m_lineEdit->setText(FilterAbstractItemModel::nameOf(index));
    close();
}

bool FilterComboBoxContainer::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate)
        close();
    return QFrame::event(event);
}

void FilterComboBoxContainer::mousePressEvent(QMouseEvent* event)
{
    // The press that closes the popup over the drop button must not reach
    // the button, or it would open the popup again at once.
    if (m_dropButton && m_dropButton->rect().contains(m_dropButton->mapFromGlobal(event->globalPos())))
        setAttribute(Qt::WA_NoMouseReplay);
    // An open popup receives mouse presses made outside it as well, with positions outside its
    // rectangle. The attribute above has to be set before close(), as it governs what happens to
    // this very press.
    if (!rect().contains(event->pos())) {
        close();
        return;
    }
    QFrame::mousePressEvent(event);
}

void FilterComboBoxContainer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    QFrame::keyPressEvent(event);
}

void FilterComboBoxContainer::closeEvent(QCloseEvent* event)
{
    event->accept();
}

void FilterComboBoxContainer::showEvent(QShowEvent* event)
{
    // Undoes what mousePressEvent() may have set at the last closing. Otherwise, after one press
    // on the drop button, later presses outside the popup would no longer be passed on to the
    // widget under them.
    setAttribute(Qt::WA_NoMouseReplay, false);
    // Read at every opening, so names typed by hand since the last one count as well.
    if (FilterAbstractItemModel* filterModel = model())
        filterModel->setCheckedText(m_lineEdit->text());
    QFrame::showEvent(event);
}

FilterComboBox::FilterComboBox(QWidget* parent)
    : QWidget(parent)
    , m_lineEdit(new QLineEdit(this))
    , m_clearButton(new QToolButton(this))
    , m_dropButton(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_lineEdit);
    layout->addWidget(m_clearButton);
    layout->addWidget(m_dropButton);

    // textChanged comes for typing and for setText() alike, so editTextChanged also reports texts
    // set by the program or the popup.
    connect(m_lineEdit, &QLineEdit::textChanged, this, &FilterComboBox::editTextChanged);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &FilterComboBox::textRoomChanged);

    // The line edit has not been laid out yet: this is its default height.
    const QSize buttonSize(18, m_lineEdit->height() - 8);
    m_clearButton->setIcon(QIcon(QStringLiteral(":/Icon/clear.png")));
    m_clearButton->setFixedSize(buttonSize);
    connect(m_clearButton, &QToolButton::clicked, this, &FilterComboBox::clearText);

    m_dropButton->setIcon(QIcon(QStringLiteral(":/Icon/arrow-down.png")));
    m_dropButton->setFixedSize(buttonSize);
    connect(m_dropButton, &QToolButton::clicked, this, &FilterComboBox::showPopup);

    m_popup = new FilterComboBoxContainer(this, m_lineEdit, m_dropButton);
    m_popup->resize(200, 400);
    textRoomChanged();
}

void FilterComboBox::setModel(FilterAbstractItemModel* model)
{
    // The handles are kept because the slots are lambdas, which cannot be named in a disconnect.
    // Left connected, a replaced model would go on triggering measurements. The old model itself
    // is not deleted here.
    for (const QMetaObject::Connection& connection : qAsConst(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    m_model = model;
    m_popup->setModel(model);
    if (model) {
        // The cached width must be dropped first: textRoomChanged() asks widestName(), which would
        // return the old value.
        const auto remeasure = [this] {
            m_widestName = -1;
            textRoomChanged();
        };
        m_modelConnections << connect(model, &QAbstractItemModel::modelReset, this, remeasure)
                           << connect(model, &QAbstractItemModel::rowsInserted, this, remeasure)
                           << connect(model, &QAbstractItemModel::rowsRemoved, this, remeasure)
                           << connect(model, &QAbstractItemModel::dataChanged, this, remeasure);
    }
    m_widestName = -1;
    textRoomChanged();
}

// Measures once and keeps the result until a model change sets it back to -1. A width of 0 is a
// valid result, for a missing or empty model.
int FilterComboBox::widestName() const
{
    if (m_widestName >= 0)
        return m_widestName;
    m_widestName = 0;
    if (!m_model)
        return 0;
    const QFontMetrics metrics = m_lineEdit->fontMetrics();
    const int rows = qMin(m_model->rowCount(), MeasuredNames);
    // Stops at the first name that reaches MaxTextWidth, since textRoomChanged() cuts the room
    // there and wider names change nothing.
    for (int row = 0; row < rows && m_widestName < MaxTextWidth; ++row)
        m_widestName = qMax(m_widestName,
                            metrics.horizontalAdvance(
                                ShownText::bounded(m_model->index(row, 0).data(Qt::DisplayRole).toString())));
    return m_widestName;
}

// Example with characters 7 wide on average and a chrome of 10: the minimum is 12 * 7 = 84, a
// widest name of 150 raises the room to 150, and a text of 400 raises it to 400. That is cut to
// 320, and the minimum width becomes 320 + 2 + 10 = 332.
void FilterComboBox::textRoomChanged()
{
    const QFontMetrics metrics = m_lineEdit->fontMetrics();
    int room = qMax(metrics.averageCharWidth() * MinTextChars, widestName());
    room = qMax(room, metrics.horizontalAdvance(m_lineEdit->text()));
    // The cursor stands after the last character.
    const int width = qMin(room, int(MaxTextWidth)) + 2 + lineEditChrome(m_lineEdit);
    if (m_lineEdit->minimumWidth() != width)
        m_lineEdit->setMinimumWidth(width);
}

// Takes the widest of the box, the popup's buttons and the shown names, then cuts it to the
// primary screen. It depends on the row heights, so the rows to show must be settled before the
// call.
int FilterComboBox::popupWidth() const
{
    int width = m_lineEdit->width() + m_clearButton->width() + m_dropButton->width();
    if (QLayout* layout = m_popup->layout())
        width = qMax(width, layout->minimumSize().width());
    const FilterListView* view = m_popup->listView();
    const QAbstractItemModel* model = view->model();
    if (!model)
        return width;
    const QFontMetrics metrics = view->fontMetrics();
    int widest = 0;
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0);
        // A row without height is hidden, so its name must not widen the popup.
        if (view->sizeHintForIndex(index).height() > 0)
            widest = qMax(widest, metrics.horizontalAdvance(ShownText::bounded(index.data(Qt::DisplayRole).toString())));
    }
    // Both sides of the view's frame, the popup's frame and the layout margin of 1. With frames of
    // 1 each this is 2 * 3 = 6; a widest name of 150 and a scroll bar of 17 then need 150 + 20 +
    // 12 + 6 + 17 = 205. Room for the scroll bar is kept even when none appears.
    const int frames = 2 * (view->frameWidth() + m_popup->frameWidth() + 1);
    const int scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    width = qMax(width, widest + FilterListView::CheckBoxZoneWidth + PopupNamePadding + frames + scrollBar);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = qMin(width, screen->availableGeometry().width());
    return width;
}

QString FilterComboBox::text() const
{
    return m_lineEdit->text();
}

void FilterComboBox::setText(const QString& text)
{
    m_lineEdit->setText(text);
}

void FilterComboBox::clearText()
{
    m_lineEdit->clear();
}

// A null view or one without a model gives the bare 48. Three rows of 18 give 48 + 3 * (18 + 2) =
// 108; twenty would give 448 and are cut to 400.
int FilterComboBox::popupHeight(const QAbstractItemView* view)
{
    int height = PopupBaseHeight;
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model)
        return height;
    int shown = 0;
    const int rows = model->rowCount();
    // Only rows with a height count towards the limit, so hidden rows at the top do not use up the
    // twenty.
    for (int row = 0; row < rows && shown < PopupMaxRows; ++row) {
        const int rowHeight = view->sizeHintForIndex(model->index(row, 0)).height();
        if (rowHeight > 0) {
            height += rowHeight + PopupRowGap;
            ++shown;
        }
    }
    return qMin(height, PopupMaxHeight);
}

QRect FilterComboBox::popupGeometry(const QPoint& anchor, int lineEditHeight, int width, int height,
                                    int screenHeight)
{
    // On a screen 1080 high with a line edit of 22, an anchor at y = 900 needs 900 + 22 + 200 =
    // 1122, more than 1079, so the popup goes above. At y = 700 it needs 922 and goes below.
    if (anchor.y() + lineEditHeight + RoomNeededBelow > screenHeight - 1)
        return QRect(anchor.x(), anchor.y() - height, width, height);
    // For the anchor at 700 the top is 722 and the height is limited to 1079 - 722 - 39 = 318. The
    // test above leaves 200 pixels or more here, so this limit is never under 161.
    const int top = anchor.y() + lineEditHeight;
    return QRect(anchor.x(), top, width, qMin(height, screenHeight - 1 - top - BottomMargin));
}

void FilterComboBox::showPopup()
{
    FilterListView* view = m_popup->listView();
    // The order matters: the view drops its old state, the window's slots on popup() settle which
    // rows are shown, and only then are width and height measured from those rows.
    view->reset();
    emit popup();

    const int width = popupWidth();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 0;
    QRect geometry = popupGeometry(m_lineEdit->mapToGlobal(QPoint(0, 0)), m_lineEdit->height(), width,
                                   popupHeight(view), screenHeight);
    // A popup wider than the box must not run off the screen's right edge.
    if (screen && geometry.right() > screen->availableGeometry().right())
        geometry.moveRight(qMax(screen->availableGeometry().left() + width - 1, screen->availableGeometry().right()));
    // The width fixed at the last opening would still bind setGeometry(), so the new one has to be
    // set before it.
    m_popup->setFixedWidth(width);
    m_popup->setGeometry(geometry);
    m_popup->show();
    m_popup->setFocus(Qt::PopupFocusReason);
}
