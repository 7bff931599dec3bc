/*
 * Shows a model and its descendants as a three-column tree, with a side list of details for the
 * current row. Building a row attaches it to its model and builds rows for the model's children,
 * so one top row fills the whole tree; model events then update, extend or remove rows. Expanded
 * state, geometry and column widths go through one settings object shared by the windows, created
 * on first use and released with the last window. Rows write their state when destroyed, so they
 * have to go before that release and before a rebuild reads the state back.
 */
#include "MoxModelTreeWidget.h"

#include "MoxApplication.h"
#include "MoxModelModifyDialog.h"
#include "MoxSettings.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#if defined(__GNUG__)
#include <cxxabi.h>
#include <cstdlib>
#endif

namespace {

int g_windowCount = 0;
// Created by sharedSettings() on demand and deleted by the window destructor that brings
// g_windowCount to zero.
MoxUserSettings* g_settings = nullptr;

const QString& settingsPrefix()
{
    static const QString prefix = QStringLiteral("MoxModelTreeWidget/");
    return prefix;
}

MoxUserSettings* sharedSettings()
{
    if (!g_settings)
        g_settings = new MoxUserSettings;
    return g_settings;
}

// Column 0 of the tree named modelProperty gives "modelProperty/column0Width". Renaming the tree
// object would lose the saved widths.
QString columnWidthKey(const QTreeWidget* tree, int column)
{
    return tree->objectName() + QStringLiteral("/column%1Width").arg(column);
}

} // namespace

// Rows

MoxModelTreeWidgetItem::MoxModelTreeWidgetItem(QTreeWidgetItem* parentRow, const MoxModelPtr& model)
    : QObject(nullptr)
    , QTreeWidgetItem(parentRow, 0)
    , m_model(model)
{
    build();
}

MoxModelTreeWidgetItem::MoxModelTreeWidgetItem(QTreeWidget* tree, const MoxModelPtr& model)
    : QObject(nullptr)
    , QTreeWidgetItem(tree, 0)
    , m_model(model)
{
    build();
}

void MoxModelTreeWidgetItem::build()
{
    // Has to precede expandedKey(), which is built from the column 0 text that attachModelEvent()
    // fills in.
    attach(m_model);
    if (MoxModel* m = m_model.get()) {
        const QList<MoxModel*> children = m->children();
        // Each new row runs build() for its own children, and the parent row owns it, so no
        // pointer is kept.
        for (MoxModel* child : children)
            new MoxModelTreeWidgetItem(this, MoxModelPtr(child));
    }
    const bool expanded = MoxModelTreeWidget::settingValue(expandedKey(), false).toBool();
    if (treeWidget())
        setExpanded(expanded);
}

MoxModelTreeWidgetItem::~MoxModelTreeWidgetItem()
{
    // Read before the children go: a row without children may read collapsed.
    const bool expanded = treeWidget() && isExpanded();
    // Deleted here, while this row can still supply its name and its parents for the children's
    // paths; each child saves its state under such a path.
    while (childCount() > 0)
        delete child(0);
    MoxModelTreeWidget::setSettingValue(expandedKey(), expanded);
}

QString MoxModelTreeWidgetItem::path() const
{
    QString result;
    // The loop stops at the top row, whose name is left out: a row "b" under "a" under the top row
    // gives "/a/b".
    for (const QTreeWidgetItem* row = this; row->parent(); row = row->parent())
        result.prepend(QLatin1Char('/') + row->text(0));
    return result;
}

// The row at "/a/b" uses "item/a/b/expanded" and the top row "item/expanded". State therefore
// follows names, not model objects, and siblings of the same name share one entry.
QString MoxModelTreeWidgetItem::expandedKey() const
{
    return QStringLiteral("item") + path() + QStringLiteral("/expanded");
}

// The model is dereferenced unchecked, so callers test it for null first.
QString MoxModelTreeWidgetItem::valueText(const MoxModel* model)
{
    return model->isSecret() ? MoxModelModifyDialog::secretMask() : model->toString();
}

QString MoxModelTreeWidgetItem::className(const std::type_info& type)
{
    const char* raw = type.name();
    // A leading '*' is not part of the mangled name, and the demangler would reject it.
    if (*raw == '*')
        ++raw;
#if defined(__GNUG__)
    int status = 0;
    // Turns a name such as "8MoxModel" into "MoxModel". The buffer comes from malloc, hence
    // std::free(); on failure the raw name is returned instead.
    char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        const QString name = QString::fromLatin1(demangled);
        std::free(demangled);
        return name;
    }
    std::free(demangled);
#endif
    return QString::fromLatin1(raw);
}

