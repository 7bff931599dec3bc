/*
 * Draws a white box with a black outline and a centred caption; the base paintEvent is not called,
 * so no group box frame or title appears.
 */
#include "ZipPhotoWidget.h"

#include <QPainter>

ZipPhotoWidget::ZipPhotoWidget(QWidget* parent)
    : QGroupBox(parent)
{
    setFixedSize(Side, Side);
}

void ZipPhotoWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    const QRect frame(QPoint(0, 0), QPoint(width() - 1, height() - 1));
    painter.drawRect(frame);
    painter.drawText(frame, Qt::AlignCenter, QStringLiteral("Фото"));
}
