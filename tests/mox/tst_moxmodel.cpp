/*
 * Exercises a tree of named models, the handlers that observe them and the weak pointers that
 * refer to both. Many model tests attach recorders, clear the log of attach events, make one
 * change and compare the log, so the order of delivery is checked as well as its content. The
 * pointer tests destroy a target and check what the pointers read afterwards. A log is declared
 * before the models and recorders that use it, so it outlives them. A hand-written main runs both
 * test classes and merges their results.
 */
#include <QtTest>

#include "MoxModel.h"
#include "MoxValueModels.h"

namespace {

// Records every event it gets, as "<name>:<type>[:<child>]".
class Recorder : public MoxHandler
{
public:
    explicit Recorder(const QString& name, QStringList* log) : m_name(name), m_log(log) {}

    // Called from changeModelEvent if set; lets a test act in the middle of a delivery.
    std::function<void(MoxChangeModelEvent*)> onChange;

    void modelEvent(MoxChangeModelEvent* e) override
    {
        // The type is logged as its number. The expected strings show 0 for a value change, 1 for
        // attached, 2 for detached, 3 for child added and 4 for child removed.
        QString entry = m_name + QLatin1Char(':') + QString::number(e->type);
        if (e->type == MOX_MODEL_CHILD_ADDED || e->type == MOX_MODEL_CHILD_REMOVED)
            entry += QLatin1Char(':') + (e->child.get() ? e->child.get()->name() : QStringLiteral("?"));
        // The model name is added only while the pointer still resolves, so an entry such as
        // "P:2:P" proves that the model could still be read when its observer was told.
        if (e->type == MOX_MODEL_DETACHED && e->model.get())
            entry += QLatin1Char(':') + e->model.get()->name();
        m_log->append(entry);
        lastSource = e->source;
        // onChange is reached through the base class dispatch, so this call must stay. It comes
        // after the append, which puts the entry ahead of whatever the callback logs.
        MoxHandler::modelEvent(e);
    }
    void changeModelEvent(MoxChangeModelEvent* e) override
    {
        if (onChange)
            onChange(e);
    }

    const void* lastSource = nullptr;

private:
    QString m_name;
    // Not owned; it must outlive the recorder.
    QStringList* m_log;
};

} // namespace

// Each slot builds its own root, so no state passes between tests. Models made with new belong to
// their parent, which destroys them with itself; a test deletes one only when its destruction is
// what is being checked.
class TestMoxModel : public QObject
{
    Q_OBJECT

private slots:
    // Both ways of creating a child register it with the parent, hence two children at the end,
    // but only the creating pointer announces it. Code that relies on child-added events must
    // create its models that way.
    void childAddedOnlyThroughCreatingPointer()
    {
        QStringList log;
        MoxRootModel root;
        Recorder r(QStringLiteral("r"), &log);
        r.attach(&root);
        log.clear();

        new MoxModel(&root, QStringLiteral("plain"));
        QVERIFY(log.isEmpty());

        MoxTModelPtr<MoxIntModel> made(&root, QStringLiteral("made"), 5);
        QCOMPARE(log, QStringList{QStringLiteral("r:3:made")});
        QCOMPARE(made->value(), 5);
        QCOMPARE(root.children().size(), 2);
    }

    // The second attach to the same model is ignored: no second event and no second entry, so one
    // detach is enough to bring the count back to 0.
    void attachTwiceRegistersOnce()
    {
        QStringList log;
        MoxRootModel root;
        Recorder r(QStringLiteral("r"), &log);
        r.attach(&root);
        r.attach(&root);
        QCOMPARE(log, QStringList{QStringLiteral("r:1")});
        QCOMPARE(root.handlerCount(), 1);
        r.detach(&root);
        QCOMPARE(log.last(), QStringLiteral("r:2:/"));
        QCOMPARE(root.handlerCount(), 0);
    }

