#include "display/calc_panel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace {

// A panel and the text it draws, as the window has them.
struct RShownText {
    RShownText() { Text.SetView(&Panel); }
    RDisplayText Text{24, 3};
    RCalcPanel Panel{nullptr, 400, 100, Text};
};

RShownText& Shown() {
    static const auto shown = std::make_unique<RShownText>();
    return *shown;
}

RCalcPanel& Panel() {
    return Shown().Panel;
}

// Every cell holds a character with many dots, as in a grid of "8" and "B" and "#".
RDisplayText& FilledText() {
    RDisplayText& text = Shown().Text;
    text.Lines = {QString(30, u'8'), QString(24, u'B'), QString(24, u'#')};
    text.ResetCursor();
    text.CursorColumn = 5;
    return text;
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
    FilledText();
    for (auto _ : state) {
        panel.Redraw();
        benchmark::DoNotOptimize(panel.OffscreenImage().constBits());
    }
}
BENCHMARK(BM_RedrawFullDisplay);

// Typing into the middle of a full row: a shift of one row of cells and a Redraw. Every 16
// characters the line is cut back so that the window never scrolls.
void BM_InsertCharOnALine(benchmark::State& state) {
    RDisplayText& text = FilledText();
    const QString start = text.Lines.at(0);
    for (auto _ : state) {
        text.InsertChar(u'5');
        if (text.CursorColumn >= 21) {
            text.Lines[0] = start;
            text.CursorColumn = 5;
        }
    }
}
BENCHMARK(BM_InsertCharOnALine);

} // namespace
