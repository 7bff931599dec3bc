#ifndef ZIPTYPEWIDGET_H
#define ZIPTYPEWIDGET_H

#include "MoxValueModels.h"
#include "ZipCatalog.h"
#include "TipLabel.h"
#include "ZipTypeActions.h"

#include <QDialog>
#include <QPointer>

#include "TableView.h"

class QGroupBox;
class QTextBrowser;
class ZipPhotoWidget;
class ZipTypeTableViewModel;

// The card of one spare-part type: its data as a small table, the photo
// box, and the table of its models (the types below it), where models are
// added, changed and opened.
class ZipTypeWidget : public QDialog, public MoxHandler
{
    Q_OBJECT

public:
    ZipTypeWidget(QWidget* parent, int typeId, const QString& objectName);
    ~ZipTypeWidget() override;

    int typeId() const { return m_typeId; }
    QTextBrowser* description() const { return m_description; }
    TableView* modelsView() const { return m_view; }
    ZipTypeTableViewModel* modelsModel() const { return m_model; }
    // What the types list says of its load; empty while it says nothing.
    QString loadTipText() const;
    QGroupBox* modelsBox() const { return m_modelsBox; }
    const ZipTypeActions::Pair& actions() const { return m_actions; }

    // Shows another type: stores its id and asks for it.
    void requestType(int typeId);
    // The description of a row: every value escaped, so that server text
    // never turns into markup.
    static QString rowHtml(const ZipTypeVD::Row& row);

public slots:
    void viewModelReset();
    void taskListTableViewCustomContextMenuRequested(const QPoint& pos);
    void taskListTableViewDoubleClicked(const QModelIndex& index);
    void actionTriggeredSlot(bool checked);

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void readReply();
    void showRow(RxCommMsg& body);

    int m_typeId;
    ZipPhotoWidget* m_photo = nullptr;
    QTextBrowser* m_description = nullptr;
    QGroupBox* m_modelsBox = nullptr;
    QPointer<TableView> m_view;
    ZipTypeTableViewModel* m_model = nullptr;
    QPointer<TipLabel> m_tipLabel;
    ZipTypeActions::Pair m_actions;
    MoxTModelPtr<MoxFixedBufModel> m_rxBuf;
};

#endif // ZIPTYPEWIDGET_H
