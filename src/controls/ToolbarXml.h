#pragma once
// The toolbar and menu documents of the main window: the layout documents
// (which toolbars and menus exist and what is on them), the toolbar placement
// document (where each toolbar sits, matched by caption) and the menu-bar
// placement. Reading and writing only; building the widgets is the toolbar
// container's job.

#include "coretal/XmlTreeNode.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TRQIniWrapper;

// Button styles of the toolbar layout.
enum TRQToolButtonStyle : std::int8_t {
    rqtbsNormal = 0,
    rqtbsCheck = 1,
    rqtbsSeparator = 2,
    rqtbsColorSelect = 3,
    rqtbsWidthSelect = 4,
    rqtbsMultiAction = 5,
    rqtbsMultiSelect = 6,
    rqtbsGridSelect = 7,
};

// Entry types of the menu layout.
enum TRQMenuItemType : std::int8_t {
    rqmtAction = 0,
    rqmtSeparator = 1,
    rqmtSubmenu = 2,
    rqmtWindowMenu = 3,
    rqmtLanguageMenu = 4,
    rqmtToolbarMenu = 5,
    rqmtGridSizeMenu = 6,
};

constexpr int kToolButtonTextCount = 10;

struct TRQToolButtonInfo {
    std::string ActionName;
    std::int8_t Style = 0;
    bool Visible = true;
    // Style 6: the list action's name first; style 5: the ten item texts.
    std::array<std::string, kToolButtonTextCount> Texts;
    // Style 7 only.
    int DefaultWidth = 0;
    int DefaultHeight = 0;
    int MaxWidth = 0;
    int MaxHeight = 0;
    int MinSelection = 0;
    int MaxSelection = 0;
};

struct TRQToolbarInfo {
    std::string Caption;
    bool Visible = false;
    std::uint8_t Docking = 0;  // 0 floating, 1 left, 2 right, 3 top, 4 bottom
    int FloatLeft = 0;
    int FloatTop = 0;
    int FloatWidth = 0;
    int DockRow = 0;
    int DockPos = 0;
    std::vector<TRQToolButtonInfo> Buttons;
};

// Where a toolbar sits, as the placement document stores it.
struct TRQToolbarPlacement {
    bool Visible = false;
    int Docking = 0;
    int FloatLeft = 0;
    int FloatTop = 0;
    int FloatWidth = 0;
    int DockPos = 0;
    int DockRow = 0;
};

// The menu bar's three settings.
struct TRQMenuBarPlacement {
    int Docking = 3;
    int DockPos = 0;
    int DockRow = 0;
};

// Parses a document; an empty or broken text gives an empty tree (never null).
CSafePtr<CXmlTreeNode> ParseToolbarXml(const std::string& text);

// The text of the first child element of that name; empty when missing.
std::string ChildText(const CXmlTreeNode& node, const std::string& name);
// The child's text as a decimal integer (after trimming when asked); the
// default when the child is missing or its text is no integer.
int ChildInteger(const CXmlTreeNode& node, const std::string& name, int defaultValue, bool trim = false);
// The low 8 bits of an integer, as a signed value (Style and Type).
std::int8_t LowSignedByte(int value);

// Reads a Button element; false when it is not named Button (after trimming).
bool GetButtonInfo(const CXmlTreeNode& button, TRQToolButtonInfo& info);
// Reads a layout Toolbar element with its placement element (may be null);
// false when the layout element is not named Toolbar (after trimming).
bool GetToolbarInfo(const CXmlTreeNode& layout, const CXmlTreeNode* placement, TRQToolbarInfo& info);
// The last Toolbar child of the placement root whose Caption equals the caption
// ignoring letter case; null when none.
tXmlTreeNodePtr FindToolbarPlacement(const CXmlTreeNode& placementRoot, const std::string& caption);

// Writes a placement into a Toolbar element: Visible, Docking, FloatLeft,
// FloatTop, FloatWidth, DockPos, DockRow, each child created when missing; the
// element is marked modified only where a value changes. Nothing happens (and
// false) when the element is not named Toolbar.
bool SaveToolbarSettings(CXmlTreeNode& element, const TRQToolbarPlacement& placement);

// The menu-bar settings in the section (defaults Docking 3, DockPos 0,
// DockRow 0); WriteMenuBarPlacement writes the three integers.
TRQMenuBarPlacement ReadMenuBarPlacement(TRQIniWrapper& settings, const std::string& section);
bool WriteMenuBarPlacement(TRQIniWrapper& settings, const std::string& section, const TRQMenuBarPlacement& placement);
// Index of the dock a menu-bar Docking value names (low 8 bits: 1 left 0,
// 2 right 1, 3 top 2, 4 bottom 3; anything else top 2).
int MenuBarDockIndex(int docking);

// The menu entry type of an Item element (low 8 bits of Type, default 0).
int MenuItemType(const CXmlTreeNode& item);
