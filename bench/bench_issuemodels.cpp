// The issue models against straightforward alternatives.
//
// Paging: 100,000 issues arrive as 2,000 list replies of 50 rows and go into
// IssueTableViewModel through its real reply path (the receive buffer,
// cookie and offset checks), then every role of a screenful of cells is
// read. Beside it the same bytes are decoded into a plain vector, and into
// a QStandardItemModel filled with the same texts, colours and fonts and
// asked the same way.
//
// Painting: 100 issue cards rendered by IssueListDelegate, beside a
// QStyledItemDelegate drawing the same three lines as plain text.
//
// The model's requests go through a real socket to a stand-in whose issue
// device stays silent; the replies are put into the receive buffer.

#include "BenchSupport.h"
#include "CurrentUser.h"
#include "IssueListDelegate.h"
#include "IssueRowLooks.h"
#include "IssueTable.h"
#include "IssueTableViewModel.h"
#include "IssueVocabulary.h"
#include "SilentStandinSession.h"
#include "MoxApplication.h"
#include "RootModel.h"
#include "ShellHelpers.h"
#include "StandinServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Builds the list replies once, before timing, then times different ways of turning those bytes
// into readable rows, and two ways of painting cards. makeIssue supplies the rows behind both the
// replies and the cards, so competing benchmarks work on equal data. The replies live in the
// object that the global session pointer refers to: BM_IssueTableModel patches a cookie into each
// and delivers it, while the vector and standard-item benchmarks parse them through decodePages.
// main has to start the session, fill the dictionaries, set the user id and build the pages before
// it runs the benchmarks.
constexpr int PageCount = 2000;
constexpr int PageRows = 50;
constexpr int ScreenRows = 40;
constexpr int ScreenFirstRow = 50000;
constexpr int CardCount = 100;
// SizeHintRole is 13, so a loop from 0 up to and including LastRole asks for 14 roles per cell.
constexpr int LastRole = Qt::SizeHintRole;
// Offset of the cookie in a list reply: header, block count, five words.
constexpr int CookieOffset = 8 + 4 + 24;

struct Session : SilentStandinSession
{
    // One complete reply per page, in offset order: pages[3] starts at offset 150 and holds ids
    // 151 to 200. The cookie word inside changes with each delivery; the rest stays as built.
    std::vector<QByteArray> pages;
};

// Points at the local object in main, so it may be used only between its assignment there and the
// end of main.
Session* session = nullptr;

// Varies the fields by remainders of the id, so that neighbouring rows take different branches. Id
// 21, for example, has order -1 and no deadline, being divisible by both 7 and 3, and takes state
// 600 from index 21 % 8 = 5.
IssueTableRow makeIssue(int id)
{
    static const int states[] = {101, 200, 300, 401, 500, 600, 800, 900};
    const QDateTime base = appStartDateTime();
    IssueTableRow issue;
    issue.id = id;
    issue.order = id % 7 == 0 ? -1 : id * 0.5;
    issue.created = base.addSecs(-qint64(id) * 3607);
    issue.updated = base.addSecs(-qint64(id) * 601);
    issue.deadline = id % 3 ? base.addDays(id % 400 - 200) : QDateTime();
    issue.estimate = (id % 40) * 900;
    issue.projectId = 1 + id % 5;
    issue.access = id % 9 == 0;
    issue.state = states[id % 8];
    issue.priority = 20 + 10 * (id % 5);
    issue.creatorId = 10 + id % 9; // the demo's people, from id 10
    issue.executorId = 10 + (id / 9) % 9;
    issue.subject = QStringLiteral("Замена модуля диспенсера на терминале %1").arg(id);
    issue.projectName = QStringLiteral("Модернизация парка банкоматов");
    // User 10 is the one logged in. Ids not divisible by 4 list that user as a reader; the others
    // list just the creator, so id 4 gives "[14]" and counts as unread, while id 36 gives "[10]"
    // because its creator is user 10.
    issue.readers = id % 4 ? QStringLiteral("[%1][10]").arg(10 + id % 9) : QStringLiteral("[%1]").arg(10 + id % 9);
    issue.rights = 30;
    return issue;
}

