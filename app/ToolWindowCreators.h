#pragma once
// The tool windows of the viewer: the image controller, the isodensity
// pseudo-colour controller, the navigator and the colour maps, created in the
// container through its creator table.

struct TRQComponentCreators;

void FillToolWindowCreators(TRQComponentCreators& creators);
