#pragma once
// The cursor table: the program's own cursors under their numbers
// (6666 ... 6674) beside the standard shapes.

#include "controls/CustomCursors.h"

#include <QCursor>

// Loads the custom cursors from the controls' resources into the table (again
// when called again); the main window calls it before any image window opens.
void LoadCustomCursors();
// Puts one custom cursor into the table from the controls' resources, unless
// it is there already; whether the table holds it then.
bool LoadCustomCursor(TCursor number);
// Whether LoadCustomCursors has filled the table.
bool CustomCursorsLoaded();
// The cursor of a number: a loaded custom cursor, or the standard shape
// (crDefault and unknown numbers: the arrow).
QCursor CursorFromNumber(TCursor number);
