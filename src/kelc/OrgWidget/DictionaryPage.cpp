/*
 * Holds the stateless helpers the dictionary pages build their tables and menus from. A menu entry
 * carries its action number as data, which execMenu() hands back to the page once the menu closes.
 * The record an action concerns is found through idAt(), so the helpers rely on column 0 showing
 * the id.
 */
#include "DictionaryPage.h"

#include "ColumnFit.h"
#include "KeyMatcher.h"
#include "MoxSettings.h"
#include "ShownOnce.h"
#include "ShownText.h"
#include "TableView.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>

#include <algorithm>

void DictionaryPage::setUpRows(QTableView* view, int rowHeight)
{
    view->setAlternatingRowColors(true);
    view->verticalHeader()->hide();
    // The style's minimum follows the font and would round the rows up.
    if (view->verticalHeader()->minimumSectionSize() > rowHeight)
        view->verticalHeader()->setMinimumSectionSize(rowHeight);
    view->verticalHeader()->setDefaultSectionSize(rowHeight);
    view->setShowGrid(false);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
}

void DictionaryPage::setUpView(QTableView* view, int rowHeight)
{
    setUpRows(view, rowHeight);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setTabKeyNavigation(false);
}

void DictionaryPage::restoreOrFitColumns(TableView* view, const QString& headerKey)
{
    ShownOnce::watch(view);
    MoxUserSettings settings;
    // Saved widths win; columns are fitted to their contents only when there was no state to
    // restore.
    if (!settings.restoreHeaderState(headerKey, view->horizontalHeader()))
        ColumnFit::attach(view, view->horizontalHeader());
}

int DictionaryPage::idAt(const QModelIndex& index)
{
    if (!index.isValid())
        return 0;
    // Works from a cell in whatever column was clicked. Text that is not a number gives 0, the
    // same as no row.
    return index.sibling(index.row(), 0).data(Qt::DisplayRole).toInt();
}

QAction* DictionaryPage::addAction(QMenu* menu, const QString& text, int action)
{
    QAction* entry = menu->addAction(text);
    // Use numbers above 0: execMenu() returns 0 when nothing was chosen.
    entry->setData(action);
    return entry;
}

QAction* DictionaryPage::addBoldAction(QMenu* menu, const QString& text, int action)
{
    QAction* entry = addAction(menu, text, action);
    // font() gives a copy, so the change takes effect only through setFont().
    QFont font = entry->font();
    font.setWeight(QFont::Bold);
    entry->setFont(font);
    return entry;
}

QAction* DictionaryPage::addPropertiesAction(QMenu* menu)
{
    return addBoldAction(menu, QObject::tr("Свойства"), PropertiesAction);
}

bool DictionaryPage::hasVisibleEntry(const QMenu* menu)
{
    const QList<QAction*> actions = menu->actions();
    // Separators do not count, so a menu whose real entries are all hidden gives false and need
    // not be opened.
    return std::any_of(actions.begin(), actions.end(),
                       [](const QAction* a) { return a->isVisible() && !a->isSeparator(); });
}

int DictionaryPage::execMenu(std::unique_ptr<QMenu> menu, QAbstractItemView* view, const QPoint& pos)
{
    // Two holders of one menu: the unique_ptr deletes it on return, the QPointer notices if the
    // parent has deleted it during exec().
    QPointer<QMenu> alive(menu.get());
    const QAction* chosen = menu->exec(view->viewport()->mapToGlobal(pos));
    // Checked before chosen is read, since the actions the menu owned died with it. The release
    // keeps the unique_ptr from deleting the menu a second time.
    if (!alive) {
        (void)menu.release();
        return 0;
    }
    return chosen ? chosen->data().toInt() : 0;
}

bool DictionaryPage::confirmDelete(QWidget* parent, const QString& name, bool cancelByDefault)
{
    QMessageBox box(QMessageBox::Question, QObject::tr("Предупреждение"),
                    QObject::tr("Вы хотите удалить") + QLatin1Char('\n') + ShownText::wrappable(name),
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    // The name comes from the server: shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(cancelByDefault ? QMessageBox::Cancel : QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

DictionaryPage::Key DictionaryPage::pageKey(const QKeyEvent* event)
{
    if (isAltEKeyEvent(event))
        return Key::Edit;
    if (isReturnKeyEvent(event))
        return Key::Open;
    return Key::Other;
}
