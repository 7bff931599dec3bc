/*
 * Drives UserEditWidget through its add, password, edit and view modes and checks which fields are
 * shown, which input is refused, the exact bytes sent and how the dialog ends on a reply or a
 * timeout. Before each run init builds a new RootModel with regions, cities, jobs and two users
 * and publishes it through the global rootModelPtr, which must happen before a dialog is
 * constructed; cleanup takes it down again. Tests that send connect m_link first, call request(),
 * poll the server end for the message and compare its body with bytes put together by hand.
 * Replies are handed to the client model through announceReply.
 */
#include <QtTest>

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>

#include "../OrgWidget/DictionaryTestUtil.h"
#include "ComboBox.h"
#include "CoordinateBox.h"
#include "LinkHandler.h"
#include "MoxSettings.h"
#include "ReplyWaiter.h"
#include "SocketToStandin.h"
#include "StandinServer.h"
#include "TaskStateMaskCheckWidget.h"
#include "TestApplication.h"
#include "UserEditWidget.h"
#include "UserWindows.h"
#include "WindowOpeners.h"
#include "WireBytes.h"

#include <cstring>
#include <limits>

using namespace DictionaryTest;

namespace {

// Must differ from 5, the id of the system row, and from 40, which stands for a user the table
// does not have. The link text "userId=25" further down repeats the value as a literal, so the two
// change together.
constexpr int UserId = 25;
constexpr qint64 Stamp = 1675321200000;           // 2023-02-02 07:00 UTC
constexpr quint64 EmailMask = 0x13;               // bits 0 and 4, and bit 1 that the table does not offer
// The eight bytes all differ, so a mask that is cut short or written in another byte order cannot
// compare equal by chance.
constexpr quint64 ExtraMask = 0x0123456789abcdefULL;

// Copies the bit pattern instead of converting the number, so infinities and NaN can be compared
// byte for byte too. For example 55.5f has the bits 0x425E0000 and gives the bytes 00 00 5E 42.
QByteArray f32(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(bits, out.data());
    return out;
}

QByteArray u8(quint8 value)
{
    return QByteArray(1, char(value));
}

// The row that most tests edit, and the source of the expected bytes. Its fractions (55.5, 37.25,
// 350.5) are exact in binary, so a float widened to double still equals the literal in a
// comparison. It names a city but no region: the region a dialog shows has to come from the city.
UserTableRow petrov()
{
    UserTableRow row;
    row.id = UserId;
    row.stamp = MoxTimestamp::fromMSecs(Stamp);
    row.extraInt = 11;   // the group
    row.name = QStringLiteral("Петров Иван");
    row.login = QStringLiteral("ipetrov");
    row.extraFlag = 1;   // an executor
    row.phone = QStringLiteral("+7 495");
    row.email = QStringLiteral("ip@bank.ru");
    row.job_id = 11;
    row.city_id = 2;
    row.lat = 55.5f;
    row.lon = 37.25f;
    row.orgId = 3;
    row.emailMask = EmailMask;
    row.extraMask = ExtraMask;
    row.ratePerHour = 350.5f;
    return row;
}

// Qt has no common read-only property on QWidget, so each kind of field is asked through its own
// class. A widget of another kind counts as editable, so a new kind of field needs its own branch
// here before a data row can list it as read-only.
bool isReadOnly(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->isReadOnly();
    if (auto* combo = qobject_cast<ComboBox*>(field))
        return combo->isReadOnly();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        return spin->isReadOnly();
    return false;
}

// The keys are the names used in the data rows, and they must match exactly: value() gives a null
// pointer for an unknown key, and the tests use the result without checking it. A field added to
// the dialog is covered by modes() only once it is listed here.
QMap<QString, QWidget*> fieldsOf(const UserEditWidget& dialog)
{
    return {{QStringLiteral("name"), dialog.nameField()},         {QStringLiteral("login"), dialog.loginField()},
            {QStringLiteral("password"), dialog.passwordField()}, {QStringLiteral("repeat"), dialog.repeatField()},
            {QStringLiteral("job"), dialog.jobField()},           {QStringLiteral("region"), dialog.regionField()},
            {QStringLiteral("city"), dialog.cityField()},         {QStringLiteral("phone"), dialog.phoneField()},
            {QStringLiteral("email"), dialog.emailField()},       {QStringLiteral("lat"), dialog.latitudeField()},
            {QStringLiteral("lon"), dialog.longitudeField()},     {QStringLiteral("rate"), dialog.rateField()}};
}

} // namespace

