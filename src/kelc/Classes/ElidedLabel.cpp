/*
 * Paints a label's text on one line, shortened to the present width at each paint, so text()
 * itself stays whole.
 */
#include "ElidedLabel.h"

#include "ShownText.h"

#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QString ElidedLabel::oneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line;
}

QString ElidedLabel::shownText() const
{
    // QLabel's indent is negative when unset and then counts as 0: a contents width of 100 with
    // margin 2 leaves 100 - 4 - 0 = 96.
    const int width = qMax(0, contentsRect().width() - 2 * margin() - qMax(0, indent()));
    return fontMetrics().elidedText(oneLine(ShownText::bounded(text())), Qt::ElideRight, width);
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    drawFrame(&painter);
    // Takes off the same margins and indent as shownText(); change both together, or the text is
    // cut short or overruns.
    const QRect room = contentsRect().adjusted(margin() + qMax(0, indent()), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()) | Qt::TextSingleLine,
                          palette(), isEnabled(), shownText(), foregroundRole());
}
