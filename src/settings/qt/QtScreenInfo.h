#pragma once
// The screens of the desktop as placement fitting sees them, read from
// QGuiApplication's screens at each call.

#include "settings/SizeInfo.h"

class CQtScreenInfo : public IRQScreenInfo {
public:
    std::vector<Monitor> GetMonitors() const override;
    int GetScreenWidth() const override;
    int GetScreenHeight() const override;
};
