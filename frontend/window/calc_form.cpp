#include "frontend/window/calc_form.h"

#include "dialogs/about_dialog.h"
#include "dialogs/array_dialog.h"
#include "dialogs/config_dialog.h"
#include "dialogs/dialog_look.h"
#include "dialogs/error_dialog.h"
#include "display/calc_panel.h"
#include "frontend/core/document_opener.h"
#include "frontend/core/key_layout.h"
#include "frontend/core/manual_path.h"
#include "frontend/core/snapshot_file.h"
#include "frontend/core/text_file.h"
#include "frontend/window/accessible_window.h"
#include "frontend/window/body_picture.h"
#include "frontend/window/calc_key.h"
#include "frontend/window/start_work.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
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

} // namespace

TCalcForm::TCalcForm(const QString& dataFolder, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint),
      Machine(dataFolder, *this, DisplayColumns, DisplayRows) {
    // Begun first, so that the thread reads the fonts while the widgets are made.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        StartWork = std::make_unique<RStartWork>(DisplayPlace, screen->devicePixelRatio());
    InstallWindowAccessibility();
    setWindowTitle(QStringLiteral("ZT-9"));
    setFixedSize(BodyWidth, BodyHeight);
    setFocusPolicy(Qt::StrongFocus);
    setFont(CaptionFont());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMask(BodyOutline());
    BuildKeys();

    Display = new RCalcPanel(this, DisplayPlace.width(), DisplayPlace.height(), Machine.Text());
    Machine.SetDisplayView(Display);
    Display->move(DisplayPlace.topLeft());
    Display->setFocusPolicy(Qt::NoFocus);
    Display->setAccessibleName(QStringLiteral("Display"));
    ApplyKeyCaptions();

    // Centred on the primary screen until the first paint moves it to its saved place.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Machine.LoadState();
    RestorePositionPending = true;
    IgnoreNextMouseDown = false;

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
        Machine.BreakRun();
        CalcThread->wait();
    }
    // The panel draws the machine's text, which goes before the window's children do.
    Machine.SetDisplayView(nullptr);
    delete Display;
}

void TCalcForm::BuildKeys() {
    for (const RKeyDef& def : CalculatorKeys()) {
        auto* key = new RCalcKey(def, this);
        connect(key, &QAbstractButton::clicked, this, [this, key] { SpeedButton1Click(key); });
        Keys.push_back(key);
        if (def.Action == RKeyAction::Shift)
            ShiftKeys.push_back(key);
    }
    for (const RKeyDef& def : WindowButtons()) {
        auto* button = new RCalcKey(def, this);
        Keys.push_back(button);
        void (TCalcForm::*click)() = nullptr;
        switch (def.Action) {
        case RKeyAction::Off:
            click = &TCalcForm::SpeedButton70Click;
            break;
        case RKeyAction::Hide:
            click = &TCalcForm::SpeedButton73Click;
            break;
        case RKeyAction::Manual:
            click = &TCalcForm::SpeedButton82Click;
            break;
        case RKeyAction::ErrorDetail:
            SpeedButton80 = button;
            click = &TCalcForm::SpeedButton80Click;
            break;
        case RKeyAction::Configuration:
            SpeedButton81 = button;
            click = &TCalcForm::SpeedButton81Click;
            break;
        case RKeyAction::ArrayDialog:
            SpeedButton83 = button;
            click = &TCalcForm::SpeedButton83Click;
            break;
        default:
            qFatal("TCalcForm: the window button %s has no action of a window button", def.Name);
        }
        connect(button, &QAbstractButton::clicked, this, click);
    }
    SpeedButton80->setEnabled(false);
}

RCalcKey* TCalcForm::OwnKey(const char* name) const {
    RCalcKey* key = KeyNamed(QString::fromLatin1(name));
    if (key == nullptr)
        qFatal("TCalcForm: no key named %s in the key table", name);
    return key;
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
    const bool shifted = Machine.IsShiftOn();
    for (RCalcKey* key : Keys) {
        const RKeyDef& def = key->Def();
        if (def.Caption != def.ShiftedCaption)
            key->SetCaption(def.CaptionFor(shifted));
    }
    for (RCalcKey* key : ShiftKeys)
        key->SetLatched(shifted);
}

void TCalcForm::SpeedButton1Click(RCalcKey* key) {
    if (key != nullptr)
        Machine.PressKey(key->Def());
}

void TCalcForm::FormKeyDown(int key) {
    Machine.KeyDown(key);
}

void TCalcForm::FormKeyUp(int key) {
    Machine.KeyUp(key);
}

void TCalcForm::FormKeyPress(QChar ch) {
    Machine.KeyPress(ch);
}

