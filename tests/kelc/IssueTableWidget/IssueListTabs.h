#ifndef ISSUELISTTABS_H
#define ISSUELISTTABS_H

#include "FilterComboBox.h"
#include "IssueListWidget.h"

#include <QTabWidget>
#include <QToolButton>

// The issue list tab in a tab widget, as the main window holds it, and its
// controls looked up by object name or button text.
namespace IssueListTabs {

// A new list tab after the first one, made current.
inline IssueListWidget* makeTab(QTabWidget* tabs)
{
    auto* tab = new IssueListWidget(tabs, QStringLiteral("IssueListWidget"));
    tabs->insertTab(1, tab, QStringLiteral("Задачи Список"));
    tabs->setCurrentWidget(tab);
    return tab;
}

inline FilterComboBox* combo(IssueListWidget* tab, const char* name)
{
    return tab->findChild<FilterComboBox*>(QLatin1String(name));
}

inline QToolButton* button(IssueListWidget* tab, const QString& text)
{
    for (QToolButton* b : tab->findChildren<QToolButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace IssueListTabs

#endif // ISSUELISTTABS_H
