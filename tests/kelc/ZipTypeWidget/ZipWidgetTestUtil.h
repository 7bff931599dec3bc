#ifndef ZIPWIDGETTESTUTIL_H
#define ZIPWIDGETTESTUTIL_H

// The catalogue's windows against a stand-in whose devices 21 to 23 only
// record: the tests hand the replies in.

#include "../OrgWidget/DictionaryTestUtil.h"
#include "CurrentUser.h"
#include "GroupTable.h"
#include "PagedSessionFixture.h"
#include "ZipWire.h"

#include <QToolTip>

namespace ZipTest {

constexpr quint64 ZipView = 0x1;
constexpr quint64 ZipEdit = 0x2;

inline void setZipRights(quint64 mask)
{
    GroupTableRow group;
    group.id = 1;
    group.masks[4] = mask;
    setCurrentUserGroup(group);
}

// Devices 21 to 23 silent; each test starts with both rights, an empty
// log and no tip.
class CatalogueFixture : public PagedSessionFixture
{
public:
    void startCatalogue() { start({21, 22, 23}); }
    void beforeEach()
    {
        setZipRights(ZipView | ZipEdit);
        server->clearReceived();
    }
    void afterEach() { QToolTip::hideText(); }
};

inline void reply(PagedSessionFixture& f, quint8 dev, quint8 cmd, const QByteArray& body)
{
    f.deliver(wire::frame(dev, cmd, body));
}

} // namespace ZipTest

#endif // ZIPWIDGETTESTUTIL_H
