// The issue cards: one hidden card widget filled and rendered per row.

#include "ElidedLabel.h"
#include "IssueListDelegate.h"
#include "IssueRowLooks.h"
#include "MoxApplication.h"
#include "RootModel.h"
#include "ShellHelpers.h"
#include "TestApplication.h"

#include <QtTest>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>

#include <memory>

// Renders issue rows through the delegate into an off-screen image and checks the result in two
// ways: by reading the labels of the card that delegate.card() returns, and by counting pixels of
// a given colour. Rows come from issue(), are stored by add() and drawn by paint(). The users, the
// state and the current user id set up in initTestCase() are shared by the tests, so their ids
// have to match the defaults in issue(). Rows pile up in one model across tests, so each test
// works with the index it has just been given.
class TestIssueListDelegate : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MoxApplication> m_app;
    // Declared after m_app, so it is destroyed first even if cleanupTestCase() never ran.
    std::unique_ptr<RootModel> m_root;
    QStandardItemModel m_model;
    // Owns the records. The model's items carry only bare pointers to them, so a record has to
    // live as long as its row.
    QList<IssueTableRow*> m_issues;

    // Stores a heap copy of the record and puts its pointer, not the record, into DisplayRole.
    // appendRow() hands the item to the model, while the record stays with m_issues. The index is
    // a plain one; it stays usable because the tests only append rows.
    QModelIndex add(const IssueTableRow& issue)
    {
        m_issues.append(new IssueTableRow(issue));
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(m_issues.last()), Qt::DisplayRole);
        m_model.appendRow(item);
        return m_model.index(m_model.rowCount() - 1, 0);
    }

    // The defaults name entries that initTestCase() creates: state 401, creator 7 and executor 12.
    // Creator 7 is also the current user.
    static IssueTableRow issue(int id, int state = 401, int creator = 7, int executor = 12)
    {
        IssueTableRow row;
        row.id = id;
        row.state = state;
        row.creatorId = creator;
        row.executorId = executor;
        row.subject = QStringLiteral("Замена картриджа");
        return row;
    }

    // Paints one row onto a black image three pixels wider than the 400-pixel card. Whatever the
    // delegate leaves untouched stays black, which is how nothingWithoutARecord() detects that
    // nothing was drawn.
    QImage paint(IssueListDelegate& delegate, const QModelIndex& index, bool selected = false)
    {
        QImage image(403, 70, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 403, 70);
        option.state = QStyle::State_Enabled;
        if (selected)
            option.state |= QStyle::State_Selected;
        delegate.paint(&painter, option, index);
        // The painter has to be finished before the image is handed out, since it would otherwise
        // still be active on it.
        painter.end();
        return image;
    }

    // Share of the card's pixels in the colour; the style may tint the
    // frame's inside by a few steps.
    static double share(const QImage& image, const QColor& color, int tolerance = 0)
    {
        int hits = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Skips the three columns to the right of the card, so 403 - 3 = 400 columns by 70
            // rows, or 28000 pixels, make up the whole. A share of 0.7 is then 19600 pixels.
            for (int x = 0; x < image.width() - 3; ++x) {
                const QColor c = image.pixelColor(x, y);
                hits += qAbs(c.red() - color.red()) <= tolerance && qAbs(c.green() - color.green()) <= tolerance
                        && qAbs(c.blue() - color.blue()) <= tolerance;
            }
        }
        return double(hits) / ((image.width() - 3) * image.height());
    }

