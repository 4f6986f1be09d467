#pragma once
// The window of a projection series while it captures: as large as the
// document area allows, and no wider than the window's aspect ratio asks.

#include "documents/DocumentTypes.h"
#include "settings/SizeInfo.h"

// The parent's client area less the window frame on each side; when that
// area is wider than aspectRatio (width over height) allows at its height,
// the width is narrowed to it; the frame is added back. The result stands
// at (0, 0) and is maximized. A ratio that is not positive narrows nothing.
TRQSizeInfo ZQMCaptureAreaSizeInfo(int parentWidth, int parentHeight, const TRQFormRect& frame, double aspectRatio);
