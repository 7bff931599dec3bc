#ifndef USEREDITWIDGET_H
#define USEREDITWIDGET_H

#include "DictionaryEditDialog.h"
#include "UserTable.h"

#include <QHash>

#include <optional>

class ComboBox;
class MoxWidgetCreator;
class CoordinateBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class TaskStateMaskCheckWidget;

// The user dialog: one user's properties and e-mail notifications, to add a
// user, to change one, to set a user's password or only to look. Changes go
// to device 8, whose three replies (4, 6, 10) are each taken whatever was
// sent. A second "&ОК" starts the deadline again. Run modally.
//
// Passwords go from their fields straight to the sender: no row, setting or
// log ever holds one, and the fields are emptied when the dialog closes.
class UserEditWidget : public DictionaryEditDialog
{
    Q_OBJECT

public:
    enum Mode { AddMode = 1, PasswordMode = 2, EditMode = 3, ViewMode = 4 };
    static constexpr int NameMaxLength = 63;
    static constexpr int LoginMaxLength = 15;
    static constexpr int PasswordMaxLength = 15;
    static constexpr int ContactMaxLength = 255;
    static constexpr double LatitudeLimit = 89;
    static constexpr double LongitudeLimit = 180;
    static constexpr double MaxRatePerHour = 10000;
    // Six places keep a float32 coordinate as it was through an edit.
    static constexpr int CoordinateDecimals = 6;
    static constexpr int Width = 300;
    // Ids below this belong to the system and are never looked up.
    static constexpr int FirstLookedUpId = 10;

    // The user comes from the replicated table by id (when its row comes)
    // unless the caller gives the row (a copy is kept; its password is
    // never taken).
    UserEditWidget(QWidget* parent, int userId, int mode, const UserTableRow* row = nullptr);
    ~UserEditWidget() override;

    int mode() const { return m_mode; }
    bool hasUser() const { return m_given.has_value(); }

    QTabWidget* tabs() const { return m_tabs; }
    QLineEdit* nameField() const { return m_nameField; }
    QLineEdit* loginField() const { return m_loginField; }
    QLineEdit* passwordField() const { return m_passwordField; }
    QLineEdit* repeatField() const { return m_repeatField; }
    ComboBox* jobField() const { return m_jobField; }
    ComboBox* regionField() const { return m_regionField; }
    ComboBox* cityField() const { return m_cityField; }
    QLineEdit* phoneField() const { return m_phoneField; }
    QLineEdit* emailField() const { return m_emailField; }
    CoordinateBox* latitudeField() const { return m_latitudeField; }
    CoordinateBox* longitudeField() const { return m_longitudeField; }
    QDoubleSpinBox* rateField() const { return m_rateField; }
    TaskStateMaskCheckWidget* maskField() const { return m_maskField; }
    // The label of a field of the "Общее" tab; null for another widget.
    QLabel* labelOf(QWidget* field) const { return m_labels.value(field); }

public slots:
    void request() override;
    void done(int result) override;

private slots:
    // A new region leaves the city to be chosen again.
    void regionChanged();

private:
    void buildGeneralTab();
    void buildMaskTab();
    template<class Field>
    Field* addField(MoxWidgetCreator& grid, const QString& label, Field*& field);
    void setRowHidden(QWidget* field, bool hidden);

    bool looksUpUser() const;
    void fillFromTables();
    // Shows the user's row in the fields.
    void showUser();
    void fillJobs();
    void fillRegions();
    void fillCities(int regionId);
    int givenRegionId() const;

    bool checkNewPassword();
    // The given user as the replicated table holds it now, with the edited
    // fields written over it; none when the user is gone.
    std::optional<UserTableRow> editedRow() const;
    void writeFieldsTo(UserTableRow& row) const;
    void forgetPasswords();

    int m_mode;
    int m_userId;
    std::optional<UserTableRow> m_given;
    QHash<QWidget*, QLabel*> m_labels;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_nameField = nullptr;
    QLineEdit* m_loginField = nullptr;
    QLineEdit* m_passwordField = nullptr;
    QLineEdit* m_repeatField = nullptr;
    ComboBox* m_jobField = nullptr;
    ComboBox* m_regionField = nullptr;
    ComboBox* m_cityField = nullptr;
    QLineEdit* m_phoneField = nullptr;
    QLineEdit* m_emailField = nullptr;
    CoordinateBox* m_latitudeField = nullptr;
    CoordinateBox* m_longitudeField = nullptr;
    QDoubleSpinBox* m_rateField = nullptr;
    TaskStateMaskCheckWidget* m_maskField = nullptr;
};

#endif // USEREDITWIDGET_H
