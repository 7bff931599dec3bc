#include "ShownTextViews.h"

#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>

namespace ShownText {

void wrapLabel(QLabel* label)
{
    label->setWordWrap(true);
    // A wrapped text grows the label down by the lines it needs.
    QSizePolicy policy = label->sizePolicy();
    if (policy.verticalPolicy() == QSizePolicy::Fixed)
        policy.setVerticalPolicy(QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
}

void fitCombo(QComboBox* combo)
{
    // The combo box's own items: each bounded, so that the box still
    // shows every usual name whole.
    if (qobject_cast<QStandardItemModel*>(combo->model())) {
        for (int i = 0; i < combo->count(); ++i) {
            const QString text = combo->itemText(i);
            if (text.size() > MaxLineLength)
                combo->setItemText(i, bounded(text, MaxLineLength));
        }
        return;
    }
    // A model of its own (a tree of projects) keeps its texts: the box
    // no longer measures them.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(ComboContentsLength);
}

} // namespace ShownText

void ShownTextDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->text.size() > ShownText::MaxLength)
        option->text = ShownText::bounded(option->text);
}
