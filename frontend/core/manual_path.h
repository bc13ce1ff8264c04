#pragma once

#include <QString>

// The user manual "ZT_Manual.PDF": next to the executable in a build, in the documentation
// folder of the installation prefix (../share/doc/zt9/ from the executable) once installed.
// The path of the first that exists, or an empty text.
QString ManualPath();

// Where an installed manual belongs, whether it is there or not.
QString InstalledManualPath();
