#pragma once

#include <QFont>
#include <QStringList>

// The faces of the program's texts: the keys' captions, the display's strip and the dialogs.
// Each list names the face the look was made for first, then Debian's faces of the same role,
// then the generic family; a font made of it carries the role's style hint as the last resort,
// so that the layout keeps its proportions where only DejaVu is installed.
const QStringList& SansFamilies();      // Tahoma
const QStringList& MonospaceFamilies(); // Consolas
const QStringList& ListFamilies();      // the MS Gothic face, a monospaced one

// A font of those families with that style hint, at the application's default size.
QFont FontOfFamilies(const QStringList& families, QFont::StyleHint hint);
