#ifndef RESOURCEONLYNETWORKACCESSMANAGER_H
#define RESOURCEONLYNETWORKACCESSMANAGER_H

#include <QNetworkAccessManager>
#include <QNetworkReply>

// Serves the embedded resources (qrc:) and refuses everything else, so a
// page built into the program cannot reach the network or the disk.
class ResourceOnlyNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit ResourceOnlyNetworkAccessManager(QObject* parent = nullptr);

    static bool isAllowed(const QUrl& url);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;
};

// The reply to a refused request: fails with ContentAccessDenied once the
// caller had a chance to connect to it.
class RefusedNetworkReply : public QNetworkReply
{
    Q_OBJECT
public:
    RefusedNetworkReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QObject* parent);

    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char*, qint64) override { return -1; }

private slots:
    void fail();
};

#endif // RESOURCEONLYNETWORKACCESSMANAGER_H
