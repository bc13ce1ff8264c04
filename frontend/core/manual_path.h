#pragma once

#include <QString>

// The user manual "ZT_Manual.PDF": next to the executable in a build, in the program's data
// folder of the installation prefix (../share/zt9/ from the executable) once installed. The
// documentation folder only links to it there: minimal systems drop /usr/share/doc.
// The path of the first that exists, or an empty text.
QString ManualPath();

// Where an installed manual belongs, whether it is there or not.
QString InstalledManualPath();
