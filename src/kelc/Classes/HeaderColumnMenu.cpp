/*
 * Menu for showing and hiding a header's columns. The constructor takes a snapshot of the header:
 * one checkable action per column that may be shown, ticked when visible. A triggered action goes
 * to apply(), which changes the header through HeaderColumnState; the ticks do not follow changes
 * made elsewhere.
 */
#include "HeaderColumnMenu.h"

#include "HeaderColumnState.h"

#include <QAbstractItemModel>
#include <QHeaderView>

const char* const HeaderColumnMenu::ColumnIndexProperty = "columnIndex";

HeaderColumnMenu::HeaderColumnMenu(const QAbstractItemModel* model, QHeaderView* header,
                                   HeaderColumnState* state, QWidget* parent)
    : QMenu(parent)
    , m_header(header)
    , m_state(state)
{
    m_showAll = addAction(tr("Отобразить всё"));
    m_hideAll = addAction(tr("Скрыть всё"));
    addSeparator();

    const int columns = model ? model->columnCount() : 0;
    for (int column = 0; column < columns; ++column) {
        // Columns fixed as hidden get no action, so the user cannot bring them back from here.
        if (m_state->isFixedHidden(column))
            continue;
        QAction* action = addAction(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        action->setCheckable(true);
        action->setChecked(!m_header->isSectionHidden(column));
        action->setProperty(ColumnIndexProperty, column);
        m_columnActions.append(action);
    }

    QAction* onlyVisible = nullptr;
    int visible = 0;
    for (QAction* action : qAsConst(m_columnActions)) {
        if (action->isChecked()) {
            ++visible;
            onlyVisible = action;
        }
    }
    // The last visible column cannot be unticked, which would leave a header with nothing to click
    // on.
    if (visible == 1)
        onlyVisible->setEnabled(false);

    connect(this, &QMenu::triggered, this, &HeaderColumnMenu::apply);
}

void HeaderColumnMenu::apply(QAction* action)
{
    if (action == m_showAll) {
        m_state->showAll(m_header);
        return;
    }
    if (action == m_hideAll) {
        m_state->hideAllButFirstVisible(m_header);
        return;
    }
    // An action without the property fails the conversion, and the header may have fewer columns
    // now than when the menu was built.
    bool ok = false;
    const int column = action->property(ColumnIndexProperty).toInt(&ok);
    if (!ok || column < 0 || column >= m_header->count())
        return;
    // Qt switches the tick before it emits triggered, so an unticked action here means hide.
    m_state->setColumnHidden(m_header, column, !action->isChecked());
}
