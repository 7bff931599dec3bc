#ifndef PAGEDTESTFIXTURE_H
#define PAGEDTESTFIXTURE_H

// The paged session fixture with the issue (25) and calendar (33) devices
// silent.

#include "IssueWire.h"
#include "PagedSessionFixture.h"
#include "PagedViewModel.h"

class PagedTestFixture : public PagedSessionFixture
{
public:
    void start() { PagedSessionFixture::start({25, 33}); }

    // Waits until the server has the model's newest list request (the
    // cookie is the request's second word); its cookie, 0 when none came.
    qint32 waitForRequest(const PagedViewModel* model, int dev = 25, int cmd = 9) const
    {
        return waitForCookie([model] { return model->requestCookie(); }, dev, cmd, 4);
    }
};

#endif // PAGEDTESTFIXTURE_H