    void deliveryOrderAndAccept()
    {
        QStringList log;
        MoxRootModel root;
        MoxIntModel* value = new MoxIntModel(&root, QStringLiteral("v"), 0);
        Recorder a(QStringLiteral("A"), &log), b(QStringLiteral("B"), &log), c(QStringLiteral("C"), &log);
        a.attach(value);
        b.attach(value);
        c.attach(value);
        log.clear();

        // Only the address matters: the source is an identity that travels with the event, and its
        // value is not read.
        int source = 0;
        value->setValue(1, &source);
        QCOMPARE(log, (QStringList{QStringLiteral("A:0"), QStringLiteral("B:0"), QStringLiteral("C:0")}));
        QCOMPARE(c.lastSource, static_cast<const void*>(&source));

        log.clear();
        // Setting accepted ends the delivery, so C, attached after B, gets nothing.
        b.onChange = [](MoxChangeModelEvent* e) { e->accepted = true; };
        value->setValue(2, nullptr);
        QCOMPARE(log, (QStringList{QStringLiteral("A:0"), QStringLiteral("B:0")}));
    }

    // The handler is deleted without a detach, so the model still holds an entry for it. The next
    // change must skip that entry and remove it, taking the count from 2 to 1.
    void destroyedHandlerIsDroppedAtNextChange()
    {
        QStringList log;
        MoxRootModel root;
        MoxIntModel* value = new MoxIntModel(&root, QStringLiteral("v"), 0);
        Recorder a(QStringLiteral("A"), &log);
        auto* gone = new Recorder(QStringLiteral("G"), &log);
        a.attach(value);
        gone->attach(value);
        QCOMPARE(value->handlerCount(), 2);
        delete gone;
        log.clear();

        value->setValue(1, nullptr);
        QCOMPARE(log, QStringList{QStringLiteral("A:0")});
        QCOMPARE(value->handlerCount(), 1);
    }

    void changesDuringDelivery()
    {
        QStringList log;
        MoxRootModel root;
        MoxIntModel* value = new MoxIntModel(&root, QStringLiteral("v"), 0);
        Recorder a(QStringLiteral("A"), &log), b(QStringLiteral("B"), &log), late(QStringLiteral("L"), &log);
        // On the heap, so that B can destroy it while the model is still delivering.
        auto* c = new Recorder(QStringLiteral("C"), &log);
        a.attach(value);
        b.attach(value);
        c->attach(value);

        // A detaches itself and attaches L; B destroys C: L does not get the
        // current change, C is skipped, B still gets it.
        a.onChange = [&](MoxChangeModelEvent*) { a.detach(value); late.attach(value); };
        // This callback runs again for the second change. Setting c to null turns that second
        // delete into a no-op.
        b.onChange = [&](MoxChangeModelEvent*) { delete c; c = nullptr; };
        log.clear();
        value->setValue(1, nullptr);
        // The detach and attach events are logged inside A's turn, before B gets its change.
        QCOMPARE(log, (QStringList{QStringLiteral("A:0"), QStringLiteral("A:2:v"), QStringLiteral("L:1"),
                                   QStringLiteral("B:0")}));

        log.clear();
        // A is detached and C is dead, so B and L remain; L comes last because it was attached
        // last.
        value->setValue(2, nullptr);
        QCOMPARE(log, (QStringList{QStringLiteral("B:0"), QStringLiteral("L:0")}));
    }

    void nestedChangeIsDeliveredAtOnce()
    {
        QStringList log;
        MoxRootModel root;
        MoxIntModel* first = new MoxIntModel(&root, QStringLiteral("first"), 0);
        MoxIntModel* second = new MoxIntModel(&root, QStringLiteral("second"), 0);
        Recorder a(QStringLiteral("A"), &log), b(QStringLiteral("B"), &log);
        a.attach(first);
        b.attach(second);
        // "A-done" is logged after "B:0" because the inner setValue returns only once its own
        // observers have been served; nothing is queued.
        a.onChange = [&](MoxChangeModelEvent*) { second->setValue(7, nullptr); log.append(QStringLiteral("A-done")); };
        log.clear();
        first->setValue(1, nullptr);
        QCOMPARE(log, (QStringList{QStringLiteral("A:0"), QStringLiteral("B:0"), QStringLiteral("A-done")}));
    }

