#pragma once

#include <QRect>
#include <QString>
#include <span>

// How a key's face is drawn.
enum class RKeyRole {
    Character, // a key of the typewriter block that gives a character
    Pad,       // a character key of the numeric pad
    Command,   // an editing or memory command
    Enter,     // "enter" and "ent"
    Power,     // OFF
    Window,    // HIDE
    Small,     // the small buttons that open dialogs and the manual
};

// What a key does when pressed.
enum class RKeyAction {
    Insert, // inserts the first character of the caption the key shows
    Shift,
    Enter,
    Backspace,
    Copy,
    Paste,
    Recall,
    Right,
    Left,
    Up,
    Down,
    Def,
    Clear,
    Reset,
    // The window's own buttons.
    Off,
    Hide,
    ArrayDialog,
    Configuration,
    ErrorDetail,
    Manual,
};

// One key of the face: the widget's name, its place in the 560 x 250 window, the captions it
// shows and the actions it takes unshifted and shifted (equal for keys that do not change),
// its role and its tip.
struct RKeyDef {
    const char* Name;
    QRect Place;
    QString Caption;
    QString ShiftedCaption;
    RKeyAction Action;
    RKeyAction ShiftedAction;
    RKeyRole Role;
    QString Tip;

    const QString& CaptionFor(bool shifted) const { return shifted ? ShiftedCaption : Caption; }
    RKeyAction ActionFor(bool shifted) const { return shifted ? ShiftedAction : Action; }
};

// The 77 keys of the calculator, which the keys' machine acts on.
std::span<const RKeyDef> CalculatorKeys();

// The six buttons that the window handles itself: OFF, HIDE, array, Configuration, Error detail
// and the manual.
std::span<const RKeyDef> WindowButtons();

// The name a screen reader gives a key: its caption, or a word for a caption that reads badly
// aloud (the arrows, the space bar).
QString AccessibleKeyName(const QString& caption);

// Captions of the cursor keys.
inline const QString LeftArrowCaption = QStringLiteral("\u2190");
inline const QString UpArrowCaption = QStringLiteral("\u2191");
inline const QString RightArrowCaption = QStringLiteral("\u2192");
inline const QString DownArrowCaption = QStringLiteral("\u2193");
