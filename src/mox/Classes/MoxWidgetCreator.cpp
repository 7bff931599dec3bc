/*
 * Builds a grid of widgets from a cursor made of m_row and m_column. The add methods create a
 * child of the filled widget, or take a ready one, and pass it through placed to place, which puts
 * it at the cursor and moves on with skip. Spacers go into the layout directly and move the cursor
 * themselves. The order of calls therefore determines the position of each item.
 */
#include "MoxWidgetCreator.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>

MoxWidgetCreator::MoxWidgetCreator(QWidget* parent, int reserved, int columnCount)
    : m_parentWidget(parent)
    , m_reserved(reserved)
    , m_columnCount(columnCount)
{
    // qFatal ends the program, so the lines below can rely on a parent.
    if (!m_parentWidget)
        qFatal("MoxWidgetCreator::MoxWidgetCreator() : _parentWidget == NULL");
    // Constructing the layout with the parent also installs it there. The parent must not have a
    // layout yet, since Qt refuses to install a second one.
    m_layout = new QGridLayout(m_parentWidget);
    m_layout->setContentsMargins(3, 3, 3, 3);
    // With -1, the grid takes its spacing from the widget's style until setSpacing sets another
    // value.
    m_layout->setSpacing(-1);
}

void MoxWidgetCreator::setSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

void MoxWidgetCreator::setContentsMargins(int left, int top, int right, int bottom)
{
    m_layout->setContentsMargins(left, top, right, bottom);
}

// Advances even if the current row is empty. After a widget that filled its row, skip has already
// wrapped, so a further call leaves a blank row.
void MoxWidgetCreator::newRow()
{
    ++m_row;
    m_column = 0;
}

void MoxWidgetCreator::skip(int /*rowSpan*/, int columnSpan)
{
    // Columns beyond the limit are not carried over: with three columns, a span of 2 starting at
    // column 2 gives 4, and the cursor goes to column 0 of the next row. The row span has no
    // effect.
    m_column += columnSpan;
    if (m_column >= m_columnCount)
        newRow();
}

// Uses the cursor before moving it. The span is not cut to the columns left, so the grid grows
// when an item reaches past the last one.
void MoxWidgetCreator::place(QWidget* widget, int columnSpan, Qt::Alignment alignment)
{
    m_layout->addWidget(widget, m_row, m_column, 1, columnSpan, alignment);
    skip(1, columnSpan);
}

