#include "ShownText.h"

namespace ShownText {

QString bounded(const QString& text)
{
    if (text.size() <= MaxLength)
        return text;
    int length = MaxLength - 1;
    // A character outside the basic plane is never split in two.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length) + QChar(0x2026);
}

QVariant bounded(const QVariant& value)
{
    if (value.type() != QVariant::String)
        return value;
    const QString text = value.toString();
    return text.size() <= MaxLength ? value : QVariant(bounded(text));
}

} // namespace ShownText

void ShownTextDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->text.size() > ShownText::MaxLength)
        option->text = ShownText::bounded(option->text);
}
