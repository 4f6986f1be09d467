#pragma once
// Draws a reduced or enlarged copy of an image's frames into another image of
// 8-bit samples (grey one byte, or colour three bytes per pixel).

class CImage;

// Draws all frames of source into target, the whole source scaled to fit.
// With rowsReversed the source's rows are read bottom up: what it looked
// like before its rows were flipped is drawn.
void ResampleImageToFit(CImage* source, const unsigned char* lut, CImage* target, bool rowsReversed = false);

// Draws frame `frame` (all frames when negative) of source into the target frame
// of the same index, showing the region centred on (centreX, centreY) at zoom
// (1.0: the whole source fits). drawnWidth/drawnHeight receive the drawn size.
void ResampleFrames(CImage* source, int frame, const unsigned char* lut, double zoom, unsigned centreX,
                    unsigned centreY, CImage* target, unsigned& drawnWidth, unsigned& drawnHeight,
                    bool rowsReversed = false);

#include <cstdint>
#include <vector>

// ResampleImageToFit for a 16-bit grey frame drawn through a table into an
// 8-bit grey target of one frame, fed row by row in any order, so that a pass
// that goes over the rows anyway (counting a histogram, flipping them) draws
// the reduced copy while each row is in the caches. The same boxes, samples
// and means as ResampleImageToFit, and the same bytes.
class CGrey16FitResampler {
public:
    CGrey16FitResampler(unsigned sourceWidth, unsigned sourceHeight, unsigned targetWidth, unsigned targetHeight);
    // Row y of the picture as drawn (sourceWidth values); each row once.
    void AddRow(const std::uint16_t* row, unsigned y);
    // Every row the boxes sample was added once: writes the means through
    // lut (which holds an entry for every value of the frame) into target,
    // as ResampleImageToFit(source, lut, target) does; else false, with
    // nothing written.
    bool Finish(const unsigned char* lut, CImage* target) const;

private:
    struct Column {
        unsigned X0 = 0, X1 = 0, Samples = 0;
        bool Skipped = false;
    };
    struct TargetRow {
        bool Drawn = false;  // the box lies in the source
        unsigned SampledRows = 0;
        unsigned Added = 0;  // sampled rows added so far
        int Buffer = -1;     // the row of Buffers summing them, while some are missing
    };
    unsigned SourceWidth = 0, SourceHeight = 0, TargetWidth = 0, TargetHeight = 0;
    unsigned Stride = 1;
    unsigned Offset = 0;  // target rows above the drawn ones
    bool Valid = false;
    std::vector<Column> Columns;
    // The source columns the boxes sample, BoxPlaces a box (the most any
    // box samples); a box that samples fewer names the source width for
    // the rest, where each row of column sums holds a zero.
    unsigned BoxPlaces = 0;
    std::vector<unsigned> SampledX;
    std::vector<TargetRow> Rows;
    // The target rows that sample source row y: RowTargets[RowStart[y] ..
    // RowStart[y + 1]).
    std::vector<unsigned> RowStart;
    std::vector<unsigned> RowTargets;
    std::vector<std::uint32_t> Sums;  // per target row and column
    // Column sums of the sampled rows of the target rows still open, one
    // source row each; the rows free for another target row.
    std::vector<std::uint32_t> Buffers;
    std::vector<int> FreeBuffers;
    std::vector<unsigned char> Seen;  // per source row
};
