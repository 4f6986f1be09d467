#pragma once
// The choices that the toolbar's selectors hand to their actions: packed grid
// sizes, line widths and their nearest index, the captions of the grid-size
// submenu and the check of a typed line width.

#include <cstdint>
#include <functional>
#include <string>

// columns << 16 | rows, each clamped to 0 … 65535. The value is a 32-bit tag;
// read it back unsigned (columns from 32768 on reach the sign bit).
std::uint32_t PackGridSize(int columns, int rows);
int GridSizeColumns(std::uint32_t packed);
int GridSizeRows(std::uint32_t packed);
// "3 x 3" for three columns and three rows.
std::string GridSizeCaption(std::uint32_t packed);
// Whether a grid size may be added (rows must stay below 65536, and neither
// count may be negative; columns above 65535 would not survive packing).
bool GridSizeAcceptable(int columns, int rows);

// The drawing line width of index 1 … 5.
using TRQLineWidthOf = std::function<int(int index)>;
// The registry's drawing line widths (the index itself where none is set).
int DrawingLineWidth(int index);
// The index 1 … 5 whose line width lies nearest to the width; the lower index
// on equal distances.
int GetClosestWidthIndex(int width, const TRQLineWidthOf& widthOf);

constexpr int kMinLineWidth = 1;
constexpr int kMaxLineWidth = 150;
// Whether the text of the line-width dialog is an integer from 1 to 150; the
// value goes to *width.
bool ParseLineWidthText(const std::string& text, int* width);
