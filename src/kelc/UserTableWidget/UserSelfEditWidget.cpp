/*
 * Shows a user's own profile and lets the password be changed; that change is the only request
 * sent from here. The constructor builds the fields and sets up a table watch, which calls
 * fillFromTables as the dictionaries arrive. The user's row is copied once into m_user, while the
 * combo boxes are refilled on each call and keep what was chosen. A region chosen by hand refills
 * the cities through widgetChanged; refills from the tables block that signal. The reply comes
 * back through takeResultCode, which handles a wrong current password itself.
 */
#include "UserSelfEditWidget.h"

#include "ComboBox.h"
#include "DictionaryRows.h"
#include "MoxWidgetCreator.h"
#include "ReplyWaiter.h"
#include "ShownTextViews.h"
#include "TableWatch.h"
#include "UserTableCvdh.h"
#include "WidgetTips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

namespace {

// Emptying a line edit through setText also drops its undo history, which
// clear() would fill with the removed text.
void forgetText(QLineEdit* field)
{
    if (field)
        field->setText(QString());
}

} // namespace

UserSelfEditWidget::UserSelfEditWidget(QWidget* parent, int userId, int mode)
    : DictionaryEditDialog(parent, QStringLiteral("UserSelfEditWidget"), UserTableCvdh::Device, NoReplyTip::ErrorCode)
    , m_mode(mode)
    , m_userId(userId)
{
    setAwaitedReplies({UserTableCvdh::ResEdit, UserTableCvdh::ResAdd, UserTableCvdh::ResChangeOwnPassword});
    waiter()->setResend(ReplyWaiter::Resend::KeepDeadline);
    waiter()->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);

    resize(Width, height());

    // The fields go into the form's grid, and the button row is added to its outer layout once all
    // of them are in place.
    FieldForm form(this, 2);
    MoxWidgetCreator& grid = form.grid;
    addField(grid, tr("ФИО"), m_nameField);
    addField(grid, tr("Логин"), m_loginField);
    addField(grid, tr("Пароль"), m_passwordField);
    addField(grid, tr("Новый Пароль"), m_newPasswordField);
    addField(grid, tr("Подтверждение"), m_confirmationField);
    addField(grid, tr("Должность"), m_jobField);
    addField(grid, tr("Область"), m_regionField);
    addField(grid, tr("Город"), m_cityField);
    addField(grid, tr("Телефон"), m_phoneField);
    addField(grid, tr("e-Mail"), m_emailField);

    const bool password = m_mode == PasswordMode;

    m_nameField->setMaxLength(NameMaxLength);
    m_nameField->setReadOnly(m_mode != EditMode);

    m_loginField->setMaxLength(LoginMaxLength);
    m_loginField->setReadOnly(true);
    setRowHidden(m_loginField, m_mode == ViewMode);

    for (QLineEdit* field : {m_passwordField, m_newPasswordField, m_confirmationField}) {
        field->setMaxLength(PasswordMaxLength);
        field->setEchoMode(QLineEdit::Password);
        // Visible in password mode or when no user is to be looked up. Editing or viewing a
        // looked-up user gives !(false || false), so all three rows are hidden.
        setRowHidden(field, !(password || !looksUpUser()));
    }

    setRowHidden(m_jobField, password);
    setRowHidden(m_regionField, password);
    setRowHidden(m_cityField, password);

    for (QLineEdit* field : {m_phoneField, m_emailField}) {
        field->setMaxLength(ContactMaxLength);
        field->setReadOnly(m_mode == ViewMode);
        setRowHidden(field, password);
    }

    // The own job is the administrators' to give: never chosen here.
    m_jobField->setReadOnly(true);
    connect(m_regionField, qOverload<int>(&QComboBox::currentIndexChanged), this, &UserSelfEditWidget::widgetChanged);

    addButtonRow(form.outer);
    okButton()->setHidden(m_mode == ViewMode);
    // The dialog may open before the tables came (a slow server right
    // after login): it fills once they do, says it waits until then, and
    // the password cannot be sent before the user's row is known.
    m_tables = new TableWatch({"User", "Job", "Region", "City"}, [this] { fillFromTables(); }, this);
    m_tables->sayOn(this);
    // The extra condition matters only in password mode, where request() needs m_user for the id;
    // in edit mode it is true from the start.
    if (m_mode != ViewMode)
        m_tables->holdBack(okButton(), [this] { return m_mode != PasswordMode || m_user.has_value(); });
}

