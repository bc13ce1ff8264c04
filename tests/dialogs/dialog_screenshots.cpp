// Renders each dialog, filled as a user would see it, into a PNG file:
//     dialog_screenshots <folder>
// writes dialog-config.png, dialog-arrays.png, dialog-error-detail.png and dialog-about.png.

#include "compiler/immediate.h"
#include "dialogs/about_dialog.h"
#include "dialogs/array_dialog.h"
#include "dialogs/config_dialog.h"
#include "dialogs/dialog_host.h"
#include "dialogs/error_dialog.h"
#include "engine/equation_eval.h"
#include "frontend/core/snapshot_file.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A host with fixed answers for the dialogs: its setters drop what they are given, so no dialog
// changes a setting for the next. The evaluator and the macro store are real objects handed out by
// reference, so arrays and messages main puts into Evaluator reach the dialogs filled afterwards.
class RSampleHost : public RDialogHost {
public:
    REquationEval& EquationEval() override { return Evaluator; }
    RMacroList& MacroStore() override { return Macros; }
    void SetMacrosModified() override {}
    QString GetFormatString() const override { return QStringLiteral("%.3f"); }
    void SetFormatString(const QString&) override {}
    int GetDeleteLogAtStart() const override { return 1; }
    void SetDeleteLogAtStart(int) override {}
    bool IsBusy() const override { return false; }
    void SetIgnoreNextMouseDown() override {}
    // The leading :: picks the free function; without it the method would call itself without end.
    int ProgramVersionNumber() const override { return ::ProgramVersionNumber(); }

    REquationEval Evaluator{1};
    RMacroList Macros{{QStringLiteral("$AREA"), {QStringLiteral("A=PAI*R^2")}}};
};

// Shows the dialog without a modal loop, so nobody has to answer it, and handles pending layout
// and paint events before the grab. The .png suffix of the path selects the format. A failed write
// is reported and returned, not thrown.
bool Save(QWidget& dialog, const QString& path) {
    dialog.show();
    QApplication::processEvents();
    const bool saved = dialog.grab().save(path);
    dialog.hide();
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    // QApplication loads its platform plugin when constructed, so the variable has to be set
    // first. A value already in the environment is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    // Checked after QApplication is built, because that removes Qt's own options, such as
    // -platform, from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialog_screenshots <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    RSampleHost host;
    bool saved = true;

    TForm2 config(host, nullptr);
    config.FormShow();
    QTemporaryDir scratch;
    const QString macros = scratch.filePath(QStringLiteral("macros.txt"));
    QFile file(macros);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("\\$area\nA=PAI*R^2\n\\END\n\\$sum\nS=0\n%WHILE N>0\nS=S+N\nN=N-1\n%WEND\n"
                   "\\END\n\\$hyp\nH=SQRT(A^2+B^2)\n\\END\n");
        // Closing flushes the text to disk, where ImportMacroFile reads it by path.
        file.close();
    }
    config.ImportMacroFile(macros);
    saved &= Save(config, folder.filePath(QStringLiteral("dialog-config.png")));

    // Ten zeros are enough for the largest array; the smaller ones are given the same buffer.
    const std::vector<double> values(10, 0.0);
    host.Evaluator.DefineArray(QStringLiteral("DATA"), 10, values.data());
    host.Evaluator.DefineArray(QStringLiteral("COEF"), 4, values.data());
    host.Evaluator.DefineArray(QStringLiteral("M"), 3, values.data());
    TForm6 arrays(host, nullptr);
    arrays.FormShow();
    arrays.LabeledEdit1->setText(QStringLiteral("TABLE"));
    arrays.LabeledEdit2->setText(QStringLiteral("25"));
    arrays.ListBox1->item(1)->setSelected(true);
    saved &= Save(arrays, folder.filePath(QStringLiteral("dialog-arrays.png")));

    // Run only for the messages they leave in the evaluator, and before FormShow, which copies the
    // list as it stands. The catch lets the remaining lines run when one throws.
    for (const char* line : {"X=1+*2", "Y=LOG(0)", "Z=SQRT(-1)+1/0"}) {
        try {
            CalculateImmediate(host.Evaluator, QString::fromUtf8(line));
        } catch (...) {
            std::fprintf(stderr, "%s raised an error\n", line);
        }
    }
    TForm3 errors(host, nullptr);
    errors.FormShow();
    saved &= Save(errors, folder.filePath(QStringLiteral("dialog-error-detail.png")));

    TForm5 about(host, nullptr);
    about.FormShow();
    saved &= Save(about, folder.filePath(QStringLiteral("dialog-about.png")));
    // One failed picture does not stop the others, but makes the exit code 1; wrong usage gives 2.
    return saved ? 0 : 1;
}
