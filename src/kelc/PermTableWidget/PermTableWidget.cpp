/*
 * Shows the rights of one object as a tree and stays open until the server has answered how the
 * changes end. The view, the filter buttons and the reset button work on the model, which reports
 * errors, load states and nodes to open back by signals. Closing takes two passes: the first
 * closeEvent asks, calls save() and is ignored; then signal_close, an error or a time-out calls
 * close() again. m_saving lets that second pass through and also decides whether slot_updateError
 * writes to the label or opens a message box.
 */
#include "PermTableWidget.h"

#include "MyHeaderView.h"
#include "PermTableModel.h"
#include "RootModel.h"
#include "ShownText.h"
#include "ShownTextViews.h"
#include "TipLabel.h"
#include "ToolTipMenu.h"
#include "MoxHelpers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTimer>
#include <QTimerEvent>
#include <QTreeView>
#include <QVBoxLayout>

// Traces for a developer; QT_LOGGING_RULES="kelc.permissions.debug=true" shows them.
namespace {
Q_LOGGING_CATEGORY(lcPermissions, "kelc.permissions", QtInfoMsg)


const char* const StyleSheet =
    "QTreeView::indicator:checked{image: url(:Icon/checkbox_direct_perm.png)} "
    "QTreeView::indicator:indeterminate{image: url(:Icon/checkbox_inherit_perm.png)} "
    "QTreeView::indicator:unchecked{image: url(:Icon/checkbox_uncheck_perm.png)} ";


} // namespace

// buildForm() has to run first, since the rest of the constructor sets texts, models and
// connections on the widgets it makes.
PermTableWidget::PermTableWidget(const QString& title, const QString& type, int id, bool readOnly, QWidget* parent)
    : QDialog(parent)
    , m_model(new PermTableModel(this, id, type, readOnly))
    , m_readOnly(readOnly)
{
    buildForm();
    // The two-argument arg() fills both places in one pass, so a title that itself contains "%2"
    // is kept as it is; chained calls would put the type into it.
    QString caption = tr("Права доступа %1(%2)").arg(ShownText::inTitle(title), ShownText::inTitle(type));
    if (readOnly)
        caption += tr(" только чтение");
    setWindowTitle(caption);

    m_treeView->setModel(m_model);
    m_header = new MyHeaderView(tr("Группы/Пользователи"), m_treeView);
    m_treeView->setHeader(m_header);
    resize(450, 500);
    // The tree says its load over itself; after an outage "Обновить" or
    // opening the dialog again loads it anew.
    connect(m_model, &TeamTableModel::loadStateChanged, this, &PermTableWidget::showLoadState);
    // The model was made before the connection above, so a state it reached by then has sent no
    // signal to this dialog and is shown by hand.
    showLoadState();

    m_checkProp->setText(tr("Показать наследуемые права"));
    connect(m_checkProp, &QCheckBox::clicked, m_model, &PermTableModel::slot_checkProb);
    connect(m_model, &TeamTableModel::signal_error, this, &PermTableWidget::slot_updateError);
    m_labelError->hide();
    if (!readOnly)
        connect(m_treeView, &QWidget::customContextMenuRequested, this, &PermTableWidget::slot_contextMenuTeam);

    // With this policy the view emits customContextMenuRequested instead of handling the click
    // itself. When read only, nothing is connected to that signal.
    m_treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_treeView->setSelectionMode(QAbstractItemView::NoSelection);
    m_treeView->setWordWrap(true);
    m_treeView->setAllColumnsShowFocus(true);
    // No cell opens a text editor. Check boxes need none: Qt's delegates toggle them from the
    // mouse click.
    m_treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_radioAll->setText(tr("Все"));
    // Matches the filter the model starts with (FilterAll). setChecked() does not emit clicked, so
    // no filter call results.
    m_radioAll->setChecked(true);
    m_radioAllowRules->setText(tr("Допущенные"));
    m_radioDirectRules->setText(tr("Прямые права"));
    // clicked comes once, from the chosen button; toggled would also come from the one that loses
    // its mark.
    for (QRadioButton* radio : {m_radioAll, m_radioAllowRules, m_radioDirectRules})
        connect(radio, &QRadioButton::clicked, this, &PermTableWidget::slot_changeFilter);

    // The view tells the model which nodes open and close; through signal_listExpanded the model
    // hands back the indexes that are to be opened.
    connect(m_treeView, &QTreeView::expanded, m_model, &TeamTableModel::slot_expanded);
    connect(m_treeView, &QTreeView::collapsed, m_model, &TeamTableModel::slot_collapsed);
    connect(m_model, &TeamTableModel::signal_listExpanded, this, &PermTableWidget::slot_loadAllPermissions);
    connect(m_model, &TeamTableModel::signal_loadAll, this, &PermTableWidget::slot_expanded);
    // The answer to save() arrives here. m_saving is set by then, so closeEvent lets this close()
    // pass without asking again.
    connect(m_model, &PermTableModel::signal_close, this, &QWidget::close);

    m_frameCheckBox->hide();
    setStyleSheet(QString::fromLatin1(StyleSheet));

    m_buttonReset->setText(tr("ПоУмолчанию"));
    m_buttonReset->setToolTip(tr("Скопировать права родительского обьекта"));
    // The lambda drops the bool of clicked and calls the slot with its default, an invalid index;
    // the context menu passes the index of a node instead.
    connect(m_buttonReset, &QPushButton::clicked, m_model, [this] { m_model->slot_resetRole(); });
    m_buttonReset->setEnabled(!readOnly);
}

