#include "frontend/window/calc_form.h"

#include "dialogs/about_dialog.h"
#include "dialogs/array_dialog.h"
#include "dialogs/config_dialog.h"
#include "dialogs/dialog_look.h"
#include "dialogs/error_dialog.h"
#include "display/calc_panel.h"
#include "engine/equation_eval.h"
#include "frontend/core/answer_format.h"
#include "frontend/core/data_folder.h"
#include "frontend/core/document_opener.h"
#include "frontend/core/log_file.h"
#include "frontend/core/manual_path.h"
#include "frontend/core/snapshot_file.h"
#include "frontend/core/text_file.h"
#include "frontend/window/accessible_window.h"
#include "frontend/window/body_picture.h"
#include "frontend/window/built_body_picture.h"
#include "frontend/window/calc_key.h"
#include "frontend/window/key_layout.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace {

constexpr int DisplayColumns = 24;
constexpr int DisplayRows = 3;
constexpr double InactiveOpacity = 100.0 / 255.0;

// A native Wayland client can neither place its window nor make it translucent: the
// compositor places it, and Qt's Wayland plugin warns at every opacity change. There the
// window keeps its saved place untouched and does not fade.
bool CanPlaceAndFadeWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Captions that act as commands; every other caption inserts its first character.
const QString ShiftCaption = QStringLiteral("shift");
const QString EnterCaption = QStringLiteral("enter");
const QString EntCaption = QStringLiteral("ent");
const QString BackspaceCaption = QStringLiteral("bs");
const QString CopyCaption = QStringLiteral("copy");
const QString PasteCaption = QStringLiteral("paste");
const QString RecallCaption = QStringLiteral("recall");
const QString DefCaption = QStringLiteral("DEF");
const QString ClearCaption = QStringLiteral("clear");
const QString ResetCaption = QStringLiteral("reset");

// A typed character as the display keeps it. A line break inside a line (Ctrl+J) would split
// the line when the macro file is read back: it is kept as "*", as paste keeps a character the
// display cannot draw.
QChar TypedChar(QChar ch) {
    return ch == u'\n' || ch == u'\r' ? QChar(u'*') : ch.toUpper();
}

} // namespace

TCalcForm::TCalcForm(const QString& dataFolder, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint),
      Evaluator(std::make_unique<REquationEval>(1)), Run(*Evaluator, State.Macros),
      DataFolder(dataFolder) {
    InstallWindowAccessibility();
    setWindowTitle(QStringLiteral("ZT-9"));
    setFixedSize(BodyWidth, BodyHeight);
    setFocusPolicy(Qt::StrongFocus);
    setFont(CaptionFont());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMask(BodyOutline());
    BuildKeys();

    PrepareEvaluator(*Evaluator, &PiValue);

    Display = new RCalcPanel(this, DisplayPlace.width(), DisplayPlace.height(), DisplayColumns,
                             DisplayRows);
    Display->move(DisplayPlace.topLeft());
    Display->setFocusPolicy(Qt::NoFocus);
    Display->setAccessibleName(QStringLiteral("Display"));
    ApplyKeyCaptions();

    // Centred on the primary screen until the first paint moves it to its saved place.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    LoadState();

    ManualOpener = new RDocumentOpener(this);
    connect(ManualOpener, &RDocumentOpener::Finished, this, [this](const QUrl&, bool ok) {
        if (!ok)
            ShowMessageBox(ManualOpenErrorMessage(ManualPath()));
    });

    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    ApplicationEvents1Activate();
                else
                    ApplicationEvents1Deactivate();
            });
}

TCalcForm::~TCalcForm() {
    // The thread uses the evaluator, so it ends before the evaluator goes.
    if (CalcThread != nullptr) {
        Evaluator->BreakRequest.store(1, std::memory_order_relaxed);
        CalcThread->wait();
    }
}