void MoxModelTreeWidgetItem::attachModelEvent(MoxChangeModelEvent* event)
{
    MoxModel* m = event->model.get();
    if (!m || event->model != m_model)
        return;
    setText(0, m->name());
    setText(1, valueText(m));
    setText(2, className(typeid(*m)));
}

void MoxModelTreeWidgetItem::detachModelEvent(MoxChangeModelEvent*)
{
    // The row lives on until the event loop deletes it. With the pointer cleared, a double click
    // or selection in the meantime finds no model.
    m_model = MoxModelPtr();
    deleteLater();
}

void MoxModelTreeWidgetItem::changeModelEvent(MoxChangeModelEvent* event)
{
    MoxModel* m = event->model.get();
    if (m && event->model == m_model)
        setText(1, valueText(m));
}

void MoxModelTreeWidgetItem::childAddedModelEvent(MoxChangeModelEvent* event)
{
    // The new row's build() also brings in whatever descendants the child already has.
    if (event->child.get())
        new MoxModelTreeWidgetItem(this, event->child);
}

void MoxModelTreeWidgetItem::childRemovedModelEvent(MoxChangeModelEvent*)
{
    // The child's row goes with the child's own detach event.
}

// Window

MoxModelTreeWidget::MoxModelTreeWidget(QWidget* parent, const MoxModelPtr& model)
    : QMainWindow(parent)
    , m_model(model)
{
    ++g_windowCount;
    setObjectName(QStringLiteral("MoxModelTreeWidget"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("ModelTree - ") + MoxApplication::applicationName());
    resize(600, 600);

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("mainToolBar"));
    // Toolbar and dock need their object names for saveState() and restoreState() to recognize
    // them.
    toolBar->setWindowTitle(tr("ToolBar"));
    addToolBar(Qt::TopToolBarArea, toolBar);
    m_updateTreeAction = toolBar->addAction(tr("Update ModelTree"), this, &MoxModelTreeWidget::updateTree);
    m_sendEmitAction = toolBar->addAction(tr("Send emit to Model"), this, &MoxModelTreeWidget::sendEmitToModel);

    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(central);
    m_tree->setObjectName(QStringLiteral("modelProperty"));
    m_tree->setAlternatingRowColors(true);
    m_tree->setColumnCount(3);
    m_tree->setHeaderLabels({tr("Name"), tr("Value"), tr("Type")});
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &MoxModelTreeWidget::modelTreeWidgetItemDoubleClicked);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this,
            &MoxModelTreeWidget::modelTreeWidgetItemSelectionChanged);
    centralLayout->addWidget(m_tree);
    setCentralWidget(central);

    auto* dock = new QDockWidget(tr("Property"), this);
    dock->setObjectName(QStringLiteral("modelPropertyDockWidget"));
    auto* dockContents = new QWidget(dock);
    auto* dockLayout = new QVBoxLayout(dockContents);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    m_propertyList = new QListWidget(dockContents);
    m_propertyList->setTabKeyNavigation(true);
    m_propertyList->setAlternatingRowColors(true);
    m_propertyList->setMovement(QListView::Static);
    m_propertyList->setLayoutMode(QListView::SinglePass);
    m_propertyList->setViewMode(QListView::ListMode);
    m_propertyList->setModelColumn(0);
    dockLayout->addWidget(m_propertyList);
    dock->setWidget(dockContents);
    addDockWidget(Qt::RightDockWidgetArea, dock);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        // Default placement, centred at half the screen size: 1920 by 1080 gives a 960 by 540
        // window at 480, 270. Saved geometry replaces it in restoreSettings().
        setGeometry(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2);
    }

    if (m_model)
        new MoxModelTreeWidgetItem(m_tree, m_model);
    // Comes last, since restoreState() can only arrange a toolbar and dock that already exist.
    restoreSettings();
}

MoxModelTreeWidget::~MoxModelTreeWidget()
{
    saveSettings();
    // Deleting rows can change the selection, which would otherwise call back into this window
    // during its destruction.
    disconnect(m_tree, nullptr, this, nullptr);
    // Left to the base destructor, the rows would save their state after g_settings is released,
    // and sharedSettings() would create it anew.
    deleteRows();
    m_tree->clear();
    if (--g_windowCount == 0) {
        delete g_settings;
        g_settings = nullptr;
    }
}

void MoxModelTreeWidget::setSettingValue(const QString& key, const QVariant& value)
{
    sharedSettings()->setValue(settingsPrefix() + key, value);
}

QVariant MoxModelTreeWidget::settingValue(const QString& key, const QVariant& defaultValue)
{
    return sharedSettings()->value(settingsPrefix() + key, defaultValue);
}

