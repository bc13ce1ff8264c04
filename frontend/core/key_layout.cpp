/*
 * Holds the calculator's keys and window buttons as two constant tables of RKeyDef: where each one
 * lies, what it shows and does with and without shift, and its role. Small builder functions fill
 * in the fields that a kind of key has in common, so a table row states only what differs. Callers
 * get the tables as read-only spans, and AccessibleKeyName turns the captions that are arrows or a
 * blank into words.
 */
#include "frontend/core/key_layout.h"

#include <array>

namespace {

// Neighbouring keys stand 24 apart, one less than this size, so they overlap by one pixel: the key
// at x = 8 covers 8 to 32 and the next starts at 32. Rows are spaced the same way, and changing
// the size alone would break that fit.
constexpr int KeySize = 25;

using A = RKeyAction;

// A key that inserts the character it shows.
RKeyDef Key(const char* name, int x, int y, const QString& caption, const QString& shifted,
            RKeyRole role = RKeyRole::Character, int width = KeySize) {
    // An empty shifted caption means that shift changes nothing: "Q" is stored as both captions,
    // while "1" is stored with "!". The action is Insert in both states, so the caption decides
    // what is inserted.
    return {name,      QRect(x, y, width, KeySize),
            caption,   shifted.isEmpty() ? caption : shifted,
            A::Insert, A::Insert,
            role,      QString()};
}

RKeyDef Plain(const char* name, int x, int y, const QString& caption, int width = KeySize) {
    return Key(name, x, y, caption, QString(), RKeyRole::Character, width);
}

// Differs from Plain only in the role; the same digit on the main block and on the pad has the
// same caption and action.
RKeyDef Pad(const char* name, int x, int y, const QString& caption, int width = KeySize) {
    return Key(name, x, y, caption, QString(), RKeyRole::Pad, width);
}

RKeyDef Command(const char* name, int x, int y, const QString& caption, RKeyAction action,
                int width = KeySize, const QString& shifted = QString(),
                RKeyAction shiftedAction = A::Insert) {
    // The shifted caption decides whether shift changes the key at all. "bs" passes none, so it is
    // Backspace in both states; "clear" passes "reset" and gets Reset with shift. A shiftedAction
    // given without a caption is ignored, and a caption given without an action leaves Insert as
    // the shifted action.
    const bool changes = !shifted.isEmpty();
    return {
        name,   QRect(x, y, width, KeySize),      caption,           changes ? shifted : caption,
        action, changes ? shiftedAction : action, RKeyRole::Command, QString()};
}

// A key or button that shows one caption and takes one action, shifted or not.
RKeyDef Button(const char* name, QRect place, const QString& caption, RKeyAction action,
               RKeyRole role, const QString& tip = QString()) {
    return {name, place, caption, caption, action, action, role, tip};
}

// Takes a height because the pad's key spans three rows: 24 + 24 + 25 = 73, from y = 160 down to
// the bottom edge of the row at 208.
RKeyDef Enter(const char* name, int x, int y, const QString& caption, int width, int height) {
    return Button(name, QRect(x, y, width, height), caption, A::Enter, RKeyRole::Enter);
}

using S = QString;

// Built on the first call and kept until the program ends. The array size must follow the entries:
// one too many does not compile, but one too few can leave an empty key at the end. Widths at the
// row ends are chosen so that the main block closes on one edge: 320 + 37, 332 + 25, 314 + 43 and
// 302 + 55 all give 357.
const std::array<RKeyDef, 77>& KeyTable() {
    static const std::array<RKeyDef, 77> keys = {
        // Row of digits
        Key("SpeedButton1", 8, 112, S("`"), S("~")),
        Key("SpeedButton2", 32, 112, S("1"), S("!")),
        Key("SpeedButton3", 56, 112, S("2"), S("@")),
        Key("SpeedButton4", 80, 112, S("3"), S("#")),
        Key("SpeedButton5", 104, 112, S("4"), S("$")),
        Key("SpeedButton6", 128, 112, S("5"), S("%")),
        Key("SpeedButton7", 152, 112, S("6"), S("^")),
        Key("SpeedButton8", 176, 112, S("7"), S("&")),
        Key("SpeedButton9", 200, 112, S("8"), S("*")),
        Key("SpeedButton10", 224, 112, S("9"), S("(")),
        Key("SpeedButton11", 248, 112, S("0"), S(")")),
        Key("SpeedButton12", 272, 112, S("-"), S("_")),
        Key("SpeedButton13", 296, 112, S("="), S("+")),
        Command("SpeedButton27", 320, 112, S("bs"), A::Backspace, 37),
        Pad("SpeedButton55", 456, 112, S("+")),
        Pad("SpeedButton56", 480, 112, S("-")),
        Pad("SpeedButton57", 504, 112, S("*")),
        Pad("SpeedButton58", 528, 112, S("/")),
        Command("SpeedButton79", 392, 122, S("clear"), A::Clear, 41, S("reset"), A::Reset),
        // Q row
        Command("SpeedButton28", 8, 136, S("recall"), A::Recall, 37),
        Plain("SpeedButton14", 44, 136, S("Q")),
        Plain("SpeedButton15", 68, 136, S("W")),
        Plain("SpeedButton16", 92, 136, S("E")),
        Plain("SpeedButton17", 116, 136, S("R")),
        Plain("SpeedButton18", 140, 136, S("T")),
        Plain("SpeedButton19", 164, 136, S("Y")),
        Plain("SpeedButton20", 188, 136, S("U")),
        Plain("SpeedButton21", 212, 136, S("I")),
        Plain("SpeedButton22", 236, 136, S("O")),
        Plain("SpeedButton23", 260, 136, S("P")),
        Key("SpeedButton24", 284, 136, S("["), S("{")),
        Key("SpeedButton25", 308, 136, S("]"), S("}")),
        Key("SpeedButton26", 332, 136, S("\\"), S("|")),
        Pad("SpeedButton59", 456, 136, S("7")),
        Pad("SpeedButton60", 480, 136, S("8")),
        Pad("SpeedButton61", 504, 136, S("9")),
        Pad("SpeedButton62", 528, 136, S("=")),
        Command("SpeedButton74", 392, 153, S("DEF"), A::Def, 41),
        // A row
        Command("SpeedButton53", 8, 160, S("copy"), A::Copy, 43, S("paste"), A::Paste),
        Plain("SpeedButton29", 50, 160, S("A")),
        Plain("SpeedButton30", 74, 160, S("S")),
        Plain("SpeedButton31", 98, 160, S("D")),
        Plain("SpeedButton32", 122, 160, S("F")),
        Plain("SpeedButton33", 146, 160, S("G")),
        Plain("SpeedButton34", 170, 160, S("H")),
        Plain("SpeedButton35", 194, 160, S("J")),
        Plain("SpeedButton36", 218, 160, S("K")),
        Plain("SpeedButton37", 242, 160, S("L")),
        Key("SpeedButton38", 266, 160, S(";"), S(":")),
        Key("SpeedButton39", 290, 160, S("'"), S("\"")),
        Enter("SpeedButton40", 314, 160, S("enter"), 43, KeySize),
        Pad("SpeedButton63", 456, 160, S("4")),
        Pad("SpeedButton64", 480, 160, S("5")),
        Pad("SpeedButton65", 504, 160, S("6")),
        Enter("SpeedButton66", 528, 160, S("ent"), KeySize, 73),
        // Z row
        Command("SpeedButton52", 8, 184, S("shift"), A::Shift, 55),
        Plain("SpeedButton41", 62, 184, S("Z")),
        Plain("SpeedButton42", 86, 184, S("X")),
        Plain("SpeedButton43", 110, 184, S("C")),
        Plain("SpeedButton44", 134, 184, S("V")),
        Plain("SpeedButton45", 158, 184, S("B")),
        Plain("SpeedButton46", 182, 184, S("N")),
        Plain("SpeedButton47", 206, 184, S("M")),
        Key("SpeedButton48", 230, 184, S(","), S("<")),
        Key("SpeedButton49", 254, 184, S("."), S(">")),
        Key("SpeedButton50", 278, 184, S("/"), S("?")),
        Command("SpeedButton51", 302, 184, S("shift"), A::Shift, 55),
        Command("SpeedButton78", 400, 184, UpArrowCaption, A::Up),
        Pad("SpeedButton67", 456, 184, S("1")),
        Pad("SpeedButton68", 480, 184, S("2")),
        Pad("SpeedButton69", 504, 184, S("3")),
        // Space bar row
        Plain("SpeedButton54", 93, 208, S(" "), 177),
        Command("SpeedButton75", 376, 208, LeftArrowCaption, A::Left),
        Command("SpeedButton76", 400, 208, DownArrowCaption, A::Down),
        Command("SpeedButton77", 424, 208, RightArrowCaption, A::Right),
        Pad("SpeedButton71", 456, 208, S("0"), 49),
        Pad("SpeedButton72", 504, 208, S(".")),
    };
    return keys;
}

// Sizes are written out in full here, as these buttons do not share KeySize. The array size must
// match the entries, as in KeyTable.
const std::array<RKeyDef, 6>& ButtonTable() {
    static const std::array<RKeyDef, 6> buttons = {
        Button("SpeedButton70", QRect(520, 8, 33, 25), S("OFF"), A::Off, RKeyRole::Power),
        Button("SpeedButton73", QRect(520, 32, 33, 25), S("HIDE"), A::Hide, RKeyRole::Window),
        Button("SpeedButton83", QRect(433, 73, 41, 19), S("array"), A::ArrayDialog,
               RKeyRole::Small),
        // The configuration button shows a picture instead of a caption.
        Button("SpeedButton81", QRect(480, 73, 19, 19), S(), A::Configuration, RKeyRole::Small,
               S("Configuration")),
        Button("SpeedButton80", QRect(498, 73, 19, 19), S("!"), A::ErrorDetail, RKeyRole::Small,
               S("Error detail")),
        Button("SpeedButton82", QRect(523, 73, 19, 19), S("?"), A::Manual, RKeyRole::Small,
               S("User Manual")),
    };
    return buttons;
}

} // namespace

// The span does not own the keys; it stays valid because the table behind it is a static.
std::span<const RKeyDef> CalculatorKeys() {
    return KeyTable();
}

std::span<const RKeyDef> WindowButtons() {
    return ButtonTable();
}

// Compares whole captions, so "DEF" or "7" comes back unchanged. An empty caption also comes back
// empty: for the configuration button the only words in the table are its tip.
QString AccessibleKeyName(const QString& caption) {
    if (caption == LeftArrowCaption)
        return QStringLiteral("Left");
    if (caption == RightArrowCaption)
        return QStringLiteral("Right");
    if (caption == UpArrowCaption)
        return QStringLiteral("Up");
    if (caption == DownArrowCaption)
        return QStringLiteral("Down");
    if (caption == QStringLiteral(" "))
        return QStringLiteral("Space");
    return caption;
}