void TCalcForm::keyPressEvent(QKeyEvent* event) {
    // F1 opens the manual as in any desktop program, and Shift+F10 the window's menu as the
    // Menu key does: the buttons on the face are out of the keyboard's reach otherwise.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OwnKey("SpeedButton82")->click();
        return;
    }
    // The Menu key opens the menu from its key press, in the order of the keys typed. The
    // context menu event that the window system adds for it comes apart from the key, and
    // overtakes the keys typed before it while a screen reader holds them: Enter and then the
    // Menu key opened the menu first and handed it the Enter.
    const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
    if (menuKey || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        ShowWindowMenu(Display->mapToGlobal(QPoint(0, Display->height())));
        return;
    }
    // Ctrl+C and Ctrl+V do what the copy and paste keys do, as in any desktop program.
    if (event->matches(QKeySequence::Copy)) {
        Machine.CopyShortcut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        Machine.PasteShortcut();
        return;
    }
    if (event->matches(QKeySequence::Undo)) {
        Machine.Undo();
        return;
    }
    if (event->key() == Qt::Key_Shift)
        ShiftKeyDown = true;
    if (!event->isAutoRepeat() || event->key() != Qt::Key_Shift)
        FormKeyDown(event->key());
    // Enter on the keypad and Return both end a line; Qt gives the keypad's as "\r" too.
    for (const QChar ch : event->text())
        FormKeyPress(ch);
}

void TCalcForm::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat())
        return;
    if (event->key() == Qt::Key_Shift)
        ShiftKeyDown = false;
    FormKeyUp(event->key());
}

// The focus leaves the window when its menu opens and comes back when it closes: the key
// releases in between went to the menu.
void TCalcForm::focusInEvent(QFocusEvent* event) {
    ReleaseShiftNotHeld();
    QWidget::focusInEvent(event);
}

void TCalcForm::focusOutEvent(QFocusEvent* event) {
    ReleaseShiftNotHeld();
    QWidget::focusOutEvent(event);
}

void TCalcForm::ReleaseShiftNotHeld() {
    if (ShiftKeyDown && !(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)) {
        ShiftKeyDown = false;
        FormKeyUp(Qt::Key_Shift);
    }
}

void TCalcForm::contextMenuEvent(QContextMenuEvent* event) {
    // The keyboard's menu comes with the Menu key's press.
    if (event->reason() != QContextMenuEvent::Mouse)
        return;
    // The right button's press began a drag; the menu takes the release, so end it here.
    Dragging = false;
    ShowWindowMenu(event->globalPos());
}

QMenu* TCalcForm::WindowMenu() {
    if (Menu != nullptr)
        return Menu;
    Menu = new QMenu(this);
    Menu->setAccessibleName(windowTitle());
    QAction* undo = Menu->addAction(QString(), this, [this] { Machine.Undo(); });
    const auto nameUndo = [this, undo] {
        const QString name = Machine.UndoName();
        undo->setText((name.isEmpty() ? QStringLiteral("&Undo") : u'&' + name) +
                      QStringLiteral("\tCtrl+Z"));
        undo->setEnabled(!name.isEmpty());
    };
    nameUndo();
    connect(Menu, &QMenu::aboutToShow, undo, nameUndo);
    Menu->addSeparator();
    // Each entry clicks its button, so it does exactly what the button does and rests when the
    // button rests (during a run, say).
    const auto addButton = [this](const QString& text, const char* name) {
        RCalcKey* button = OwnKey(name);
        QAction* action = Menu->addAction(text, button, &QAbstractButton::click);
        connect(Menu, &QMenu::aboutToShow, action,
                [action, button] { action->setEnabled(button->isEnabled()); });
    };
    // The buttons keep the places they had before the trace came, so that the keys a user
    // learnt to reach one (Down twice for Configuration) still reach it.
    addButton(QStringLiteral("&Error detail"), "SpeedButton80");
    addButton(QStringLiteral("&Configuration"), "SpeedButton81");
    addButton(QStringLiteral("&Arrays"), "SpeedButton83");
    // The next calculation that runs a macro is traced into the error detail. The run turns
    // the option off, so the entry shows the machine's state each time the menu opens.
    QAction* trace = Menu->addAction(QStringLiteral("&Trace the next run"));
    trace->setCheckable(true);
    connect(trace, &QAction::triggered, this, [this](bool on) { Machine.SetTraceNextRun(on); });
    connect(Menu, &QMenu::aboutToShow, trace,
            [this, trace] { trace->setChecked(Machine.IsTraceNextRunOn()); });
    Menu->addAction(QStringLiteral("User &Manual\tF1"), OwnKey("SpeedButton82"),
                    &QAbstractButton::click);
    Menu->addAction(QStringLiteral("A&bout"), this, &TCalcForm::FormDblClick);
    Menu->addSeparator();
    addButton(QStringLiteral("&Hide"), "SpeedButton73");
    addButton(QStringLiteral("O&ff"), "SpeedButton70");
    return Menu;
}

