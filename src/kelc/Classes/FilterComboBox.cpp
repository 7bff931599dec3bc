#include "FilterComboBox.h"

#include "FilterAbstractItemModel.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QToolButton>

namespace {

constexpr int PopupBaseHeight = 48;
constexpr int PopupRowGap = 2;
constexpr int PopupMaxRows = 20;
constexpr int PopupMaxHeight = 400;
constexpr int RoomNeededBelow = 200;
constexpr int BottomMargin = 39;

} // namespace

FilterListView::FilterListView(QWidget* parent)
    : QListView(parent)
{
}

void FilterListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->pos().x() <= CheckBoxZoneWidth) {
        QListView::mouseReleaseEvent(event);
        return;
    }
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

FilterAbstractItemModel* FilterComboBoxContainer::model() const
{
    return qobject_cast<FilterAbstractItemModel*>(m_listView->model());
}

void FilterComboBoxContainer::listViewCurrentIndexChanged(const QModelIndex& modelIndex)
{
    // With several names checked a click on a text must not throw them away.
    FilterAbstractItemModel* filterModel = model();
    if (!filterModel || !modelIndex.isValid() || filterModel->checkedNames().size() >= 2)
        return;
    m_lineEdit->setText(modelIndex.data(Qt::DisplayRole).toString());
    close();
}

void FilterComboBoxContainer::accept()
{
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
    m_lineEdit->setText(index.data(Qt::DisplayRole).toString());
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
    setAttribute(Qt::WA_NoMouseReplay, false);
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

    connect(m_lineEdit, &QLineEdit::textChanged, this, &FilterComboBox::editTextChanged);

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
}

void FilterComboBox::setModel(FilterAbstractItemModel* model)
{
    m_model = model;
    m_popup->setModel(model);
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

int FilterComboBox::popupHeight(const QAbstractItemView* view)
{
    int height = PopupBaseHeight;
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model)
        return height;
    int shown = 0;
    const int rows = model->rowCount();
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
    if (anchor.y() + lineEditHeight + RoomNeededBelow > screenHeight - 1)
        return QRect(anchor.x(), anchor.y() - height, width, height);
    const int top = anchor.y() + lineEditHeight;
    return QRect(anchor.x(), top, width, qMin(height, screenHeight - 1 - top - BottomMargin));
}

void FilterComboBox::showPopup()
{
    FilterListView* view = m_popup->listView();
    view->reset();
    emit popup();

    const int width = m_lineEdit->width() + m_clearButton->width() + m_dropButton->width();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 0;
    const QRect geometry = popupGeometry(m_lineEdit->mapToGlobal(QPoint(0, 0)), m_lineEdit->height(),
                                         width, popupHeight(view), screenHeight);
    m_popup->setFixedWidth(width);
    m_popup->setGeometry(geometry);
    m_popup->show();
    m_popup->setFocus(Qt::PopupFocusReason);
}
