#pragma once

// Makes the calculator's window read as a frame, as application windows do, rather than as
// the filler Qt makes of a plain top-level widget: screen readers announce a window by its
// frame. Installed once, by the first window.
void InstallWindowAccessibility();
