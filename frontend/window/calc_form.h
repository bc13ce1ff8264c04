#pragma once

#include "dialogs/dialog_host.h"
#include "engine/calc_thread.h"
#include "frontend/core/calc_machine.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class RCalcKey;
class RDocumentOpener;
class TForm2;
class TForm3;
class TForm5;
class TForm6;
class RCalcPanel;
class QMenu;
class RStartWork;

// The calculator's window: a borderless pocket computer whose face carries the dot-matrix
// display and the keys. It is the shell of the keys' machine (RCalcMachine), which holds what
// the keys do and the data: the window passes it key clicks and physical keys, draws the
// display's text that the machine edits, sets the keys' captions and buttons as the machine
// says, and lends it the platform: the clipboard, the mouse cursor, error boxes and the
// thread (TEquCalc) that runs a macro. The rest is the window's own: painting, dragging,
// fading, HIDE, the dialogs, the manual and the end of the session.
class TCalcForm : public QWidget, public RCalculationHost, public RDialogHost, public RCalcShell {
    Q_OBJECT

public:
    // dataFolder ends with a slash; an empty one takes the files from the current folder.
    // Raises RDataFileError when a data file is malformed or unreadable.
    explicit TCalcForm(const QString& dataFolder, QWidget* owner = nullptr);
    ~TCalcForm() override;

    // --- Keys: entries into the machine ---
    void SpeedButton1Click(RCalcKey* key);
    // Physical keys: the key's code, and for a press the text it produced.
    void FormKeyDown(int key);
    void FormKeyUp(int key);
    void FormKeyPress(QChar ch);
    void ApplyKeyCaptions();

    // --- Calculation and macros: entries into the machine ---
    void CalculateLine();
    int FindMacroCall(const QString& compactLine);
    void DefineEnter();
    void StoreEditedMacro();
    void CalculationFinished(TEquCalc& run) override;

    // --- Window buttons ---
    void SpeedButton70Click(); // OFF
    void SpeedButton73Click(); // HIDE
    void SpeedButton82Click(); // the manual
    void SpeedButton80Click(); // "Error detail"
    void SpeedButton81Click(); // "Configuration"
    void SpeedButton83Click(); // array
    void FormDblClick();       // About
    // The application as a whole became active or inactive: opaque, or faded.
    void ApplicationEvents1Activate();
    void ApplicationEvents1Deactivate();

    // Saves everything and closes the window. Returns false, with the window still open, when
    // a data file cannot be written; the user has then seen the error. A running macro is
    // stopped first and waited for. A close request of the window system (Alt+F4, the close
    // button of a window manager, the task bar's Close) shuts down the same way.
    bool Shutdown();

    // The key or window button of that name ("SpeedButton40"), or null.
    RCalcKey* KeyNamed(const QString& name) const;

    // What the keys do, the display's text and the data.
    RCalcMachine Machine;
    // Draws Machine.Text().
    RCalcPanel* Display = nullptr;
    QImage BackgroundPicture;
    bool RestorePositionPending = false;
    bool Dragging = false;
    bool IgnoreNextMouseDown = false;
    QPoint DragOrigin;
    RCalcKey* SpeedButton80 = nullptr; // "Error detail"
    RCalcKey* SpeedButton81 = nullptr; // "Configuration"
    RCalcKey* SpeedButton83 = nullptr; // the array dialog
    // Hands the manual to the desktop; a failure it reports comes back as a message box.
    RDocumentOpener* ManualOpener = nullptr;

    // The answer of the last successful calculation.
    double LastAnswer() const { return Machine.LastAnswer(); }

    // The dialogs, each created at its first use and kept.
    TForm2* Form2 = nullptr;
    TForm3* Form3 = nullptr;
    TForm5* Form5 = nullptr;
    TForm6* Form6 = nullptr;

    // --- What the dialogs reach of the window ---
    REquationEval& EquationEval() override { return *Machine.Evaluator; }
    QString ErrorDetailText() override { return Machine.ErrorDetailText(); }
    RMacroList& MacroStore() override { return Machine.State.Macros; }
    // An import can be undone.
    void ReplaceMacroStore(const RMacroList& macros) override { Machine.ImportMacros(macros); }
    void SetMacrosModified() override { Machine.MacrosModified = true; }
    QString GetFormatString() const override { return Machine.State.Config.FormatString; }
    void SetFormatString(const QString& format) override {
        Machine.State.Config.FormatString = format;
    }
    int GetDeleteLogAtStart() const override { return Machine.State.Config.DeleteLogAtStart; }
    void SetDeleteLogAtStart(int deleteLog) override {
        Machine.State.Config.DeleteLogAtStart = deleteLog;
    }
    bool IsBusy() const override { return Machine.IsBusy(); }
    void SetIgnoreNextMouseDown() override { IgnoreNextMouseDown = true; }
    int ProgramVersionNumber() const override;

    // The window's buttons and the About box as a menu, for those who work without a mouse:
    // the Menu key, Shift+F10 and the right button open it. Its first entry undoes the last
    // reset, clear of a macro or import, as Ctrl+Z does, and names it. Made at its first use.
    QMenu* WindowMenu();

signals:
    // The first frame is on the screen; work that need not delay it can start.
    void FirstFrameShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The platform's boxes, replaceable so that tests see what the user would be shown.
    void ShowErrorBox(const QString& message) override;
    virtual void ShowMessageBox(const QString& message);

private:
    // --- What the machine asks of the window ---
    void ShiftChanged() override;
    void ErrorDetailChanged(bool available) override;
    void BusyChanged(bool busy) override;
    std::optional<QString> ClipboardText() override;
    void SetClipboardText(const QString& text) override;
    void WorkStarted() override;
    void WorkEnded() override;
    void StartMacroRun() override;

    void BuildKeys();

    // A key or button that the window's own table defines; a name missing from it is a
    // mistake in this file, reported at once rather than as a null key later.
    RCalcKey* OwnKey(const char* name) const;

    void ShowWindowMenu(const QPoint& globalPosition);
    // The physical Shift key went up where the window did not see it (the menu that Shift+F10
    // opened took the release): the keys show their own captions again.
    void ReleaseShiftNotHeld();
    // Shutdown's saving; true once the state is saved, at this call or an earlier one.
    bool SaveForShutdown();

    QMenu* Menu = nullptr;
    // The physical Shift key is down, as far as the window saw.
    bool ShiftKeyDown = false;
    // Until the first frame: the fonts read and the body drawn beside the window's thread.
    std::unique_ptr<RStartWork> StartWork;
    std::vector<RCalcKey*> Keys;
    std::vector<RCalcKey*> ShiftKeys;
    bool ShutdownDone = false;
    // The thread of the macro that runs, from StartMacroRun until its end is handled.
    TEquCalc* CalcThread = nullptr;
    // A box about a failed save is open: another request to shut down, which the end of the
    // session sends as often as it likes, would stack a second one on top.
    bool SaveErrorShown = false;
};