private slots:
    // Builds the application first, then the root model, and sets rootModelPtr before any delegate
    // exists. Users 20 and 21 have names too long for their columns and serve
    // longTextsStayInTheirColumns().
    void initTestCase()
    {
        m_app.reset(newTestApplication());
        m_root.reset(new RootModel);
        rootModelPtr = m_root.get();
        StaticTableModel* tables = m_root->dataModel->staticTableModel.typed();
        for (const auto& user : {qMakePair(7, QStringLiteral("Иванов И.")), qMakePair(12, QStringLiteral("Петров П.")),
                                 qMakePair(20, QStringLiteral("Зайцева-Константинопольская Наталья Дмитриевна")),
                                 qMakePair(21, QStringLiteral("Александрова-Преображенская Анастасия Владимировна"))}) {
            UserTableRow row;
            row.id = user.first;
            row.name = user.second;
            tables->userTableModel->table()->append(row);
        }
        TaskStateTableRow state;
        state.id = 401;
        state.name = QStringLiteral("В работе");
        tables->taskStateTableModel->table()->append(state);
        // User 7 becomes the reader whose "[7]" mark in a record's readers decides between a bold
        // and a normal title in cardTexts().
        m_root->dataModel->userId->setValue(7, nullptr);
    }

    void cleanupTestCase()
    {
        // The rows go before the records they point to, so the model never holds a pointer to a
        // deleted record.
        m_model.clear();
        qDeleteAll(m_issues);
        m_root.reset();
    }

    void deadlineTexts_data()
    {
        QTest::addColumn<QDateTime>("deadline");
        QTest::addColumn<QString>("text");
        const QDate start = appStartDateTime().date();
        // Keeps the deadline out of the month the application started in: a start in March gives 9
        // April, any other month gives 9 March of the same year.
        const QDate thisYear(start.year(), start.month() == 3 ? 4 : 3, 9);
        QTest::newRow("this year") << QDateTime(thisYear, QTime(12, 0))
                                   << (start.month() == 3 ? QStringLiteral("До 09 апр.") : QStringLiteral("До 09 мар."));
        // A deadline outside the start year is written with its full date: a start in 2030 expects
        // "До 05.01.2031".
        QTest::newRow("other year") << QDateTime(QDate(start.year() + 1, 1, 5), QTime(12, 0))
                                    << QStringLiteral("До 05.01.%1").arg(start.year() + 1);
        // An invalid date leaves just the prefix, including its trailing space.
        QTest::newRow("none") << QDateTime() << "До ";
    }
    void deadlineTexts()
    {
        QFETCH(QDateTime, deadline);
        QFETCH(QString, text);
        IssueListDelegate delegate;
        IssueTableRow row = issue(31);
        row.deadline = deadline;
        // The image is dropped here; painting matters because it fills the card's labels.
        paint(delegate, add(row));
        QCOMPARE(delegate.card()->deadlineLabel->text(), text);
    }

    void cardTexts()
    {
        IssueListDelegate delegate;
        IssueTableRow known = issue(31);
        // The subject holds a single backslash, which the title must not show. The record is
        // compared again further down because the delegate gets a pointer to it and could change
        // it in place.
        known.subject = QStringLiteral("Пере\\дача");
        known.created = QDateTime(appStartDateTime().date(), QTime(9, 15));
        // Contains the digit 7 but not the whole mark "[7]", so a search for the bare number would
        // wrongly take the issue as read.
        known.readers = QStringLiteral("[17]");
        const QModelIndex first = add(known);
        paint(delegate, first);
        MyListItemWidget* card = delegate.card();
        QCOMPARE(card->titleLabel->text(), QStringLiteral("№: 31. Передача"));
        QCOMPARE(card->createdLabel->text(), QStringLiteral("09:15"));
        QCOMPARE(card->stateLabel->text(), QStringLiteral("В работе"));
        QCOMPARE(card->stateLabel->palette().color(QPalette::WindowText), QColor(29, 24, 255));
        QCOMPARE(card->creatorLabel->text(), QStringLiteral("Иванов И."));
        QCOMPARE(card->executorLabel->text(), QStringLiteral("Петров П."));
        // "[17]" is not user 7's mark.
        QCOMPARE(card->titleLabel->font().weight(), 75);
        QCOMPARE(card->titleLabel->font().pointSize(), 11);
        // Plain text keeps a subject such as "<b>Жирный</b>" on the card letter for letter instead
        // of rendering its tags.
        QCOMPARE(card->titleLabel->textFormat(), Qt::PlainText);
        // The model keeps its record as it was.
        QCOMPARE(m_issues.last()->subject, QStringLiteral("Пере\\дача"));

        // A card whose state and people are unknown shows nothing of the card before.
        IssueTableRow unknown = issue(32, 999, 55, 56);
        unknown.subject = QStringLiteral("<b>Жирный</b>");
        // User 7's mark stands second, so it has to be found anywhere in the string. The title
        // then loses its bold weight but keeps its size.
        unknown.readers = QStringLiteral("[12][7]");
        paint(delegate, add(unknown));
        QCOMPARE(card->stateLabel->text(), QString());
        QCOMPARE(card->creatorLabel->text(), QString());
        QCOMPARE(card->executorLabel->text(), QString());
        QCOMPARE(card->stateLabel->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(card->titleLabel->text(), QStringLiteral("№: 32. <b>Жирный</b>"));
        QCOMPARE(card->titleLabel->font().weight(), int(QFont::Normal));
        QCOMPARE(card->titleLabel->font().pointSize(), 11);
    }

    // Texts longer than their columns end in "…" inside their own column:
    // no label reaches into its neighbour, none leaves the card.
    void longTextsStayInTheirColumns()
    {
        IssueListDelegate delegate;
        IssueTableRow row = issue(51, 401, 20, 21);
        row.subject = QStringLiteral("Замена картриджа диспенсера и проверка кассет в отделении на улице "
                                     "Большая Садовая после жалобы клиента на выдачу");
        row.created = QDateTime(appStartDateTime().date(), QTime(9, 15));
        row.updated = row.created;
        paint(delegate, add(row));
        MyListItemWidget* card = delegate.card();
        const QRect cardRect = card->rect();
        // Gives a label's rectangle in card coordinates, so labels can be compared whatever widget
        // between them and the card is their parent.
        const auto placed = [card](QLabel* label) {
            return QRect(label->mapTo(card, QPoint(0, 0)), label->size());
        };
        // Each inner list runs from left to right; the neighbour check below relies on that order.
        const QList<QList<ElidedLabel*>> lines{
            {card->createdLabel, card->stateLabel, card->updatedLabel},
            {card->titleLabel},
            {card->creatorLabel, card->executorLabel, card->deadlineLabel}};
        for (const QList<ElidedLabel*>& line : lines) {
            for (int i = 0; i < line.size(); ++i) {
                ElidedLabel* label = line.at(i);
                const QRect r = placed(label);
                QVERIFY2(cardRect.contains(r), qPrintable(label->text()));
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->shownText()) <= label->contentsRect().width(),
                         qPrintable(label->text()));
                // QRect::right() is the last column inside the rectangle, so columns that just
                // touch, say right 99 and left 100, still pass.
                if (i > 0)
                    QVERIFY2(placed(line.at(i - 1)).right() < r.left(), qPrintable(label->text()));
            }
        }
        // Just these three received overlong texts, so the other labels need no ellipsis.
        for (ElidedLabel* label : {card->titleLabel, card->creatorLabel, card->executorLabel}) {
            QVERIFY2(label->shownText().endsWith(QChar(0x2026)), qPrintable(label->shownText()));
            // Rules out a label cut down to little more than the ellipsis itself.
            QVERIFY(label->shownText().size() > 3);
        }
        // The full texts stay for whoever reads them.
        QCOMPARE(card->creatorLabel->text(), QStringLiteral("Зайцева-Константинопольская Наталья Дмитриевна"));
    }

    // Paints the same row plain, selected and plain again with one delegate. The colours cannot be
    // confused: with a tolerance of 4 white needs a red of at least 251, while the selection
    // colour has 200. The 0.7 leaves room for texts and frame.
    void backgrounds()
    {
        IssueListDelegate delegate;
        const QModelIndex index = add(issue(40));
        const QImage plain = paint(delegate, index);
        QVERIFY(share(plain, Qt::white, 4) > 0.7);
        QVERIFY(share(plain, QColor(200, 200, 255), 4) < 0.05);
        const QImage selected = paint(delegate, index, true);
        QVERIFY(share(selected, QColor(200, 200, 255), 4) > 0.7);
        QVERIFY(share(selected, Qt::white, 4) < 0.05);
        // Painting the next plain card takes the selection colour away again.
        QVERIFY(share(paint(delegate, index), Qt::white, 4) > 0.7);
        QCOMPARE(delegate.card()->size(), QSize(400, 70));
    }

    // Covers three ways to have no record: a DisplayRole of another type, a null record pointer
    // and an invalid index. Each must leave all counted pixels exactly black.
    void nothingWithoutARecord()
    {
        IssueListDelegate delegate;
        auto* item = new QStandardItem(QStringLiteral("text"));
        m_model.appendRow(item);
        const QImage image = paint(delegate, item->index());
        QCOMPARE(share(image, Qt::black), 1.0);
        // A typed null still makes a valid QVariant of the right type, so checking the type alone
        // would not catch it.
        IssueTableRow* none = nullptr;
        item->setData(QVariant::fromValue(none), Qt::DisplayRole);
        QCOMPARE(share(paint(delegate, item->index()), Qt::black), 1.0);
        QCOMPARE(share(paint(delegate, QModelIndex()), Qt::black), 1.0);
    }

    // The size is fixed: neither a much larger option rectangle nor the presence of a row changes
    // it.
    void sizeHint()
    {
        IssueListDelegate delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 1000, 300);
        QCOMPARE(delegate.sizeHint(option, QModelIndex()), QSize(400, 70));
        QCOMPARE(delegate.sizeHint(option, add(issue(41))), QSize(400, 70));
    }
};

QTEST_MAIN(TestIssueListDelegate)
#include "tst_issuelistdelegate.moc"