void TCalcForm::BuildKeys() {
    for (const RKeyDef& def : CalculatorKeys()) {
        auto* key = new RCalcKey(def, this);
        connect(key, &QAbstractButton::clicked, this, [this, key] { SpeedButton1Click(key); });
        Keys.push_back(key);
        if (def.Caption != def.ShiftedCaption || def.Caption == ShiftCaption)
            ShiftKeys.push_back(key);
    }
    for (const RKeyDef& def : WindowButtons()) {
        auto* button = new RCalcKey(def, this);
        Keys.push_back(button);
    }
    connect(OwnKey("SpeedButton70"), &QAbstractButton::clicked, this,
            &TCalcForm::SpeedButton70Click);
    connect(OwnKey("SpeedButton73"), &QAbstractButton::clicked, this,
            &TCalcForm::SpeedButton73Click);
    connect(OwnKey("SpeedButton82"), &QAbstractButton::clicked, this,
            &TCalcForm::SpeedButton82Click);
    SpeedButton80 = OwnKey("SpeedButton80");
    SpeedButton81 = OwnKey("SpeedButton81");
    SpeedButton83 = OwnKey("SpeedButton83");
    connect(SpeedButton80, &QAbstractButton::clicked, this, &TCalcForm::SpeedButton80Click);
    connect(SpeedButton81, &QAbstractButton::clicked, this, &TCalcForm::SpeedButton81Click);
    connect(SpeedButton83, &QAbstractButton::clicked, this, &TCalcForm::SpeedButton83Click);
    SpeedButton80->setEnabled(false);
}

RCalcKey* TCalcForm::OwnKey(const char* name) const {
    RCalcKey* key = KeyNamed(QString::fromLatin1(name));
    if (key == nullptr)
        qFatal("TCalcForm: no key named %s in the key table", name);
    return key;
}

void TCalcForm::LoadState() {
    if (!DataFolder.isEmpty())
        QDir().mkpath(DataFolder);
    LoadSavedState(DataFolder, *Evaluator, State);
    MacrosModified = false;
    Run.FormatString = State.Config.FormatString;
    Run.LogPath = LogPath();
    RestorePositionPending = true;
    IgnoreNextMouseDown = false;
    if (State.Config.DeleteLogAtStart != 0)
        DeleteLogFile(LogPath());
    AppendLogLine(LogPath(),
                  LogDateTimeText(QDateTime::currentDateTime()) + QStringLiteral(" Start"));
}

QString TCalcForm::LogPath() const {
    return DataFolder + LogFileName;
}

RCalcKey* TCalcForm::KeyNamed(const QString& name) const {
    for (RCalcKey* key : Keys) {
        if (key->objectName() == name)
            return key;
    }
    return nullptr;
}

// --- Keys ---

void TCalcForm::ApplyKeyCaptions() {
    for (const RKeyDef& def : CalculatorKeys()) {
        if (def.Caption == def.ShiftedCaption)
            continue;
        if (RCalcKey* key = KeyNamed(QString::fromLatin1(def.Name)))
            key->SetCaption(ShiftOn ? def.ShiftedCaption : def.Caption);
    }
    for (RCalcKey* key : ShiftKeys) {
        if (key->Caption() == ShiftCaption)
            key->SetLatched(ShiftOn);
    }
}

QString TCalcForm::KeysLook() const {
    QString look;
    for (const RCalcKey* key : Keys) {
        look += key->objectName() + u'\t' + key->Caption() + u'\t' +
                (key->isEnabled() ? u'E' : u'-') + (key->IsLatched() ? u'L' : u'-') + u'\n';
    }
    return look;
}

void TCalcForm::SetShift(bool on) {
    ShiftOn = on;
    ApplyKeyCaptions();
}

