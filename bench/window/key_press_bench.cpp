// A key press to the redrawn display, on the real calculator window. Each figure comes with
// "frame_pct": the real time of one iteration in per cent of one 60 Hz frame (16.7 ms); below
// 100 the press is drawn within the frame it came in.
//
// The baselines in the same run: the click alone (the display's own redraw into its image, no
// painting of the window), and painting the display with nothing changed.
#include "display/calc_panel.h"
#include "frontend/window/calc_form.h"
#include "frontend/window/calc_key.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr double FrameSeconds = 1.0 / 60.0;

struct RWindow {
    QTemporaryDir Data;
    std::unique_ptr<TCalcForm> Form;
};

bool IsExposed(const QWidget& widget) {
    return widget.windowHandle() != nullptr && widget.windowHandle()->isExposed();
}

// One window for the whole run, shown so that repaint() really paints. Its data folder is a
// temporary one, so that no user file is read or written.
TCalcForm& Form() {
    static RWindow window = [] {
        RWindow made;
        made.Form = std::make_unique<TCalcForm>(made.Data.path() + QStringLiteral("/"));
        made.Form->show();
        // On a real X server the window is exposed a moment after show(); until then repaint()
        // paints nothing and the figures would flatter.
        QDeadlineTimer deadline(10000);
        while (!IsExposed(*made.Form) && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!IsExposed(*made.Form)) {
            std::fprintf(stderr, "key_press_bench: the window was never exposed\n");
            std::exit(1);
        }
        return made;
    }();
    return *window.Form;
}

RCalcKey& Key(TCalcForm& form, const char* name) {
    RCalcKey* key = form.KeyNamed(QString::fromLatin1(name));
    if (key == nullptr)
        std::abort();
    return *key;
}

// Every 16 characters the line is cleared with the clear key, so that the display never
// scrolls.
void KeepLineShort(TCalcForm& form) {
    if (form.Machine.Text().CursorColumn >= 16)
        Key(form, "SpeedButton79").click();
}

// Measures the loop's real time itself: a counter's own rate arithmetic would print a time unit.
class RFrameShare {
public:
    explicit RFrameShare(benchmark::State& state) : State(state), Start(Clock::now()) {}
    ~RFrameShare() {
        const double seconds = std::chrono::duration<double>(Clock::now() - Start).count();
        const auto iterations = static_cast<double>(State.iterations());
        if (iterations > 0)
            State.counters["frame_pct"] = 100.0 * seconds / iterations / FrameSeconds;
    }
    RFrameShare(const RFrameShare&) = delete;
    RFrameShare& operator=(const RFrameShare&) = delete;

private:
    using Clock = std::chrono::steady_clock;
    benchmark::State& State;
    Clock::time_point Start;
};

RCalcKey& SevenKey(TCalcForm& form) {
    return Key(form, "SpeedButton8");
}

// Baseline: painting the display widget when nothing changed.
void BM_PaintDisplayOnly(benchmark::State& state) {
    TCalcForm& form = Form();
    const RFrameShare share(state);
    for (auto _ : state)
        form.Display->repaint();
}
BENCHMARK(BM_PaintDisplayOnly)->UseRealTime();

// Baseline: the on-screen "7" key clicked, the display's cells redrawn, the window not painted.
void BM_ClickKeyNoPaint(benchmark::State& state) {
    TCalcForm& form = Form();
    RCalcKey& key = SevenKey(form);
    const RFrameShare share(state);
    for (auto _ : state) {
        key.click();
        KeepLineShort(form);
    }
}
BENCHMARK(BM_ClickKeyNoPaint)->UseRealTime();

// The on-screen key to the painted display: what a user sees change.
void BM_ClickKeyAndPaintDisplay(benchmark::State& state) {
    TCalcForm& form = Form();
    RCalcKey& key = SevenKey(form);
    const RFrameShare share(state);
    for (auto _ : state) {
        key.click();
        form.Display->repaint();
        KeepLineShort(form);
    }
}
BENCHMARK(BM_ClickKeyAndPaintDisplay)->UseRealTime();

// The worst case: after the click the whole window is painted, face and 83 keys included.
void BM_ClickKeyAndPaintWindow(benchmark::State& state) {
    TCalcForm& form = Form();
    RCalcKey& key = SevenKey(form);
    const RFrameShare share(state);
    for (auto _ : state) {
        key.click();
        form.repaint();
        KeepLineShort(form);
    }
}
BENCHMARK(BM_ClickKeyAndPaintWindow)->UseRealTime();

// The physical keyboard: a key event for "7" through the window's handler, then the display
// painted.
void BM_TypeKeyAndPaintDisplay(benchmark::State& state) {
    TCalcForm& form = Form();
    const RFrameShare share(state);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
        QApplication::sendEvent(&form, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
        QApplication::sendEvent(&form, &release);
        form.Display->repaint();
        KeepLineShort(form);
    }
}
BENCHMARK(BM_TypeKeyAndPaintDisplay)->UseRealTime();

} // namespace
