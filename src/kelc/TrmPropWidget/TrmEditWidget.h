#ifndef TRMEDITWIDGET_H
#define TRMEDITWIDGET_H

#include "TrmTable.h"

#include <QDialog>
#include <QHash>
#include <QString>

#include <optional>

class CoordinateBox;
class KmxParamsPage;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class ReplyWaiter;
class TableWatch;

// The dialog in which a terminal is registered (id 0, or an id the terminal
// table does not hold) or edited: its project, organisation, service terms,
// model, numbers, place and watchdog unit, and the input limits of the unit.
// "&ОК" sends the terminal on device 7 and waits for the result code; only
// code 0 accepts the dialog. The caller decides who may open it.
//
// The dialog may open before the tables it offers came (a slow link right
// after the login): its choices fill as their rows come, the user's choices
// and the terminal's own stay chosen, and "&ОК" waits until they came.
class TrmEditWidget : public QDialog
{
    Q_OBJECT
public:
    static constexpr int NumberMaxLength = 31;
    static constexpr int AddressMaxLength = 63;
    static constexpr int DescriptionMaxLength = 255;
    static constexpr int WdhaMax = 65534;

    // The projects offered are those the user may put a terminal in
    // (TerminalProjects), whoever opens the dialog; none makes a dialog
    // that tells so and sends nothing.
    TrmEditWidget(QWidget* parent, int trmId);
    static QString noProjectText();

    // Runs the editor modally and destroys it; true when the server took
    // the terminal.
    static bool runModal(QWidget* parent, int trmId);

    bool isNewTerminal() const { return !m_stored; }
    bool isWaiting() const;
    // The terminal "&ОК" sends with what the form holds now.
    TrmTableRow rowToSend() const;

    QTabWidget* tabWidget() const { return m_tabs; }
    KmxParamsPage* kmxPage() const { return m_kmxPage; }
    bool isKmxTabShown() const;
    TableWatch* tables() const { return m_tables; }
    QComboBox* projectCombo() const { return m_projectCombo; }
    QComboBox* orgCombo() const { return m_orgCombo; }
    QComboBox* contractCombo() const { return m_contractCombo; }
    QComboBox* liabilityCombo() const { return m_liabilityCombo; }
    QComboBox* modelCombo() const { return m_modelCombo; }
    QComboBox* regionCombo() const { return m_regionCombo; }
    QComboBox* cityCombo() const { return m_cityCombo; }
    QLineEdit* serialEdit() const { return m_serialEdit; }
    QLineEdit* pcNumberEdit() const { return m_pcNumberEdit; }
    QLineEdit* addressEdit() const { return m_addressEdit; }
    QLineEdit* descriptionEdit() const { return m_descriptionEdit; }
    CoordinateBox* latitudeBox() const { return m_latitudeBox; }
    CoordinateBox* longitudeBox() const { return m_longitudeBox; }
    QSpinBox* wdhaBox() const { return m_wdhaBox; }
    QCheckBox* blockedBox() const { return m_blockedBox; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* closeButton() const { return m_closeButton; }

public slots:
    // "&ОК": checks the choices, sends and waits.
    void request();
    // A project, organisation, contract or region was chosen.
    void widgetChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    using Choice = std::optional<int>;

    QWidget* createPropertiesPage();
    void fillProjects();
    // Every combo of the replicated tables, from their rows now.
    void fillFromTables();
    // The terminal an edit opened on, once the terminal table holds it.
    void takeStoredRow();
    void showKmxPage();
    void fillOrganisations();
    void fillModels();
    void fillRegions();
    void fillContracts(int orgId);
    void fillLiabilities(int contractId);
    void fillCities(int regionId);
    void showStoredValues();
    // What a combo is to show: the user's last choice, else the stored
    // terminal's; none for a new terminal the user chose nothing for.
    Choice wanted(const QComboBox* combo) const;
    Choice storedChoice(const QComboBox* combo) const;
    static void choose(QComboBox* combo, const Choice& id);
    // The first unchosen combo of the required ones; null when all are set.
    QComboBox* firstUnchosen() const;
    QString kmxParamsToSend() const;
    void cityLinkActivated(const QString& link);
    void takeResultCode(int code);
    void showNoReply();
    void stopWaiting();

    int m_trmId = 0;
    // The terminal as the table held it when it came; none for a new
    // terminal. A copy: the table may change under an open dialog.
    std::optional<TrmTableRow> m_stored;
    // Whether the dialog edits m_stored or registers a new terminal; known
    // once the terminal table came.
    bool m_kindKnown = false;
    // The choices the user made, by combo; a combo the user left alone
    // shows the stored terminal's.
    QHash<const QComboBox*, Choice> m_chosen;
    ReplyWaiter* m_waiter;
    TableWatch* m_tables = nullptr;

    QTabWidget* m_tabs = nullptr;
    QWidget* m_propertiesPage = nullptr;
    KmxParamsPage* m_kmxPage = nullptr;
    QComboBox* m_projectCombo = nullptr;
    QComboBox* m_orgCombo = nullptr;
    QComboBox* m_contractCombo = nullptr;
    QComboBox* m_liabilityCombo = nullptr;
    QComboBox* m_modelCombo = nullptr;
    QComboBox* m_regionCombo = nullptr;
    QComboBox* m_cityCombo = nullptr;
    QLineEdit* m_serialEdit = nullptr;
    QLineEdit* m_pcNumberEdit = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    QLineEdit* m_descriptionEdit = nullptr;
    CoordinateBox* m_latitudeBox = nullptr;
    CoordinateBox* m_longitudeBox = nullptr;
    QSpinBox* m_wdhaBox = nullptr;
    QCheckBox* m_blockedBox = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    bool m_sizedForChoices = false;
};

#endif // TRMEDITWIDGET_H