void TCalcForm::SpeedButton1Click(RCalcKey* key) {
    if (Busy || key == nullptr)
        return;
    const QString caption = key->Caption();
    // Any key but these starts a fresh line after an answer, so that copy still takes the
    // answer and the left arrow brings the calculated line back.
    if (caption != CopyCaption && caption != PasteCaption && caption != ShiftCaption &&
        caption != LeftArrowCaption && Display->EditMode == 0) {
        Display->ClearText();
        Display->Redraw();
    }

    if (caption == ShiftCaption) {
        SetShift(!ShiftOn);
    } else if (caption == EnterCaption || caption == EntCaption) {
        if (Display->DefMode != 0)
            DefineEnter();
        else
            CalculateLine();
    } else if (caption == BackspaceCaption) {
        Display->Backspace();
    } else if (caption == CopyCaption) {
        CopyToClipboard();
        SetShift(false);
    } else if (caption == PasteCaption) {
        PasteFromClipboard();
        SetShift(false);
    } else if (caption == RecallCaption) {
        Display->InsertText(GeneralFormat(Run.LastAnswer));
        SetShift(false);
    } else if (caption == RightArrowCaption) {
        Display->CursorRight();
    } else if (caption == LeftArrowCaption) {
        Display->CursorLeft();
    } else if (caption == UpArrowCaption) {
        Display->CursorUp();
    } else if (caption == DownArrowCaption) {
        Display->CursorDown();
    } else if (caption == DefCaption) {
        ToggleDefMode();
        SetShift(false);
    } else if (caption == ClearCaption) {
        Display->ClearText();
        Display->Redraw();
    } else if (caption == ResetCaption) {
        if (Display->DefMode == 0) {
            ResetStoredData();
            SetShift(false);
        }
    } else if (!caption.isEmpty()) {
        Display->InsertChar(caption.at(0));
        SetShift(false);
    }
}

void TCalcForm::CopyToClipboard() {
    const QString text =
        Display->EditMode != 0 ? Display->CurrentLine(false) : GeneralFormat(Run.LastAnswer);
    QGuiApplication::clipboard()->setText(text);
}

void TCalcForm::PasteFromClipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText())
        return;
    Display->InsertText(RCalcPanel::ToDisplayText(data->text()));
}

void TCalcForm::ToggleDefMode() {
    if (Display->DefMode != 0) {
        StoreEditedMacro();
        Display->StatusText.clear();
        Display->DrawStatusText();
        Display->ClearText();
        Display->ToggleDefIndicator();
        Display->Redraw();
    } else {
        Display->ClearText();
        Display->ToggleDefIndicator();
        Display->Redraw();
        Display->StatusText.clear();
    }
}

void TCalcForm::ResetStoredData() {
    for (int position = 0; Evaluator->ClearVariable(position) == 0; ++position) {
    }
    State.Macros.clear();
    MacrosModified = true;
    Evaluator->ClearArrays();
}

void TCalcForm::FormKeyDown(int key) {
    if (Busy)
        return;
    switch (key) {
    case Qt::Key_Shift:
        SetShift(true);
        break;
    case Qt::Key_Left:
        Display->CursorLeft();
        break;
    case Qt::Key_Up:
        Display->CursorUp();
        break;
    case Qt::Key_Right:
        Display->CursorRight();
        break;
    case Qt::Key_Down:
        Display->CursorDown();
        break;
    default:
        break;
    }
}

void TCalcForm::FormKeyUp(int key) {
    if (Busy)
        return;
    if (key == Qt::Key_Shift)
        SetShift(false);
}

void TCalcForm::FormKeyPress(QChar ch) {
    if (Busy)
        return;
    if (Display->EditMode == 0) {
        Display->ClearText();
        Display->Redraw();
    }
    if (ch == QChar(8)) {
        Display->Backspace();
    } else if (ch == QChar(13)) {
        if (Display->DefMode != 0)
            DefineEnter();
        else
            CalculateLine();
    } else {
        Display->InsertChar(TypedChar(ch));
    }
}

void TCalcForm::keyPressEvent(QKeyEvent* event) {
    // F1 opens the manual as in any desktop program, and Shift+F10 the window's menu as the
    // Menu key does: the buttons on the face are out of the keyboard's reach otherwise.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OwnKey("SpeedButton82")->click();
        return;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        ShowWindowMenu(Display->mapToGlobal(QPoint(0, Display->height())));
        return;
    }
    // Ctrl+C and Ctrl+V do what the copy and paste keys do, as in any desktop program.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste)) {
        if (!Busy) {
            if (event->matches(QKeySequence::Copy))
                CopyToClipboard();
            else
                PasteFromClipboard();
        }
        return;
    }
    if (!event->isAutoRepeat() || event->key() != Qt::Key_Shift)
        FormKeyDown(event->key());
    // Enter on the keypad and Return both end a line; Qt gives the keypad's as "\r" too.
    for (const QChar ch : event->text())
        FormKeyPress(ch);
}

