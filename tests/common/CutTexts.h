#ifndef CUTTEXTS_H
#define CUTTEXTS_H

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QtMath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

// What a window shows cut: every visible label, field, combo box, button,
// one-column list or header section whose text is wider than the room its
// widget gives it, measured as the widget lays the text out. A widget that
// elides on purpose and keeps the whole text in its tooltip is left out,
// and so is a list that scrolls sideways to its longest row.
namespace CutTexts {

inline QString pathOf(const QWidget* widget, const QWidget* root)
{
    QStringList names;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        names.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
        if (w == root)
            break;
    }
    return names.join(QLatin1Char('/'));
}

inline QString report(const QWidget* widget, const QWidget* root, const QString& text, int needed, int room)
{
    return QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(pathOf(widget, root), text).arg(needed).arg(room);
}

// The widest line of a plain text, or the ideal width of a rich one.
inline int textWidth(const QFontMetrics& metrics, const QFont& font, const QString& text, bool rich)
{
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setHtml(text);
        return qCeil(document.idealWidth());
    }
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

inline QString withoutMnemonic(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// An eliding widget that offers the whole text on hovering cuts nothing.
inline bool elidesWithTip(const QWidget* widget, const QString& text)
{
    return widget->inherits("ElidedLabel") && !text.isEmpty() && widget->toolTip().contains(text);
}

inline void checkLabel(const QLabel* label, const QWidget* root, QStringList& cut)
{
    const QString text = label->text();
    if (text.isEmpty() || elidesWithTip(label, text))
        return;
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    const QRect room = label->contentsRect().adjusted(label->margin() + qMax(0, label->indent()), label->margin(),
                                                      -label->margin(), -label->margin());
    if (label->wordWrap()) {
        // A wrapped text is cut when its lines need more height than the
        // label has, or when one word alone is wider than the label.
        QString plain = text;
        if (rich) {
            QTextDocument document;
            document.setHtml(text);
            plain = document.toPlainText();
        }
        int widestWord = 0;
        for (const QString& word : plain.split(QRegExp(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            widestWord = qMax(widestWord, label->fontMetrics().horizontalAdvance(word));
        if (widestWord > room.width())
            cut << report(label, root, text, widestWord, room.width());
        const int height = label->heightForWidth(label->width());
        if (height > label->height())
            cut << report(label, root, text, height, label->height()) + QStringLiteral(" (height)");
        return;
    }
    const int needed = textWidth(label->fontMetrics(), label->font(), text, rich);
    if (needed > room.width())
        cut << report(label, root, text, needed, room.width());
}

inline void checkLineEdit(const QLineEdit* edit, const QWidget* root, QStringList& cut)
{
    const QString text = edit->displayText();
    if (text.isEmpty())
        return;
    // The room QLineEdit paints its text in: inside the frame, its text
    // margins and the two pixels it keeps on either side.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->hasFrame())
        option.features = QStyleOptionFrame::None;
    QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    room = room.marginsRemoved(edit->textMargins()).marginsRemoved(edit->contentsMargins());
    const int width = room.width() - 2 * 2;
    const int needed = edit->fontMetrics().horizontalAdvance(text);
    if (needed > width)
        cut << report(edit, root, text, needed, width);
}

inline void checkCombo(const QComboBox* combo, const QWidget* root, QStringList& cut)
{
    // An editable combo box shows its text in its line edit.
    if (combo->isEditable() || combo->currentText().isEmpty())
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = combo->hasFrame();
    option.currentText = combo->currentText();
    option.currentIcon = combo->itemIcon(combo->currentIndex());
    option.iconSize = combo->iconSize();
    QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    int width = room.width();
    if (!option.currentIcon.isNull())
        width -= option.iconSize.width() + 4;
    const int needed = combo->fontMetrics().horizontalAdvance(combo->currentText());
    if (needed > width)
        cut << report(combo, root, combo->currentText(), needed, width);
}

inline void checkButton(const QAbstractButton* button, const QWidget* root, QStringList& cut)
{
    const QString text = withoutMnemonic(button->text());
    if (text.isEmpty())
        return;
    const int needed = button->fontMetrics().horizontalAdvance(text);
    int width = -1;
    if (auto* check = qobject_cast<const QCheckBox*>(button)) {
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        option.icon = check->icon();
        option.iconSize = check->iconSize();
        width = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check).width();
    } else if (auto* radio = qobject_cast<const QRadioButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        option.icon = radio->icon();
        option.iconSize = radio->iconSize();
        width = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width();
    } else if (auto* push = qobject_cast<const QPushButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        width = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
        if (!push->icon().isNull())
            width -= push->iconSize().width() + 4;
    } else if (auto* tool = qobject_cast<const QToolButton*>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly
            || (tool->toolButtonStyle() == Qt::ToolButtonFollowStyle && !tool->icon().isNull()))
            return;
        // A tool button paints its text in its face less what its size
        // hint adds to the text (margins and any icon).
        width = tool->width() - (tool->sizeHint().width() - needed);
    } else {
        return;
    }
    if (needed > width)
        cut << report(button, root, text, needed, width);
}

inline void checkHeader(const QHeaderView* header, const QWidget* root, QStringList& cut)
{
    const QAbstractItemModel* model = header->model();
    if (!model || header->orientation() != Qt::Horizontal)
        return;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        const QString text = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        QFont font = header->font();
        const QVariant fontData = model->headerData(logical, Qt::Horizontal, Qt::FontRole);
        if (fontData.canConvert<QFont>())
            font = qvariant_cast<QFont>(fontData).resolve(font);
        // The label room the style leaves in the section, as the header
        // paints it: less its margins and the sort arrow of the sorted one.
        QStyleOptionHeader option;
        option.initFrom(header);
        option.rect = QRect(0, 0, header->sectionSize(logical), header->height());
        option.section = logical;
        option.orientation = Qt::Horizontal;
        option.text = text;
        option.textAlignment = header->defaultAlignment();
        option.fontMetrics = QFontMetrics(font);
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical)
            option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                                     : QStyleOptionHeader::SortUp;
        const int width = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width() - 4;
        const int needed = QFontMetrics(font).horizontalAdvance(text);
        if (needed > width)
            cut << report(header, root, text, needed, width);
    }
}

