#pragma once
// Small value types of the document interface. They are the document folder's
// own, so that its headers can sit beside the settings' and the controls'
// point and rectangle types in one translation unit.

struct TRQFormPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TRQFormPoint&) const = default;
};

// Left, top, right and bottom; for frames and margins these are widths.
struct TRQFormRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRQFormRect&) const = default;
};
