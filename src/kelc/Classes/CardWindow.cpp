/*
 * Builds the menu bar the card windows share and keeps their current tab in the settings.
 * saveTab() writes the index that a later restoreTab() reads back.
 */
#include "CardWindow.h"

#include "MoxSettings.h"

#include <QAction>
#include <QKeySequence>
#include <QLatin1String>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QTabWidget>

QMenuBar* CardWindow::addMenuBar(QMainWindow* card)
{
    auto* bar = new QMenuBar(card);
    bar->setObjectName(QStringLiteral("mainMenuBar"));
    card->setMenuBar(bar);

    QMenu* file = bar->addMenu(QObject::tr("Файл"));
    QAction* close = file->addAction(QObject::tr("Закрыть"));
    close->setObjectName(QStringLiteral("CloseAction"));
    close->setShortcut(QKeySequence(Qt::ALT + Qt::Key_F4));
    QObject::connect(close, &QAction::triggered, card, &QWidget::close);
    return bar;
}

void CardWindow::restoreTab(QTabWidget* tabs, const MoxSettings& settings)
{
    // A missing or non-numeric value becomes 0. On a card with two tabs a kept 1 is applied and a
    // kept 3 is skipped.
    const int index = settings.value(QLatin1String(TabIndexKey), 0).toInt();
    if (index >= 0 && index < tabs->count())
        tabs->setCurrentIndex(index);
}

void CardWindow::saveTab(const QTabWidget* tabs, MoxSettings& settings)
{
    settings.setValue(QLatin1String(TabIndexKey), tabs->currentIndex());
}
