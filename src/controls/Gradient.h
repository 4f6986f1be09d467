#pragma once
// Colour steps of the two-colour gradients that backgrounds are painted with.

#include <cstdint>

// Line k of n (0 for the first) of a gradient from start to end, colours as
// 0x00RRGGBB: each channel is the integer part of
// start + k * (end - start) / n, so the end colour itself is never reached on
// the last line. n of 0 or less gives the start colour.
std::uint32_t GradientLineColor(std::uint32_t startRgb, std::uint32_t endRgb, int k, int n);
