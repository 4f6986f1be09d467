// The steps of the print editor's scenarios: its tool bar's fields found on
// the screen, the page printed to a PDF file through the printer dialog, and
// the PDF's first page read back with pdftoppm.
#pragma once

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace desktop {

// The print editor's window title.
constexpr const char* kEditor = "Print Editor";

// The white input fields of the editor's tool bar (zoom box, scale box), in
// root coordinates, from left to right.
std::vector<Rect> ToolbarFields(const Shot& editor);
// The white fields on row y of the editor's shot (40 to 160 pixels wide, and
// white 8 rows further down), from left to right: a line 1 pixel high in
// each, 4 rows below y, in root coordinates.
std::vector<Rect> WhiteFieldsOnRow(const Shot& editor, int y);

// With the print editor open: its Ctrl+P, "Output file" (Alt+F) set to the
// path, Return; waits until the file is written in full.
testing::AssertionResult PrintEditorToPdf(Viewer& viewer, const std::string& pdf);

// Whether pdftoppm (poppler-utils) runs.
bool HavePdfToPpm();
// The first page of the PDF at 100 dots per inch, read back with pdftoppm
// (a shot with the area at (0, 0); empty when it cannot be read).
Shot PdfPage(const std::string& pdf, const std::string& folder);
// Bounding box of the pixels of the page that are not near white.
Rect PrintedBox(const Shot& page);

}  // namespace desktop
