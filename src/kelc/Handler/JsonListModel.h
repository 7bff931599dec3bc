#ifndef JSONLISTMODEL_H
#define JSONLISTMODEL_H

#include "ListLoad.h"
#include "MoxModel.h"
#include "NewLogin.h"
#include "RequestCoalescer.h"

#include <QAbstractTableModel>

#include <functional>

class QJsonArray;
class RxCommMsg;

// A list the server sends whole, as a JSON array, in one reply of its
// device (users 8, organisations 9, settlements 34). Every list that comes
// is the same for whoever asked: each model of the kind takes it, and its
// load ends once its own latest request is answered. A refusal (a result code, or a list that is no array) names
// no request: the model whose request has waited longest takes it and says
// it over the rows it shows, which stay; the others pass it over. A
// request unanswered in time is asked again (ListLoad); after NoAnswer or
// a refusal the list is asked for now and then, so that it comes back by
// itself once the server answers again. A push of what the list shows asks
// for it again through a RequestCoalescer: one request out, a few a
// second, the last push read.
class JsonListModel : public QAbstractTableModel, public MoxHandler
{
    Q_OBJECT
public:
    ~JsonListModel() override;

    ListLoad* load() const { return m_load; }
    // Asks for the list again, from its first request.
    void refresh() { m_load->start(); }
    // A push waits to be read, or the list it asked for is out.
    bool isPushReloadPending() const { return m_pushReloads.isPending() || m_pushReloads.isInFlight(); }

protected:
    // send makes the list request and says whether it went out.
    JsonListModel(quint8 devId, quint8 replyId, std::function<bool()> send, QObject* parent = nullptr);

    // The rows of a good answer, in place of all rows held.
    virtual void takeList(const QJsonArray& list) = 0;
    // A message of the receive buffer that is not the list reply.
    virtual void readOtherMessage(RxCommMsg& message);

    // What the list shows changed on the server: asks for it again.
    void pushed() { m_pushReloads.changed(); }
    // The kind of push the list follows: its windows share one budget of
    // requests (RequestCoalescer::setPushKind).
    void setPushKind(const QString& kind) { m_pushReloads.setPushKind(kind); }
    // At a new login: the previous login's rows go, and the list is asked
    // for again as this model last asked for it.
    virtual void emptyAndAskAgain();
    const MoxModelPtr& rxBuf() const { return m_rxBuf; }

    // Reads the receive buffer's messages; subclasses that follow other
    // models hand it the events they do not read themselves.
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void readList(RxCommMsg& message);

    const quint8 m_devId;
    const quint8 m_replyId;
    MoxModelPtr m_rxBuf;
    RequestCoalescer m_pushReloads;
    ListLoad* m_load;
    NewLogin m_newLogin;
};

#endif // JSONLISTMODEL_H
