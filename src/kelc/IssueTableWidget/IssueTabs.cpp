#include "IssueTabs.h"

#include "RootModel.h"
#include "TipLabel.h"

#include <QDockWidget>
#include <QTabWidget>

namespace IssueTabs {

const char* const TaskStateProperty = "taskState";
const char* const TaskFromUserProperty = "taskFromUser";
const char* const TaskToUserProperty = "taskToUser";

QString me()
{
    return QStringLiteral("Я");
}

StaticTableModel* staticTables()
{
    DataModel* data = dataModel();
    return data ? data->staticTableModel.typed() : nullptr;
}

void showPageCaption(QWidget* page, const QString& text)
{
    if (auto* dock = qobject_cast<QDockWidget*>(page->parentWidget())) {
        dock->setWindowTitle(text);
        return;
    }
    // The tab widget's stack sits between it and its pages.
    for (QWidget* ancestor = page->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(ancestor)) {
            const int index = tabs->indexOf(page);
            if (index >= 0)
                tabs->setTabText(index, text);
            return;
        }
    }
}

void showLoadState(QWidget* tab, QPointer<TipLabel>& label, PagedViewModel::State state)
{
    if (!label)
        label = new TipLabel(tab);
    switch (state) {
    case PagedViewModel::Loading:
    case PagedViewModel::NoAnswer:
        label->setState(TipLabel::State(int(state)));
        break;
    case PagedViewModel::Loaded:
        label->hide();
        break;
    }
}

} // namespace IssueTabs