void TCalcForm::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat())
        FormKeyUp(event->key());
}

void TCalcForm::contextMenuEvent(QContextMenuEvent* event) {
    // The right button's press began a drag; the menu takes the release, so end it here.
    Dragging = false;
    ShowWindowMenu(event->reason() == QContextMenuEvent::Mouse
                       ? event->globalPos()
                       : Display->mapToGlobal(QPoint(0, Display->height())));
}

QMenu* TCalcForm::WindowMenu() {
    if (Menu != nullptr)
        return Menu;
    Menu = new QMenu(this);
    Menu->setAccessibleName(windowTitle());
    // Each entry clicks its button, so it does exactly what the button does and rests when the
    // button rests (during a run, say).
    const auto addButton = [this](const QString& text, const char* name) {
        RCalcKey* button = OwnKey(name);
        QAction* action = Menu->addAction(text, button, &QAbstractButton::click);
        connect(Menu, &QMenu::aboutToShow, action,
                [action, button] { action->setEnabled(button->isEnabled()); });
    };
    addButton(QStringLiteral("&Error detail"), "SpeedButton80");
    addButton(QStringLiteral("&Configuration"), "SpeedButton81");
    addButton(QStringLiteral("&Arrays"), "SpeedButton83");
    Menu->addAction(QStringLiteral("User &Manual\tF1"), OwnKey("SpeedButton82"),
                    &QAbstractButton::click);
    Menu->addAction(QStringLiteral("A&bout"), this, &TCalcForm::FormDblClick);
    Menu->addSeparator();
    addButton(QStringLiteral("&Hide"), "SpeedButton73");
    addButton(QStringLiteral("O&ff"), "SpeedButton70");
    return Menu;
}

void TCalcForm::ShowWindowMenu(const QPoint& globalPosition) {
    WindowMenu()->popup(globalPosition);
}

// --- Calculation ---

int TCalcForm::FindMacroCall(const QString& compactLine) {
    return Run.FindMacroCall(compactLine);
}

void TCalcForm::CalculateLine() {
    SpeedButton80->setEnabled(false);
    Run.FormatString = State.Config.FormatString;
    RCalculationRun::Outcome outcome;
    // Compiling a long macro takes a moment; the line itself is over at once.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        outcome = Run.Begin(Display->Lines.value(0));
    } catch (const std::exception& error) {
        QGuiApplication::restoreOverrideCursor();
        ShowErrorBox(QString::fromUtf8(error.what()));
        return;
    }
    QGuiApplication::restoreOverrideCursor();

    switch (outcome.Next) {
    case RCalculationRun::Step::Nothing:
        return;
    case RCalculationRun::Step::Answer:
        ShowAnswer(outcome.AnswerText);
        return;
    case RCalculationRun::Step::RunMacro:
        StartMacro();
        return;
    }
}

void TCalcForm::StartMacro() {
    // Busy is set here, on the window's thread, so that no key handled after this line can
    // reach the evaluator while the thread runs.
    Busy = true;
    // The array dialog would race the run for the arrays; its button rests until the end.
    SpeedButton83->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    CalcThread = new TEquCalc(*Evaluator, this, this);
    CalcThread->start();
}

void TCalcForm::CalculationFinished(TEquCalc& run) {
    Run.FormatString = State.Config.FormatString;
    ShowAnswer(Run.FinishMacro(run.RunResult, run.Fault));
    Busy = false;
    SpeedButton83->setEnabled(true);
    QGuiApplication::restoreOverrideCursor();
    if (CalcThread == &run)
        CalcThread = nullptr;
    run.deleteLater();
}

void TCalcForm::ShowAnswer(const QString& answerText) {
    Display->ShowResult(Run.ShownAnswer(answerText, Display->Rows * Display->Columns));
    Display->EditMode = 0;
    Display->Redraw();
    UpdateErrorDetailButton();
}

