/*
 * Recognises an issue drag by the type of its object, not by its bytes.
 */
#include "IssueMimeData.h"

QString IssueMimeData::mimeType()
{
    return QStringLiteral("application/kels-issue");
}

IssueMimeData::IssueMimeData(qint32 issueId)
    : m_issueId(issueId)
{
    // The empty entry makes the format appear in formats(), so hasFormat() finds it.
    setData(mimeType(), QByteArray());
}

bool IssueMimeData::readIssueId(const QMimeData* mime, qint32& issueId)
{
    const auto* issue = qobject_cast<const IssueMimeData*>(mime);
    if (!issue)
        return false;
    issueId = issue->issueId();
    return true;
}
