#ifndef ZIPCATEGORYEDITWIDGET_H
#define ZIPCATEGORYEDITWIDGET_H

#include "MoxValueModels.h"

#include <QDialog>
#include <QPointer>

class ListLoad;
class QLineEdit;
class RxCommMsg;
class QPushButton;
class ReplyWaiter;
class TipLabel;

// Adds a spare-part category (id 0 or less) or renames one. When editing,
// the fields stay disabled until the server has sent the category; one
// never sent is asked again, then said "Не отвечает" (the dialog still
// closes).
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
    // The load of the category edited; null when adding.
    ListLoad* rowLoad() const { return m_rowLoad; }
    // What the dialog says of that load; empty once the category is in.
    QString loadTipText() const;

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
    ListLoad* m_rowLoad = nullptr;
    QPointer<TipLabel> m_loadTip;
    MoxTModelPtr<MoxFixedBufModel> m_rxBuf;
};

#endif // ZIPCATEGORYEDITWIDGET_H
