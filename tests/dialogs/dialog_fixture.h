#pragma once

#include "dialogs/dialog_host.h"
#include "engine/equation_eval.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// The main window as the dialogs see it: plain fields behind the host interface.
class RFakeHost : public RDialogHost {
public:
    REquationEval& EquationEval() override { return Evaluator; }
    RMacroList& MacroStore() override { return Macros; }
    void SetMacrosModified() override { MacrosModified = true; }
    QString GetFormatString() const override { return FormatString; }
    void SetFormatString(const QString& format) override { FormatString = format; }
    int GetDeleteLogAtStart() const override { return DeleteLogAtStart; }
    void SetDeleteLogAtStart(int deleteLog) override { DeleteLogAtStart = deleteLog; }
    bool IsBusy() const override { return Busy; }
    void SetIgnoreNextMouseDown() override { IgnoreNextMouseDown = true; }
    int ProgramVersionNumber() const override { return VersionNumber; }

    REquationEval Evaluator{1};
    RMacroList Macros;
    bool MacrosModified = false;
    QString FormatString;
    int DeleteLogAtStart = 1;
    bool Busy = false;
    bool IgnoreNextMouseDown = false;
    int VersionNumber = 1020304;
};

// Answers every message box that opens while it lives with its OK button, and keeps the
// box's text (and detail, after a line break, when there is one).
class RMessageBoxAnswerer {
public:
    RMessageBoxAnswerer() {
        Poll.setInterval(5);
        QObject::connect(&Poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            Texts.append(box->informativeText().isEmpty()
                             ? box->text()
                             : box->text() + u'\n' + box->informativeText());
            box->done(QMessageBox::Ok);
        });
        Poll.start();
    }

    QStringList Texts;

private:
    QTimer Poll;
};

// Runs whileOpen once the dialog that open() shows modally is the active modal widget, then
// returns open()'s result. A dialog still open after 20 s is rejected, so that a test fails
// instead of waiting for ctest's time limit.
inline int RunModal(QDialog& dialog, const std::function<int()>& open,
                    const std::function<void()>& whileOpen) {
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    bool ran = false;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!ran && QApplication::activeModalWidget() == &dialog) {
            ran = true;
            whileOpen();
        } else if (clock.elapsed() > 20000 && dialog.isVisible()) {
            ADD_FAILURE() << "the dialog did not close";
            dialog.reject();
        }
    });
    poll.start();
    return open();
}
