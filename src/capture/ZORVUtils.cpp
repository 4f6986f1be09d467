/*
 * Maps device type numbers to capture kinds under two edition flags, which are copied at
 * construction. Each test in the mapping table requires its flag, so a type whose flag is off gets
 * no kind.
 */
#include "capture/ZORVUtils.h"

#include <memory>

#include "settings/AppInfo.h"

TRQZORVUtils::TRQZORVUtils()
    : ShowOstrelDevices(GetRQAppInfo().ShowOstrelDevices), ShowHalvikDevices(GetRQAppInfo().ShowHalvikDevices)
{
}

bool TRQZORVUtils::IsVQDVJDDevice(int type) const
{
    return ShowOstrelDevices && (type == 2 || type == 3 || (type >= 7 && type <= 10));
}

bool TRQZORVUtils::IsMorrantDDevice(int type) const
{
    return ShowHalvikDevices && (type == 5 || type == 6 || type == 13 || type == 14);
}

// Takes the first matching test of the table. With ShowOstrelDevices on, type 16 fails the first
// four tests and gives kind 4. Kind 0 is also a real result, so only the return value tells a
// match from none.
bool TRQZORVUtils::DeviceTypeToCaptureDevice(int type, int& kind) const
{
    struct sTest {
        bool (TRQZORVUtils::*Test)(int) const;
        int Kind;
    };
    static const sTest tests[] = {
        {&TRQZORVUtils::IsZentaDevice, 1},       {&TRQZORVUtils::IsVQDVJDDevice, 0},
        {&TRQZORVUtils::IsSmallZentaMDevice, 2}, {&TRQZORVUtils::IsLargeZentaMDevice, 3},
        {&TRQZORVUtils::IsSmallFlarixDevice, 4}, {&TRQZORVUtils::IsLargeFlarixDevice, 5},
        {&TRQZORVUtils::IsSmallPiloDevice, 6},   {&TRQZORVUtils::IsLargePiloDevice, 7},
        {&TRQZORVUtils::IsMorrantDDevice, 21},
    };
    for (const sTest& t : tests) {
        if ((this->*t.Test)(type)) {
            kind = t.Kind;
            return true;
        }
    }
    kind = 0;
    return false;
}

TRQZORVUtils* GetDefaultRQZORVUtils()
{
    static std::unique_ptr<TRQZORVUtils> instance;
    if (!instance) {
        instance = std::make_unique<TRQZORVUtils>();
    }
    return instance.get();
}
