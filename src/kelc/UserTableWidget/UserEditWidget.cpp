/*
 * Builds a tabbed dialog for one user, in which the mode decides what is hidden, what is read-only
 * and which request goes out. The widgets are made first and filled afterwards from the dictionary
 * tables, which may still be arriving. The user shown is a copy taken once into m_given; the field
 * texts, the region and the job start from it. On sending an edit, the fields are written over a
 * fresh copy from the table, not over m_given. Password texts live only in their two fields, which
 * are emptied on closing and on destruction.
 */
#include "UserEditWidget.h"

#include "ComboBox.h"
#include "CoordinateBox.h"
#include "DictionaryRows.h"
#include "MoxWidgetCreator.h"
#include "ShownTextViews.h"
#include "TaskStateMaskCheckWidget.h"
#include "UserTableCvdh.h"
#include "WidgetTips.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {

MoxTModelPtr<UserTableModel> userTable()
{
    return DictionaryRows::tableModel(&StaticTableModel::userTableModel);
}

// The mask bits the notification table lets the user change.
quint64 offeredMaskBits()
{
    // Offered bits 0 and 3, say, give 1 + 8 = 9. The 1 is widened before the shift so that bits
    // above 31 work too.
    quint64 bits = 0;
    for (int bit : TaskStateMaskCheckWidget::offeredBits())
        bits |= quint64(1) << bit;
    return bits;
}

// Emptying a line edit through setText also drops its undo history, which
// clear() would fill with the removed text.
void forget(QLineEdit* field)
{
    if (field)
        field->setText(QString());
}

} // namespace

// The order matters: m_given is settled before the tabs are built, because buildGeneralTab reads
// it to decide what is hidden, and the fields must exist before anything fills them.
UserEditWidget::UserEditWidget(QWidget* parent, int userId, int mode, const UserTableRow* row)
    : DictionaryEditDialog(parent, QStringLiteral("UserEditWidget"), UserTableCvdh::Device, NoReplyTip::ErrorCode)
    , m_mode(mode)
    , m_userId(userId)
{
    setAwaitedReplies(UserTableCvdh::changeReplies());
    waitAnewOnEachSend();

    // Adding never starts from an existing user, whatever id came along.
    if (m_mode != AddMode && row)
        m_given = *row;
    resize(Width, height());

    MoxWidgetCreator outer(this, 0, 1);
    outer.create(m_tabs);
    buildGeneralTab();
    buildMaskTab();
    addButtonRow(outer);
    okButton()->setHidden(m_mode == ViewMode);
    // A row from the caller is shown at once. Otherwise the dialog follows the record by id, and
    // fillFromTables shows it when it is found.
    if (m_given)
        showUser();
    else if (looksUpUser())
        followRecord([this] { return DictionaryRows::copyById(userTable(), m_userId).has_value(); });
    followTables({"User", "Job", "Region", "City"}, [this] { fillFromTables(); });
    // Connected once filled, so that showing the user's region keeps the city.
    connect(m_regionField, qOverload<int>(&QComboBox::currentIndexChanged), this, &UserEditWidget::regionChanged);
}

// Tells whether a user is expected from the table: with id 10 in edit mode it is true, with id 9
// or in add mode it is false. Fields, filling and request() all use this answer, so they agree on
// whether a missing m_given means "not here yet" or "no user".
bool UserEditWidget::looksUpUser() const
{
    return m_mode != AddMode && m_userId >= FirstLookedUpId;
}

void UserEditWidget::fillFromTables()
{
    // The user is taken once: what was typed since stays.
    if (!m_given && looksUpUser()) {
        // May still find nothing; m_given then stays empty and the next call tries again.
        m_given = DictionaryRows::copyById(userTable(), m_userId);
        if (m_given)
            showUser();
    }
    // Regions come before cities, because the city list is filtered by the region chosen at that
    // moment. Only when no region is chosen does the user's own region decide.
    fillJobs();
    fillRegions();
    fillCities(m_regionField->currentIndex() >= 0 ? m_regionField->currentData().toInt() : givenRegionId());
}

// Needs m_given to be set. It runs from the constructor for a row given by the caller, or from
// fillFromTables for one looked up.
void UserEditWidget::showUser()
{
    // The copy came with whatever password the row held; it is wiped before anything else uses the
    // copy.
    m_given->password.clear();
    setWindowTitle(ShownText::inTitle(m_given->name + QLatin1Char(':') + m_given->login));
    const bool password = m_mode == PasswordMode;
    m_nameField->setEnabled(!password);
    m_loginField->setReadOnly(true);
    setRowHidden(m_passwordField, !password);
    setRowHidden(m_repeatField, !password);
    m_nameField->setText(m_given->name);
    m_loginField->setText(m_given->login);
    m_phoneField->setText(m_given->phone);
    m_emailField->setText(m_given->email);
    // Pairs with valueToSend in writeFieldsTo, which hands back the row's own number when the user
    // did not change the field.
    m_latitudeField->showCoordinate(double(m_given->lat));
    m_longitudeField->showCoordinate(double(m_given->lon));
    m_rateField->setValue(double(m_given->ratePerHour));
    m_maskField->setMask(TaskStateMask(m_given->emailMask));
}

