#ifndef USERSELFEDITWIDGET_H
#define USERSELFEDITWIDGET_H

#include "DictionaryEditDialog.h"
#include "UserTable.h"

#include <QHash>

#include <optional>

class ComboBox;
class MoxWidgetCreator;
class QLabel;
class QComboBox;
class QLineEdit;
class TableWatch;

// The logged-in user's own profile: to look at it (1), to edit it (2,
// which sends nothing yet) or to change one's own password (3) on device 8
// with the current password. Replies 4, 6 and 12 are each taken while it
// waits; a second "&ОК" keeps the first deadline. Run modally.
//
// The passwords go from their fields straight to the sender: no row,
// setting or log holds one, and the fields are emptied when the dialog
// closes.
class UserSelfEditWidget : public DictionaryEditDialog
{
    Q_OBJECT

public:
    enum Mode { ViewMode = 1, EditMode = 2, PasswordMode = 3 };
    static constexpr int NameMaxLength = 63;
    static constexpr int LoginMaxLength = 15;
    static constexpr int PasswordMaxLength = 15;
    static constexpr int ContactMaxLength = 63;
    static constexpr int Width = 300;
    // Ids below this belong to the system and are never looked up.
    static constexpr int FirstLookedUpId = 10;
    static constexpr int WrongPassword = 261;

    UserSelfEditWidget(QWidget* parent, int userId, int mode);
    ~UserSelfEditWidget() override;

    int mode() const { return m_mode; }
    bool hasUser() const { return m_user.has_value(); }

    QLineEdit* nameField() const { return m_nameField; }
    QLineEdit* loginField() const { return m_loginField; }
    QLineEdit* passwordField() const { return m_passwordField; }
    QLineEdit* newPasswordField() const { return m_newPasswordField; }
    QLineEdit* confirmationField() const { return m_confirmationField; }
    ComboBox* jobField() const { return m_jobField; }
    ComboBox* regionField() const { return m_regionField; }
    ComboBox* cityField() const { return m_cityField; }
    QLineEdit* phoneField() const { return m_phoneField; }
    QLineEdit* emailField() const { return m_emailField; }
    QLabel* labelOf(QWidget* field) const { return m_labels.value(field); }
    // Follows the tables the fields come from.
    TableWatch* tables() const { return m_tables; }

public slots:
    void request() override;
    void done(int result) override;
    void widgetChanged();

protected:
    void takeResultCode(int code) override;

private:
    template<class Field>
    Field* addField(MoxWidgetCreator& grid, const QString& label, Field*& field);
    void setRowHidden(QWidget* field, bool hidden);
    void fitNameField();
    bool isView() const { return m_mode == ViewMode && m_user; }
    bool looksUpUser() const { return m_userId >= FirstLookedUpId; }

    void fillFromTables();
    // What a refilled list keeps chosen: the choice made, else the user's.
    int keptChoice(const QComboBox* field, int userValue) const;
    void fillJobs();
    void fillRegions();
    void fillCities(int regionId);
    int userRegionId() const;

    bool checkPasswords();
    void forgetPasswords();

    int m_mode;
    int m_userId;
    std::optional<UserTableRow> m_user;
    TableWatch* m_tables = nullptr;
    QHash<QWidget*, QLabel*> m_labels;
    QLineEdit* m_nameField = nullptr;
    QLineEdit* m_loginField = nullptr;
    QLineEdit* m_passwordField = nullptr;
    QLineEdit* m_newPasswordField = nullptr;
    QLineEdit* m_confirmationField = nullptr;
    ComboBox* m_jobField = nullptr;
    ComboBox* m_regionField = nullptr;
    ComboBox* m_cityField = nullptr;
    QLineEdit* m_phoneField = nullptr;
    QLineEdit* m_emailField = nullptr;
};

#endif // USERSELFEDITWIDGET_H
