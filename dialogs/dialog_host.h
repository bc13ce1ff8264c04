#pragma once

#include "frontend/core/error_detail.h"
#include "frontend/core/macro_store.h"

#include <QString>

class REquationEval;

// What the dialogs need of the main window. The window implements it and hands itself to each
// dialog at construction; the dialogs never see the window's own type.
//
// Everything here is called on the window's thread, while the dialog is open.
class RDialogHost {
public:
    virtual ~RDialogHost() = default;

    // The evaluator: TForm6 lists and replaces its arrays.
    virtual REquationEval& EquationEval() = 0;
    // What TForm3 shows: the evaluator's Messages, each with the macro line it comes from, and
    // the trace of the last calculation when the host traced it.
    virtual QString ErrorDetailText() { return ::ErrorDetailText(EquationEval()); }

    // The macro store: TForm2 copies it when shown and, after an import, replaces it on OK
    // through ReplaceMacroStore, which a host may keep a way back from.
    virtual RMacroList& MacroStore() = 0;
    virtual void ReplaceMacroStore(const RMacroList& macros) { MacroStore() = macros; }
    // TForm2's OK: MACRO.DAT is to be written at shutdown.
    virtual void SetMacrosModified() = 0;

    // The answer format; empty means the general format.
    virtual QString GetFormatString() const = 0;
    virtual void SetFormatString(const QString& format) = 0;
    // The log option of CONFIG.DAT: 1 deletes the log at every start.
    virtual int GetDeleteLogAtStart() const = 0;
    virtual void SetDeleteLogAtStart(int deleteLog) = 0;

    // True from the start of a macro run on the calculation thread until its completion
    // handler has run. While it holds, the thread reads and writes the evaluator's arrays and
    // Messages, so TForm6 and TForm3 refuse to open.
    virtual bool IsBusy() const = 0;

    // TForm5's closing: the next mouse press on the window starts no drag.
    virtual void SetIgnoreNextMouseDown() = 0;

    // major x 1000000 + minor x 10000 + release x 100 + build, or 99999999 when unknown.
    virtual int ProgramVersionNumber() const = 0;
};