// Covers a dialog destroyed without going through done(). The fields are still alive here, since
// child widgets are deleted later, by the base class destructor.
UserEditWidget::~UserEditWidget()
{
    forgetPasswords();
}

// Creates the field through the reference, so the member pointer's type picks the widget class and
// the member is set on return. The caption is remembered in m_labels, without which setRowHidden
// would leave it standing beside a hidden field.
template<class Field>
Field* UserEditWidget::addField(MoxWidgetCreator& grid, const QString& label, Field*& field)
{
    QLabel* caption = grid.addLabel(label);
    grid.create(field);
    caption->setBuddy(field);
    m_labels.insert(field, caption);
    return field;
}

void UserEditWidget::setRowHidden(QWidget* field, bool hidden)
{
    field->setHidden(hidden);
    if (QLabel* caption = m_labels.value(field))
        caption->setHidden(hidden);
}

// Sets limits and visibility once, from the mode and from whether a user is known or expected. The
// combo boxes get no items here; the fill methods do that.
void UserEditWidget::buildGeneralTab()
{
    auto* page = new QWidget;
    m_tabs->addTab(page, tr("Общее"));
    MoxWidgetCreator grid(page, 0, 2);
    addField(grid, tr("ФИО"), m_nameField);
    addField(grid, tr("Логин"), m_loginField);
    addField(grid, tr("Пароль"), m_passwordField);
    addField(grid, tr("Повторите пароль"), m_repeatField);
    addField(grid, tr("Должность"), m_jobField);
    addField(grid, tr("Область"), m_regionField);
    addField(grid, tr("Город"), m_cityField);
    addField(grid, tr("Телефон"), m_phoneField);
    addField(grid, tr("e-Mail"), m_emailField);
    addField(grid, tr("Широта"), m_latitudeField);
    addField(grid, tr("Долгота"), m_longitudeField);
    addField(grid, tr("Оплата в час"), m_rateField);

    const bool viewing = m_mode == ViewMode;
    const bool password = m_mode == PasswordMode;

    // A user looked up shows as one already known: the row fills it
    // when it comes.
    const bool known = m_given || looksUpUser();
    m_nameField->setMaxLength(NameMaxLength);
    m_nameField->setReadOnly(viewing);
    // Disabled only when setting the password of a known user; viewing leaves the field enabled
    // but read-only, so its text can still be selected.
    m_nameField->setEnabled(!(password && known));

    m_loginField->setMaxLength(LoginMaxLength);
    setRowHidden(m_loginField, viewing);
    // The login can be typed only for a new user. That is why writeFieldsTo leaves it out and only
    // the add branch of request() copies it.
    m_loginField->setReadOnly(known);

    for (QLineEdit* field : {m_passwordField, m_repeatField}) {
        field->setMaxLength(PasswordMaxLength);
        field->setEchoMode(QLineEdit::Password);
        // Shown when a password is to be set or no user is known. Adding shows both fields,
        // editing a looked-up user hides them, and password mode shows them again.
        setRowHidden(field, known && !password);
    }

    setRowHidden(m_jobField, password);
    setRowHidden(m_regionField, password);
    setRowHidden(m_cityField, password);

    for (QLineEdit* field : {m_phoneField, m_emailField}) {
        field->setMaxLength(ContactMaxLength);
        field->setReadOnly(viewing);
        setRowHidden(field, password);
    }

    m_latitudeField->setDecimals(CoordinateDecimals);
    m_latitudeField->setRange(-LatitudeLimit, LatitudeLimit);
    m_longitudeField->setDecimals(CoordinateDecimals);
    m_longitudeField->setRange(-LongitudeLimit, LongitudeLimit);
    setRowHidden(m_latitudeField, password || viewing);
    setRowHidden(m_longitudeField, password || viewing);
    m_rateField->setRange(0, MaxRatePerHour);
    m_rateField->setReadOnly(viewing);
    setRowHidden(m_rateField, password);
    if (viewing) {
        for (ComboBox* field : {m_jobField, m_regionField, m_cityField})
            field->setReadOnly(true);
    }
}

void UserEditWidget::buildMaskTab()
{
    auto* page = new QWidget;
    m_tabs->addTab(page, tr("eMail Уведомления"));
    MoxWidgetCreator grid(page, 0, 2);
    m_maskField = new TaskStateMaskCheckWidget(page, m_mode == ViewMode);
    grid.addWidget(m_maskField, 2);
}

void UserEditWidget::fillJobs()
{
    fillNameChoices(m_jobField, DictionaryRows::tableModel(&StaticTableModel::jobTableModel),
                    m_given ? m_given->job_id : -1, m_mode == ViewMode);
}

// A user's row holds only the city, so the region is found through the city table. The result is
// -1 without a user or while the city is not in the table; a later fill asks again.
int UserEditWidget::givenRegionId() const
{
    if (!m_given)
        return -1;
    const auto city = DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::cityTableModel),
                                               m_given->city_id);
    return city ? city->region : -1;
}