// Overwrites four bytes in place, little-endian. The caller must keep offset + 4 within the array,
// as nothing checks it. memcpy is needed because the offset may be unaligned, as with the length
// at offset 1.
void putWord(QByteArray& bytes, int offset, qint32 value)
{
    const qint32 word = qToLittleEndian(value);
    memcpy(bytes.data() + offset, &word, 4);
}

QByteArray listReply(int offset, int count)
{
    MoxOStream out;
    const quint8 header[8] = {0xFE, 0, 0, 0, 0, 0, 25, 10};
    out.buffer()->append(header, 8);
    // Word 1 is the total row count, words 7 and 8 the offset and count of this page. Word 6 is
    // the cookie: it starts at byte 8 + 4 + 6 * 4 = 36, which is CookieOffset, and stays zero
    // until a benchmark fills it in.
    const qint32 block[10] = {0, PageCount * PageRows, 0, 0, 0, 0, 0, offset, count, 0};
    out.writeInt32(qint32(sizeof(block)));
    for (qint32 word : block)
        out.writeInt32(word);
    // Ids start at 1 while offsets start at 0, so the row at offset 50000 is issue 50001.
    for (int i = 0; i < count; ++i)
        makeIssue(offset + i + 1).writeDataTo(out);
    QByteArray bytes(out.buffer()->constData(), out.buffer()->len);
    // The message length sits in header bytes 1 to 4 and counts the header too, so it can be
    // written only once all rows are in.
    putWord(bytes, 1, bytes.size());
    return bytes;
}

void deliver(const QByteArray& message)
{
    session->deliver(message);
}

// Drops every Qt message, so that log output does not add to the measured times.
void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

template<class Model>
void readScreen(const Model& model)
{
    // Rows 50000 to 50039 come from page 1000, so the model must have taken at least 1,001 pages
    // before this is called.
    for (int row = ScreenFirstRow; row < ScreenFirstRow + ScreenRows; ++row) {
        for (int column = 0; column < IssueTableViewModel::ColumnCount; ++column) {
            const QModelIndex index = model.index(row, column);
            for (int role = 0; role <= LastRole; ++role)
                benchmark::DoNotOptimize(model.data(index, role));
        }
    }
}

void BM_IssueTableModel(benchmark::State& state)
{
    for (auto _ : state) {
        IssueTableViewModel model;
        for (int page = 0; page < PageCount; ++page) {
            // The request has to come first: the cookie read below is the one the reply must
            // carry. Each iteration starts with an empty model, so pages are requested from offset
            // 0 upwards and match the stored order.
            model.fetchMore(QModelIndex());
            QByteArray& bytes = session->pages[size_t(page)];
            putWord(bytes, CookieOffset, model.requestCookie());
            deliver(bytes);
        }
        // A reply that the model turned down would leave rows missing and make the run look faster
        // than it is.
        if (model.rowCount() != PageCount * PageRows)
            state.SkipWithError("pages were not stored");
        readScreen(model);
        state.PauseTiming();
        // Lets the socket write out the requests.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Parses each page from just behind the message header. A bad header ends the whole decoding, a
// bad row only its page, so a short result is how a caller notices failure. The vector grows
// without a reserve, and that cost is part of the measured time.
std::vector<IssueTableRow> decodePages()
{
    std::vector<IssueTableRow> rows;
    for (const QByteArray& bytes : session->pages) {
        MoxFixedBuf buf;
        buf.data = bytes;
        buf.len = bytes.size();
        MoxIStream in(&buf, CommMsgHeader::Size);
        IssueTableVD::ResListHeader header;
        if (!header.readFrom(in))
            break;
        for (int i = 0; i < header.count; ++i) {
            rows.emplace_back();
            if (!rows.back().readDataFrom(in)) {
                // Removes the half-read row, so that the result holds only complete ones.
                rows.pop_back();
                break;
            }
        }
    }
    return rows;
}

void BM_PlainVector(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<IssueTableRow> rows = decodePages();
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != size_t(PageCount * PageRows))
            state.SkipWithError("rows missing");
    }
}

