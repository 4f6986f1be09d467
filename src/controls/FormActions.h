#pragma once
// The set of actions a document form says are currently possible, and the
// names the menus and toolbars are enabled by.

#include <array>
#include <bitset>
#include <string>
#include <vector>

inline constexpr std::size_t kFormActionCount = 126;

// Bit i stands for entry i of kFormActionNames.
using TRQFormActions = std::bitset<kFormActionCount>;

// The action names of the form-action bits, in bit order.
extern const std::array<const char*, kFormActionCount> kFormActionNames;

// Appends the name of every set bit in bit order, then the linked names
// (ActionImageNotStored, ActionFilterAndChangeSharpening,
// ActionFilterAndChangeEdgeEnhance, ActionDICOMExportAnonymous,
// ActionResetSliceAngleAndChange, ActionApplyAndChangeImplantTool, the three
// further slice-sum thicknesses). False and nothing for a null list.
bool AddFormActionNames(std::vector<std::string>* list, TRQFormActions actions);