void UserEditWidget::fillRegions()
{
    fillNameChoices(m_regionField, DictionaryRows::tableModel(&StaticTableModel::regionTableModel), givenRegionId(),
                    m_mode == ViewMode);
}

// Lists only the cities of the given region and proposes the user's own city. In password mode the
// row is hidden and the list is not filled.
void UserEditWidget::fillCities(int regionId)
{
    if (m_mode == PasswordMode) {
        setRowHidden(m_cityField, true);
        return;
    }
    fillNameChoices(m_cityField, DictionaryRows::tableModel(&StaticTableModel::cityTableModel),
                    m_given ? m_given->city_id : -1, m_mode == ViewMode,
                    [regionId](const CityTableRow& city) { return city.region == regionId; });
}

void UserEditWidget::regionChanged()
{
    // The earlier city choice is dropped before the refill, as it belongs to the old region.
    forgetChoice(m_cityField);
    fillCities(m_regionField->currentIndex() >= 0 ? m_regionField->currentData().toInt() : 0);
    // The refill may have selected the user's own city, for instance on going back to the first
    // region. The selection is cleared so that the city is always picked by hand after a change of
    // region.
    const QSignalBlocker blocker(m_cityField);
    m_cityField->setCurrentIndex(-1);
}

// Stops at the first problem, points at the field concerned and returns false, so the caller only
// has to return.
bool UserEditWidget::checkNewPassword()
{
    if (!checkFilled(m_passwordField))
        return false;
    // Compared as typed: blanks are part of a password.
    if (m_passwordField->text() != m_repeatField->text()) {
        m_repeatField->setFocus(Qt::OtherFocusReason);
        showWidgetTip(m_repeatField, tr("Пароли не совпадают"));
        return false;
    }
    return true;
}

void UserEditWidget::request()
{
    // The checks run in the order of the form and stop at the first that fails, so one field at a
    // time is pointed out.
    if (!checkFilled(m_nameField) || !checkChosen(m_jobField) || !checkChosen(m_regionField)
        || !checkChosen(m_cityField))
        return;
    // An edit never turns into an add: "&ОК" waits for the user's row.
    if (!m_given && looksUpUser())
        return;
    // With no user known or expected, a login and a matching password pair are required as well.
    if (!m_given && (!checkFilled(m_loginField) || !checkNewPassword()))
        return;

    switch (m_mode) {
    case PasswordMode:
        if (!checkNewPassword() || !m_given)
            return;
        waitForReply(UserTableCvdh::sendReqSetPassword(m_given->id, QString(), m_passwordField->text()));
        return;
    case EditMode: {
        // A user deleted while the dialog was open is a user not found.
        const std::optional<UserTableRow> row = editedRow();
        if (!row)
            return;
        waitForReply(UserTableCvdh::sendReqEdit(*row));
        return;
    }
    case AddMode: {
        // A fresh row: what the dialog does not show keeps the defaults of UserTableRow.
        UserTableRow row;
        row.login = m_loginField->text();
        writeFieldsTo(row);
        waitForReply(UserTableCvdh::sendReqAdd(row, m_passwordField->text()));
        return;
    }
    default:
        return;
    }
}

// Returns nothing when no user was taken or the table no longer has the id; request() then sends
// nothing.
std::optional<UserTableRow> UserEditWidget::editedRow() const
{
    if (!m_given)
        return std::nullopt;
    // What the dialog does not show (the group, the executor flag, the
    // organisation, the stamp, the second mask) goes back as the server
    // has it now, so that an edit never wipes it.
    std::optional<UserTableRow> row = DictionaryRows::copyById(userTable(), m_given->id);
    if (row)
        writeFieldsTo(*row);
    return row;
}

// Serves both adding and editing, so it writes only the fields both share. The mask keeps the bits
// that are not offered: with offered bits 0 and 1 (value 3), a row mask of 6 and 1 ticked, the
// result is (6 & ~3) | 1 = 5.
void UserEditWidget::writeFieldsTo(UserTableRow& row) const
{
    // Texts as typed: blanks around them are the user's.
    row.name = m_nameField->text();
    row.phone = m_phoneField->text();
    row.email = m_emailField->text();
    // Item data holds the id. With nothing chosen it would read as 0, so request() checks the
    // choices first.
    row.job_id = m_jobField->currentData().toInt();
    row.city_id = m_cityField->currentData().toInt();
    // A coordinate the user left alone stays as the row has it, also one
    // that is no number.
    row.lat = m_latitudeField->valueToSend(row.lat);
    row.lon = m_longitudeField->valueToSend(row.lon);
    row.ratePerHour = float(m_rateField->value());
    // The event types the table does not offer keep their bits.
    row.emailMask = (row.emailMask & ~offeredMaskBits()) | m_maskField->mask().value();
}

void UserEditWidget::forgetPasswords()
{
    forget(m_passwordField);
    forget(m_repeatField);
}

// Accepting and rejecting a QDialog both end here, so the fields are emptied whichever way it
// closes.
void UserEditWidget::done(int result)
{
    forgetPasswords();
    DictionaryEditDialog::done(result);
}
