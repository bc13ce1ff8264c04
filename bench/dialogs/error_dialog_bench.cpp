/*
 * Times how the error dialog copes with as many messages as MaxMessages allows. The stub host
 * lends it a real evaluator and macro list; its other getters return constants and its setters do
 * nothing. The messages go in before the form is built, and one form serves the whole timed loop.
 */
#include "dialogs/error_dialog.h"
#include "engine/equation_eval.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

class RMessagesHost : public RDialogHost {
public:
    REquationEval& EquationEval() override { return Evaluator; }
    RMacroList& MacroStore() override { return Macros; }
    void SetMacrosModified() override {}
    QString GetFormatString() const override { return QString(); }
    void SetFormatString(const QString&) override {}
    int GetDeleteLogAtStart() const override { return 1; }
    void SetDeleteLogAtStart(int) override {}
    bool IsBusy() const override { return false; }
    void SetIgnoreNextMouseDown() override {}
    int ProgramVersionNumber() const override { return 0; }

    REquationEval Evaluator{1};
    RMacroList Macros;
};

// FormShow with a full message list, then the first paint and a jump to the last line, as
// a user opening the dialog and pressing Ctrl+End sees it.
void BM_ErrorDetailFullList(benchmark::State& state) {
    RMessagesHost host;
    for (int i = 0; i < REquationEval::MaxMessages; ++i) {
        // Padding to six digits keeps the lines equally long yet distinct: 42 gives
        // "Pointer:000042".
        host.Evaluator.AddMessage(QStringLiteral("? WARNING   Group: 0 Pointer:%1 divide by zero")
                                      .arg(i, 6, 10, QChar(u'0')));
    }
    TForm3 form(host, nullptr);
    // Shown once, outside the timing, because repaint() does nothing on a hidden widget.
    form.show();
    for (auto _ : state) {
        form.FormShow();
        form.repaint();
        QScrollBar* bar = form.Memo1->verticalScrollBar();
        bar->setValue(bar->maximum());
        // repaint() draws at once; update() would wait for an event loop that never runs here.
        form.Memo1->viewport()->repaint();
    }
}
BENCHMARK(BM_ErrorDetailFullList)->Unit(benchmark::kMillisecond);

} // namespace
