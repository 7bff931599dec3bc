#ifndef ZIPCATEGORYEDITWIDGET_H
#define ZIPCATEGORYEDITWIDGET_H

#include "MoxValueModels.h"

#include <QDialog>

class QLineEdit;
class RxCommMsg;
class QPushButton;
class ReplyWaiter;

// Adds a spare-part category (id 0 or less) or renames one. When editing,
// the dialog stays disabled until the server has sent the category.
class ZipCategoryEditWidget : public QDialog, public MoxHandler
{
    Q_OBJECT

public:
    ZipCategoryEditWidget(QWidget* parent, int categoryId);
    ~ZipCategoryEditWidget() override;

    int categoryId() const { return m_categoryId; }
    QLineEdit* nameField() const { return m_name; }
    QPushButton* okButton() const { return m_ok; }
    ReplyWaiter* waiter() const { return m_waiter; }

public slots:
    // "&ОК": checks the name, sends and waits.
    void request();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void readRow(RxCommMsg& body);
    void stopListening();

    int m_categoryId;
    QLineEdit* m_name = nullptr;
    QPushButton* m_ok = nullptr;
    ReplyWaiter* m_waiter;
    MoxTModelPtr<MoxFixedBufModel> m_rxBuf;
};

#endif // ZIPCATEGORYEDITWIDGET_H
