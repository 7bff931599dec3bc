/*
 * Sorts requests into two kinds: a GET of a qrc: URL goes on to Qt's own implementation, and
 * everything else gets a reply object that carries its error from construction. That reply reports
 * the failure later, from the event loop, so to the caller a refusal looks like an ordinary
 * request that failed.
 */
#include "ResourceOnlyNetworkAccessManager.h"

#include <QTimer>

ResourceOnlyNetworkAccessManager::ResourceOnlyNetworkAccessManager(QObject* parent)
    : QNetworkAccessManager(parent)
{
}

bool ResourceOnlyNetworkAccessManager::isAllowed(const QUrl& url)
{
    // A URL without a scheme compares as an empty string and is refused.
    return url.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0;
}

QNetworkReply* ResourceOnlyNetworkAccessManager::createRequest(Operation op, const QNetworkRequest& request,
                                                               QIODevice* outgoingData)
{
    // Both tests must hold: a PUT or POST to a qrc: URL is refused too.
    if (op == GetOperation && isAllowed(request.url()))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    return new RefusedNetworkReply(op, request, this);
}

RefusedNetworkReply::RefusedNetworkReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request,
                                         QObject* parent)
    : QNetworkReply(parent)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(op);
    // toDisplayString() leaves a password in the URL out of the message.
    setError(ContentAccessDenied, tr("Access to %1 is not allowed").arg(request.url().toDisplayString()));
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // Signals emitted now would reach nobody: the caller connects after
    // the manager returns.
    QTimer::singleShot(0, this, &RefusedNetworkReply::fail);
}

void RefusedNetworkReply::fail()
{
    // Set before the signals go out, so a slot that asks isFinished() gets true.
    setFinished(true);
    emit errorOccurred(error());
    // Older receivers (the web engine among them) still listen to error().
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    emit QNetworkReply::error(error());
    QT_WARNING_POP
    emit finished();
}