void UserSelfEditWidget::fillFromTables()
{
    // Runs until the row is found and not again after that, so a later table update does not
    // overwrite what was typed.
    if (!m_user && looksUpUser()) {
        // A copy: a push of the users table may replace the row while the
        // dialog runs.
        m_user = DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::userTableModel), m_userId);
        if (m_user) {
            // The password is dropped from the copy; the password fields start empty and hold only
            // what is typed.
            m_user->password.clear();
            m_nameField->setText(m_user->name);
            m_loginField->setText(m_user->login);
            m_phoneField->setText(m_user->phone);
            m_emailField->setText(m_user->email);
            // Comes after setText, because the width is measured from the text in the field.
            fitNameField();
        }
    }
    // Clearing and refilling the regions changes their current index. Unblocked, that would run
    // widgetChanged, which empties the city choice, and the user's own city would be lost.
    const QSignalBlocker blocker(m_regionField);
    fillJobs();
    fillRegions();
    // Uses the region selected by the line before, and falls back to the user's own region when
    // none is selected.
    fillCities(m_regionField->currentIndex() >= 0 ? m_regionField->currentData().toInt() : userRegionId());
}

// Empties the fields also when the dialog is destroyed without done() having run; the child
// widgets still exist at this point.
UserSelfEditWidget::~UserSelfEditWidget()
{
    forgetPasswords();
}

void UserSelfEditWidget::fitNameField()
{
    // A long name shows whole: the field asks for its text's width (what a
    // line edit adds around its text, as its own size hint counts it), up
    // to most of the screen, and the dialog widens with it.
    const QFontMetrics metrics = m_nameField->fontMetrics();
    // QLineEdit's size hint allows for 17 letters "x", so taking those off leaves the frame and
    // margins. With a hint of 150 and an "x" 7 wide, that is 150 - 119 = 31.
    const int around = m_nameField->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // Three quarters of the usable screen width: 1440 on a screen with 1920 free. Without a screen
    // the dialog's standard width is the limit.
    const int most = screen ? screen->availableGeometry().width() * 3 / 4 : Width;
    // With 31 around the text and a name 300 wide, this asks for 332.
    const int needed = around + metrics.horizontalAdvance(m_nameField->text()) + 1;
    if (needed <= m_nameField->minimumSizeHint().width())
        return;
    m_nameField->setMinimumWidth(qMin(needed, most));
    // Makes the layout take in the new minimum width now; otherwise the size hint read below could
    // still be the old one. The resize only ever widens the dialog.
    if (layout())
        layout()->activate();
    resize(qMax(width(), minimumSizeHint().width()), height());
}

// Sets the member through the reference and files the caption under its field, which is how
// setRowHidden later finds it.
template<class Field>
Field* UserSelfEditWidget::addField(MoxWidgetCreator& grid, const QString& label, Field*& field)
{
    QLabel* caption = grid.addLabel(label);
    grid.create(field);
    caption->setBuddy(field);
    m_labels.insert(field, caption);
    return field;
}

void UserSelfEditWidget::setRowHidden(QWidget* field, bool hidden)
{
    field->setHidden(hidden);
    if (QLabel* caption = m_labels.value(field))
        caption->setHidden(hidden);
}

// Decides what a refilled combo box should select: the present choice first, then the user's own
// value, and -1 without a user. It has to be called before clear(), which removes the present
// choice. If the user's city is 5 and 9 has been picked, a refill selects 9 again.
int UserSelfEditWidget::keptChoice(const QComboBox* field, int userValue) const
{
    if (field->currentIndex() >= 0)
        return field->currentData().toInt();
    return m_user ? userValue : -1;
}

void UserSelfEditWidget::fillJobs()
{
    const MoxTModelPtr<JobTableModel> jobs = DictionaryRows::tableModel(&StaticTableModel::jobTableModel);
    // Viewing needs only the name as text, so no items are added. This branch reads m_user
    // directly and relies on isView() being true only when a user is there.
    if (isView()) {
        const auto job = DictionaryRows::copyById(jobs, m_user->job_id);
        m_jobField->clear();
        m_jobField->setEditText(job ? ShownText::bounded(QString(job->name)) : QString());
        return;
    }
    const int chosen = keptChoice(m_jobField, m_user ? m_user->job_id : -1);
    m_jobField->clear();
    // Without a model the list stays empty, and the lookup below then selects nothing.
    if (const JobTableModel* model = jobs.typed()) {
        for (const JobTableRow* job : model->table()->rows())
            m_jobField->addItem(job->name, job->id);
    }
    ShownText::fitCombo(m_jobField);
    // findData gives -1 for an id that is not in the list, which leaves the box without a
    // selection. A job deleted meanwhile thus does not turn into another one.
    m_jobField->setCurrentIndex(m_jobField->findData(chosen));
}

// The user's row names only a city; its region comes from the city table. The result is -1 when
// the user or the city is not there yet.
int UserSelfEditWidget::userRegionId() const
{
    if (!m_user)
        return -1;
    const auto city = DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::cityTableModel),
                                               m_user->city_id);
    return city ? city->region : -1;
}

