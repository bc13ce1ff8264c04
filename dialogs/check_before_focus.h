#pragma once

class QAbstractButton;

// Qt answers the mnemonic of a check box or a radio button by giving it the focus at once and
// checking it a moment later. A screen reader reads the button when the focus arrives, so it
// reads the state the button is leaving, and Orca then ignores the change of a radio button
// that Space did not make. Installed on such a button, this checks it first and then gives
// it the focus, so what is read is the state the mnemonic chose.
void CheckBeforeFocus(QAbstractButton& button);
