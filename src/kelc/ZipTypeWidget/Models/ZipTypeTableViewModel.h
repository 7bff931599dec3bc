#ifndef ZIPTYPETABLEVIEWMODEL_H
#define ZIPTYPETABLEVIEWMODEL_H

#include "PagedViewModel.h"
#include "ZipCatalog.h"

#include <QMap>
#include <QStringList>

// The part types of device 21 as a paged table: pages of 50 as the view
// scrolls, filtered by category, search text or parent type, and sorted by
// the server after the column the view asks for.
class ZipTypeTableViewModel : public PagedViewModel
{
    Q_OBJECT

public:
    static constexpr int PageSize = 50;
    static constexpr quint16 InitialSortWord = 0x0040;

    explicit ZipTypeTableViewModel(QObject* parent = nullptr);
    ~ZipTypeTableViewModel() override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Columns without a sort key change nothing.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The filters the next request carries.
    const ZipTypeVD::ReqListHeader& request() const { return m_request; }
    // The row at a position below rowCount(); null elsewhere.
    const ZipTypeVD::Row* rowAt(int row) const;
    // The sort key of a column; -1 for none.
    static int sortKey(int column);

public slots:
    // Each empties the model; the view then fetches from the first page.
    void setZipTypeId(int zipTypeId);
    // Also ends a search.
    void setZipCategoryId(int zipCategoryId);
    // An empty text changes nothing; another one searches the whole list.
    void setFind(const QString& text);
    void refresh();

signals:
    // After page replies of the device while the total is known, also a
    // page without rows (which announces no reset).
    void totalChanged(int total);

protected:
    bool sendPageRequest(qint32 cookie, int offset, int pageSize) override;
    bool readPageHeader(RxCommMsg& body, PageHeader& header) override;
    int readPageRows(RxCommMsg& body, int offset, int count) override;
    void pageReplyRead() override;

private:
    // A cell's value as the row holds it, whole.
    static QVariant cellValue(const ZipTypeVD::Row& row, int column);
    ZipTypeVD::ReqListHeader m_request;
    PagedRows<ZipTypeVD::Row> m_rows;
};

#endif // ZIPTYPETABLEVIEWMODEL_H