// The same texts, colours and fonts as the issue model shows.
void BM_StandardItemModel(benchmark::State& state)
{
    const IssueTableViewModel columns;
    for (auto _ : state) {
        const std::vector<IssueTableRow> rows = decodePages();
        QStandardItemModel model(int(rows.size()), IssueTableViewModel::ColumnCount);
        const int me = currentUserId();
        for (int r = 0; r < int(rows.size()); ++r) {
            const IssueTableRow& issue = rows[size_t(r)];
            const QVariant background = IssueRowLooks::stateBackground(issue.state);
            const bool unread = !issue.isReadBy(me);
            // Shared by the name columns and cleared before each lookup, so that text from an
            // earlier column cannot carry over.
            QString name;
            for (int c = 0; c < IssueTableViewModel::ColumnCount; ++c) {
                QString text;
                switch (c) {
                case 0: text = QString::number(issue.id); break;
                case 1: text = QString::number(issue.order, 'g', 20); break;
                case 2: text = issue.created.isValid() ? compactDateTimeText(issue.created) : QString(); break;
                case 3: text = issue.updated.isValid() ? compactDateTimeText(issue.updated) : QString(); break;
                case 4: text = issue.start.isValid() ? shortDateText(issue.start) : QString(); break;
                case 5: text = IssueTableViewModel::estimateText(issue.estimate); break;
                case 6: text = issue.deadline.isValid() ? shortDateText(issue.deadline) : QString(); break;
                case 7: text = issue.done.isValid() ? compactDateTimeText(issue.done) : QString(); break;
                case 8: text = IssueTableViewModel::shownText(issue.projectName); break;
                case 9: text = issue.access ? QStringLiteral("Приватная") : QStringLiteral("Публичная"); break;
                case 10: name.clear(); IssueRowLooks::stateName(issue.state, name); text = name; break;
                case 11: text = issuePriorityName(issue.priority); break;
                case 12: name.clear(); IssueRowLooks::userName(issue.creatorId, name); text = name; break;
                case 13: name.clear(); IssueRowLooks::userName(issue.executorId, name); text = name; break;
                case 14: text = IssueTableViewModel::shownText(issue.subject); break;
                }
                // The roles are set before the item joins the model, which spares a change
                // notification for each. setItem then takes ownership, and the model deletes the
                // items at the end of the iteration, inside the timing.
                auto* item = new QStandardItem(text);
                if (background.isValid())
                    item->setData(background, Qt::BackgroundRole);
                if (unread)
                    item->setData(IssueRowLooks::unreadFont(), Qt::FontRole);
                if ((c == 12 && issue.creatorId == me) || (c == 13 && issue.executorId == me))
                    item->setData(QColor(Qt::blue), Qt::ForegroundRole);
                model.setItem(r, c, item);
            }
        }
        readScreen(model);
    }
}

// The items hold bare pointers to the rows, and issues owns those rows. Keeping each row behind a
// unique_ptr leaves its address unchanged when the vector grows; rows stored by value would move
// and leave the earlier items dangling.
struct CardModel
{
    QStandardItemModel model;
    std::vector<std::unique_ptr<IssueTableRow>> issues;

    CardModel()
    {
        for (int i = 0; i < CardCount; ++i) {
            issues.push_back(std::make_unique<IssueTableRow>(makeIssue(i + 1)));
            auto* item = new QStandardItem;
            item->setData(QVariant::fromValue(issues.back().get()), Qt::DisplayRole);
            model.appendRow(item);
        }
    }
};

