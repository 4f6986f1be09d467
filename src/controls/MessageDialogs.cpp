/*
 * Turns a button set and measured text sizes into what a message box needs: the buttons in order,
 * the default and cancel buttons, and the geometry. The tables are indexed by button, and
 * LayoutMessageBox expects the caption sizes in the order MessageButtonsInOrder gives. The last
 * two functions test and order device groups.
 */
#include "controls/MessageDialogs.h"

#include <algorithm>

const std::array<const char*, kMsgDlgButtonCount> kMsgDlgButtonCaptions = {
    "Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "No to All", "Yes to All", "Help",
};

// Must follow the order of TMsgDlgBtn, like the captions above; Help answers mrNone.
const std::array<int, kMsgDlgButtonCount> kMsgDlgModalResults = {
    mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone,
};

const char* MessageDialogCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return "Warning";
    case mtError:
        return "Error";
    case mtInformation:
        return "Information";
    case mtConfirmation:
        return "Confirm";
    default:
        return "";
    }
}

TMsgDlgBtn DefaultMessageButton(TMsgDlgButtons buttons)
{
    if (HasButton(buttons, mbOK))
        return mbOK;
    if (HasButton(buttons, mbYes))
        return mbYes;
    return mbRetry;
}

TMsgDlgBtn CancelMessageButton(TMsgDlgButtons buttons)
{
    if (HasButton(buttons, mbCancel))
        return mbCancel;
    if (HasButton(buttons, mbNo))
        return mbNo;
    return mbOK;
}

std::vector<TMsgDlgBtn> MessageButtonsInOrder(TMsgDlgButtons buttons)
{
    std::vector<TMsgDlgBtn> result;
    for (int i = 0; i < kMsgDlgButtonCount; ++i)
        if (HasButton(buttons, static_cast<TMsgDlgBtn>(i)))
            result.push_back(static_cast<TMsgDlgBtn>(i));
    return result;
}

TRQMessageBoxLayout LayoutMessageBox(const TRQMessageBoxMetrics& metrics)
{
    TRQMessageBoxLayout layout;
    layout.MaxWidth = static_cast<int>(0.66 * metrics.WorkAreaWidth);
    layout.ButtonWidth = 60;
    layout.ButtonHeight = 24;
    // The widest caption sets the width of all buttons, with 8 pixels to spare and at least 60.
    for (int width : metrics.CaptionWidths)
        layout.ButtonWidth = std::max(layout.ButtonWidth, width + 8);
    for (int height : metrics.CaptionHeights)
        layout.ButtonHeight = std::max(layout.ButtonHeight, height + 8);
    const int n = static_cast<int>(metrics.CaptionWidths.size());
    layout.GroupWidth = n > 0 ? n * layout.ButtonWidth + (n - 1) * 10 : 0;
    // 42 is the label's shift from 12 to 54 beside an icon. Text 300 wide with an icon gives
    // content 342, client width 366 and a label of 366 - 54 - 12 = 300, unless the button group is
    // wider or MaxWidth cuts it.
    const int content = std::max(metrics.HasIcon ? metrics.TextWidth + 42 : metrics.TextWidth, layout.GroupWidth);
    // The floor of 200 is applied last, so it wins even over a smaller MaxWidth.
    layout.ClientWidth = std::max(200, std::min(layout.MaxWidth, content + 24));
    layout.LabelLeft = metrics.HasIcon ? 54 : 12;
    layout.LabelMaxWidth = layout.ClientWidth - layout.LabelLeft - 12;
    layout.IconBottom = metrics.HasIcon ? 44 : 0;
    return layout;
}

bool AnyDeviceFlagged(const TRQDeviceGroup& group)
{
    return std::any_of(group.Devices.begin(), group.Devices.end(), [](const TRQDeviceInfo& d) { return d.Flag; });
}

bool CompareDeviceGroups(const TRQDeviceGroup& left, const TRQDeviceGroup& right)
{
    // Two groups without devices are equivalent: neither sorts before the other.
    if (left.Devices.empty())
        return !right.Devices.empty();
    return !right.Devices.empty() && left.Devices.front().OrderNumber < right.Devices.front().OrderNumber;
}
