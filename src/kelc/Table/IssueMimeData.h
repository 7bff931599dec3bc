#ifndef ISSUEMIMEDATA_H
#define ISSUEMIMEDATA_H

#include <QMimeData>

// Drag record of one issue. The id lives in the object, the bytes under
// the format are empty: an issue drag works only inside this program, and
// data that another program offers under the same format carries no issue.
class IssueMimeData : public QMimeData
{
    Q_OBJECT
public:
    static QString mimeType();

    explicit IssueMimeData(qint32 issueId);

    qint32 issueId() const { return m_issueId; }

    // The issue id of a drag made by this program; false (and issueId
    // untouched) for anything else, whatever formats it offers.
    static bool readIssueId(const QMimeData* mime, qint32& issueId);

private:
    qint32 m_issueId;
};

#endif // ISSUEMIMEDATA_H
