#pragma once
// The print editor's scale box: reading a typed scale (a number or a ratio
// a:b), the list it offers (base factors, "Fit to Slot" in the grid layout,
// then the scales recently typed for the image's modality below a
// separator) and the bookkeeping of those typed scales.

#include <string>
#include <vector>

// The line between the base factors and the typed scales.
inline constexpr const char* kScaleSeparator = "--------------";
// How many typed scales a modality keeps.
inline constexpr int kAddedScaleCount = 3;

// A scale as the box shows it: plain number text with at most three decimals.
std::string ScaleToText(double scale);

// Reads a scale text: fitToSlot (the translated "Fit to Slot") reads 0; a:b
// reads b / a (either decimal separator); a plain number reads as itself and
// a text that is no number as 0. A ratio with a part that is no number reads
// 1.0 and sets *invalid.
double ParseScaleText(const std::string& text, const std::string& fitToSlot, bool* invalid = nullptr);

// The box's items: the base factors (each read as a number and written as
// ScaleToText; the five built-in ones when there are none), "Fit to Slot" in
// the grid layout, and when typed scales exist the separator followed by
// them in ascending order of their values.
std::vector<std::string> ScaleBoxItems(const std::vector<std::string>& baseFactors, bool gridLayout,
                                       const std::string& fitToSlot, const std::vector<std::string>& addedScales);

// Whether an item of the box reads (by ParseScaleText) to exactly the value.
bool ScaleBoxHasValue(const std::vector<std::string>& items, double value, const std::string& fitToSlot);

// The typed scales after typing a new one: it goes in front, the list keeps
// its first three.
std::vector<std::string> AddTypedScale(std::vector<std::string> addedScales, const std::string& typed);

// Settings keys below the print dialog's settings path:
// "AddScale\<modality>\scale<n>" with the modality as it is, and
// "Scale\<modality>" with its blanks and parentheses removed. A modality that
// cannot stand as a name of the settings document is reduced to letters,
// digits and '_' in both.
std::string AddedScaleKey(const std::string& modality, int n);
std::string ModalityScaleKey(const std::string& modality);
// The keys as earlier versions wrote them (the modality reduced to letters,
// digits and '_' in both), read where the keys above hold nothing.
std::string EarlierAddedScaleKey(const std::string& modality, int n);
std::string EarlierModalityScaleKey(const std::string& modality);
// The check mark of an information item for a modality:
// "CheckList\<modality>\<item name>" with blanks and parentheses removed
// (a part that then cannot stand as a name of the settings document is
// reduced to letters, digits and '_'); and the key earlier versions wrote
// (both parts reduced so), read where the first holds nothing.
std::string CheckListKey(const std::string& modality, const std::string& itemName);
std::string EarlierCheckListKey(const std::string& modality, const std::string& itemName);
