#ifndef ZIPTYPEEDITWIDGET_H
#define ZIPTYPEEDITWIDGET_H

#include "MoxValueModels.h"
#include "ZipCatalog.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class ListLoad;
class QComboBox;
class QLineEdit;
class QPushButton;
class ReplyWaiter;
class TipLabel;
class ZipPhotoWidget;

// Adds a spare-part type (id 0 or less) or changes one. The vendor and
// category choices come from the server; when editing, the fields stay
// disabled until the type has come, and a type never sent is asked again,
// then said "Не отвечает" (the dialog still closes). The replies may come in any order: the
// dialog listens until the lists (and, when editing, the type) are in, and
// chooses the type's vendor and category once their list is there.
class ZipTypeEditWidget : public QDialog, public MoxHandler
{
    Q_OBJECT

public:
    ZipTypeEditWidget(QWidget* parent, int typeId);
    ~ZipTypeEditWidget() override;

    int typeId() const { return m_typeId; }
    QComboBox* vendorField() const { return m_vendor; }
    QComboBox* categoryField() const { return m_category; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* originalNameField() const { return m_originalName; }
    QLineEdit* articleField() const { return m_article; }
    QPushButton* okButton() const { return m_ok; }
    ReplyWaiter* waiter() const { return m_waiter; }
    // The load of the type edited; null when adding.
    ListLoad* rowLoad() const { return m_rowLoad; }
    // What the dialog says of that load; empty once the type is in.
    QString loadTipText() const;
    bool isListening() const;

public slots:
    // "&ОК": checks the fields, sends and waits.
    void request();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void readReply();
    void readVendorList(RxCommMsg& body);
    void readCategoryList(RxCommMsg& body);
    void readRow(RxCommMsg& body);
    void fillList(QComboBox* field, const QVector<ZipNamedRow>& rows, int rowChoice);
    void stopWhenComplete();

    int m_typeId;
    ZipPhotoWidget* m_photo = nullptr;
    QComboBox* m_vendor = nullptr;
    QComboBox* m_category = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_originalName = nullptr;
    QLineEdit* m_article = nullptr;
    QPushButton* m_ok = nullptr;
    ReplyWaiter* m_waiter;
    ListLoad* m_rowLoad = nullptr;
    QPointer<TipLabel> m_loadTip;
    MoxTModelPtr<MoxFixedBufModel> m_rxBuf;
    bool m_vendorsIn = false;
    bool m_categoriesIn = false;
    std::optional<ZipTypeVD::Row> m_row;
};

#endif // ZIPTYPEEDITWIDGET_H