// Takes a pointer so that null can stand for a label without text.
QLabel* MoxWidgetCreator::makeLabel(const QString* text)
{
    QLabel* label = text ? new QLabel(*text, m_parentWidget) : new QLabel(m_parentWidget);
    // Captions sit at the top of tall cells, whatever the cell's alignment.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel* MoxWidgetCreator::addLabel(QLabel*& out, int columnSpan, Qt::Alignment alignment)
{
    // The caller's variable and the return value are the same pointer; the other overloads with
    // out do likewise.
    return out = placed(makeLabel(nullptr), columnSpan, alignment);
}

QLabel* MoxWidgetCreator::addLabel(int columnSpan, Qt::Alignment alignment)
{
    return placed(makeLabel(nullptr), columnSpan, alignment);
}

QLabel* MoxWidgetCreator::addLabel(QLabel*& out, const QString& text, int columnSpan, Qt::Alignment alignment)
{
    return out = placed(makeLabel(&text), columnSpan, alignment);
}

QLabel* MoxWidgetCreator::addLabel(const QString& text, int columnSpan, Qt::Alignment alignment)
{
    return placed(makeLabel(&text), columnSpan, alignment);
}

QPushButton* MoxWidgetCreator::addPushButton(QPushButton*& out, int columnSpan, Qt::Alignment alignment)
{
    return create(out, columnSpan, alignment);
}

QPushButton* MoxWidgetCreator::addPushButton(int columnSpan, Qt::Alignment alignment)
{
    return create<QPushButton>(columnSpan, alignment);
}

QPushButton* MoxWidgetCreator::addPushButton(QPushButton*& out, const QString& text, int columnSpan,
                                             Qt::Alignment alignment)
{
    return out = addPushButton(text, columnSpan, alignment);
}

QPushButton* MoxWidgetCreator::addPushButton(const QString& text, int columnSpan, Qt::Alignment alignment)
{
    return placed(new QPushButton(text, m_parentWidget), columnSpan, alignment);
}

QToolButton* MoxWidgetCreator::addToolButton(QToolButton*& out, int columnSpan, Qt::Alignment alignment)
{
    return create(out, columnSpan, alignment);
}

QToolButton* MoxWidgetCreator::addToolButton(int columnSpan, Qt::Alignment alignment)
{
    return create<QToolButton>(columnSpan, alignment);
}

QToolButton* MoxWidgetCreator::addToolButton(QToolButton*& out, const QString& text, int columnSpan,
                                             Qt::Alignment alignment)
{
    return out = addToolButton(text, columnSpan, alignment);
}

QToolButton* MoxWidgetCreator::addToolButton(const QString& text, int columnSpan, Qt::Alignment alignment)
{
    // QToolButton has no constructor that takes a text, so it is set separately.
    auto* button = new QToolButton(m_parentWidget);
    button->setText(text);
    return placed(button, columnSpan, alignment);
}

QGroupBox* MoxWidgetCreator::addGroupBox(QGroupBox*& out, int columnSpan, Qt::Alignment alignment)
{
    return create(out, columnSpan, alignment);
}

QGroupBox* MoxWidgetCreator::addGroupBox(int columnSpan, Qt::Alignment alignment)
{
    return create<QGroupBox>(columnSpan, alignment);
}

QGroupBox* MoxWidgetCreator::addGroupBox(QGroupBox*& out, const QString& title, int columnSpan,
                                         Qt::Alignment alignment)
{
    return out = addGroupBox(title, columnSpan, alignment);
}

QGroupBox* MoxWidgetCreator::addGroupBox(const QString& title, int columnSpan, Qt::Alignment alignment)
{
    return placed(new QGroupBox(title, m_parentWidget), columnSpan, alignment);
}

// The shape arrives as an int because QFrame is only forward-declared in the header, where its
// nested enum cannot be named.
QFrame* MoxWidgetCreator::addLine(int shape, int columnSpan, Qt::Alignment alignment)
{
    auto* line = new QFrame(m_parentWidget);
    line->setFrameShape(QFrame::Shape(shape));
    line->setFrameShadow(QFrame::Sunken);
    return placed(line, columnSpan, alignment);
}

QFrame* MoxWidgetCreator::addHLine(int columnSpan, Qt::Alignment alignment)
{
    return addLine(QFrame::HLine, columnSpan, alignment);
}

QFrame* MoxWidgetCreator::addVLine(int columnSpan, Qt::Alignment alignment)
{
    return addLine(QFrame::VLine, columnSpan, alignment);
}

// For a widget made by the caller; adding it to the layout makes it a child of the filled widget.
QWidget* MoxWidgetCreator::addWidget(QWidget* widget, int columnSpan, Qt::Alignment alignment)
{
    return placed(widget, columnSpan, alignment);
}

void MoxWidgetCreator::addSpacer()
{
    // The layout takes ownership of the item. It expands horizontally and so pushes its neighbours
    // in the row apart.
    m_layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum),
                      m_row, m_column, 1, 1);
    skip(1, 1);
}

void MoxWidgetCreator::addSpacerRow()
{
    auto* spacer = new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding);
    // A started row is closed first so the stretch gets a row of its own.
    if (m_column != 0)
        ++m_row;
    // From row 2, column 1, the spacer lands in row 3 and the cursor in row 4; from row 2, column
    // 0, they land in rows 2 and 3.
    m_layout->addItem(spacer, m_row, 0, 1, 1);
    m_column = 0;
    ++m_row;
}
