#include "AppState.h"
#include "MoxModel.h"
#include "MoxValueModels.h"

#include <QtTest>

// The names feed the enumeration model of the application state; a slip in
// the text form would leave a state nameless in the model tree window.
class TestAppState : public QObject
{
    Q_OBJECT

private slots:
    void namesInTheEnumerationModel();
};

void TestAppState::namesInTheEnumerationModel()
{
    MoxRootModel root;
    MoxTModelPtr<MoxEnumModel<AppState>> model(&root, "appStateModel", APPSTATE_DISCONNECTED_FROM_SRV,
                                               appStateNames());
    QCOMPARE(model->toString(), QStringLiteral("APPSTATE_DISCONNECTED_FROM_SRV"));

    const QList<int> named{2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    QCOMPARE(model->names().keys(), named);
    QCOMPARE(model->names().value(APPSTATE_LOGIN_SUCCESS), QStringLiteral("APPSTATE_LOGIN_SUCCESS"));
    QCOMPARE(model->names().value(APPSTATE_SELF_CHANGESERVER), QStringLiteral("APPSTATE_SELF_CHANGESERVER"));
    QCOMPARE(model->names().value(APPSTATE_IDLE), QStringLiteral("APPSTATE_IDLE"));
    for (int state : named)
        QCOMPARE(appStateName(state), model->names().value(state));

    // Quit and install-update carry no name.
    model->setEnumValue(APPSTATE_QUIT, nullptr);
    QCOMPARE(model->toString(), QString());
    model->setEnumValue(APPSTATE_INSTALL_UPDATE, nullptr);
    QCOMPARE(model->toString(), QString());
}

QTEST_GUILESS_MAIN(TestAppState)
#include "tst_appstate.moc"
