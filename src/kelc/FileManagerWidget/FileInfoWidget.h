#ifndef FILEINFOWIDGET_H
#define FILEINFOWIDGET_H

#include "TrasportFileInfo.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// The read-only properties of a linked server file.
class FileInfoWidget : public QDialog
{
    Q_OBJECT
public:
    FileInfoWidget(const TrasportFileInfo& info, QWidget* parent = nullptr);
    ~FileInfoWidget() override;

    // "512 Б", "1.50 КБ", "0.50 МБ", "0.50 ГБ".
    static QString sizeText(qint32 size);
    // Seconds since the epoch as a local "dd MMMM yyyyг. hh:mm:ss".
    static QString timeText(qint32 secs);

private:
    struct Form;
    Form* m_form;
};

#endif // FILEINFOWIDGET_H
