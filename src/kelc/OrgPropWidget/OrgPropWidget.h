#ifndef ORGPROPWIDGET_H
#define ORGPROPWIDGET_H

#include "MoxModel.h"

#include <QMainWindow>

class ContractWidget;
class LiabilityWidget;
class QLabel;
class QTabWidget;
class TableWatch;
class UserTableWidget;

// The card of one organisation: its name and contacts in a strip at the
// top, and its users, contracts and service-level terms in tabs below. The
// strip is read once, when the card is built. The card has no title of its
// own; it shares the stored tab index with the terminal card.
class OrgPropWidget : public QMainWindow, public MoxHandler
{
    Q_OBJECT
public:
    OrgPropWidget(QWidget* parent, int orgId);
    ~OrgPropWidget() override;

    int orgId() const { return m_orgId; }
    QLabel* nameLabel() const { return m_nameLabel; }
    TableWatch* orgTable() const { return m_orgTable; }
    QLabel* phoneLabel() const { return m_phoneLabel; }
    QLabel* emailLabel() const { return m_emailLabel; }
    QLabel* siteLabel() const { return m_siteLabel; }
    QTabWidget* tabWidget() const { return m_tabs; }
    UserTableWidget* usersTab() const { return m_usersTab; }
    ContractWidget* contractsTab() const { return m_contractsTab; }
    LiabilityWidget* termsTab() const { return m_termsTab; }

public slots:
    void actionTriggeredSlot(bool checked);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void createStrip(QWidget* parent);
    void fillStrip();

    const int m_orgId;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_phoneLabel = nullptr;
    QLabel* m_emailLabel = nullptr;
    QLabel* m_siteLabel = nullptr;
    TableWatch* m_orgTable = nullptr;
    QTabWidget* m_tabs = nullptr;
    UserTableWidget* m_usersTab = nullptr;
    ContractWidget* m_contractsTab = nullptr;
    LiabilityWidget* m_termsTab = nullptr;
};

#endif // ORGPROPWIDGET_H
