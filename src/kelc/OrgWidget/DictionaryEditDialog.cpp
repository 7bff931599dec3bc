/*
 * Runs the common part of a dictionary's edit dialog: a click on the OK button calls the
 * subclass's request(), which sends and then calls waitForReply(), and the waiter answers with a
 * result code or a time-out. A second path keeps the fields current: followTables() runs the
 * subclass's fill whenever a table changes, then showTablesState() decides whether OK may be
 * pressed. Refilled lists remember the user's choice in m_chosen. The order of calls matters:
 * followRecord() and addButtonRow() come before followTables().
 */
#include "DictionaryEditDialog.h"

#include "CurrentUser.h"
#include "DictionaryCvdh.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "MoxWindowFit.h"
#include "ReplyWaiter.h"
#include "ShownText.h"
#include "ShownTextViews.h"
#include "TableWatch.h"
#include "TipLabel.h"
#include "WidgetTips.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

DictionaryEditDialog::DictionaryEditDialog(QWidget* parent, const QString& objectName, CommMsgHeader::DevId devId,
                                           NoReplyTip tip)
    : QDialog(parent)
    , m_devId(devId)
    , m_replies(DictionaryCvdh::changeReplies())
    , m_noReplyTip(tip)
    , m_waiter(new ReplyWaiter(this))
{
    setObjectName(objectName);
    // Tabs and tables of rights or choices are wider than the sizes the
    // editors start at or were saved at: each opens showing all their titles.
    MoxWindowFit::growToTitlesWhenShown(this);
    m_waiter->setResend(ReplyWaiter::Resend::KeepDeadline);
    connect(m_waiter, &ReplyWaiter::replied, this, &DictionaryEditDialog::takeResultCode);
    connect(m_waiter, &ReplyWaiter::timedOut, this, &DictionaryEditDialog::showNoReply);
}

DictionaryEditDialog::~DictionaryEditDialog()
{
    // Runs while the widget still has its geometry and object name; dialogs that never called
    // keepGeometry() save nothing.
    if (m_keepsGeometry)
        MoxUserSettings().saveWidgetGeometry(this);
}

void DictionaryEditDialog::waitAnewOnEachSend()
{
    m_waiter->setResend(ReplyWaiter::Resend::RestartDeadline);
    m_waiter->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);
}

void DictionaryEditDialog::keepGeometry()
{
    m_keepsGeometry = true;
    MoxUserSettings().restoreWidgetGeometry(this);
}

void DictionaryEditDialog::addButtonRow(MoxWidgetCreator& outer)
{
    fillButtonRow(outer, nullptr, nullptr);
}

QPushButton* DictionaryEditDialog::addButtonRow(MoxWidgetCreator& outer, const QString& leadingText)
{
    QPushButton* leading = nullptr;
    fillButtonRow(outer, &leadingText, &leading);
    return leading;
}

