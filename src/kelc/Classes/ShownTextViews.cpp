#include "ShownTextViews.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QStandardItemModel>
#include <QUrl>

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

void cleanCopies(QClipboard* clipboard)
{
    QObject::connect(clipboard, &QClipboard::changed, clipboard, [clipboard](QClipboard::Mode mode) {
        // Only what this program put there: another program's copy is not
        // ours to change, and reading it would wait for that program. An
        // in-process clipboard (no window system) has no other program.
        const bool ours = mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
        if (!ours && QGuiApplication::platformName() != QLatin1String("offscreen"))
            return;
        const QMimeData* data = clipboard->mimeData(mode);
        if (!data)
            return;
        const QString text = data->hasText() ? data->text() : QString();
        const QString html = data->hasHtml() ? data->html() : QString();
        const QString cleanText = withoutBreaks(text);
        const QString cleanHtml = withoutBreaks(html);
        if (cleanText.size() == text.size() && cleanHtml.size() == html.size())
            return;
        auto* clean = new QMimeData;
        if (data->hasText())
            clean->setText(cleanText);
        if (data->hasHtml())
            clean->setHtml(cleanHtml);
        if (data->hasUrls())
            clean->setUrls(data->urls());
        // Changes the clipboard again: that copy has nothing left to clean.
        clipboard->setMimeData(clean, mode);
    });
}

} // namespace ShownText

void ShownTextDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->text.size() > ShownText::MaxLength)
        option->text = ShownText::bounded(option->text);
}
