#ifndef SETTLEMENTSUSERWIDGETFORM_H
#define SETTLEMENTSUSERWIDGETFORM_H

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QSplitter;
class QVBoxLayout;
class SettlementsTableWidget;
class UserTableWidget;

// The widgets of the settlements tab: the users on the left with "Все
// пользователи", the lines on the right with their check boxes and totals.
// Built in code, with the object names and texts the tab is known by.
class Ui_SettlementsUserWidget
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* layoutWidget_14 = nullptr;
    QVBoxLayout* verticalLayout_17 = nullptr;
    UserTableWidget* widgetUser = nullptr;
    QGroupBox* groupBox_11 = nullptr;
    QCheckBox* checkBox_all = nullptr;
    QWidget* layoutWidget_15 = nullptr;
    QVBoxLayout* verticalLayout_18 = nullptr;
    SettlementsTableWidget* widget_settlements = nullptr;
    QGroupBox* groupBox_12 = nullptr;
    QWidget* layoutWidget = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QCheckBox* checkBox_allSettlements = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QCheckBox* checkBox_paid = nullptr;
    QCheckBox* checkBox_nopaid = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* label_paid = nullptr;
    QLabel* label_nopaid = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QLabel* label_paidsum = nullptr;
    QLabel* label_nopaidsum = nullptr;

    // Builds the widgets into the tab; "verticalLayout" is left for the
    // caller to make the tab's layout.
    void setupUi(QWidget* tab);
    void retranslateUi(QWidget* tab);
};

#endif // SETTLEMENTSUSERWIDGETFORM_H