PermTableWidget::~PermTableWidget() = default;

// Makes the widgets and layouts only; the constructor adds texts and connections.
void PermTableWidget::buildForm()
{
    setObjectName(QStringLiteral("PermTableWidget"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    m_frameCheckBox = new QFrame(this);
    m_frameCheckBox->setObjectName(QStringLiteral("frameCheckBox"));
    m_frameCheckBox->setFrameShape(QFrame::StyledPanel);
    m_frameCheckBox->setFrameShadow(QFrame::Raised);
    auto* horizontalLayout_3 = new QHBoxLayout(m_frameCheckBox);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    m_checkProp = new QCheckBox(m_frameCheckBox);
    m_checkProp->setObjectName(QStringLiteral("checkProp"));
    horizontalLayout_3->addWidget(m_checkProp);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_labelError = new QLabel(m_frameCheckBox);
    m_labelError->setObjectName(QStringLiteral("labelError"));
    m_labelError->setTextFormat(Qt::RichText);
    horizontalLayout_3->addWidget(m_labelError);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(m_frameCheckBox);

    auto* horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_radioAll = new QRadioButton(this);
    m_radioAll->setObjectName(QStringLiteral("radioAll"));
    m_radioAllowRules = new QRadioButton(this);
    // slot_changeFilter compares this name and "radioDirectRules" to choose the filter, so a
    // rename has to be made in both places.
    m_radioAllowRules->setObjectName(QStringLiteral("radioAllowRules"));
    m_radioDirectRules = new QRadioButton(this);
    m_radioDirectRules->setObjectName(QStringLiteral("radioDirectRules"));
    horizontalLayout_2->addWidget(m_radioAll);
    horizontalLayout_2->addWidget(m_radioAllowRules);
    horizontalLayout_2->addWidget(m_radioDirectRules);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_buttonReset = new QPushButton(this);
    m_buttonReset->setObjectName(QStringLiteral("buttonReset"));
    horizontalLayout_2->addWidget(m_buttonReset);
    verticalLayout->addLayout(horizontalLayout_2);

    m_treeView = new QTreeView(this);
    m_treeView->setObjectName(QStringLiteral("treeView"));
    // Node titles are the server's.
    m_treeView->setItemDelegate(new ShownTextDelegate(m_treeView));
    verticalLayout->addWidget(m_treeView);
}

// Takes the state from the model rather than from the signal, so the constructor can call it as
// well.
void PermTableWidget::showLoadState()
{
    TipLabel::showLoadState(m_treeView, m_tipLabel, m_model->loadState(), m_model->loadRefusal());
}

QString PermTableWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}

// One slot serves the three buttons and tells them apart by the sender's object name. Any other
// name, or a direct call without a sender, gives FilterAll.
void PermTableWidget::slot_changeFilter()
{
    const QString name = sender() ? sender()->objectName() : QString();
    PermTableModel::FilterType filter = PermTableModel::FilterAll;
    if (name == QLatin1String("radioAllowRules"))
        filter = PermTableModel::FilterAllow;
    else if (name == QLatin1String("radioDirectRules"))
        filter = PermTableModel::FilterDirect;
    m_model->slot_setFilter(filter);
}

// Opens the two upper levels (depth 0 and 1) after the first load only; a later load must not
// reopen nodes that the user has closed.
void PermTableWidget::slot_expanded()
{
    if (!m_firstLoad)
        return;
    m_firstLoad = false;
    m_treeView->expandToDepth(1);
}

// Each node that was closed until now also emits expanded, which carries the change back to the
// model.
void PermTableWidget::slot_loadAllPermissions(const QList<QModelIndex>& indexes)
{
    for (const QModelIndex& index : indexes)
        m_treeView->expand(index);
}

// An empty text is a valid call: outside of saving it takes the last error down and hides the
// frame again.
void PermTableWidget::slot_updateError(const QString& text)
{
    if (m_saving) {
        // Only the answer to the commit or discard ends the wait: an error
        // here, the confirming reply (signal_close) or the time-out. The
        // empty text that every message of the device brings does not.
        if (!text.isEmpty())
            showSaveError(text);
        return;
    }
    // The label is rich text for the sake of the colour, so the message is escaped, or markup in
    // it would be rendered.
    m_labelError->setText(QStringLiteral("<font color='red'>%1</font>").arg(ShownText::escaped(text)));
    m_labelError->setVisible(!text.isEmpty());
    // The check box of this frame has no use; the frame shows only to
    // carry an error.
    m_checkProp->hide();
    m_frameCheckBox->setVisible(!text.isEmpty());
}

// Ends the wait for the server with a failure: says why, then closes the dialog. Both an error and
// the time-out lead here; m_saveErrorShown lets only the first one through, so there is one box.
void PermTableWidget::showSaveError(const QString& text)
{
    if (m_saveErrorShown)
        return;
    m_saveErrorShown = true;
    m_saveTimer.stop();
    // The error may come from inside the socket's notification: the box
    // waits for the event loop.
    QPointer<PermTableWidget> self(this);
    QTimer::singleShot(0, this, [self, text] {
        // The dialog may have closed between the error and this call, for instance through
        // signal_close; then no box appears.
        if (!self || !self->isVisible())
            return;
        QMessageBox box(QMessageBox::Warning, tr("Ошибка"),
                        tr("Не удалось сохранить: %1").arg(ShownText::wrappable(text)),
                        QMessageBox::Ok, self);
        // By default a message box guesses the format and could render the server's text as
        // markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
        // m_saving is still set, so this close() goes through without a second question.
        if (self)
            self->close();
    });
}

// Builds the menu without showing it. Reloading is offered everywhere, the reset only over a node
// with a type. The menu is a child of the dialog, and whoever shows it sees to its earlier
// deletion.
QMenu* PermTableWidget::createContextMenu(const QPoint& point)
{
    if (m_readOnly)
        return nullptr;
    auto* menu = new ToolTipMenu(this);
    menu->addAction(tr("Обновить"), m_model, &TeamTableModel::reloadTree);
    const QModelIndex index = m_treeView->indexAt(point);
    const TreeItem::ItemInfo info = m_model->itemInfo(index);
    if (index.isValid() && !info.type.isEmpty()) {
        QAction* reset = menu->addAction(tr("ПоУмолчанию"));
        const QModelIndex parent = index.parent();
        const TreeItem::ItemInfo parentInfo = m_model->itemInfo(parent);
        if (parent.isValid() && !parentInfo.type.isEmpty())
            reset->setToolTip(ShownText::toolTip(tr("Скопировать права родительского обьекта %1").arg(parentInfo.title)));
        else
            reset->setToolTip(tr("Сбросить права"));
        // Column 0 of the clicked row, whichever column was hit: a click in column 3 still targets
        // the node itself. The index is persistent because the tree may change while the menu is
        // open.
        const QPersistentModelIndex target(m_model->index(index.row(), 0, index.parent()));
        connect(reset, &QAction::triggered, m_model, [this, target] { m_model->slot_resetRole(target); });
    }
    return menu;
}

void PermTableWidget::slot_contextMenuTeam(const QPoint& point)
{
    QMenu* menu = createContextMenu(point);
    if (!menu)
        return;
    // popup() returns at once, so the menu has to delete itself; otherwise each right click would
    // leave one behind until the dialog goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The point counts from the viewport, which begins below the header, while mapToGlobal()
    // counts from the tree's corner. With a header 24 high, y = 10 becomes 34.
    menu->popup(m_treeView->mapToGlobal(point) + QPoint(0, m_header->height()));
}

void PermTableWidget::keyPressEvent(QKeyEvent* event)
{
    // QDialog would answer Escape with reject(), which hides the dialog without a closeEvent: no
    // question, and neither a commit nor a discard.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PermTableWidget::closeEvent(QCloseEvent* event)
{
    // Passes when there is nothing to save or when the answer was already given. A second close by
    // the user during the wait therefore also closes, without waiting longer.
    if (m_saving || !m_model->isChanged()) {
        m_saveTimer.stop();
        QDialog::closeEvent(event);
        return;
    }
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, QString(), tr("Сохранить?"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Any answer but Yes discards. The server has to be told in both cases, as it already holds
    // the changes.
    m_model->save(answer == QMessageBox::Yes);
    qCDebug(lcPermissions) << "save change";
    // Never reset: from here on the dialog can only end.
    m_saving = true;
    // The server gets rxTimeout to confirm; the dialog never waits for ever.
    int timeout = 5000;
    if (CommClientModel* comm = commClientModel())
        timeout = comm->rxTimeout->value();
    // At least 1 ms, so a time-out set to 0 or below still gives a running timer.
    m_saveTimer.start(qMax(1, timeout), this);
    // Keeps the dialog open until the answer or the time-out.
    event->ignore();
}

void PermTableWidget::timerEvent(QTimerEvent* event)
{
    // QDialog's other timers arrive in the same handler and go on to the base class.
    if (event->timerId() != m_saveTimer.timerId()) {
        QDialog::timerEvent(event);
        return;
    }
    // A QBasicTimer fires again and again until it is stopped.
    m_saveTimer.stop();
    showSaveError(serverNoAnswerText());
}
