#pragma once

#include <QString>
#include <QStringList>

// The user manual "ZT_Manual.PDF": next to the executable in a build, in the program's data
// folder of the installation prefix (../share/zt9/ from the executable) once installed. The
// documentation folder only links to it there: minimal systems drop /usr/share/doc.
// The path of the first that exists, or an empty text.
QString ManualPath();

// Where an installed manual belongs, whether it is there or not.
QString InstalledManualPath();

// The places ManualPath looks, in its order.
QStringList ManualPlaces();

// What the manual key tells the user when the manual does not open: "Manual.PDF open error",
// then what went wrong and what to do. path is the manual that the desktop could not open,
// for want of a PDF viewer; an empty path means that no manual was found, and the message
// names the places it was looked for.
QString ManualOpenErrorMessage(const QString& path);
