#pragma once
// The reconstruction viewer's slice-angle adjuster in this build: the volume
// panel's adjuster, laid over the viewer, where the volume tools are built
// and the platform can show OpenGL widgets.

// Makes every reconstruction viewer of the program create the volume
// panel's adjuster when it can be shown; false (nothing installed) in a
// build without it.
bool InstallSliceAngleAdjusterCreator();