    void everyObserverGetsTheEventAsSent()
    {
        // Observers are handed one event after another: what one does to
        // its event, or a change it makes meanwhile (announced from inside,
        // from another model), must not reach the next observer.
        QStringList log;
        MoxRootModel root;
        MoxIntModel* first = new MoxIntModel(&root, QStringLiteral("first"), 0);
        MoxIntModel* second = new MoxIntModel(&root, QStringLiteral("second"), 0);
        Recorder a(QStringLiteral("A"), &log), b(QStringLiteral("B"), &log), c(QStringLiteral("C"), &log);
        a.attach(first);
        b.attach(first);
        c.attach(second);
        // C observes both models, so it sees the nested change to second in the middle of the
        // delivery for first, and later the change to first itself.
        c.attach(first);
        QStringList seen;
        // Turns the event's fields into one string. An untouched change to first reads "A first 0
        // log -": observer, model, type, source, child.
        const auto look = [&](const QString& who, MoxChangeModelEvent* e) {
            seen.append(QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(who, e->model.get() ? e->model.get()->name() : QStringLiteral("-"))
                            .arg(e->type)
                            .arg(e->source == &log ? QStringLiteral("log") : e->source ? QStringLiteral("?")
                                                                                      : QStringLiteral("null"))
                            .arg(e->child.get() ? QStringLiteral("child") : QStringLiteral("-")));
        };
        a.onChange = [&](MoxChangeModelEvent* e) {
            look(QStringLiteral("A"), e);
            // The nested change carries a null source, which tells it apart from the outer one
            // sent with &log.
            second->setValue(second->value() + 1, nullptr);
            // Each field that look() reads is overwritten from here on, so a leak into the next
            // observer's event would alter its string.
            e->model = second;
            e->child = second;
            e->source = nullptr;
            e->type = MOX_MODEL_USER_EVENT;
        };
        b.onChange = [&](MoxChangeModelEvent* e) { look(QStringLiteral("B"), e); };
        c.onChange = [&](MoxChangeModelEvent* e) { look(QStringLiteral("C"), e); };
        // The second round shows that the spoiled event does not affect a later change either.
        // second is raised once per round, from 0 to 2.
        for (int round = 1; round <= 2; ++round)
            first->setValue(round, &log);
        const QStringList once{"A first 0 log -", "C second 0 null -", "B first 0 log -", "C first 0 log -"};
        QCOMPARE(seen, once + once);
        QCOMPARE(second->value(), 2);
    }

    // Fixes the order of announcements when a branch dies: first the parent's observers hear of
    // the removal, then the model's own observers are detached, then the children follow, last
    // created first.
    void destructionOrder()
    {
        QStringList log;
        MoxRootModel root;
        MoxModel* p = new MoxModel(&root, QStringLiteral("P"));
        MoxModel* d1 = new MoxModel(p, QStringLiteral("D1"));
        MoxModel* d2 = new MoxModel(p, QStringLiteral("D2"));
        MoxModel* d3 = new MoxModel(p, QStringLiteral("D3"));
        Recorder onRoot(QStringLiteral("R"), &log), onP(QStringLiteral("P"), &log);
        Recorder on1(QStringLiteral("1"), &log), on2(QStringLiteral("2"), &log), on3(QStringLiteral("3"), &log);
        onRoot.attach(&root);
        onP.attach(p);
        on1.attach(d1);
        on2.attach(d2);
        on3.attach(d3);
        // Weak pointers to the model and to one of its children, to show that both deaths are
        // noticed although only P is deleted directly.
        MoxModelPtr weakP(p), weakD2(d2);
        log.clear();

        delete p;
        QCOMPARE(log, (QStringList{QStringLiteral("R:4:P"), QStringLiteral("P:2:P"), QStringLiteral("3:2:D3"),
                                   QStringLiteral("2:2:D2"), QStringLiteral("1:2:D1")}));
        QVERIFY(weakP.get() == nullptr);
        QVERIFY(weakD2.get() == nullptr);
        QVERIFY(root.children().isEmpty());
    }

