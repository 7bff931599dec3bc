/*
 * Builds the widget tree of the tab: a splitter with two panes, each a table above a group box.
 * Widgets get their parent on creation, so Qt deletes them with the tab and the pointers kept here
 * own nothing. Layouts made without a parent are adopted when they are added to another layout or
 * set on a widget. setupUi() creates everything first and fills in the texts last through
 * retranslateUi().
 */
#include "SettlementsUserWidgetForm.h"

#include "SettlementsTableWidget.h"
#include "UserTableWidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Hands the object back with its own type, so creation, naming and assignment fit in one
// expression. Names are read as Latin-1, so keep them ASCII.
template<class T>
T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace

void Ui_SettlementsUserWidget::setupUi(QWidget* tab)
{
    // Has no parent yet: the caller must pass it to setLayout(), as the constructor of
    // SettlementsUserWidget does. Until then nothing sizes the splitter to the tab.
    verticalLayout = named(new QVBoxLayout, "verticalLayout");
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    splitter = named(new QSplitter(Qt::Horizontal, tab), "splitter");

    layoutWidget_14 = named(new QWidget(splitter), "layoutWidget_14");
    verticalLayout_17 = named(new QVBoxLayout(layoutWidget_14), "verticalLayout_17");
    verticalLayout_17->setContentsMargins(0, 0, 0, 0);
    widgetUser = named(new UserTableWidget(layoutWidget_14), "widgetUser");
    // Expanding lets the table take the spare height, while the group box below stays near its own
    // size.
    widgetUser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    verticalLayout_17->addWidget(widgetUser);
    // The boxes lay their contents out, so that they are as wide as their
    // texts need and the splitter keeps that room.
    groupBox_11 = named(new QGroupBox(layoutWidget_14), "groupBox_11");
    groupBox_11->setMinimumHeight(60);
    auto* allUsersLayout = new QVBoxLayout(groupBox_11);
    checkBox_all = named(new QCheckBox(groupBox_11), "checkBox_all");
    allUsersLayout->addWidget(checkBox_all);
    verticalLayout_17->addWidget(groupBox_11);
    // The panes are added in the order left, right; swapping the two addWidget() calls would swap
    // the sides.
    splitter->addWidget(layoutWidget_14);

    layoutWidget_15 = named(new QWidget(splitter), "layoutWidget_15");
    verticalLayout_18 = named(new QVBoxLayout(layoutWidget_15), "verticalLayout_18");
    verticalLayout_18->setContentsMargins(0, 0, 0, 0);
    widget_settlements = named(new SettlementsTableWidget(layoutWidget_15), "widget_settlements");
    widget_settlements->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    verticalLayout_18->addWidget(widget_settlements);

    groupBox_12 = named(new QGroupBox(layoutWidget_15), "groupBox_12");
    QSizePolicy totalsPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    totalsPolicy.setHorizontalStretch(1);
    groupBox_12->setSizePolicy(totalsPolicy);
    groupBox_12->setMinimumHeight(60);
    groupBox_12->setBaseSize(50, 100);
    auto* totalsLayout = new QVBoxLayout(groupBox_12);
    layoutWidget = named(new QWidget(groupBox_12), "layoutWidget");
    // The inner widget carries the row of boxes and labels. Its own layout has zero margins, so
    // only those of the group box's layout surround the row.
    totalsLayout->addWidget(layoutWidget);
    horizontalLayout = named(new QHBoxLayout(layoutWidget), "horizontalLayout");
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    checkBox_allSettlements = named(new QCheckBox(layoutWidget), "checkBox_allSettlements");
    horizontalLayout->addWidget(checkBox_allSettlements);

    // The check boxes are children of layoutWidget, not of this layout; addLayout() below makes
    // the layout part of the row.
    verticalLayout_2 = named(new QVBoxLayout, "verticalLayout_2");
    checkBox_paid = named(new QCheckBox(layoutWidget), "checkBox_paid");
    checkBox_nopaid = named(new QCheckBox(layoutWidget), "checkBox_nopaid");
    verticalLayout_2->addWidget(checkBox_paid);
    verticalLayout_2->addWidget(checkBox_nopaid);
    horizontalLayout->addLayout(verticalLayout_2);

    // Takes the spare width, which keeps the check boxes left and the totals right. The layout
    // owns the spacer.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    verticalLayout_3 = named(new QVBoxLayout, "verticalLayout_3");
    label_paid = named(new QLabel(layoutWidget), "label_paid");
    label_nopaid = named(new QLabel(layoutWidget), "label_nopaid");
    verticalLayout_3->addWidget(label_paid);
    verticalLayout_3->addWidget(label_nopaid);
    horizontalLayout->addLayout(verticalLayout_3);

    // Captions and sums are separate columns, so paid and unpaid must be added in the same order
    // in both, or a sum would stand beside the wrong caption.
    verticalLayout_4 = named(new QVBoxLayout, "verticalLayout_4");
    label_paidsum = named(new QLabel(layoutWidget), "label_paidsum");
    label_nopaidsum = named(new QLabel(layoutWidget), "label_nopaidsum");
    verticalLayout_4->addWidget(label_paidsum);
    verticalLayout_4->addWidget(label_nopaidsum);
    horizontalLayout->addLayout(verticalLayout_4);

    verticalLayout_18->addWidget(groupBox_12);
    splitter->addWidget(layoutWidget_15);

    verticalLayout->addWidget(splitter);
    // Must stay last, as it dereferences the boxes and labels created above.
    retranslateUi(tab);
}

void Ui_SettlementsUserWidget::retranslateUi(QWidget* tab)
{
    // The context is the tab's class name, so translations are looked up under
    // "SettlementsUserWidget" and not under the name of this class.
    Q_UNUSED(tab)
    const auto text = [](const char* source) { return QCoreApplication::translate("SettlementsUserWidget", source); };
    groupBox_11->setTitle(QString());
    checkBox_all->setText(text("Все пользователи"));
    groupBox_12->setTitle(QString());
    checkBox_allSettlements->setText(text("Все  взаиморасчеты"));
    checkBox_paid->setText(text("Оплачено"));
    checkBox_nopaid->setText(text("Неоплачено"));
    label_paid->setText(text("Всего оплачено"));
    label_nopaid->setText(text("Всего неоплачено"));
    // Placeholders: the tab's constructor clears them after setupUi(), and applyFilter() writes
    // the sums.
    label_paidsum->setText(text("TextLabel"));
    label_nopaidsum->setText(text("TextLabel"));
}
