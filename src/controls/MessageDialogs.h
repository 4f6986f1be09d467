#pragma once
// The rules of the program's message boxes that need no screen: dialog types
// and buttons with their captions and answers, the default and cancel
// buttons, the box's geometry from measured text sizes, and the device-group
// records shown by the device dialogs.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum TMsgDlgType : int { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

enum TMsgDlgBtn : int {
    mbYes = 0,
    mbNo = 1,
    mbOK = 2,
    mbCancel = 3,
    mbAbort = 4,
    mbRetry = 5,
    mbIgnore = 6,
    mbAll = 7,
    mbNoToAll = 8,
    mbYesToAll = 9,
    mbHelp = 10,
};
inline constexpr int kMsgDlgButtonCount = 11;

// A set of buttons: bit i for button i.
using TMsgDlgButtons = std::uint32_t;
constexpr TMsgDlgButtons ButtonBit(TMsgDlgBtn button) { return 1u << static_cast<unsigned>(button); }
inline constexpr TMsgDlgButtons mbYesNo = (1u << mbYes) | (1u << mbNo);
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYesNo | (1u << mbCancel);
inline constexpr TMsgDlgButtons mbOKCancel = (1u << mbOK) | (1u << mbCancel);
inline constexpr TMsgDlgButtons mbAbortRetryIgnore = (1u << mbAbort) | (1u << mbRetry) | (1u << mbIgnore);

// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrAll = 8;
inline constexpr int mrNoToAll = 9;
inline constexpr int mrYesToAll = 10;

// Untranslated button captions and the answers of the buttons, by button.
extern const std::array<const char*, kMsgDlgButtonCount> kMsgDlgButtonCaptions;
extern const std::array<int, kMsgDlgButtonCount> kMsgDlgModalResults;
// Untranslated box caption of a type (empty for mtCustom, which takes the
// application's title).
const char* MessageDialogCaption(TMsgDlgType type);

inline bool HasButton(TMsgDlgButtons buttons, TMsgDlgBtn button) { return (buttons & ButtonBit(button)) != 0; }
// OK when shown, else Yes when shown, else Retry (shown or not).
TMsgDlgBtn DefaultMessageButton(TMsgDlgButtons buttons);
// Cancel when shown, else No when shown, else OK (which answers Esc only when shown).
TMsgDlgBtn CancelMessageButton(TMsgDlgButtons buttons);
// The buttons of the set in table order.
std::vector<TMsgDlgBtn> MessageButtonsInOrder(TMsgDlgButtons buttons);

// Geometry of a message box (client coordinates, pixels).
struct TRQMessageBoxMetrics {
    int WorkAreaWidth = 0;            // of the desktop; the screen's when unknown
    bool HasIcon = true;              // every type but mtCustom
    std::vector<int> CaptionWidths;   // text widths of the buttons' translated captions, in table order
    std::vector<int> CaptionHeights;  // their text heights
    int TextWidth = 0;                // widest line of the message (raised to a check box's / choices' width)
};

struct TRQMessageBoxLayout {
    int MaxWidth = 0;
    int ButtonWidth = 0;
    int ButtonHeight = 0;
    int GroupWidth = 0;
    int ClientWidth = 0;
    int LabelLeft = 0;
    int LabelTop = 12;
    int LabelMaxWidth = 0;
    int IconBottom = 0;  // 44 with an icon at (12, 12), else 0

    // After the label (or the check box / choices below it) has its height:
    // the buttons' top, their lefts and the client height.
    int ButtonTop(int contentBottom) const { return std::max(contentBottom, IconBottom) + 10; }
    int ButtonLeft(int index) const { return (ClientWidth - GroupWidth) / 2 + index * (ButtonWidth + 10); }
    int ClientHeight(int contentBottom) const { return ButtonTop(contentBottom) + ButtonHeight + 12; }
};

TRQMessageBoxLayout LayoutMessageBox(const TRQMessageBoxMetrics& metrics);

// Device groups of the device dialogs.
struct TRQDeviceInfo {
    std::int32_t Number = 0;
    std::int32_t OrderNumber = 0;  // sorts the groups
    std::string Name;
    bool Flag = false;  // the installation dialog takes it for an installed device
};

struct TRQDeviceGroup {
    std::int32_t Number = 0;
    std::string Name;
    std::vector<TRQDeviceInfo> Devices;
};

// Whether any device of the group is flagged.
bool AnyDeviceFlagged(const TRQDeviceGroup& group);
// Sort predicate (a strict weak order): groups without devices first, then by
// the order number of their first device.
bool CompareDeviceGroups(const TRQDeviceGroup& left, const TRQDeviceGroup& right);