    void modelDestroyedByItsOwnObserver()
    {
        QStringList log;
        MoxRootModel root;
        MoxIntModel* value = new MoxIntModel(&root, QStringLiteral("v"), 0);
        Recorder a(QStringLiteral("A"), &log), b(QStringLiteral("B"), &log);
        a.attach(value);
        b.attach(value);
        // Deletes the model while its own setValue is still on the stack. The log is not compared,
        // so the test leaves open whether B is still told.
        a.onChange = [&](MoxChangeModelEvent*) { delete value; };
        value->setValue(1, nullptr);  // must not touch the dead model afterwards
        QVERIFY(root.children().isEmpty());
    }

    void paths_data()
    {
        QTest::addColumn<QString>("upTo");
        QTest::addColumn<QString>("expected");
        // A null limit gives the whole path from the root, with a leading slash.
        QTest::newRow("full") << QString() << QStringLiteral("/commClientModel/hostAddressPort");
        // With an ancestor as the limit, the path starts at that ancestor's own name and has no
        // leading slash.
        QTest::newRow("up to parent") << QStringLiteral("commClientModel") << QStringLiteral("commClientModel/hostAddressPort");
        QTest::newRow("up to itself") << QStringLiteral("hostAddressPort") << QStringLiteral("hostAddressPort");
        // A limit that is not on the way up is never met, so the result is the same as with no
        // limit.
        QTest::newRow("not an ancestor") << QStringLiteral("other") << QStringLiteral("/commClientModel/hostAddressPort");
    }

    void paths()
    {
        QFETCH(QString, upTo);
        QFETCH(QString, expected);
        MoxRootModel root;
        MoxModel* comm = new MoxModel(&root, QStringLiteral("commClientModel"));
        MoxModel* host = new MoxModel(comm, QStringLiteral("hostAddressPort"));
        MoxModel* other = new MoxModel(&root, QStringLiteral("other"));
        // The data rows can only carry names, because the models do not exist until the test body
        // runs; this maps a name to its model.
        const MoxModel* limit = upTo.isEmpty() ? nullptr
                              : upTo == QLatin1String("other") ? other
                              : upTo == QLatin1String("commClientModel") ? comm : host;
        QCOMPARE(host->path(limit), expected);
        QCOMPARE(root.path(), QStringLiteral("/"));
        QCOMPARE(comm->path(), QStringLiteral("/commClientModel"));
    }

    void findModel()
    {
        MoxRootModel root;
        MoxModel* data = new MoxModel(&root, QStringLiteral("dataModel"));
        MoxModel* state = new MoxModel(data, QStringLiteral("appStateModel"));
        MoxModel* other = new MoxModel(&root, QStringLiteral("commClientModel"));

        // A leading slash starts the search at the root, whichever model is asked. Without one, as
        // in the root.findModel calls below, the path is relative to the model.
        QCOMPARE(other->findModel("/dataModel/appStateModel"), state);
        QCOMPARE(state->findModel("/dataModel"), data);
        QCOMPARE(root.findModel("dataModel/appStateModel"), state);
        // Names must match as a whole: "data" is only the beginning of "dataModel", and "appState"
        // only that of "appStateModel".
        QCOMPARE(root.findModel("data"), nullptr);
        QCOMPARE(root.findModel("dataModel/appState"), nullptr);
        QCOMPARE(root.findModel(""), nullptr);
        QCOMPARE(root.findModel(nullptr), nullptr);

        // A model without a parent has no root tree to search, so even an absolute path gives
        // null.
        MoxModel loose(nullptr, QStringLiteral("loose"));
        QCOMPARE(loose.findModel("/dataModel"), nullptr);
    }

