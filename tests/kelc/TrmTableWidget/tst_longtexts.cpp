// A text the server sends without bound reaches views and labels only as a
// bounded prefix: a terminal address of 500,000 characters, served by the
// stand-in, in the terminal list, the monitoring grid's model and the
// terminal card. What a view's delegate is handed to paint is recorded.
#include "LoopbackSession.h"
#include "ShellRegistry.h"
#include "ShownText.h"
#include "StaticTableModel.h"
#include "TrmCardWindows.h"
#include "TrmDescripWidget.h"
#include "TrmGridViewModel.h"
#include "TrmPropWidget.h"
#include "TrmTableViewModel.h"
#include "TrmTableWidget.h"
#include "WindowOpeners.h"

#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Records the longest text the view gives it to paint.
class RecordingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    mutable int longest = 0;
    mutable int painted = 0;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        longest = qMax(longest, option->text.size());
        ++painted;
    }
};

const QString AddressStart = QStringLiteral("г. Тверь, ул. Бесконечная, д. ");

} // namespace

class TestLongTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_session.initApp();
        registerTrmCardWindows();
        registerTrmListWindows();
        LOOPBACK_START(m_session);
        // One terminal in service gets an address of half a million
        // characters on the server before the client logs in.
        StaticTableModel* served = m_session.server->data().tableSet();
        QVERIFY(served);
        for (const TrmTableRow* row : served->trmTableModel->table()->rows()) {
            if (!row->blocked) {
                m_trmId = row->id;
                TrmTableRow changed = *row;
                changed.cityAddr = AddressStart + QString(500000, QChar(0x0434));
                QVERIFY(m_session.server->putRow(QByteArrayLiteral("Trm"), changed));
                break;
            }
        }
        QVERIFY(m_trmId > 0);
        m_session.login(QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(m_session.data()->appStateModel->value(), APPSTATE_LOGIN_SUCCESS, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(trmTable()->rowById(m_trmId)
                                     && trmTable()->rowById(m_trmId)->cityAddr.size() > 500000,
                                 30000);
    }

    void cleanupTestCase()
    {
        WindowOpeners::clear();
        ShellRegistry::clear();
        m_session.stop();
    }

    // The main window's terminal list: its model and what its view paints.
    void terminalList()
    {
        const ShellRegistry::WidgetFactory factory = ShellRegistry::pageFactory(ShellPage::TrmTable);
        QVERIFY(factory);
        std::unique_ptr<QWidget> page(factory(nullptr));
        auto* window = qobject_cast<TrmTableWidget*>(page.get());
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(window->viewModel()->rowCount() > 0 && !window->viewModel()->isLoading(), 30000);
        int row = -1;
        for (int r = 0; r < window->viewModel()->rowCount(); ++r) {
            if (window->viewModel()->rowAt(r)->id == m_trmId)
                row = r;
        }
        QVERIFY(row >= 0);
        const QString shown =
            window->viewModel()->index(row, TrmTableViewModel::AddressColumn).data(Qt::DisplayRole).toString();
        QVERIFY(shown.size() <= ShownText::MaxLength);
        QVERIFY(shown.startsWith(AddressStart));
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // The row keeps the whole text for the windows that open it.
        QVERIFY(window->viewModel()->rowAt(row)->cityAddr.size() > 500000);

        auto* delegate = new RecordingDelegate(window->view());
        window->view()->setItemDelegate(delegate);
        page->resize(1000, 600);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        window->view()->scrollTo(window->viewModel()->index(row, TrmTableViewModel::AddressColumn));
        window->view()->viewport()->repaint();
        QVERIFY(delegate->painted > 0);
        QVERIFY(delegate->longest <= ShownText::MaxLength);
    }

    void monitoringGridModel()
    {
        TrmGridViewModel model;
        model.setStatusFilter(TrmGridViewModel::AllTerminals);
        QString shown;
        for (int r = 0; r < model.rowCount(); ++r) {
            if (model.shownTerminal(r)->id == m_trmId)
                shown = model.index(r, TrmGridViewModel::AddressColumn).data(Qt::DisplayRole).toString();
        }
        QVERIFY(shown.startsWith(AddressStart));
        QVERIFY(shown.size() <= ShownText::MaxLength);
    }

    // The card's description label: bounded, with the start of the address.
    void terminalCard()
    {
        TrmPropWidget card(nullptr, m_trmId);
        const QString text = card.descripWidget()->label()->text();
        QVERIFY(text.contains(AddressStart));
        // The other fields and the table markup take far less than this.
        QVERIFY2(text.size() < 4 * ShownText::MaxLength, qPrintable(QString::number(text.size())));
    }

private:
    StaticTableModel* tables() { return m_session.data()->staticTableModel.typed(); }
    TrmTable* trmTable() { return tables()->trmTableModel->table(); }

    LoopbackSession m_session;
    int m_trmId = 0;
};

QTEST_MAIN(TestLongTexts)
#include "tst_longtexts.moc"