int MoxModelTreeWidget::windowCount()
{
    return g_windowCount;
}

bool MoxModelTreeWidget::hasSharedSettings()
{
    return g_settings != nullptr;
}

// The keys hold nothing that tells windows apart, so all windows write the same entries and the
// last save wins.
void MoxModelTreeWidget::saveSettings()
{
    setSettingValue(QStringLiteral("geometry"), saveGeometry());
    setSettingValue(QStringLiteral("state"), saveState(0));
    for (int column = 0; column < 3; ++column)
        setSettingValue(columnWidthKey(m_tree, column), m_tree->columnWidth(column));
}

void MoxModelTreeWidget::restoreSettings()
{
    // With nothing saved, the empty array makes restoreGeometry() fail and leaves the current
    // geometry alone. The 0 passed to restoreState() must equal the version given to saveState().
    restoreGeometry(settingValue(QStringLiteral("geometry"), QByteArray()).toByteArray());
    restoreState(settingValue(QStringLiteral("state"), QByteArray()).toByteArray(), 0);
    for (int column = 0; column < 3; ++column)
        m_tree->setColumnWidth(column, settingValue(columnWidthKey(m_tree, column), 200).toInt());
}

void MoxModelTreeWidget::deleteRows()
{
    // One at a time: each row saves its own and its descendants' expanded state.
    while (m_tree->topLevelItemCount() > 0)
        delete m_tree->topLevelItem(0);
}

// Rebuilds the rows from the model. The old rows are deleted first because their destructors save
// the expanded state that the new rows read in build().
void MoxModelTreeWidget::updateTree()
{
    saveSettings();
    deleteRows();
    if (m_model)
        if (m_model)
        new MoxModelTreeWidgetItem(m_tree, m_model);
    restoreSettings();
}

// Null when no row is current or the row's model has gone; the result is a borrowed pointer.
MoxModel* MoxModelTreeWidget::currentModel() const
{
    auto* row = dynamic_cast<MoxModelTreeWidgetItem*>(m_tree->currentItem());
    return row ? row->model().get() : nullptr;
}

void MoxModelTreeWidget::sendEmitToModel()
{
    if (MoxModel* m = currentModel())
        m->emitChanged(static_cast<QObject*>(this));
}

void MoxModelTreeWidget::modelTreeWidgetItemDoubleClicked(QTreeWidgetItem* item, int)
{
    // The cast of a null item gives null, so keyPressEvent() may pass on a missing current item.
    auto* row = dynamic_cast<MoxModelTreeWidgetItem*>(item);
    if (MoxModel* m = row ? row->model().get() : nullptr)
        m->showModifyDialog(this);
}

void MoxModelTreeWidget::modelTreeWidgetItemSelectionChanged()
{
    // Cleared before the checks, so the list is empty when no model is current.
    m_propertyList->clear();
    auto* row = dynamic_cast<MoxModelTreeWidgetItem*>(m_tree->currentItem());
    MoxModel* m = row ? row->model().get() : nullptr;
    if (!m)
        return;
    m_propertyList->addItem(QStringLiteral("MoxModel:"));
    m_propertyList->addItem(QStringLiteral(" Name: %1").arg(m->name()));
    m_propertyList->addItem(QStringLiteral(" Type: %1").arg(row->text(2)));
    m_propertyList->addItem(QStringLiteral(" Value: %1").arg(MoxModelTreeWidgetItem::valueText(m)));
    const QVector<MoxHandler*> handlers = m->handlers();
    // The count includes null entries, which the loop below skips, so it can exceed the number of
    // names listed.
    m_propertyList->addItem(QStringLiteral(" Handlers dependent: %1").arg(handlers.size()));
    for (MoxHandler* handler : handlers) {
        if (handler)
            m_propertyList->addItem(
                    QStringLiteral(" MoxHandler: %1").arg(MoxModelTreeWidgetItem::className(typeid(*handler))));
    }
}

void MoxModelTreeWidget::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only with focus in the tree does Enter open the editor, just as a double click would; other
    // keys take the default handling.
    if (enter && m_tree->hasFocus()) {
        modelTreeWidgetItemDoubleClicked(m_tree->currentItem(), m_tree->currentColumn());
        return;
    }
    QMainWindow::keyPressEvent(event);
}

MoxModelTreeWidget* showModelTreeWidget(QWidget* parent, const MoxModelPtr& model)
{
    if (!model)
        return nullptr;
    // The window deletes itself when closed, so callers must not use the returned pointer after
    // that.
    auto* window = new MoxModelTreeWidget(parent, model);
    window->show();
    return window;
}