void TCalcForm::ShowWindowMenu(const QPoint& globalPosition) {
    QMenu* menu = WindowMenu();
    menu->popup(globalPosition);
    // Qt tells a screen reader nothing of a popup menu that opens, and no entry is current
    // until an arrow key makes one so: once on the screen, the menu tells of its focus itself.
    // Orca then says "ZT-9 popup menu", and Down reads the first entry.
    QTimer::singleShot(0, menu, [menu] {
        if (menu->isVisible() && menu->activeAction() == nullptr) {
            QAccessibleEvent event(menu, QAccessible::Focus);
            QAccessible::updateAccessibility(&event);
        }
    });
}

// --- Calculation and macros ---

void TCalcForm::CalculateLine() {
    Machine.CalculateLine();
}

int TCalcForm::FindMacroCall(const QString& compactLine) {
    return Machine.FindMacroCall(compactLine);
}

void TCalcForm::DefineEnter() {
    Machine.DefineEnter();
}

void TCalcForm::StoreEditedMacro() {
    Machine.StoreEditedMacro();
}

void TCalcForm::CalculationFinished(TEquCalc& run) {
    Machine.CalculationFinished(run.RunResult, run.Fault);
    Display->ExpectAnswer(false);
    if (CalcThread == &run)
        CalcThread = nullptr;
    run.deleteLater();
}

// --- What the machine asks of the window ---

void TCalcForm::ShiftChanged() {
    ApplyKeyCaptions();
}

void TCalcForm::ErrorDetailChanged(bool available) {
    SpeedButton80->setEnabled(available);
}

void TCalcForm::BusyChanged(bool busy) {
    // The array dialog would race the run for the arrays; its button rests until the end.
    SpeedButton83->setEnabled(!busy);
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

std::optional<QString> TCalcForm::ClipboardText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText())
        return std::nullopt;
    return data->text();
}

void TCalcForm::SetClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void TCalcForm::WorkStarted() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void TCalcForm::WorkEnded() {
    QGuiApplication::restoreOverrideCursor();
}

void TCalcForm::StartMacroRun() {
    CalcThread = new TEquCalc(*Machine.Evaluator, this, this);
    CalcThread->start();
}

// --- Window buttons and lifecycle ---

void TCalcForm::SpeedButton70Click() {
    if (Machine.BreakRun()) {
        // Chosen from the menu, OFF gives the focus back to the window just before the run's
        // "BREAK" comes: the display tells of the focus with it.
        Display->ExpectAnswer(true);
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
    if (!SaveForShutdown())
        return false;
    close();
    return true;
}

void TCalcForm::closeEvent(QCloseEvent* event) {
    // Shutdown's own close finds the state saved; any other close request saves it first, and
    // a save that fails keeps the window open, as OFF's does.
    if (SaveForShutdown())
        event->accept();
    else
        event->ignore();
}

bool TCalcForm::SaveForShutdown() {
    if (ShutdownDone)
        return true;
    if (SaveErrorShown)
        return false;
    // Only the end of the session gets here while a macro runs: stop it before saving.
    if (CalcThread != nullptr) {
        Machine.BreakRun();
        CalcThread->wait();
    }
    if (CanPlaceAndFadeWindows()) {
        Machine.State.Config.SavedLeft = x();
        Machine.State.Config.SavedTop = y();
    }
    try {
        Machine.SaveState();
    } catch (const RDataFileError& error) {
        const QScopedValueRollback<bool> shown(SaveErrorShown, true);
        ShowErrorBox(error.Message());
        return false;
    }
    ShutdownDone = true;
    return true;
}

void TCalcForm::ShowErrorBox(const QString& message) {
    ShowFittedMessage(this, QMessageBox::Critical, message);
}

void TCalcForm::ShowMessageBox(const QString& message) {
    ShowFittedMessage(this, QMessageBox::Information, message);
}

// --- Window events ---

void TCalcForm::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // A move to a screen of another pixel ratio draws the pictures anew.
    if (BackgroundPicture.isNull() || BackgroundPicture.devicePixelRatio() != ratio) {
        if (StartWork != nullptr && StartWork->Body().DevicePixelRatio() == ratio)
            BackgroundPicture = StartWork->Body().Finish();
        else
            BackgroundPicture = RenderCalculatorBody(DisplayPlace, ratio);
        StartWork.reset();
        SpeedButton81->SetPicture(ConfigurationPicture(ratio));
    }
    QPainter painter(this);
    // The picture replaces what the last frame left: its soft corners would otherwise be
    // laid over their own last copy at every full repaint and darken.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, BackgroundPicture);

    if (RestorePositionPending) {
        RestorePositionPending = false;
        QTimer::singleShot(0, this, [this] { emit FirstFrameShown(); });
        const QPoint saved(Machine.State.Config.SavedLeft, Machine.State.Config.SavedTop);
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
