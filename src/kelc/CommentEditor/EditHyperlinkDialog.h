#ifndef EDITHYPERLINKDIALOG_H
#define EDITHYPERLINKDIALOG_H

#include "CommentLinks.h"

#include <QDialog>
#include <QList>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Makes or changes one hyperlink of a comment: its title, its target (a web
// address or a local file, chosen with "Обзор") and whether a file belongs
// to the user or to the project. Gives the anchor that stands for the link.
class EditHyperlinkDialog : public QDialog
{
    Q_OBJECT
public:
    EditHyperlinkDialog(int projectId, const QList<LinkKind>& allowed, QWidget* parent = nullptr);
    ~EditHyperlinkDialog() override;

    // The anchor after the user confirmed the dialog, else an empty text. A
    // link of a kind not allowed here gives an empty text without asking.
    QString editLink(const QString& link, const QString& name);
    QString buildAnchor(const TrasportFileInfo& info) const;
    static QString defaultName(const QString& link);

    QLineEdit* nameEdit() const { return m_editName; }
    QLineEdit* linkEdit() const { return m_editLink; }
    QLabel* errorLabel() const { return m_labelError; }
    QPushButton* okButton() const;
    QPushButton* ignoreButton() const;
    QRadioButton* projectRadio() const { return m_radioProject; }

private slots:
    void slot_pressOk();
    void slot_pressIngore();
    void slot_pressView();
    void slot_textChange();

private:
    int m_projectId;
    QList<LinkKind> m_allowed;
    bool m_ignore = false;
    QLabel* m_labelError;
    QLineEdit* m_editName;
    QLineEdit* m_editLink;
    QPushButton* m_buttonView;
    QRadioButton* m_radioPrivate;
    QRadioButton* m_radioProject;
    QDialogButtonBox* m_buttonBox;
};

#endif // EDITHYPERLINKDIALOG_H