void TCalcForm::UpdateErrorDetailButton() {
    SpeedButton80->setEnabled(Run.HasMessages());
}

// --- DEF mode ---

void TCalcForm::DefineEnter() {
    if (!Display->StatusText.isEmpty()) {
        Display->SplitLine();
        return;
    }
    const QString nameLine = Display->CurrentLine(true);
    if (nameLine.isEmpty())
        return;
    if (nameLine == QStringLiteral("$")) {
        QStringList names;
        for (const RMacro& macro : State.Macros)
            names.append(macro.Name);
        Display->ClearText();
        Display->Lines = names;
        Display->Lines.append(QString());
        Display->RenderLines();
        Display->Redraw();
        return;
    }
    const QString name = MacroNameOfLine(nameLine);
    if (name.isEmpty()) {
        Display->ShowResult(QStringLiteral("ERROR M"));
        Display->EditMode = 0;
        Display->Redraw();
        return;
    }
    Display->StatusText = name;
    Display->DrawStatusText();
    Display->ClearText();
    Display->Redraw();
    Run.CurrentMacro = FindMacro(State.Macros, name);
    if (Run.CurrentMacro < 0) {
        Run.CurrentMacro = static_cast<int>(State.Macros.size());
        State.Macros.append(RMacro{name, {}});
    } else {
        const QStringList& lines = State.Macros.at(Run.CurrentMacro).Lines;
        Display->Lines = lines.isEmpty() ? QStringList{QString()} : lines;
        Display->ResetCursor();
        Display->Redraw();
    }
}

void TCalcForm::StoreEditedMacro() {
    const int index = Run.CurrentMacro;
    if (Display->StatusText.isEmpty() || index < 0 || index >= State.Macros.size())
        return;
    QString text;
    for (const QString& line : Display->Lines)
        text += line + QLatin1Char('\n');
    if (TrimBlanks(text).isEmpty())
        State.Macros.removeAt(index);
    else
        State.Macros[index].Lines = StorableMacroLines(Display->Lines);
    MacrosModified = true;
}

// --- Window buttons and lifecycle ---

void TCalcForm::SpeedButton70Click() {
    if (Busy) {
        Evaluator->BreakRequest.store(1, std::memory_order_relaxed);
        return;
    }
    Shutdown();
}

void TCalcForm::SpeedButton73Click() {
    showMinimized();
}

void TCalcForm::SpeedButton82Click() {
    const QString path = ManualPath();
    if (path.isEmpty()) {
        ShowMessageBox(ManualOpenErrorMessage(path));
        return;
    }
    // The opener's verdict comes later, when it ends; the window goes on meanwhile.
    ManualOpener->Open(QUrl::fromLocalFile(path));
}

namespace {

// A dialog is made at its first use: made with the window, the four (the configuration
// dialog's file dialog above all) would hold some 6 MB more for as long as the calculator
// runs, though most runs open none of them.
template <typename Dialog>
Dialog& Made(Dialog*& dialog, TCalcForm& form) {
    if (dialog == nullptr)
        dialog = new Dialog(form, &form);
    return *dialog;
}

} // namespace

void TCalcForm::SpeedButton80Click() {
    Made(Form3, *this).Execute();
}

void TCalcForm::SpeedButton81Click() {
    Made(Form2, *this).Execute();
}

void TCalcForm::SpeedButton83Click() {
    Made(Form6, *this).Execute();
}

void TCalcForm::FormDblClick() {
    Made(Form5, *this).Execute();
}

int TCalcForm::ProgramVersionNumber() const {
    return ::ProgramVersionNumber();
}

