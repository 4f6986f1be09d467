// The steps that open the unknown patient's tomography export from the
// image dialog: its "Volumetric Tomography" row, offered where the
// machine-wide switch for the maker's devices is set, is the dialog's last
// row, the projection series on its left and the reconstruction on its right.
#pragma once

#include "ViewerSteps.h"

#include <gtest/gtest.h>

#include <vector>

namespace desktop {

// Sets the machine-wide switch that offers the maker's devices and with them
// the tomography row of the image dialog (before the program starts).
void OfferTomographyRow(Viewer& viewer);

// Starts on the sample folder, opens the unknown patient and double-clicks
// the VT study's projection series or its reconstruction; waits for the
// image dialog to close.
testing::AssertionResult OpenVTStudy(Viewer& viewer, bool reconstruction);

// The tool windows that come up over the document area with a document
// window (the Image control and the navigators), with their frames.
std::vector<Rect> ToolWindowMasks(Viewer& viewer);

// What covers the document area outside the tool windows: the new document
// window, at the area's top-left corner or at the place its kind opens at
// (a series window at its cascade place). Waits until it is at least
// minSide pixels wide and high; its box then (or when the patience ran out).
Rect WindowAtAreaCorner(Viewer& viewer, int minSide);

// Maximises that window by its title-bar button: clicked once two looks at
// the corner agree on the window's box; a click after which the area has not
// changed and the window still stands at the same box is given again, up to
// the patience. box: the window's box before it was maximised.
testing::AssertionResult MaximiseWindowAtAreaCorner(Viewer& viewer, int minSide, Rect& box);

}  // namespace desktop
