/*
 * Checks the terminal list model and the state and command models a terminal holds. The list
 * creates one child per terminal id on request and announces it; later requests return the same
 * child until it is deleted. State and command travel as eight little-endian bytes, and a read
 * that finds fewer fails without moving the stream. An EventLog attached to a model before the
 * action shows which changes were announced and which stayed silent.
 */
#include "MoxStream.h"
#include "RootModel.h"
#include "StreamTestUtil.h"
#include "TrmListModel.h"

#include <QtTest>

using wire::bufferOf;
using wire::bytesOf;

namespace {

// Records child-added and change events as "kind:model name".
class EventLog : public MoxHandler
{
public:
    QStringList events;
    // Filled by change events only, so its positions match those in events only as long as no
    // child was added.
    QList<const void*> sources;

    void changeModelEvent(MoxChangeModelEvent* e) override
    {
        events.append(QStringLiteral("changed:") + e->model.get()->name());
        sources.append(e->source);
    }
    void childAddedModelEvent(MoxChangeModelEvent* e) override
    {
        // Takes the child's name, not the list's, so a new terminal 7 is logged as "added:7".
        events.append(QStringLiteral("added:") + e->child.get()->name());
    }
};

} // namespace

// Each test builds its own root and models, so none depends on another having run.
class TestTrmListModel : public QObject
{
    Q_OBJECT
private slots:
    void findOrCreate();
    void stateModelVariants();
    void stateModelStream();
    void cmdModel();
    void dataModelChildren();
};

