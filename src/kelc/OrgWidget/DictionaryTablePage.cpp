/*
 * Sets up a page around one table view and takes it down again, saving the header's state on the
 * way.
 */
#include "DictionaryTablePage.h"

#include "DictionaryPage.h"
#include "MoxSettings.h"
#include "ShownOnce.h"
#include "TableView.h"

#include <QAbstractItemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>

DictionaryTablePage::DictionaryTablePage(QWidget* parent, Qt::WindowFlags flags, const QString& objectName,
                                         const QString& title, const QString& viewName, int margin)
    : QWidget(parent, flags)
{
    setObjectName(objectName);
    setWindowTitle(title);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    m_view = new TableView(this, viewName);
    layout->addWidget(m_view, 0, 0);
}

DictionaryTablePage::~DictionaryTablePage()
{
    // Saved before the model is detached, because the header has no sections without one. Without
    // takeModel() nothing is saved.
    if (m_model && ShownOnce::keepsWhatItShows(m_view))
        MoxUserSettings().saveHeaderState(headerKey(), m_view->horizontalHeader());
    // The view, a child widget, outlives this body, so it must let go of the model before the
    // model is deleted.
    m_view->setModel(nullptr);
    delete m_model;
}

QString DictionaryTablePage::headerKey() const
{
    return m_view->objectName() + QLatin1String("/headerState");
}

// Call once: a second call would connect the view's signals again and overwrite the pointer the
// destructor deletes.
void DictionaryTablePage::takeModel(QAbstractItemModel* model, int rowHeight)
{
    m_model = model;
    m_view->setModel(model);
    DictionaryPage::setUpView(m_view, rowHeight);
    DictionaryPage::connectView(m_view, this);
}

void DictionaryTablePage::keyPressEvent(QKeyEvent* event)
{
    // QWidget's own handler would ignore the key and let it travel on to the parent; doing nothing
    // leaves it accepted.
    Q_UNUSED(event)
}
