#pragma once
// The design data of the shared action list: 304 named actions in list order.

#include <vector>

struct TRQActionInfo {
    const char* Name;
    const char* Category;
    const char* Caption;
    const char* Hint;     // "short|long"; empty for none
    const char* ShortCut; // portable key text ("Shift+Ctrl+C"); empty for none
    bool Enabled;
    bool Checked;
    bool Visible;
};

const std::vector<TRQActionInfo>& GetActionTable();
