// The largest size a window may be dragged to, from the settings' screen
// information (kept apart from the control types, whose point type differs).
#pragma once

void GetMaxTrackSize(int& width, int& height);