inline void checkList(const QListView* list, const QWidget* root, QStringList& cut)
{
    const QAbstractItemModel* model = list->model();
    if (!model || list->viewMode() != QListView::ListMode || list->isWrapping() || model->rowCount() == 0)
        return;
    const QScrollBar* bar = list->horizontalScrollBar();
    if (bar->isVisible() && bar->maximum() > 0)
        return;
    const int needed = list->sizeHintForColumn(list->modelColumn());
    const int width = list->viewport()->width();
    if (needed > width)
        cut << report(list, root, QStringLiteral("longest row"), needed, width);
}

// The cells of the given columns (all when empty) in the rows a view shows
// whose content is wider than the cell, measured by the view's delegate.
inline QStringList inCells(const QAbstractItemView* view, const QList<int>& columns = {})
{
    QStringList cut;
    const QAbstractItemModel* model = view->model();
    if (!model)
        return cut;
    QList<QModelIndex> pending{view->rootIndex()};
    int seen = 0;
    while (!pending.isEmpty() && seen < 200) {
        const QModelIndex parent = pending.takeFirst();
        for (int row = 0; row < model->rowCount(parent) && seen < 200; ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                if (!columns.isEmpty() && !columns.contains(column))
                    continue;
                const QModelIndex index = model->index(row, column, parent);
                const QRect cell = view->visualRect(index);
                if (cell.isEmpty() || !view->viewport()->rect().intersects(cell))
                    continue;
                QStyleOptionViewItem option;
                option.initFrom(view);
                // The delegate measures with the view's style, as it paints:
                // under a style sheet that is not the application's style.
                option.widget = view;
                // Numbers as the view shows them: without group separators.
                option.locale = view->locale();
                option.locale.setNumberOptions(QLocale::OmitGroupSeparator);
                option.font = view->font();
                option.fontMetrics = view->fontMetrics();
                option.rect = cell;
                // As the view lays its items out: its icon size, else the style's small one.
                const int small = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
                option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(small, small);
                option.showDecorationSelected = view->style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, view);
                const int needed = view->itemDelegate(index)->sizeHint(option, index).width();
                if (needed > cell.width())
                    cut << report(view, view->window(), index.data().toString(), needed, cell.width());
                ++seen;
            }
            const QModelIndex first = model->index(row, 0, parent);
            if (auto* tree = qobject_cast<const QTreeView*>(view)) {
                if (tree->isExpanded(first))
                    pending << first;
            }
        }
    }
    return cut;
}