// leadingText and leading go together: leading is written only when leadingText is not null, so
// both may be null for the plain row.
void DictionaryEditDialog::fillButtonRow(MoxWidgetCreator& outer, const QString* leadingText, QPushButton** leading)
{
    auto* row = outer.create<QWidget>();
    MoxWidgetCreator buttons(row, 0, 10);
    buttons.addSpacer();
    if (leadingText)
        *leading = buttons.addPushButton(*leadingText);
    m_okButton = buttons.addPushButton(tr("&ОК"));
    m_closeButton = buttons.addPushButton(tr("&Закрыть"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, [this] { request(); });
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool DictionaryEditDialog::mayEditConfig()
{
    constexpr quint64 CfgEditBit = 0x2;
    // Tests one bit of the mask: rights 0x3 give 0x2, so true; rights 0x5 give 0, so false.
    return generalRights() & CfgEditBit;
}

void DictionaryEditDialog::waitForReply(bool sent)
{
    // The awaited commands are passed on here, so setAwaitedReplies() must have run before.
    m_waiter->wait(sent, m_devId, m_replies);
}

bool DictionaryEditDialog::checkFilled(QLineEdit* field)
{
    return requireFilled(field);
}

bool DictionaryEditDialog::checkChosen(QComboBox* field)
{
    return requireChosen(field);
}

void DictionaryEditDialog::takeResultCode(int code)
{
    if (code == 0)
        accept();
    else
        showReplyErrorTip(this, code);
}

void DictionaryEditDialog::showNoReply()
{
    if (m_noReplyTip == NoReplyTip::ErrorCode)
        showErrorCodeTip(this, 2);
    else
        showNoReplyTip(this);
}

void DictionaryEditDialog::followTables(const QByteArrayList& tables, std::function<void()> fill)
{
    m_tables = new TableWatch(tables, [this, fill = std::move(fill)] {
        fill();
        // The watch runs its first fill before it is known here.
        if (m_tables)
            showTablesState();
    }, this);
    m_tables->sayOn(this);
    // Covers the first fill, for which the callback skipped this step because m_tables was still
    // null.
    showTablesState();
}

bool DictionaryEditDialog::isRecordMissing() const
{
    // A record counts as missing only once the tables are loaded; before that its absence proves
    // nothing. A dialog that called no followRecord(), such as one that adds, is never missing its
    // record.
    return m_tables && m_recordPresent && m_tables->state() == TableWatch::Loaded && !m_recordPresent();
}

QString DictionaryEditDialog::recordMissingText()
{
    return tr("Запись не найдена");
}

QString DictionaryEditDialog::shownTip() const
{
    if (!m_tables)
        return QString();
    // The wait for the tables goes before the missing record's text.
    const QString wait = m_tables->shownTip();
    return wait.isEmpty() ? TipLabel::shownText(m_missingTip) : wait;
}

void DictionaryEditDialog::showTablesState()
{
    // Evaluated after each fill, so a record that turns up later hides the tip and frees the OK
    // button again.
    const bool missing = isRecordMissing();
    if (missing) {
        if (!m_missingTip)
            m_missingTip = new TipLabel(this);
        m_missingTip->showText(recordMissingText());
    } else if (m_missingTip) {
        m_missingTip->hide();
    }
    // Null when no button row was added before followTables(); the button's state is then left
    // alone.
    if (m_okButton) {
        const bool loaded = m_tables->state() == TableWatch::Loaded;
        m_okButton->setEnabled(loaded && !missing);
        m_okButton->setToolTip(!loaded ? m_tables->waitText() : missing ? recordMissingText() : QString());
    }
}

void DictionaryEditDialog::refillChoices(QComboBox* combo, const QList<QPair<QString, int>>& items, int stored)
{
    // The key's presence also marks that the signal is connected, so a combo is connected once
    // however often it is refilled. The value -1 means the user has chosen nothing yet.
    if (!m_chosen.contains(combo)) {
        // Every change not made under the refill's blocker is the user's.
        m_chosen.insert(combo, -1);
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, combo](int index) {
            m_chosen.insert(combo, index >= 0 ? combo->itemData(index).toInt() : -1);
        });
    }
    const int chosen = m_chosen.value(combo, -1);
    // Without the blocker, clear() and the first addItem() would emit currentIndexChanged, and the
    // handler above would overwrite the user's choice with -1 and then with the first item's id.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const auto& item : items)
        combo->addItem(item.first, item.second);
    ShownText::fitCombo(combo);
    // Where ids repeat, the last item holding it.
    const int wanted = chosen >= 0 ? chosen : stored;
    // Searches from the end: with ids 3, 7, 7 and 7 wanted, index 2 is taken; with 5 wanted the
    // loop ends at -1 and the list shows no choice. A user's choice that is gone does not fall
    // back to the stored id, and since it stays in m_chosen, it is selected again if a later
    // refill brings it back.
    int current = combo->count() - 1;
    while (current >= 0 && combo->itemData(current).toInt() != wanted)
        --current;
    combo->setCurrentIndex(current);
}

void DictionaryEditDialog::showStoredText(QComboBox* combo, const QString& text)
{
    combo->setEditText(ShownText::bounded(text));
}

void DictionaryEditDialog::forgetChoice(QComboBox* combo)
{
    // Set to -1 rather than removed: without its key the combo would be connected a second time at
    // the next refill.
    if (m_chosen.contains(combo))
        m_chosen.insert(combo, -1);
}
