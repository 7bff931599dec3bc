#ifndef PROGRAMSCOPE_H
#define PROGRAMSCOPE_H

// What the program sets up around its session, for benchmarks that run the
// real session: the program object, credentials kept in memory and a
// session UI, installed while the scope lives. Made after the QApplication.

#include "CredentialStore.h"
#include "MoxApplication.h"
#include "SessionUi.h"

#include <QString>
#include <QUrl>

// Answers every question of the session with no.
class QuietSessionUi : public SessionUi
{
public:
    void showServerError(const QString&) override {}
    bool askForUpdate() override { return false; }
    void openUrl(const QUrl&) override {}
};

template<class Ui = QuietSessionUi>
class ProgramScope
{
public:
    ProgramScope()
    {
        CredentialStore::setInstance(&m_store);
        SessionUi::setInstance(&m_ui);
    }

    ~ProgramScope()
    {
        SessionUi::setInstance(nullptr);
        CredentialStore::setInstance(nullptr);
    }

    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;

private:
    MoxApplication m_app{QStringLiteral("Brevantor"), QStringLiteral("1.4.2"), QStringLiteral("Ulmar"), "UTF8", 6717};
    MemoryCredentialStore m_store;
    Ui m_ui;
};

#endif // PROGRAMSCOPE_H
