#include "ZipTypeTreeWidget.h"

#include "ColumnFit.h"
#include "ListLoad.h"
#include "MoxSettings.h"
#include "ShellHelpers.h"
#include "ShownOnce.h"
#include "TipLabel.h"
#include "TreeView.h"
#include "ZipCatalog.h"
#include "ZipTypeEditWidget.h"
#include "ZipTypeTreeViewModel.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>

ZipTypeTreeWidget::ZipTypeTreeWidget(QWidget* parent, const QString& name)
    : QMainWindow(parent)
{
    Q_UNUSED(name)
    setObjectName(QStringLiteral("ZipTypeTreeWidget"));
    setWindowTitle(QStringLiteral("Типы запчастей"));
    m_view = new TreeView(this, QStringLiteral("_view"));
    setCentralWidget(m_view);
    m_model = new ZipTypeTreeViewModel(this);
    TipLabel::followLoad(m_model->load(), this, m_view, m_tipLabel);
    m_view->setModel(m_model);

    makeAction(m_addAction, QStringLiteral("Добавить"), QKeySequence(QStringLiteral("Alt+N")));
    const bool mayEdit = ZipCatalog::mayEdit();
    m_addAction->setVisible(mayEdit);
    m_addAction->setEnabled(mayEdit);
    QMainWindow::addAction(m_addAction);
    // Queued: the dialog runs after the menu has closed, not inside its loop.
    connect(m_addAction.data(), &QAction::triggered, this, &ZipTypeTreeWidget::actionTriggered, Qt::QueuedConnection);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = createContextMenu();
        if (m_addAction && m_addAction->isVisible())
            menu->exec(m_view->viewport()->mapToGlobal(pos));
        delete menu;
    });

    const QRect desktop = desktopRect();
    const int w = desktop.width();
    const int h = desktop.height();
    setGeometry(w / 4, h / 4, w / 2, h / 2);
    MoxUserSettings settings;
    settings.restoreWidgetGeometry(this);
    settings.restoreWidgetState(this);
    ShownOnce::watch(m_view);
    // Widths the header refuses (none saved, or collapsed ones) are fitted
    // as at a first opening, never shown as defaults and kept.
    if (!m_view->restoreHeaderState(settings.value(headerKey()).toByteArray()))
        ColumnFit::attach(m_view, m_view->header()); // the names whole, the numbers as narrow as they are

    // Application-modal, the window takes every click: it closes itself,
    // also where no window manager draws a close button.
    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    QAction* closeAction = file->addAction(QStringLiteral("Закрыть"), this, &QWidget::close);
    closeAction->setObjectName(QStringLiteral("CloseAction"));
    closeAction->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(QStringLiteral("Alt+F4"))});
}

ZipTypeTreeWidget::~ZipTypeTreeWidget()
{
    MoxUserSettings settings;
    settings.saveWidgetGeometry(this);
    settings.saveWidgetState(this);
    ShownOnce::saveIfShown(settings, headerKey(), m_view, m_view->saveHeaderState());
}

QString ZipTypeTreeWidget::headerKey() const
{
    return objectName() + QLatin1Char('/') + m_view->objectName() + QStringLiteral("/headerState");
}

QAction* ZipTypeTreeWidget::makeAction(QPointer<QAction>& action, const QString& text, const QKeySequence& shortcut)
{
    if (!action) {
        action = new QAction(text, this);
        action->setShortcut(shortcut);
        action->setShortcutVisibleInContextMenu(true);
    }
    return action;
}

QMenu* ZipTypeTreeWidget::createContextMenu()
{
    auto* menu = new QMenu(m_view);
    if (m_addAction)
        menu->addAction(m_addAction);
    return menu;
}

void ZipTypeTreeWidget::actionTriggered(bool checked)
{
    Q_UNUSED(checked)
    if (!m_addAction || sender() != m_addAction)
        return;
    // The new type shows when its node is next loaded; the tree is not
    // reloaded under the user.
    ZipTypeEditWidget dialog(this, 0);
    dialog.exec();
}

QString ZipTypeTreeWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}
