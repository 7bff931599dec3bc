/*
 * Builds and restores the parts that list pages share: quick-filter buttons, date-range groups,
 * page titles and the filter pane's width. The functions keep no state of their own; widgets made
 * here go back to the page through return values and reference parameters.
 */
#include "FilterPageParts.h"

#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "RussianDates.h"
#include "ShownOnce.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDockWidget>
#include <QGroupBox>
#include <QIcon>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

QToolButton* addQuickFilterButton(MoxWidgetCreator& creator, const QString& text, const QIcon& icon)
{
    QToolButton* button = creator.addToolButton(text);
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

QGroupBox* addDateFilterGroup(MoxWidgetCreator& creator, const QString& title, const char* checkName,
                        const char* fromName, const char* toName, QCheckBox*& check, QDateTimeEdit*& from,
                        QDateTimeEdit*& to)
{
    QGroupBox* group = creator.addGroupBox(title, 2);
    MoxWidgetCreator dates(group, 0, 2);
    dates.create(check, 2);
    check->setText(QObject::tr("Включить"));
    check->setObjectName(QLatin1String(checkName));
    dates.addLabel(QObject::tr("От"));
    dates.create(from);
    from->setObjectName(QLatin1String(fromName));
    from->setCalendarPopup(true);
    useRussianDates(from);
    dates.addLabel(QObject::tr("До"));
    dates.create(to);
    to->setObjectName(QLatin1String(toName));
    to->setCalendarPopup(true);
    useRussianDates(to);
    // Off at first, over the last month.
    const QDateTime now = QDateTime::currentDateTime();
    // addMonths() keeps to days that exist: from 31 March the range starts on the last day of
    // February.
    from->setDateTime(now.addMonths(-1));
    to->setDateTime(now);
    check->setChecked(false);
    from->setEnabled(false);
    to->setEnabled(false);
    // check, from and to refer to the caller's pointers. The lambda outlives this call, so it gets
    // copies of the editors' pointers, not the references.
    QDateTimeEdit* fromEdit = from;
    QDateTimeEdit* toEdit = to;
    // clicked comes from the user only. Code that calls setChecked() later, as when restoring a
    // saved filter, has to enable or disable the editors itself.
    QObject::connect(check, &QCheckBox::clicked, check, [fromEdit, toEdit](bool on) {
        fromEdit->setEnabled(on);
        toEdit->setEnabled(on);
    });
    return group;
}

// A null page or one without a parent changes nothing.
void showPageTitle(QWidget* page, const QString& text)
{
    QWidget* parent = page ? page->parentWidget() : nullptr;
    if (auto* dock = qobject_cast<QDockWidget*>(parent)) {
        dock->setWindowTitle(text);
        return;
    }
    // The tab widget's stack sits between it and its pages.
    for (QWidget* ancestor = parent; ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(ancestor)) {
            // The index is -1 when the page lies deeper inside a tab and is not a tab itself.
            // Nothing is renamed then, and tab widgets further out are not tried.
            const int index = tabs->indexOf(page);
            if (index >= 0)
                tabs->setTabText(index, text);
            return;
        }
    }
}

bool restoreFilterPane(QSplitter* splitter, const MoxSettings& settings, const QString& key)
{
    ShownOnce::watch(splitter);
    const QByteArray state = settings.value(key).toByteArray();
    // restoreState() refuses data that no splitter saved, so such a value leads to the default
    // sizes like an empty one.
    if (!state.isEmpty() && splitter->restoreState(state))
        return true;
    // The splitter spreads its real width in this proportion, so the numbers need not add up to
    // it.
    splitter->setSizes(QList<int>{200, 1024});
    return false;
}
