#pragma once

class QListWidget;

// A list of the dialogs worked from the keyboard as a screen reader follows it.
//
// Qt makes a line current the moment the list takes the focus, and tells assistive technology
// of the list's focus after the line's, so Orca names the list and never the line; the first
// Down then goes past that line, and in a list of one line it says nothing at all. Here:
// - a list entered without a current line keeps none: Orca names the list and its size;
// - the first arrow key makes a line current, the first with Down, the last with Up, without
//   selecting it, and its name is read; Space then selects it, and Orca says "selected";
// - a list entered with a current line names that line after the list.
// Qt 6.4's accessibility bridge has no selection interface for Orca to ask what is selected.
void LetArrowKeysPickTheLine(QListWidget& list);