void UserSelfEditWidget::fillRegions()
{
    const MoxTModelPtr<RegionTableModel> regions = DictionaryRows::tableModel(&StaticTableModel::regionTableModel);
    // Worked out anew on each fill, since the city table may arrive after the user's row.
    const int regionId = userRegionId();
    if (isView()) {
        m_regionField->setReadOnly(true);
        const auto region = DictionaryRows::copyById(regions, regionId);
        m_regionField->clear();
        m_regionField->setEditText(region ? ShownText::bounded(QString(region->name)) : QString());
        return;
    }
    const int chosen = keptChoice(m_regionField, regionId);
    m_regionField->clear();
    if (const RegionTableModel* model = regions.typed()) {
        for (const RegionTableRow* region : model->table()->rows())
            m_regionField->addItem(region->name, region->id);
    }
    ShownText::fitCombo(m_regionField);
    m_regionField->setCurrentIndex(m_regionField->findData(chosen));
}

// Offers the cities of one region only. A choice kept from another region is not among the items,
// so nothing is selected then.
void UserSelfEditWidget::fillCities(int regionId)
{
    if (m_mode == PasswordMode) {
        setRowHidden(m_cityField, true);
        return;
    }
    const int chosen = keptChoice(m_cityField, m_user ? m_user->city_id : -1);
    m_cityField->clear();
    const MoxTModelPtr<CityTableModel> cities = DictionaryRows::tableModel(&StaticTableModel::cityTableModel);
    if (isView()) {
        m_cityField->setReadOnly(true);
        const auto city = DictionaryRows::copyById(cities, m_user->city_id);
        m_cityField->clear();
        m_cityField->setEditText(city ? ShownText::bounded(QString(city->name)) : QString());
        return;
    }
    if (const CityTableModel* model = cities.typed()) {
        for (const CityTableRow* city : model->table()->rows()) {
            if (city->region == regionId)
                m_cityField->addItem(city->name, city->id);
        }
    }
    ShownText::fitCombo(m_cityField);
    m_cityField->setCurrentIndex(m_cityField->findData(chosen));
}

// Acts only when the region box emitted the signal; a direct call has no sender and does nothing.
void UserSelfEditWidget::widgetChanged()
{
    if (sender() != m_regionField)
        return;
    // fillCities may select the user's own city again, so the selection is cleared afterwards. The
    // block keeps these steps from being announced as choices.
    const QSignalBlocker blocker(m_cityField);
    fillCities(m_regionField->currentIndex() >= 0 ? m_regionField->currentData().toInt() : 0);
    m_cityField->setCurrentIndex(-1);
}

// The current and the new password must hold more than blanks, though blanks around other
// characters are kept. An empty confirmation needs no check of its own, as it differs from any new
// password that got this far.
bool UserSelfEditWidget::checkPasswords()
{
    for (QLineEdit* field : {m_passwordField, m_newPasswordField}) {
        if (field->text().trimmed().isEmpty()) {
            field->setFocus(Qt::OtherFocusReason);
            showRequiredFieldTip(field);
            return false;
        }
    }
    // Compared as typed: blanks are part of a password.
    if (m_newPasswordField->text() != m_confirmationField->text()) {
        m_confirmationField->setFocus(Qt::OtherFocusReason);
        showWidgetTip(m_confirmationField, tr("Пароль не совпадает с подтверждением"));
        return false;
    }
    return true;
}

void UserSelfEditWidget::request()
{
    if (m_mode != PasswordMode) {
        // What an edit of the own profile sends is not settled: the
        // fields are checked, and nothing goes out.
        if (requireFilled(m_nameField) && requireChosen(m_jobField) && requireChosen(m_regionField))
            requireChosen(m_cityField);
        return;
    }
    // The passwords are checked first, so their tips appear even when the user's row is missing;
    // without the row there is no id to send.
    if (!checkPasswords() || !m_user)
        return;
    waitForReply(UserTableCvdh::sendReqChangeOwnPassword(m_user->id, m_passwordField->text(),
                                                         m_newPasswordField->text()));
}

// The code means a wrong password only in the reply to the password change. The same number in
// another reply, and every other code, goes to the base class.
void UserSelfEditWidget::takeResultCode(int code)
{
    if (code == WrongPassword && waiter()->repliedMsgId() == UserTableCvdh::ResChangeOwnPassword) {
        // Returning here skips the base class handling, and the user can correct the current
        // password in place.
        m_passwordField->setFocus(Qt::OtherFocusReason);
        showWidgetTip(m_passwordField, tr("Неверный пароль"));
        return;
    }
    DictionaryEditDialog::takeResultCode(code);
}

void UserSelfEditWidget::forgetPasswords()
{
    forgetText(m_passwordField);
    forgetText(m_newPasswordField);
    forgetText(m_confirmationField);
}

// The texts are emptied before the base class closes the dialog, whether it was accepted or
// rejected.
void UserSelfEditWidget::done(int result)
{
    forgetPasswords();
    DictionaryEditDialog::done(result);
}
