#pragma once
// The components of this build: fills the container's creator table with
// the dialogs and tool windows that exist. A component without a creator
// stays null and is skipped wherever it would be used.

struct TRQComponentCreators;

void FillViewerCreators(TRQComponentCreators& creators);