// The user dialog without a server session: its four modes, the checks
// before sending, the bytes it sends, and how it takes the replies.
class TestUserEditWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    // Qt Test calls this before every data row as well as before every plain test, so a test may
    // change the tables freely without affecting the next one.
    void init()
    {
        m_root.reset(new RootModel);
        // Set before the rows are added and before any test makes a dialog; the dialogs get no
        // model through their constructor, only a parent, an id and a mode.
        rootModelPtr = m_root.data();
        addRegion(m_root.data(), 1, QStringLiteral("Москва"));
        addRegion(m_root.data(), 2, QStringLiteral("Московская область"));
        // The arguments are the city's id, its region's id and its name. Region 1 has two cities
        // and region 2 has one, which is what the count of 1 in regionChangeEmptiesTheCity rests
        // on.
        addCity(m_root.data(), 1, 1, QStringLiteral("Москва"));
        addCity(m_root.data(), 2, 1, QStringLiteral("Зеленоград"));
        addCity(m_root.data(), 3, 2, QStringLiteral("Химки"));
        addJob(m_root.data(), 10, QStringLiteral("Инженер"));
        addJob(m_root.data(), 11, QStringLiteral("Старший инженер"));
        // This user is in the table, yet the dialogs opened with id 5 are expected to have no
        // user. Without the row, those tests could not tell a system id that is skipped from an id
        // that is simply missing.
        UserTableRow system;
        system.id = 5;
        system.name = QStringLiteral("Системная запись 5");
        system.login = QStringLiteral("system5");
        tables(m_root.data())->userTableModel->table()->append(system);
        tables(m_root.data())->userTableModel->table()->append(petrov());
    }

    // Also runs after a failed test. The tooltip, the registered openers and the user settings
    // outlive a single dialog, so they are reset here; a tip left showing, for instance, could
    // satisfy the next test that waits for the same text.
    void cleanup()
    {
        QToolTip::hideText();
        m_link.close();
        WindowOpeners::clear();
        m_root.reset();
        rootModelPtr = nullptr;
        MoxUserSettings().settings()->clear();
    }

    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    // Each row lists the fields that must be hidden and those that must be read-only; a field in
    // neither list must be visible and editable. Fields in the hidden list are not checked for
    // being read-only.
    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("readOnly");
        QTest::addColumn<bool>("showsUser");

        const QStringList none;
        QTest::newRow("add") << 1 << 0 << none << none << false;
        QTest::newRow("add ignores the id") << 1 << UserId << none << none << false;
        QTest::newRow("password") << 2 << UserId
                                  << QStringList{"job", "region", "city", "phone", "email", "lat", "lon", "rate"}
                                  << QStringList{"login"} << true;
        QTest::newRow("edit") << 3 << UserId << QStringList{"password", "repeat"} << QStringList{"login"} << true;
        QTest::newRow("view") << 4 << UserId << QStringList{"login", "password", "repeat", "lat", "lon"}
                              << QStringList{"name", "job", "region", "city", "phone", "email", "rate"} << true;
        // Not in the table (an edit all the same, of a user it waits for),
        // or a system id that is never looked up.
        QTest::newRow("edit of an unknown user") << 3 << 40 << QStringList{"password", "repeat"}
                                                 << QStringList{"login"} << false;
        QTest::newRow("view of a system id") << 4 << 5 << QStringList{"login", "lat", "lon"}
                                             << QStringList{"name", "job", "region", "city", "phone", "email", "rate"}
                                             << false;
    }

    void modes()
    {
        QFETCH(int, mode);
        QFETCH(int, id);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, readOnly);
        QFETCH(bool, showsUser);
        UserEditWidget dialog(nullptr, id, mode);
        QCOMPARE(dialog.objectName(), QStringLiteral("UserEditWidget"));
        QCOMPARE(dialog.width(), 300);
        QCOMPARE(dialog.hasUser(), showsUser);
        QCOMPARE(dialog.windowTitle(), showsUser ? QStringLiteral("Петров Иван:ipetrov") : QString());

        const QMap<QString, QWidget*> fields = fieldsOf(dialog);
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            const QByteArray what = it.key().toUtf8();
            // The dialog is not shown in this test, so isVisible() would be false for every field.
            // isHidden() tells whether the field itself was hidden, which holds without a window
            // on the screen. The field's name goes into the message, since the loop would
            // otherwise not say which one failed.
            QVERIFY2(it.value()->isHidden() == hidden.contains(it.key()), what.constData());
            QVERIFY2(dialog.labelOf(it.value())->isHidden() == hidden.contains(it.key()), what.constData());
            if (!it.value()->isHidden())
                QVERIFY2(isReadOnly(it.value()) == readOnly.contains(it.key()), what.constData());
        }
        // The name is disabled only when changing the password of a user that was found; it stays
        // visible there to show whose password it is.
        QCOMPARE(dialog.nameField()->isEnabled(), mode != 2 || !showsUser);
        QCOMPARE(dialog.okButton()->isHidden(), mode == 4);
        QCOMPARE(dialog.passwordField()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.tabs()->count(), 2);
        QCOMPARE(dialog.tabs()->tabText(1), QStringLiteral("eMail Уведомления"));
        QCOMPARE(dialog.maskField()->isReadOnly(), mode == 4);
        // The row's mask is 0x13, but the field has no row for bit 1, so it reports 0x11. In view
        // mode 0 is expected even though the user was found.
        QCOMPARE(dialog.maskField()->mask().value(), showsUser && mode != 4 ? EmailMask & ~quint64(0x2) : 0);

        QCOMPARE(dialog.nameField()->text(), showsUser ? QStringLiteral("Петров Иван") : QString());
        if (mode == 3 || mode == 4) {
            // Names, whether chosen from the lists or shown as text.
            QCOMPARE(dialog.jobField()->currentText(), showsUser ? QStringLiteral("Старший инженер") : QString());
            // The region is worked out from the user's city: city 2 was added under region 1.
            QCOMPARE(dialog.regionField()->currentText(), showsUser ? QStringLiteral("Москва") : QString());
            QCOMPARE(dialog.cityField()->currentText(), showsUser ? QStringLiteral("Зеленоград") : QString());
            QCOMPARE(dialog.rateField()->value(), showsUser ? 350.5 : 0.0);
        }
    }

    void fieldLimits()
    {
        UserEditWidget dialog(nullptr, 0, UserEditWidget::AddMode);
        QCOMPARE(dialog.nameField()->maxLength(), 63);
        QCOMPARE(dialog.loginField()->maxLength(), 15);
        QCOMPARE(dialog.passwordField()->maxLength(), 15);
        QCOMPARE(dialog.repeatField()->maxLength(), 15);
        QCOMPARE(dialog.phoneField()->maxLength(), 255);
        QCOMPARE(dialog.emailField()->maxLength(), 255);
        // A value out of range is pulled to the nearest limit, not rejected: 90 becomes 89, 181
        // becomes 180 and a rate of -1 becomes 0.
        dialog.latitudeField()->setValue(90);
        QCOMPARE(dialog.latitudeField()->value(), 89.0);
        dialog.latitudeField()->setValue(-90);
        QCOMPARE(dialog.latitudeField()->value(), -89.0);
        dialog.longitudeField()->setValue(181);
        QCOMPARE(dialog.longitudeField()->value(), 180.0);
        dialog.rateField()->setValue(10001);
        QCOMPARE(dialog.rateField()->value(), 10000.0);
        dialog.rateField()->setValue(-1);
        QCOMPARE(dialog.rateField()->value(), 0.0);
        // Nothing chosen until the user chooses.
        QCOMPARE(dialog.jobField()->currentIndex(), -1);
        QCOMPARE(dialog.regionField()->currentIndex(), -1);
        QCOMPARE(dialog.cityField()->count(), 0);
    }

    // The last two columns are the tip and the field that must get the focus. The passwords are
    // compared as typed, so "pw" and "pw " differ, while a password of blanks only counts as not
    // filled in. In the password rows the empty login must not be what is reported.
    void refusedBeforeSending_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("field");

        const QString required = QStringLiteral("Заполните обязательное поле");
        const QString differ = QStringLiteral("Пароли не совпадают");
        QTest::newRow("add: blank login") << 1 << "  " << "pw" << "pw" << required << "login";
        QTest::newRow("add: blank password") << 1 << "nl" << "   " << "   " << required << "password";
        QTest::newRow("add: passwords differ") << 1 << "nl" << "pw1" << "pw2" << differ << "repeat";
        QTest::newRow("add: a trailing blank differs") << 1 << "nl" << "pw" << "pw " << differ << "repeat";
        QTest::newRow("password: empty") << 2 << "" << "" << "" << required << "password";
        QTest::newRow("password: passwords differ") << 2 << "" << "new1" << "new2" << differ << "repeat";
    }

    void refusedBeforeSending()
    {
        QFETCH(int, mode);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, tip);
        QFETCH(QString, field);
        // With the link up, a request that slipped past the checks could really be sent, so the
        // idle waiter at the end means that the check stopped it.
        connectLink();
        UserEditWidget dialog(nullptr, mode == 1 ? 0 : UserId, mode);
        // The window has to be on the screen, because hasFocus() is false for a field in a dialog
        // that is not shown.
        showAndWait(dialog);
        if (mode == 1)
            fillNewUser(dialog);
        dialog.loginField()->setText(login);
        dialog.passwordField()->setText(password);
        dialog.repeatField()->setText(repeat);
        dialog.request();
        QTRY_COMPARE(QToolTip::text(), tip);
        QVERIFY(fieldsOf(dialog).value(field)->hasFocus());
        QVERIFY(!dialog.waiter()->isWaiting());
    }

    void requiredChoices_data()
    {
        QTest::addColumn<QString>("cleared");
        QTest::newRow("name") << "name";
        QTest::newRow("job") << "job";
        QTest::newRow("region") << "region";
        QTest::newRow("city") << "city";
    }

    void requiredChoices()
    {
        QFETCH(QString, cleared);
        UserEditWidget dialog(nullptr, 0, UserEditWidget::AddMode);
        showAndWait(dialog);
        // The login and both passwords stay empty here, yet the focus must land on the cleared
        // field. So the name, job, region and city have to be reported ahead of the login and
        // passwords; changing the order of the checks breaks this test.
        fillNewUser(dialog);
        QWidget* field = fieldsOf(dialog).value(cleared);
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->setText(QStringLiteral("   "));
        else
            qobject_cast<QComboBox*>(field)->setCurrentIndex(-1);
        dialog.request();
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
        QVERIFY(field->hasFocus());
        QVERIFY(!dialog.waiter()->isWaiting());
    }

    // Another region leaves the city to be chosen again from its own cities.
    void regionChangeEmptiesTheCity()
    {
        UserEditWidget dialog(nullptr, UserId, UserEditWidget::EditMode);
        showAndWait(dialog);
        QCOMPARE(dialog.cityField()->currentText(), QStringLiteral("Зеленоград"));
        dialog.regionField()->setCurrentIndex(dialog.regionField()->findData(2));
        QCOMPARE(dialog.cityField()->currentIndex(), -1);
        QCOMPARE(dialog.cityField()->count(), 1);
        QCOMPARE(dialog.cityField()->itemText(0), QStringLiteral("Химки"));
        dialog.request();
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
        QVERIFY(dialog.cityField()->hasFocus());
        QVERIFY(!dialog.waiter()->isWaiting());
    }

    // An edit writes the shown fields over the user as the table has it
    // now: the group, the executor flag, the organisation, the stamp, the
    // second mask and the mask bits without a row go back unchanged.
    void editKeepsWhatItDoesNotShow()
    {
        connectLink();
        UserEditWidget dialog(nullptr, UserId, UserEditWidget::EditMode);
        dialog.phoneField()->setText(QStringLiteral(" +7 000 "));
        // The mask set is 0x17, and 0x17 is what must arrive. Bit 1 has no row in the field, so
        // sending only what the field can show would give 0x15 and lose that bit.
        dialog.maskField()->setMask(TaskStateMask(EmailMask | 0x4));
        dialog.request();
        QTRY_COMPARE(m_link.server->receivedCount(8, 5), 1);
        // The order of the message is id, stamp, group, name, login, executor flag, phone, e-mail,
        // job, city, latitude, longitude, organisation, the two masks and the rate. The phone
        // keeps its outer blanks: it is sent as typed, not trimmed.
        const QByteArray expected = wire::le32(UserId) + wire::le64(Stamp) + wire::le32(11)
                                    + wire::text(QStringLiteral("Петров Иван")) + wire::text(QStringLiteral("ipetrov"))
                                    + u8(1) + wire::text(QStringLiteral(" +7 000 "))
                                    + wire::text(QStringLiteral("ip@bank.ru")) + wire::le32(11) + wire::le32(2)
                                    + f32(55.5f) + f32(37.25f) + wire::le32(3) + wire::le64(EmailMask | 0x4)
                                    + wire::le64(qint64(ExtraMask)) + f32(350.5f);
        QCOMPARE(m_link.server->lastReceived(8, 5).body, expected);
        QVERIFY(dialog.waiter()->isWaiting());
    }

    // Coordinates that are no numbers show as empty fields, not as the
    // fields' limits, and go back to the server as they are until the user
    // types one.
    void coordinatesThatAreNoNumbers()
    {
        connectLink();
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        UserTableRow placed = petrov();
        placed.lat = inf;
        placed.lon = nan;
        UserTable* users = tables(m_root.data())->userTableModel->table();
        // The row is replaced before the dialog is made, since the dialog fills its fields from
        // the table when it is constructed.
        users->clear();
        users->append(placed);
        UserEditWidget dialog(nullptr, UserId, UserEditWidget::EditMode);
        QCOMPARE(dialog.latitudeField()->text(), QString());
        QCOMPARE(dialog.longitudeField()->text(), QString());
        dialog.request();
        QTRY_COMPARE(m_link.server->receivedCount(8, 5), 1);
        const QByteArray prefix = wire::le32(UserId) + wire::le64(Stamp) + wire::le32(11)
                                  + wire::text(QStringLiteral("Петров Иван")) + wire::text(QStringLiteral("ipetrov"))
                                  + u8(1) + wire::text(QStringLiteral("+7 495")) + wire::text(QStringLiteral("ip@bank.ru"))
                                  + wire::le32(11) + wire::le32(2);
        QByteArray body = m_link.server->lastReceived(8, 5).body;
        QVERIFY(body.startsWith(prefix));
        // Compared as bytes because NaN is not equal to itself as a float. The two coordinates are
        // the 8 bytes right after the city.
        QCOMPARE(body.mid(prefix.size(), 8), f32(inf) + f32(nan));

        // A latitude the user gives goes with the untouched longitude.
        UserEditWidget again(nullptr, UserId, UserEditWidget::EditMode);
        again.latitudeField()->setValue(-33.5);
        again.request();
        // The first dialog's message is still counted, so the second one makes two. The fields
        // before the coordinates are the same in both, which lets the same prefix length find them
        // again.
        QTRY_COMPARE(m_link.server->receivedCount(8, 5), 2);
        body = m_link.server->lastReceived(8, 5).body;
        QCOMPARE(body.mid(prefix.size(), 8), f32(-33.5f) + f32(nan));
    }

    // The user changed on the server while the dialog was open: what the
    // dialog does not show is taken as it is now.
    void editStartsFromTheCurrentRow()
    {
        connectLink();
        UserEditWidget dialog(nullptr, UserId, UserEditWidget::EditMode);
        UserTableRow moved = petrov();
        moved.extraInt = 12;
        moved.orgId = 4;
        UserTable* users = tables(m_root.data())->userTableModel->table();
        users->clear();
        users->append(moved);
        dialog.request();
        QTRY_COMPARE(m_link.server->receivedCount(8, 5), 1);
        const QByteArray body = m_link.server->lastReceived(8, 5).body;
        // The group follows the id (4 bytes) and the stamp (8 bytes), hence offset 12.
        QCOMPARE(body.mid(12, 4), wire::le32(12));
        // Counted from the end, because the texts before it vary in length. Behind the
        // organisation come two masks of 8 bytes and the rate of 4; the last 4 subtracted are the
        // organisation itself.
        const int orgAt = body.size() - 4 - 8 - 8 - 4;
        QCOMPARE(body.mid(orgAt, 4), wire::le32(4));

        users->clear();
        dialog.request();   // the user is gone: nothing is sent
        QCOMPARE(dialog.waiter()->isWaiting(), true);   // still the first request's wait
        // Runs the event loop for a moment so that a message sent by mistake would have time to
        // arrive; without it the count could be right merely because it was read too early.
        QTest::qWait(20);
        QCOMPARE(m_link.server->receivedCount(8, 5), 1);
    }

    void addSendsTheFieldsAndThePassword()
    {
        connectLink();
        UserEditWidget dialog(nullptr, 0, UserEditWidget::AddMode);
        fillNewUser(dialog);
        dialog.loginField()->setText(QStringLiteral("nlebedev"));
        // A leading blank is part of the password.
        dialog.passwordField()->setText(QStringLiteral(" s3cret"));
        dialog.repeatField()->setText(QStringLiteral(" s3cret"));
        dialog.maskField()->setMask(TaskStateMask(0x1));
        dialog.request();
        QTRY_COMPARE(m_link.server->receivedCount(8, 3), 1);
        // A new user goes out with id, stamp, group, executor flag and organisation all zero, and
        // untouched phone, e-mail, coordinates and rate as empty texts and zeros. The password
        // comes last, after the fields that an edit sends as well.
        const QByteArray expected = wire::le32(0) + wire::le64(0) + wire::le32(0)
                                    + wire::text(QStringLiteral("Лебедев Н.")) + wire::text(QStringLiteral("nlebedev"))
                                    + u8(0) + wire::text(QString()) + wire::text(QString()) + wire::le32(10)
                                    + wire::le32(3) + f32(0) + f32(0) + wire::le32(0) + wire::le64(1) + wire::le64(0)
                                    + f32(0) + wire::text(QStringLiteral(" s3cret"));
        QCOMPARE(m_link.server->lastReceived(8, 3).body, expected);
    }

    void passwordModeSendsCommand9()
    {
        connectLink();
        UserEditWidget dialog(nullptr, UserId, UserEditWidget::PasswordMode);
        dialog.passwordField()->setText(QStringLiteral("n3w pw"));
        dialog.repeatField()->setText(QStringLiteral("n3w pw"));
        dialog.request();
        QTRY_COMPARE(m_link.server->receivedCount(8, 9), 1);
        // Only the id, a zero and the new password are sent; none of the user's other fields go
        // with it.
        QCOMPARE(m_link.server->lastReceived(8, 9).body,
                 wire::le32(UserId) + wire::le32(0) + wire::text(QStringLiteral("n3w pw")));
    }

    // Without a user to change, the checks run and nothing is sent.
    void nothingToSendFor_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("id");
        QTest::newRow("edit of an unknown user") << 3 << 40;
        QTest::newRow("password of a system id") << 2 << 5;
    }

    void nothingToSendFor()
    {
        QFETCH(int, mode);
        QFETCH(int, id);
        connectLink();
        UserEditWidget dialog(nullptr, id, mode);
        // Fills in the required fields so that the checks pass. Otherwise the request would stop
        // at an empty field, and the test would not reach the case of having no user to change.
        fillNewUser(dialog);
        dialog.loginField()->setText(QStringLiteral("x"));
        dialog.passwordField()->setText(QStringLiteral("pw"));
        dialog.repeatField()->setText(QStringLiteral("pw"));
        dialog.request();
        QTest::qWait(20);
        QVERIFY(!dialog.waiter()->isWaiting());
        QCOMPARE(m_link.server->received().size(), 0);
    }

    // The dialog under test always sends an edit, yet replies 4, 6 and 10 all end its wait, and
    // with code 0 they close it. Command 2 leaves it waiting. Another code or a body that is too
    // short ends the wait but keeps the dialog open.
    void replies_data()
    {
        QTest::addColumn<int>("command");   // 0: none comes
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<QString>("tip");

        QTest::newRow("reply 6, code 0") << 6 << code(0) << true << false << QString();
        QTest::newRow("reply 4 to an edit closes too") << 4 << code(0) << true << false << QString();
        QTest::newRow("reply 10 to an edit closes too") << 10 << code(0) << true << false << QString();
        QTest::newRow("code 3 is shown") << 6 << code(3) << false << false << QStringLiteral("Ошибка 3");
        QTest::newRow("a 3-byte body ends silently") << 6 << code(0).left(3) << false << false << QString();
        QTest::newRow("the list is not a reply") << 2 << code(0) << false << true << QString();
        QTest::newRow("no reply in time") << 0 << QByteArray() << false << false << QStringLiteral("Error code: 2");
    }

    void replies()
    {
        QFETCH(int, command);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QFETCH(bool, waiting);
        QFETCH(QString, tip);
        connectLink();
        // Set before request(), which reads it when the wait begins. The row without a reply uses
        // 30 so that the deadline passes quickly; the others use a value too long to run out
        // during the test.
        comm()->rxTimeout->setValue(command ? 100000 : 30, nullptr);
        UserEditWidget dialog(nullptr, UserId, UserEditWidget::EditMode);
        showAndWait(dialog);
        // Has to be connected before the request, so that a timeout is not missed.
        QSignalSpy timedOut(dialog.waiter(), &ReplyWaiter::timedOut);
        dialog.request();
        QVERIFY(dialog.waiter()->isWaiting());
        if (command)
            announceReply(comm(), 8, quint8(command), body);
        else
            QTRY_COMPARE(timedOut.count(), 1);
        QCOMPARE(dialog.waiter()->isWaiting(), waiting);
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        QCOMPARE(dialog.isVisible(), !accepted);
        verifyReplyTip(tip);
    }

    // Each "&ОК" starts the deadline again, with rxTimeout as it is then.
    void secondSendRestartsTheDeadline()
    {
        connectLink();
        // Far apart, since a coarse timer may stretch its interval a little.
        comm()->rxTimeout->setValue(100000, nullptr);
        UserEditWidget dialog(nullptr, UserId, UserEditWidget::EditMode);
        dialog.request();
        // The first wait can be no longer than about 100000, so a remaining time above 500000
        // after the second request is possible only if the timer was started anew with the new
        // value.
        QVERIFY(dialog.waiter()->remainingTime() < 200000);
        comm()->rxTimeout->setValue(1000000, nullptr);
        dialog.request();
        QVERIFY(dialog.waiter()->remainingTime() > 500000);
        QTRY_COMPARE(m_link.server->receivedCount(8, 5), 2);
    }

    // Closing the dialog empties the password fields; the settings never
    // hold a password.
    void passwordsGoWithTheDialog()
    {
        const QString secret = QStringLiteral("t0ps3cret");
        UserEditWidget dialog(nullptr, UserId, UserEditWidget::PasswordMode);
        showAndWait(dialog);
        // Typed key by key because setText() clears a line edit's undo history, and the check of
        // isUndoAvailable() below would then prove nothing.
        QTest::keyClicks(dialog.passwordField(), secret);
        QTest::keyClicks(dialog.repeatField(), secret);
        dialog.reject();
        QCOMPARE(dialog.passwordField()->text(), QString());
        QCOMPARE(dialog.repeatField()->text(), QString());
        QVERIFY(!dialog.passwordField()->isUndoAvailable());
        MoxUserSettings store;
        QSettings* settings = store.settings();
        for (const QString& key : settings->allKeys())
            QVERIFY(!settings->value(key).toString().contains(secret));
    }

    void userLinkOpensTheCardInViewMode()
    {
        // cleanup() clears the openers after each test, so a test that opens windows through them
        // registers them itself.
        registerUserWindows();
        int seen = 0;
        ModalWatcher<UserEditWidget> watcher([&seen](UserEditWidget* dialog) {
            // Counted before the checks, since a failing QCOMPARE returns from the lambda. The
            // count also proves that the lambda ran at all; if no dialog opened, the checks inside
            // it would be skipped without a failure.
            ++seen;
            QCOMPARE(dialog->mode(), int(UserEditWidget::ViewMode));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Петров Иван:ipetrov"));
            QVERIFY(dialog->okButton()->isHidden());
        });
        QVERIFY(LinkHandler::decodeLink(nullptr, QStringLiteral("userId=25")));
        QCOMPARE(seen, 1);
    }

    // The opener returns whether a dialog was opened, not whether it was accepted: a closed add
    // still gives true. Acceptance is told only through onAccepted, and an unknown mode gives
    // false and no call.
    void openerReportsAcceptance_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("opened");
        QTest::newRow("accepted edit") << 3 << true << true;
        QTest::newRow("closed add") << 1 << false << true;
        QTest::newRow("no such mode") << 5 << true << false;
    }

    void openerReportsAcceptance()
    {
        QFETCH(int, mode);
        QFETCH(bool, accept);
        QFETCH(bool, opened);
        registerUserWindows();
        int accepted = 0;
        WindowContext context;
        context.onAccepted = [&accepted] { ++accepted; };
        ModalWatcher<UserEditWidget> watcher([accept, mode](UserEditWidget* dialog) {
            QCOMPARE(dialog->mode(), mode);
            // The same user id is passed in every row, so in add mode this also checks that the id
            // is ignored.
            QCOMPARE(dialog->hasUser(), mode != 1);
            if (accept)
                dialog->accept();
        });
        QCOMPARE(WindowOpeners::open(WindowKind::UserCard, nullptr, UserId, mode, Qt::ApplicationModal, context),
                 opened);
        QCOMPARE(accepted, opened && accept ? 1 : 0);
    }

private:
    void connectLink() { QVERIFY(m_link.connect()); }

    // QVERIFY returns from the function it stands in, so this helper must be void, and a failure
    // here is recorded without ending the test that called it.
    static void showAndWait(QWidget& dialog)
    {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }

    // A name, the job 10 and the city 3 of region 2.
    static void fillNewUser(UserEditWidget& dialog)
    {
        dialog.nameField()->setText(QStringLiteral("Лебедев Н."));
        dialog.jobField()->setCurrentIndex(dialog.jobField()->findData(10));
        // The region must be chosen before the city: the city list holds only the cities of the
        // chosen region and is empty until then, so findData(3) would give -1. The login and
        // passwords are left to the caller.
        dialog.regionField()->setCurrentIndex(dialog.regionField()->findData(2));
        dialog.cityField()->setCurrentIndex(dialog.cityField()->findData(3));
    }

    // Members are destroyed in reverse order, so the application object, declared first, outlives
    // the model and the link.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_MAIN(TestUserEditWidget)
#include "tst_usereditwidget.moc"
