/*
 * Builds a dialog from a list view and a row with two buttons, which end it as accepted or
 * rejected; the model is set afterwards through setModel.
 */
#include "ListWidget.h"

#include "MoxWidgetCreator.h"

#include <QListView>
#include <QPushButton>

ListWidget::ListWidget(QWidget* parent, const QString& objectName)
    : QDialog(parent)
{
    setObjectName(objectName);
    // Only the width is chosen here; the height stays as it is.
    resize(400, height());

    MoxWidgetCreator creator(this, -1, 1);
    m_listView = creator.create<QListView>();
    QWidget* buttons = creator.create<QWidget>();

    MoxWidgetCreator buttonRow(buttons, -1, 10);
    buttonRow.addSpacer();
    m_okButton = buttonRow.addPushButton(QDialog::tr("&ОК"));
    // Enter in the dialog then presses this button.
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    m_closeButton = buttonRow.addPushButton(QDialog::tr("&Закрыть"));
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

ListWidget::~ListWidget() = default;

void ListWidget::setModel(QAbstractItemModel* model)
{
    // The view does not take ownership, so the model must be kept alive elsewhere.
    if (m_listView)
        m_listView->setModel(model);
}
