#ifndef OPENFILEDIALOG_H
#define OPENFILEDIALOG_H

#include "TrasportFileInfo.h"

#include <QDialog>

#include <functional>

class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;

// What to do with a linked file: open it for editing, read-only, or save it
// into a folder. Built over a record, run, and the record taken back with the
// chosen mode.
class OpenFileDialog : public QDialog
{
    Q_OBJECT
public:
    OpenFileDialog(QWidget* parent, const TrasportFileInfo& info);

    // The record with the chosen mode (and folder for 303).
    const TrasportFileInfo& fileInfo();

    // Tests: replaces the folder browser.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;
    static void setFolderChooser(FolderChooser chooser);

public slots:
    // 0 when cancelled; 1 with the mode set after the checked choice.
    int exec() override;
    void slot_showView();

private:
    TrasportFileInfo m_info;
    QRadioButton* m_radioOpenEdit;
    QRadioButton* m_radioOpenOnly;
    QRadioButton* m_radioSave;
    QFrame* m_frameSaveView;
    QLineEdit* m_editFolder;
    QPushButton* m_buttonView;
};

#endif // OPENFILEDIALOG_H
