#pragma once

#include <QRect>
#include <QString>
#include <span>

// What a key does when pressed, and how its face is drawn.
enum class RKeyRole {
    Character, // inserts the first character of its caption
    Pad,       // a character key of the numeric pad
    Command,   // an editing or memory command named by its caption
    Enter,     // "enter" and "ent"
    Power,     // OFF
    Window,    // HIDE
    Small,     // the small buttons that open dialogs and the manual
};

// One key of the face: the widget's name, its place in the 560 x 250 window, the captions it
// shows unshifted and shifted (equal for keys that do not change), its tip and its role.
struct RKeyDef {
    const char* Name;
    QRect Place;
    QString Caption;
    QString ShiftedCaption;
    RKeyRole Role;
    QString Tip;
};

// The 77 keys that share one click handler and act by the caption they show.
std::span<const RKeyDef> CalculatorKeys();

// The six buttons with handlers of their own: OFF, HIDE, array, Configuration, Error detail
// and the manual.
std::span<const RKeyDef> WindowButtons();

// The name a screen reader gives a key: its caption, or a word for a caption that reads badly
// aloud (the arrows, the space bar).
QString AccessibleKeyName(const QString& caption);

// Captions of the cursor keys, compared as text with what the keys show.
inline const QString LeftArrowCaption = QStringLiteral("\u2190");
inline const QString UpArrowCaption = QStringLiteral("\u2191");
inline const QString RightArrowCaption = QStringLiteral("\u2192");
inline const QString DownArrowCaption = QStringLiteral("\u2193");
