#include "display/calc_panel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace {

RCalcPanel& Panel() {
    static const auto panel = std::make_unique<RCalcPanel>(nullptr, 400, 100, 24, 3);
    return *panel;
}

// Every cell holds a character with many dots, as in a grid of "8" and "B" and "#".
void FillDisplay(RCalcPanel& panel) {
    panel.Lines = {QString(30, u'8'), QString(24, u'B'), QString(24, u'#')};
    panel.ResetCursor();
    panel.CursorColumn = 5;
}

// The cost of opening and closing a painter on an image of the same size, format and ratio.
void BM_EmptyPainterPass(benchmark::State& state) {
    QImage image = Panel().OffscreenImage().copy();
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_EmptyPainterPass);

void BM_RedrawFullDisplay(benchmark::State& state) {
    RCalcPanel& panel = Panel();
    FillDisplay(panel);
    for (auto _ : state) {
        panel.Redraw();
        benchmark::DoNotOptimize(panel.OffscreenImage().constBits());
    }
}
BENCHMARK(BM_RedrawFullDisplay);

// Typing into the middle of a full row: a shift of one row of cells and a Redraw. Every 16
// characters the line is cut back so that the window never scrolls.
void BM_InsertCharOnALine(benchmark::State& state) {
    RCalcPanel& panel = Panel();
    FillDisplay(panel);
    const QString start = panel.Lines.at(0);
    for (auto _ : state) {
        panel.InsertChar(u'5');
        if (panel.CursorColumn >= 21) {
            panel.Lines[0] = start;
            panel.CursorColumn = 5;
        }
    }
}
BENCHMARK(BM_InsertCharOnALine);

} // namespace