bool TCalcForm::Shutdown() {
    if (ShutdownDone)
        return true;
    if (SaveErrorShown)
        return false;
    // Only the end of the session gets here while a macro runs: stop it before saving.
    if (CalcThread != nullptr) {
        Evaluator->BreakRequest.store(1, std::memory_order_relaxed);
        CalcThread->wait();
    }
    if (Display->DefMode != 0)
        StoreEditedMacro();
    if (CanPlaceAndFadeWindows()) {
        State.Config.SavedLeft = x();
        State.Config.SavedTop = y();
    }
    try {
        SaveSavedState(DataFolder, *Evaluator, State, MacrosModified);
    } catch (const RDataFileError& error) {
        const QScopedValueRollback<bool> shown(SaveErrorShown, true);
        ShowErrorBox(error.Message());
        return false;
    }
    MacrosModified = false;
    AppendLogLine(LogPath(),
                  LogDateTimeText(QDateTime::currentDateTime()) + QStringLiteral(" End"));
    ShutdownDone = true;
    close();
    return true;
}

void TCalcForm::ShowErrorBox(const QString& message) {
    ShowFittedMessage(this, QMessageBox::Critical, message);
}

void TCalcForm::ShowMessageBox(const QString& message) {
    ShowFittedMessage(this, QMessageBox::Information, message);
}

// --- Window events ---

void TCalcForm::OfferBuiltFace(RBuiltFace face) {
    OfferedFace = std::move(face);
}

bool TCalcForm::OfferedFaceFits(qreal ratio) const {
    return !OfferedFace.Picture.isNull() && ratio == 1.0 &&
           OfferedFace.Picture.size() == QSize(BodyWidth, BodyHeight) &&
           KeysLook() == OfferedFace.KeysLook;
}

void TCalcForm::SetFaceShowsKeys(bool shows) {
    FaceShowsKeys = shows;
    for (RCalcKey* key : Keys)
        key->SetShownByFace(shows);
}

void TCalcForm::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // A move to a screen of another pixel ratio draws the pictures anew.
    if (BackgroundPicture.isNull() || BackgroundPicture.devicePixelRatio() != ratio) {
        BackgroundPicture = CalculatorBodyPicture(ratio);
        SpeedButton81->SetPicture(ConfigurationPicture(ratio));
    }
    if (RestorePositionPending && OfferedFaceFits(ratio))
        SetFaceShowsKeys(true);
    QPainter painter(this);
    // The picture replaces what the last frame left: its soft corners would otherwise be
    // laid over their own last copy at every full repaint and darken.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, FaceShowsKeys ? OfferedFace.Picture : BackgroundPicture);

    if (RestorePositionPending) {
        RestorePositionPending = false;
        QTimer::singleShot(0, this, [this] {
            // From now on the keys draw themselves over the bare body, as every later frame
            // needs. This frame, drawn at once, puts this machine's own captions on the
            // screen before anything else that the first frame let wait.
            OfferedFace = RBuiltFace();
            if (FaceShowsKeys) {
                SetFaceShowsKeys(false);
                repaint();
            }
            emit FirstFrameShown();
        });
        const QPoint saved(State.Config.SavedLeft, State.Config.SavedTop);
        if (CanPlaceAndFadeWindows() && QGuiApplication::screenAt(saved) != nullptr)
            move(saved);
    }
}

void TCalcForm::mousePressEvent(QMouseEvent* event) {
    if (IgnoreNextMouseDown) {
        IgnoreNextMouseDown = false;
        return;
    }
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr &&
        windowHandle()->startSystemMove())
        return;
    // Without a window manager that moves windows, move it ourselves.
    Dragging = true;
    DragOrigin = event->globalPosition().toPoint() - pos();
}

void TCalcForm::mouseMoveEvent(QMouseEvent* event) {
    if (Dragging)
        move(event->globalPosition().toPoint() - DragOrigin);
}

void TCalcForm::mouseReleaseEvent(QMouseEvent*) {
    Dragging = false;
}

void TCalcForm::mouseDoubleClickEvent(QMouseEvent*) {
    Dragging = false;
    FormDblClick();
}

void TCalcForm::ApplicationEvents1Activate() {
    if (!CanPlaceAndFadeWindows())
        return;
    setWindowOpacity(1.0);
    // The opacity request can wait in the connection until the next event; a repaint sends it.
    update();
}

void TCalcForm::ApplicationEvents1Deactivate() {
    if (!CanPlaceAndFadeWindows())
        return;
    setWindowOpacity(InactiveOpacity);
    update();
}