    void fromStringByPath()
    {
        MoxRootModel root;
        MoxModel* comm = new MoxModel(&root, QStringLiteral("comm"));
        MoxStringModel* login = new MoxStringModel(comm, QStringLiteral("login"));
        // The result tells whether the path led to a model that took the string; an unknown path
        // gives false.
        QVERIFY(root.fromStringByPath(QStringLiteral("/comm/login"), QStringLiteral("demo"), nullptr));
        QCOMPARE(login->value(), QStringLiteral("demo"));
        QVERIFY(!root.fromStringByPath(QStringLiteral("/comm/missing"), QStringLiteral("x"), nullptr));
    }

    void setParentMovesAndAnnounces()
    {
        QStringList log;
        MoxRootModel root;
        MoxModel* a = new MoxModel(&root, QStringLiteral("a"));
        MoxModel* b = new MoxModel(&root, QStringLiteral("b"));
        MoxModel* node = new MoxModel(a, QStringLiteral("node"));
        Recorder onA(QStringLiteral("A"), &log), onB(QStringLiteral("B"), &log);
        onA.attach(a);
        onB.attach(b);
        log.clear();
        // The old parent announces the removal before the new one announces the addition.
        // Afterwards the path follows the new position.
        node->setParent(b);
        QCOMPARE(log, (QStringList{QStringLiteral("A:4:node"), QStringLiteral("B:3:node")}));
        QVERIFY(a->children().isEmpty());
        QCOMPARE(b->children(), QList<MoxModel*>{node});
        QCOMPARE(node->path(), QStringLiteral("/b/node"));
    }

    // A record is the path with a closing NUL, a four-byte little-endian payload size, then the
    // payload. Paths begin with the name of the model being written, without a leading slash.
    void recordFormRoundTrip()
    {
        MoxRootModel root;
        MoxModel* data = new MoxModel(&root, QStringLiteral("dataModel"));
        new MoxIntModel(data, QStringLiteral("state"), 0x01020304);
        MoxStringModel* text = new MoxStringModel(data, QStringLiteral("text"), QStringLiteral("ab"));
        MoxStringModel* secret = new MoxStringModel(data, QStringLiteral("password"), QStringLiteral("hidden"));
        // A secret model is left out of the buffer altogether: the expected bytes hold no record
        // for "password", not even an empty one.
        secret->setSecret(true);

        QByteArray out;
        data->writeTreeToBuf(out);
        // The lengths are passed explicitly because the data contains NULs. dataModel has size 0,
        // the integer 0x01020304 is stored as 4, 3, 2, 1, and "ab" has size 3 because its NUL is
        // counted.
        const QByteArray expected = QByteArray("dataModel\0", 10) + QByteArray("\0\0\0\0", 4)
            + QByteArray("dataModel/state\0", 16) + QByteArray("\4\0\0\0\4\3\2\1", 8)
            + QByteArray("dataModel/text\0", 15) + QByteArray("\3\0\0\0ab\0", 7);
        QCOMPARE(out, expected);

        // Emptied first, so that "ab" can only come back from the buffer.
        text->setValue(QString(), nullptr);
        data->writeWithModelName(out, nullptr);
        QCOMPARE(text->value(), QStringLiteral("ab"));
    }

    void malformedRecordsStopReading_data()
    {
        QTest::addColumn<QByteArray>("data");
        // A well-formed record that would set the text to "ok" if it were reached.
        const QByteArray good = QByteArray("dataModel/text\0", 15) + QByteArray("\2\0\0\0ok", 6);
        // The bad record is complete and a good one follows. The text must still stay "keep", so
        // reading ends at the first bad record instead of skipping it.
        QTest::newRow("empty path") << QByteArray("\0\2\0\0\0ok", 7) + good;
        QTest::newRow("no NUL") << QByteArray(2000, 'a');
        // The size says 127 bytes, but only 2 follow.
        QTest::newRow("size past end") << QByteArray("dataModel/text\0", 15) + QByteArray("\x7f\0\0\0ok", 6);
        // Four 0xff bytes are -1 as a signed 32-bit size.
        QTest::newRow("negative size") << QByteArray("dataModel/text\0", 15) + QByteArray("\xff\xff\xff\xffok", 6);
        // 15 bytes of path and NUL plus 2 bytes: the data ends halfway through the size field.
        QTest::newRow("short size") << QByteArray("dataModel/text\0\2\0", 17);
    }

