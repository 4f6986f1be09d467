#pragma once
// The rules of the progress dialog that need no window: the caption of its
// one button and the placement every progress window of the process shares.

#include <string>

// "Cancel" while the work runs (position below the maximum), "OK" at the end
// (translated).
bool ProgressAtEnd(int position, int maximum);
std::string ProgressButtonCaption(int position, int maximum);

// The placement the next progress window opens at: the place and size where
// the last one was closed or resized. Shared by the whole process.
struct TRQProgressPlacement {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};
bool GetRememberedProgressPlacement(TRQProgressPlacement& placement);
void RememberProgressPlacement(const TRQProgressPlacement& placement);
// Forgets the placement (as at program start).
void ForgetProgressPlacement();