void TestTrmListModel::findOrCreate()
{
    MoxRootModel root;
    TrmListModel* list = new TrmListModel(&root, QStringLiteral("trmListModelPtr"));
    EventLog log;
    // Attached before the first request, or the creation of terminal 7 would go unseen.
    log.attach(list);

    MoxTModelPtr<TrmModel> trm = list->findOrCreateTrm(7);
    QVERIFY(trm);
    QCOMPARE(log.events, QStringList{QStringLiteral("added:7")});
    QCOMPARE(trm->name(), QStringLiteral("7"));
    QCOMPARE(trm->trmId(), 7);
    QCOMPARE(trm->parent(), list);

    QStringList names;
    for (MoxModel* child : trm->children())
        names.append(child->name());
    QCOMPARE(names, (QStringList{"temperature", "lastConnect", "trmState", "trmCmd", "trmLogCount"}));
    QCOMPARE(trm->temperature->value(), -100);
    QCOMPARE(trm->lastConnect->value(), QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    // The initial time is the epoch, a valid QDateTime, so validity does not tell whether a
    // terminal has ever connected.
    QVERIFY(trm->lastConnect->value().isValid());
    QCOMPARE(trm->trmState->value(), TrmState());
    QCOMPARE(trm->trmState->trmId(), 7);
    QCOMPARE(trm->trmCmd->value(), TrmCmd());
    QCOMPARE(trm->trmLogCount->value(), 0u);
    QCOMPARE(trm->child(QStringLiteral("trmState")), trm->trmState.get());

    // The second request finds the same model and announces nothing.
    QCOMPARE(list->findOrCreateTrm(7).get(), trm.get());
    QCOMPARE(list->findTrm(7), trm.typed());
    QVERIFY(!list->findTrm(8));
    QCOMPARE(log.events.size(), 1);

    // Negative and zero ids are terminals like any other.
    QCOMPARE(list->findOrCreateTrm(-3)->name(), QStringLiteral("-3"));
    QVERIFY(list->findOrCreateTrm(0));
    // The keys come in ascending order, negative ids first, not in the order 7, -3, 0 in which
    // they were requested.
    QCOMPARE(list->terminals().keys(), (QList<int>{-3, 0, 7}));

    // A dead entry is replaced.
    trm.deleteModel();
    QVERIFY(!list->findTrm(7));
    MoxTModelPtr<TrmModel> again = list->findOrCreateTrm(7);
    QVERIFY(again);
    QCOMPARE(list->terminals().value(7).get(), again.get());
    QCOMPARE(list->terminals().size(), 3);
}

void TestTrmListModel::stateModelVariants()
{
    MoxRootModel root;
    TrmStateModel model(&root, QStringLiteral("trmState"), TrmState(), 5);
    EventLog log;
    log.attach(&model);
    // Only its address matters: it identifies who made the change and must come back unchanged in
    // the event.
    const int source = 0;

    QCOMPARE(model.toVariant().userType(), int(QMetaType::ULongLong));
    QCOMPARE(model.toString(), QString());

    // Both the highest and the lowest bit are set, so a detour through a signed or floating-point
    // type would show up in the value.
    model.fromVariant(QVariant(qulonglong(0x8000000000000001ull)), &source);
    QCOMPARE(model.value().value(), 0x8000000000000001ull);
    QCOMPARE(model.toVariant().toULongLong(), 0x8000000000000001ull);
    QCOMPARE(log.sources, QList<const void*>{&source});

    // The same value again, and a null variant, stay silent.
    model.fromVariant(QVariant(qulonglong(0x8000000000000001ull)), &source);
    model.fromVariant(QVariant(), &source);
    QCOMPARE(log.events.size(), 1);

    model.fromVariant(QVariant(QStringLiteral("1024")), &source);
    QCOMPARE(model.value().value(), 1024ull);
    // Text that is no number is not refused: it becomes 0, which differs from 1024 and is
    // announced. With the first change and "1024" that makes three events.
    model.fromVariant(QVariant(QStringLiteral("no number")), &source);
    QCOMPARE(model.value().value(), 0ull);
    QCOMPARE(log.events.size(), 3);

    QByteArray bytes;
    model.setValue(TrmState(0x0807060504030201ull), nullptr);
    model.toBytes(bytes);
    // The lowest byte goes first: 0x0807060504030201 is written as 01 up to 08.
    QCOMPARE(bytes, QByteArray::fromHex("0102030405060708"));
    // Seven bytes are one short of a state and are refused; eight are taken.
    QVERIFY(!model.fromBytes(QByteArray(7, '\1'), nullptr));
    QVERIFY(model.fromBytes(QByteArray(8, '\0'), nullptr));
    QCOMPARE(model.value(), TrmState());
}

void TestTrmListModel::stateModelStream()
{
    MoxRootModel root;
    TrmStateModel model(&root, QStringLiteral("trmState"), TrmState(), 5);
    EventLog log;
    log.attach(&model);
    const int source = 0;

    // Two equal states of eight bytes and a tail of seven, 23 bytes in all. 54 55 55 55 05 00 00
    // 00 read from the lowest byte is 0x0000000555555554.
    MoxFixedBuf buf = bufferOf(QByteArray::fromHex("5455555505000000" "5455555505000000" "01020304050607"));
    MoxIStream in(&buf, 0);
    QVERIFY(model.readFromStream(in, &source));
    QCOMPARE(model.value().value(), 0x0000000555555554ull);
    QCOMPARE(log.events.size(), 1);
    QCOMPARE(log.sources.value(0), &source);
    // The same bytes again: read, but nothing to announce.
    QVERIFY(model.readFromStream(in, &source));
    QCOMPARE(log.events.size(), 1);
    // Seven bytes: false, position kept, value kept.
    QVERIFY(!model.readFromStream(in, &source));
    QCOMPARE(in.pos(), 16);
    QCOMPARE(model.value().value(), 0x0000000555555554ull);

    MoxOStream out;
    model.writeToStream(out);
    QCOMPARE(bytesOf(out), QByteArray::fromHex("5455555505000000"));
}

void TestTrmListModel::cmdModel()
{
    MoxRootModel root;
    TrmCmdModel model(&root, QStringLiteral("trmCmd"));
    QCOMPARE(model.value(), TrmCmd());
    // One full command and two spare bytes. The second word, fe ff ff ff, is -2 as a signed 32-bit
    // number.
    MoxFixedBuf buf = bufferOf(QByteArray::fromHex("01000000feffffff" "0102"));
    MoxIStream in(&buf, 0);
    QVERIFY(model.readFromStream(in, nullptr));
    QCOMPARE(model.value().word0, 1);
    QCOMPARE(model.value().word1, -2);
    QVERIFY(!model.readFromStream(in, nullptr));
    // The failed second read leaves the position behind the first command, so the two bytes are
    // not consumed.
    QCOMPARE(in.pos(), 8);
    // The first word fills the low half and the second the high half: 1 and -2 give
    // 0xFFFFFFFE00000001.
    QCOMPARE(model.toVariant().toULongLong(), 0xFFFFFFFE00000001ull);
    MoxOStream out;
    model.writeToStream(out);
    QCOMPARE(bytesOf(out), QByteArray::fromHex("01000000feffffff"));
}

void TestTrmListModel::dataModelChildren()
{
    // The application's own root is used here, to check that it builds these children by itself
    // and that they start out zero or empty.
    RootModel root;
    DataModel* data = root.dataModel.typed();
    QVERIFY(data->trmListModelPtr);
    QCOMPARE(data->trmIdTrmStateChanged->value(), 0);
    QCOMPARE(data->lastTrmStatusDateTime32->value(), 0);
    QCOMPARE(data->changedTrmStateContainerModel->container().size(), 0);
    QVERIFY(data->trmListModelPtr->terminals().isEmpty());
}

QTEST_MAIN(TestTrmListModel)
#include "tst_trmlistmodel.moc"