    void malformedRecordsStopReading()
    {
        QFETCH(QByteArray, data);
        MoxRootModel root;
        MoxModel* model = new MoxModel(&root, QStringLiteral("dataModel"));
        MoxStringModel* text = new MoxStringModel(model, QStringLiteral("text"), QStringLiteral("keep"));
        model->writeWithModelName(data, nullptr);
        QCOMPARE(text->value(), QStringLiteral("keep"));
    }
};

// Covers the weak pointers by themselves: what they read once the target is gone, how they
// compare, and how they are aimed at another target.
class TestMoxPointers : public QObject
{
    Q_OBJECT

private slots:
    void readsNullAfterDestruction()
    {
        MoxRootModel root;
        auto* value = new MoxIntModel(&root, QStringLiteral("v"), 3);
        MoxTModelPtr<MoxIntModel> typed(value);
        MoxModelPtr plain(value);
        MoxModelPtr other(value);
        QCOMPARE(typed->value(), 3);
        QVERIFY(plain == other);
        delete value;
        QVERIFY(typed.get() == nullptr);
        QVERIFY(typed.typed() == nullptr);
        // Pointers made for the same object stay equal after its death, although both now read
        // null.
        QVERIFY(plain == other);
        QVERIFY(plain == nullptr);
    }

    void nullPointersAndCopies()
    {
        MoxModelPtr a;
        MoxModelPtr b(a);
        // Two pointers that never had a target do not equal each other, though each one equals
        // null. Do not use == between pointers to test for emptiness.
        QVERIFY(!(a == b));
        QVERIFY(a == static_cast<MoxModel*>(nullptr));
        QVERIFY(b == static_cast<MoxModel*>(nullptr));
    }

    void blockReusedAfterRelease()
    {
        MoxRootModel root;
        auto* value = new MoxIntModel(&root, QStringLiteral("v"), 0);
        MoxModelPtr keep;
        {
            MoxModelPtr first(value);
            // keep takes over the target before first goes out of scope, so a reference remains
            // throughout. A pointer made later must still compare equal to it.
            keep = value;
        }
        MoxModelPtr later(value);
        QVERIFY(later == keep);
    }

    void typedAccessOfAnotherClass()
    {
        MoxRootModel root;
        auto* text = new MoxStringModel(&root, QStringLiteral("s"));
        MoxTModelPtr<MoxIntModel> wrong(text);
        // typed() gives null when the object is of another class, while get() still returns it.
        QVERIFY(wrong.typed() == nullptr);
        QVERIFY(wrong.get() == text);
    }

    void handlerPointer()
    {
        auto* handler = new MoxHandler;
        MoxHandlerPtr a(handler), b(handler);
        QVERIFY(a == b);
        QVERIFY(a.get() == handler);
        delete handler;
        QVERIFY(a.get() == nullptr);
        // As with models, two pointers to the same dead handler remain equal.
        QVERIFY(a == b);
    }

    void assignBetweenTargets()
    {
        MoxRootModel root;
        auto* x = new MoxIntModel(&root, QStringLiteral("x"), 1);
        auto* y = new MoxIntModel(&root, QStringLiteral("y"), 2);
        MoxTModelPtr<MoxIntModel> p(x);
        p = y;
        QCOMPARE(p->value(), 2);
        // Self-assignment keeps the target (through a reference, which the
        // compiler does not take for a slip).
        const MoxTModelPtr<MoxIntModel>& same = p;
        p = same;
        QCOMPARE(p->value(), 2);
        // p now follows y, so this clears it. The assignment below shows that a cleared pointer
        // can be aimed at a live model again.
        delete y;
        QVERIFY(p.get() == nullptr);
        p = x;
        QCOMPARE(p->value(), 1);
    }
};

// QTEST_MAIN runs a single test class, so both are run by hand here. qExec returns non-zero on
// failure, and OR-ing the results keeps a failure of the first run from being hidden by a clean
// second one.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestMoxModel t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestMoxPointers t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_moxmodel.moc"
