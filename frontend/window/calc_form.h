#pragma once

#include "dialogs/dialog_host.h"
#include "engine/calc_thread.h"
#include "frontend/core/calculation_run.h"
#include "frontend/core/display_text.h"
#include "frontend/core/saved_state.h"
#include "frontend/window/built_face.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class RCalcKey;
class RDocumentOpener;
class TForm2;
class TForm3;
class TForm5;
class TForm6;
class RCalcPanel;
class REquationEval;
class QMenu;

// The calculator's window: a borderless pocket computer whose face carries the dot-matrix
// display and the keys. It owns the evaluator, the display and the macro store, turns key
// presses into edits, commands and calculation runs, runs macros on a TEquCalc thread, and
// loads and saves the data folder at its two ends.
//
// Lines are calculated through RCalculationRun and the files go through LoadSavedState and
// SaveSavedState, the same code zt9-calc uses, so both give the same answers, logs and files.
class TCalcForm : public QWidget, public RCalculationHost, public RDialogHost {
    Q_OBJECT

public:
    // dataFolder ends with a slash; an empty one takes the files from the current folder.
    // Raises RDataFileError when a data file is malformed or unreadable.
    explicit TCalcForm(const QString& dataFolder, QWidget* owner = nullptr);
    ~TCalcForm() override;

    // --- Keys ---
    void SpeedButton1Click(RCalcKey* key);
    // Physical keys: the key's code, and for a press the text it produced.
    void FormKeyDown(int key);
    void FormKeyUp(int key);
    void FormKeyPress(QChar ch);
    void ApplyKeyCaptions();
    // What the keys show, a line per key: its name, caption, and whether it is enabled and
    // latched. Two windows whose keys look alike give the same text.
    QString KeysLook() const;

    // --- The first frame ---
    // Lets the first frame show `face` instead of drawing the keys, when at that paint the
    // screen has one device pixel per pixel and KeysLook() is the face's. That frame needs no
    // font, and waits for none to be read; right after it the window draws itself as usual,
    // with this machine's fonts, so a face whose captions differ from those (another caption
    // face installed, other font settings) is seen for that one frame only.
    void OfferBuiltFace(RBuiltFace face);

    // --- Calculation and macros ---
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
    // stopped first and waited for.
    bool Shutdown();

    // The key or window button of that name ("SpeedButton40"), or null.
    RCalcKey* KeyNamed(const QString& name) const;

    std::unique_ptr<REquationEval> Evaluator;
    RDisplayText DisplayText;
    RCalcPanel* Display = nullptr;
    QImage BackgroundPicture;
    double PiValue = ::PiValue;
    RSavedState State;
    RCalculationRun Run;
    bool MacrosModified = false;
    QString DataFolder;
    bool RestorePositionPending = false;
    bool ShiftOn = false;
    bool Dragging = false;
    bool IgnoreNextMouseDown = false;
    QPoint DragOrigin;
    RCalcKey* SpeedButton80 = nullptr; // "Error detail"
    RCalcKey* SpeedButton81 = nullptr; // "Configuration"
    RCalcKey* SpeedButton83 = nullptr; // the array dialog
    // Hands the manual to the desktop; a failure it reports comes back as a message box.
    RDocumentOpener* ManualOpener = nullptr;

    // The answer shown last.
    double LastAnswer() const { return Run.LastAnswer; }

    // The dialogs, each created at its first use and kept.
    TForm2* Form2 = nullptr;
    TForm3* Form3 = nullptr;
    TForm5* Form5 = nullptr;
    TForm6* Form6 = nullptr;

    // --- What the dialogs reach of the window ---
    REquationEval& EquationEval() override { return *Evaluator; }
    RMacroList& MacroStore() override { return State.Macros; }
    void SetMacrosModified() override { MacrosModified = true; }
    QString GetFormatString() const override { return State.Config.FormatString; }
    void SetFormatString(const QString& format) override { State.Config.FormatString = format; }
    int GetDeleteLogAtStart() const override { return State.Config.DeleteLogAtStart; }
    void SetDeleteLogAtStart(int deleteLog) override { State.Config.DeleteLogAtStart = deleteLog; }
    bool IsBusy() const override { return Busy; }
    void SetIgnoreNextMouseDown() override { IgnoreNextMouseDown = true; }
    int ProgramVersionNumber() const override;

    // The window's buttons and the About box as a menu, for those who work without a mouse:
    // the Menu key, Shift+F10 and the right button open it. Made at its first use.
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
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The platform's boxes, replaceable so that tests see what the user would be shown.
    virtual void ShowErrorBox(const QString& message);
    virtual void ShowMessageBox(const QString& message);

private:
    void BuildKeys();
    void LoadState();
    void StartMacro();
    void ShowAnswer(const QString& answerText);
    void CopyToClipboard();
    void PasteFromClipboard();
    void ToggleDefMode();
    void ResetStoredData();
    void SetShift(bool on);
    void UpdateErrorDetailButton();
    QString LogPath() const;

    // A key or button that the window's own table defines; a name missing from it is a
    // mistake in this file, reported at once rather than as a null key later.
    RCalcKey* OwnKey(const char* name) const;

    void ShowWindowMenu(const QPoint& globalPosition);

    bool OfferedFaceFits(qreal ratio) const;
    void SetFaceShowsKeys(bool shows);

    QMenu* Menu = nullptr;
    std::vector<RCalcKey*> Keys;
    std::vector<RCalcKey*> ShiftKeys;
    bool ShutdownDone = false;
    // Set just before a macro's thread starts and cleared when its end is handled, both on
    // the window's thread: while it is set, only OFF acts, by asking the run to break.
    bool Busy = false;
    TEquCalc* CalcThread = nullptr;
    // A box about a failed save is open: another request to shut down, which the end of the
    // session sends as often as it likes, would stack a second one on top.
    bool SaveErrorShown = false;

    // Until the first frame: what OfferBuiltFace was given.
    RBuiltFace OfferedFace;
    // The window shows OfferedFace, and its keys draw nothing over it.
    bool FaceShowsKeys = false;
};
