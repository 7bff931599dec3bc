// An issue's comment view laid out for a comment of one word of 1,000,000
// characters against one of 1,000: the view is given the comment as the
// issue card gives it (its bounded text, its runs broken) and laid out at
// the card's width. The two times stay close, however long the word.

#include "BenchSupport.h"
#include "DragDropTextEdit.h"
#include "ShownText.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

QString commentHtml(int wordLength)
{
    return QStringLiteral("<div><b><u>12.01.26 10:00 - <a href='userId=10'>Иванов</a> - Комментарий</u></b></div><div>")
           + QString(wordLength, QChar(0x0448)) + QStringLiteral("</div>");
}

void layOutComment(benchmark::State& state, int wordLength)
{
    const QString html = commentHtml(wordLength);
    for (auto _ : state) {
        DragDropTextEdit view;
        view.resize(600, 400);
        view.setReadOnly(true);
        view.setWordWrapMode(QTextOption::WordWrap);
        view.append(ShownText::wrappableHtml(html));
        benchmark::DoNotOptimize(view.document()->documentLayout()->documentSize());
    }
    state.SetBytesProcessed(state.iterations() * html.size() * qint64(sizeof(QChar)));
}

void BM_CommentView_Word1000(benchmark::State& state) { layOutComment(state, 1000); }
void BM_CommentView_Word1000000(benchmark::State& state) { layOutComment(state, 1000000); }

} // namespace

BENCHMARK(BM_CommentView_Word1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommentView_Word1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
