#ifndef ISSUEPROJECTEDITDIALOG_H
#define ISSUEPROJECTEDITDIALOG_H

#include "MoxModel.h"
#include "TreeItem.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTextEdit;

// Creates a node of an object tree or renames and re-describes one. The
// dialog sends the node itself and closes as accepted only once the server
// confirms; the caller then reloads its tree. There is no time-out: the
// user waits or cancels.
class IssueProjectEditDialog : public QDialog, public MoxHandler
{
    Q_OBJECT
public:
    static constexpr int MaxNameLength = 128;
    enum Commands { CmdEdit = 3, CmdEditReply = 4, CmdCreate = 6, CmdCreateReply = 7 };
    // The server's answer when a sibling already carries the name.
    static constexpr int StatusNameInUse = 3006;

    // Create mode: the new node goes under the record (id 0: top level).
    IssueProjectEditDialog(const TreeItem::ItemInfo& parentRecord, const QString& newType, QWidget* parent, int device);
    // Edit mode: the record of the node itself.
    IssueProjectEditDialog(const TreeItem::ItemInfo& nodeRecord, QWidget* parent, int device);
    ~IssueProjectEditDialog() override;

    int device() const { return m_device; }
    bool isCreateMode() const { return m_createMode; }
    bool isWaiting() const { return m_waiting; }
    // The node OK sends for the record and the entered texts.
    TreeItem requestNode() const;

    void showError(const QString& text);

    QLineEdit* nameEdit() const { return m_editName; }
    QTextEdit* descEdit() const { return m_editDesc; }
    QLabel* errorLabel() const { return m_labelError; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private slots:
    void slot_accepted();

private:
    void buildForm();

    int m_device;
    bool m_createMode;
    QString m_newType;
    TreeItem::ItemInfo m_record;
    // A request is out: only then is a reply of the device ours.
    bool m_waiting = false;
    MoxModelPtr m_rxBuf;

    QLabel* m_labelError = nullptr;
    QLabel* m_labelName = nullptr;
    QLineEdit* m_editName = nullptr;
    QTextEdit* m_editDesc = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
};

// The same dialog on the teams tree (device 31).
class TeamEditDialog : public IssueProjectEditDialog
{
    Q_OBJECT
public:
    TeamEditDialog(const TreeItem::ItemInfo& parentRecord, const QString& newType, QWidget* parent);
    TeamEditDialog(const TreeItem::ItemInfo& nodeRecord, QWidget* parent);
};

#endif // ISSUEPROJECTEDITDIALOG_H
