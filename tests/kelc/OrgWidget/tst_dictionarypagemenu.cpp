#include <QtTest>

#include "BranchorgWidget.h"
#include "CityTableWidget.h"
#include "ContractWidget.h"
#include "DictionaryTestUtil.h"
#include "JobWidget.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "OrgWidget.h"
#include "RootModel.h"
#include "TestApplication.h"
#include "TrmEventWidget.h"

#include <memory>
#include <utility>

using namespace DictionaryTest;

namespace {

std::unique_ptr<QWidget> newPage(const QString& kind)
{
    if (kind == QLatin1String("JobWidget"))
        return std::make_unique<JobWidget>();
    if (kind == QLatin1String("CityTableWidget"))
        return std::make_unique<CityTableWidget>();
    if (kind == QLatin1String("TrmEventWidget"))
        return std::make_unique<TrmEventWidget>();
    if (kind == QLatin1String("BranchorgWidget"))
        return std::make_unique<BranchorgWidget>();
    if (kind == QLatin1String("OrgWidget"))
        return std::make_unique<OrgWidget>();
    if (kind == QLatin1String("ContractWidget"))
        return std::make_unique<ContractWidget>();
    return nullptr;
}

} // namespace

// The context menus of the dictionary pages: a page may go while its menu
// runs (the session that ends closes its windows).
class TestDictionaryPageMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    void init()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        setRights(CfgEdit, TrmEdit);
    }

    void cleanup()
    {
        m_root.reset();
        setRights(0, 0);
        MoxUserSettings().settings()->clear();
    }

    void pageGoneWhileMenuOpen_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind :
             {"JobWidget", "CityTableWidget", "TrmEventWidget", "BranchorgWidget", "OrgWidget", "ContractWidget"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void pageGoneWhileMenuOpen()
    {
        QFETCH(QString, kind);
        std::unique_ptr<QWidget> page = newPage(kind);
        QVERIFY(page);
        // Over empty space every one of these pages offers at least
        // "Добавить" or "Обновить" to a user with both rights.
        QVERIFY(pageGoesWhileMenuRuns(std::move(page)));
    }

private:
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
};

QTEST_MAIN(TestDictionaryPageMenu)
#include "tst_dictionarypagemenu.moc"