template<class Delegate>
void paintCards(benchmark::State& state, const Delegate& delegate, const QStandardItemModel& model)
{
    // Ten cards high: the 100 cards go over the same ten slots ten times, and slot 3 is drawn
    // selected, which makes ten selected cards per iteration.
    QImage image(403, IssueListDelegate::CardHeight * 10, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        for (int i = 0; i < CardCount; ++i) {
            QStyleOptionViewItem option;
            option.rect = QRect(0, (i % 10) * IssueListDelegate::CardHeight, 403, IssueListDelegate::CardHeight);
            option.state = QStyle::State_Enabled | (i % 10 == 3 ? QStyle::State_Selected : QStyle::State_None);
            option.font = QApplication::font();
            option.fontMetrics = QFontMetrics(option.font);
            option.palette = QApplication::palette();
            delegate.paint(&painter, option, model.index(i, 0));
        }
    }
}

void BM_IssueCards(benchmark::State& state)
{
    CardModel cards;
    IssueListDelegate delegate;
    paintCards(state, delegate, cards.model);
}

// The text is put together before the timed loop, so only its layout and drawing are measured,
// whereas the card delegate is handed the issue row itself.
void BM_StyledTextCards(benchmark::State& state)
{
    QStandardItemModel model;
    for (int i = 0; i < CardCount; ++i) {
        const IssueTableRow issue = makeIssue(i + 1);
        QString stateName;
        IssueRowLooks::stateName(issue.state, stateName);
        QString creator, executor;
        IssueRowLooks::userName(issue.creatorId, creator);
        IssueRowLooks::userName(issue.executorId, executor);
        const QString text = compactDateTimeText(issue.created) + QLatin1Char(' ') + stateName + QLatin1Char(' ')
                             + compactDateTimeText(issue.updated) + QLatin1Char('\n') + QStringLiteral("№: %1. %2")
                                 .arg(issue.id)
                                 .arg(issue.subject)
                             + QLatin1Char('\n') + creator + QLatin1Char(' ') + executor + QStringLiteral(" До ")
                             + (issue.deadline.isValid() ? shortDateText(issue.deadline) : QString());
        model.appendRow(new QStandardItem(text));
    }
    QStyledItemDelegate delegate;
    paintCards(state, delegate, model);
}

// The iteration counts are fixed here because one pass handles 100,000 issues; the card benchmarks
// leave the count to the library.
BENCHMARK(BM_IssueTableModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainVector)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StandardItemModel)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_IssueCards)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StyledTextCards)->Unit(benchmark::kMicrosecond);

// Covers exactly the ids makeIssue hands out: people 10 to 18 and its eight state codes. Widening
// either range there needs matching rows here, or the name lookups will have no entry to find.
void addDictionaries(RootModel* root)
{
    StaticTableModel* tables = root->dataModel->staticTableModel.typed();
    const char* users[] = {"Демидов Олег Павлович", "Смирнова Анна Викторовна", "Кузнецов Игорь Сергеевич",
                           "Волков Дмитрий Андреевич", "Морозова Елена Николаевна", "Лебедев Павел Юрьевич",
                           "Новикова Татьяна Игоревна", "Соколов Артём Владимирович", "Фёдорова Мария Алексеевна"};
    for (int i = 0; i < 9; ++i) {
        UserTableRow row;
        row.id = i + 10;
        row.name = QString::fromUtf8(users[i]);
        tables->userTableModel->table()->append(row);
    }
    for (int code : {101, 200, 300, 401, 500, 600, 800, 900}) {
        TaskStateTableRow row;
        row.id = code;
        row.name = issueStateName(code);
        tables->taskStateTableModel->table()->append(row);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set
    // earlier.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);

    Session s;
    session = &s;
    if (!s.start({25}))
        return 1;
    addDictionaries(s.root.get());
    // Makes user 10 the current one, which decides the unread font and the blue names; every ninth
    // issue has this user as creator.
    s.root->dataModel->userId->setValue(10, nullptr);
    for (int page = 0; page < PageCount; ++page)
        s.pages.push_back(listReply(page * PageRows, PageRows));

    const bool ran = runBenchmarks(&argc, argv);
    s.stop();
    return ran ? 0 : 1;
}
