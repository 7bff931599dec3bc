// The executors' calendar painted by its view, ruler and cell delegate:
// 40 executors with 20 planned issues each, at zoom 11 (a day is 24 pixels)
// and at zoom 0 (a minute per pixel), beside a QTableView with a
// QStyledItemDelegate over the same model. The rows arrive through the
// model's real reply path; the model's requests go to a stand-in whose
// calendar device stays silent.

#include "BenchSupport.h"
#include "CalendarTable.h"
#include "IssueCalendarView.h"
#include "IssueCalendarViewModel.h"
#include "SilentStandinSession.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Executors = 40;
constexpr int IssuesPerExecutor = 20;
constexpr int ViewWidth = 1400;
constexpr int ViewHeight = Executors * 18 + 40;
// Offset of the cookie in a list reply: header, block count, two words.
constexpr int CookieOffset = 8 + 4 + 8;

SilentStandinSession* session = nullptr;

QByteArray calendarReply()
{
    MoxOStream out;
    const quint8 header[8] = {0xFE, 0, 0, 0, 0, 0, 33, 2};
    out.buffer()->append(header, 8);
    const qint32 block[5] = {0, Executors, 0, 0, Executors};
    out.writeInt32(qint32(sizeof(block)));
    for (qint32 word : block)
        out.writeInt32(word);
    const QDateTime base = QDateTime::currentDateTime().addDays(-10);
    for (int e = 0; e < Executors; ++e) {
        CalendarTableRow row;
        row.executorId = e + 10;
        row.executorName = QStringLiteral("Исполнитель %1").arg(e + 1);
        for (int i = 0; i < IssuesPerExecutor; ++i) {
            CalendarTableRow::Issue issue;
            issue.issueId = e * 100 + i + 1;
            issue.title = QStringLiteral("Замена модуля диспенсера %1").arg(issue.issueId);
            issue.start = base.addSecs(qint64(i) * 86400 + e * 3600);
            issue.end = QDateTime(issue.start).addSecs(3600 * (4 + i % 30));
            issue.visible = i % 7 != 0;
            issue.editable = i % 3 != 0;
            row.issues.append(issue);
        }
        row.writeDataTo(out);
    }
    QByteArray bytes(out.buffer()->constData(), out.buffer()->len);
    const qint32 length = qToLittleEndian(qint32(bytes.size()));
    memcpy(bytes.data() + 1, &length, 4);
    return bytes;
}

void loadModel(IssueCalendarViewModel& model)
{
    model.fetchMore(QModelIndex());
    QByteArray bytes = calendarReply();
    const qint32 cookie = qToLittleEndian(model.requestCookie());
    memcpy(bytes.data() + CookieOffset, &cookie, 4);
    session->deliver(bytes);
}

void paint(benchmark::State& state, QTableView& view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.SetItemsProcessed(state.iterations() * Executors * IssuesPerExecutor);
}

void BM_CalendarView(benchmark::State& state)
{
    IssueCalendarView view;
    auto* model = new IssueCalendarViewModel(&view);
    view.setModel(model);
    view.resize(ViewWidth, ViewHeight);
    loadModel(*model);
    if (model->rowCount() != Executors) {
        state.SkipWithError("rows were not stored");
        return;
    }
    view.setZoomIndex(int(state.range(0)));
    view.setScaleWidth(view.horizontalHeader()->sectionSize(1));
    view.rebuildScale();
    paint(state, view);
}

void BM_StyledTableView(benchmark::State& state)
{
    QTableView view;
    auto* model = new IssueCalendarViewModel(&view);
    view.setModel(model);
    view.setItemDelegate(new QStyledItemDelegate(&view));
    view.verticalHeader()->setDefaultSectionSize(18);
    view.horizontalHeader()->setStretchLastSection(true);
    view.resize(ViewWidth, ViewHeight);
    loadModel(*model);
    if (model->rowCount() != Executors) {
        state.SkipWithError("rows were not stored");
        return;
    }
    paint(state, view);
}

void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

BENCHMARK(BM_CalendarView)->Arg(11)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StyledTableView)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program does: otherwise every local date-time asks the C
    // library to look the zone up again.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);

    SilentStandinSession s;
    session = &s;
    if (!s.start({33}))
        return 1;

    const bool ran = runBenchmarks(&argc, argv);
    s.stop();
    return ran ? 0 : 1;
}
