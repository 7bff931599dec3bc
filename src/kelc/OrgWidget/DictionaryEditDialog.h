#ifndef DICTIONARYEDITDIALOG_H
#define DICTIONARYEDITDIALOG_H

#include "CommMsg.h"
#include "DictionaryRows.h"
#include "MoxWidgetCreator.h"

#include <QByteArrayList>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class ReplyWaiter;
class TableWatch;
class TipLabel;

// The edit dialog of a dictionary: the "&ОК" and "&Закрыть" row, the field
// checks, and the wait for the result code of the add or edit request that
// "&ОК" sends. Code 0 accepts the dialog; another code and a missing reply
// are shown as tips, and the dialog stays open to be sent again. Nothing is
// disabled while it waits: another "&ОК" sends again under the first
// deadline.
class DictionaryEditDialog : public QDialog
{
    Q_OBJECT

public:
    // How the dialog says that no reply came in time.
    enum class NoReplyTip {
        ServerSilent,  // "Сервер не отвечает" at the top-left corner
        ErrorCode      // "Error code: 2" at the point (10, 10)
    };

    ~DictionaryEditDialog() override;

    ReplyWaiter* waiter() const { return m_waiter; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    // Follows the tables the fields come from; null for a dialog that reads none.
    TableWatch* tables() const { return m_tables; }
    // Opened for a stored record that its table, once come, does not hold.
    bool isRecordMissing() const;
    // What the dialog says over itself: the wait for its tables, or that
    // its record is missing; empty otherwise.
    QString shownTip() const;
    static QString recordMissingText();

public slots:
    // "&ОК": checks the fields, sends and waits.
    virtual void request() = 0;

protected:
    DictionaryEditDialog(QWidget* parent, const QString& objectName, CommMsgHeader::DevId devId, NoReplyTip tip);

    // Each "&ОК" starts a fresh wait with the connection's time-out of that
    // moment, instead of sending again under the first deadline.
    void waitAnewOnEachSend();
    // The dialog opens where it was last closed (by its object name) and
    // saves its geometry when it goes. Call once the layout is built.
    void keepGeometry();

    // The usual layout of the dialog: a panel whose grid of the given
    // columns takes the fields, and below it the button row
    // (addButtonRow(form.outer)).
    struct FieldForm {
        FieldForm(QWidget* dialog, int columns)
            : outer(dialog, 0, 1)
            , grid(outer.create<QWidget>(), 0, columns)
        {
        }
        MoxWidgetCreator outer;
        MoxWidgetCreator grid;
    };

    // Adds the button row (a spacer, "&ОК" as the default button,
    // "&Закрыть") as the next cell of the outer grid.
    void addButtonRow(MoxWidgetCreator& outer);
    // The same with a button of the dialog's own between the spacer and
    // "&ОК"; returns that button.
    QPushButton* addButtonRow(MoxWidgetCreator& outer, const QString& leadingText);

    // The cfgEdit right: without it the dialogs of the configuration
    // dictionaries only view.
    static bool mayEditConfig();
    // The configuration dictionaries hold the system's own rows below this
    // id: they are only ever viewed.
    static constexpr int FirstEditableConfigId = 10;
    // Whether such a dialog takes its row from the table: an editable row,
    // or any stored row when it only views.
    static bool looksUpConfigRow(int id, bool viewOnly)
    {
        return id >= FirstEditableConfigId || (viewOnly && id > 0);
    }

    // Call right after the sender with its result.
    void waitForReply(bool sent);
    // Devices whose change requests are answered by other commands than the
    // dictionaries' 2 and 4 name theirs here; any of them is taken.
    void setAwaitedReplies(const QList<CommMsgHeader::MsgId>& replies) { m_replies = replies; }

    // A required field that is shown but holds nothing (blanks count as
    // nothing) or has no choice gets the focus and the required-field tip;
    // false then.
    static bool checkFilled(QLineEdit* field);
    static bool checkChosen(QComboBox* field);

    // The result code of the awaited reply: 0 accepts, another is shown.
    virtual void takeResultCode(int code);

    // The dialog shows rows of the named tables (as TableWatch names them)
    // and may open before they came (a slow server right after login, a
    // login as another user that emptied them): fill runs now and after
    // each change of any of them. Until they came the dialog says it waits
    // and "&ОК" is held back. Call after addButtonRow.
    void followTables(const QByteArrayList& tables, std::function<void()> fill);
    // The dialog was opened for a stored record; present tells whether its
    // table holds it now. Once the tables came without it the dialog says
    // the record is missing and holds "&ОК" back: an edit never turns into
    // an add. Call before followTables.
    void followRecord(std::function<bool()> present) { m_recordPresent = std::move(present); }

    // Refills a list of (text, id) choices quietly. The choice stays: the
    // one the user made, else stored (the record's own), where the new
    // items hold it.
    void refillChoices(QComboBox* combo, const QList<QPair<QString, int>>& items, int stored);
    // A list whose items depend on another choice starts over: the user's
    // choice of it is forgotten.
    void forgetChoice(QComboBox* combo);

    // Every row passes.
    struct AnyRow {
        template<class Row>
        bool operator()(const Row&) const { return true; }
    };
    // The rows of a dictionary table that keep passes, as (text, id)
    // choices in the table's order; none while the table is missing.
    template<class M, class Text, class Keep = AnyRow>
    static QList<QPair<QString, int>> rowChoices(const MoxTModelPtr<M>& model, Text text, Keep keep = {})
    {
        QList<QPair<QString, int>> items;
        if (const M* typed = model.typed()) {
            for (const auto* row : typed->table()->rows()) {
                if (keep(*row))
                    items.append({text(*row), row->id});
            }
        }
        return items;
    }
    // A list of the rows of a dictionary table by name, refilled quietly
    // (refillChoices). A dialog that only views offers no choice: the list
    // shows the stored row's name as its text (-1 stores none).
    template<class M, class Keep = AnyRow>
    void fillNameChoices(QComboBox* combo, const MoxTModelPtr<M>& model, int stored, bool viewOnly, Keep keep = {})
    {
        if (viewOnly) {
            const auto row = stored >= 0 ? DictionaryRows::copyById(model, stored) : std::nullopt;
            showStoredText(combo, row ? QString(row->name) : QString());
            return;
        }
        refillChoices(combo, rowChoices(model, [](const auto& row) { return QString(row.name); }, keep), stored);
    }

private:
    void fillButtonRow(MoxWidgetCreator& outer, const QString* leadingText, QPushButton** leading);
    void showNoReply();
    void showTablesState();
    static void showStoredText(QComboBox* combo, const QString& text);

    CommMsgHeader::DevId m_devId;
    QList<CommMsgHeader::MsgId> m_replies;
    NoReplyTip m_noReplyTip;
    ReplyWaiter* m_waiter;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    TableWatch* m_tables = nullptr;
    std::function<bool()> m_recordPresent;
    QPointer<TipLabel> m_missingTip;
    // The ids the user chose in the lists, kept across refills.
    QHash<const QComboBox*, int> m_chosen;
    bool m_keepsGeometry = false;
};

#endif // DICTIONARYEDITDIALOG_H