// Every cut text in the window and its visible children, one line each.
inline QStringList inWindow(const QWidget* window)
{
    QStringList cut;
    QList<const QWidget*> widgets{window};
    for (const QWidget* child : window->findChildren<QWidget*>())
        widgets.append(child);
    for (const QWidget* widget : widgets) {
        if (!widget->isVisible())
            continue;
        if (auto* label = qobject_cast<const QLabel*>(widget))
            checkLabel(label, window, cut);
        else if (auto* edit = qobject_cast<const QLineEdit*>(widget))
            checkLineEdit(edit, window, cut);
        else if (auto* combo = qobject_cast<const QComboBox*>(widget))
            checkCombo(combo, window, cut);
        else if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            checkButton(button, window, cut);
        else if (auto* header = qobject_cast<const QHeaderView*>(widget))
            checkHeader(header, window, cut);
        else if (auto* list = qobject_cast<const QListView*>(widget))
            checkList(list, window, cut);
    }
    return cut;
}

// The tabs and column titles of the window that its tab bars and item
// views do not show whole without scrolling, one line each: a tab elided
// or behind the bar's scroll arrows, a column title beyond the view's
// sides. Pages whose tables scroll sideways by design check inWindow only.
inline QStringList titlesOutOfView(const QWidget* window)
{
    QStringList cut;
    for (const QTabBar* bar : window->findChildren<QTabBar*>()) {
        if (!bar->isVisible())
            continue;
        // Tabs squeezed below what their titles ask (elided) take less
        // than the bar's size hint; tabs past its side are cut.
        QStringList titles;
        int shown = 0;
        bool past = false;
        for (int tab = 0; tab < bar->count(); ++tab) {
            if (!bar->isTabVisible(tab))
                continue;
            const QRect rect = bar->tabRect(tab);
            titles << bar->tabText(tab);
            shown += rect.width();
            past = past || rect.left() < 0 || rect.right() >= bar->width();
        }
        const int needed = bar->sizeHint().width();
        if (past || shown < needed)
            cut << report(bar, window, titles.join(QLatin1String(" | ")), needed, qMin(shown, bar->width()))
                       + QStringLiteral(" (tabs)");
        const QList<QToolButton*> arrows = bar->findChildren<QToolButton*>();
        if (std::any_of(arrows.begin(), arrows.end(), [](const QToolButton* arrow) { return arrow->isVisible(); }))
            cut << pathOf(bar, window) + QStringLiteral(": tabs behind scroll arrows");
    }
    for (const QHeaderView* header : window->findChildren<QHeaderView*>()) {
        const auto* view = qobject_cast<const QAbstractItemView*>(header->parentWidget());
        const QAbstractItemModel* model = header->model();
        if (!view || !model || header->orientation() != Qt::Horizontal || !header->isVisible())
            continue;
        const int room = view->viewport()->width();
        for (int logical = 0; logical < header->count(); ++logical) {
            if (header->isSectionHidden(logical))
                continue;
            const int left = header->sectionViewportPosition(logical);
            const int right = left + header->sectionSize(logical);
            if (left < 0 || right > room)
                cut << report(header, window, model->headerData(logical, Qt::Horizontal).toString(), right, room)
                           + QStringLiteral(" (column beyond the view)");
        }
    }
    return cut;
}

} // namespace CutTexts

#endif // CUTTEXTS_H
