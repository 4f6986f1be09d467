#include "metadata/SettingsBridge.h"

#include "coretal/EditionMarker.h"

// The device-brand flags follow the edition's brand: a build of the Quentar
// brand offers the Halvik devices, any other build the Ostrel devices. The
// registry settings that may add further brands ("Show...DevicesIn...") and the
// slice-count overrides are registry values, which the viewer edition does not
// read, so they count as unset here.

bool IsQuentarEditionRunning()
{
    return IsQuentarVariant();
}

bool IsDeviceBrandShown(TDeviceBrand brand)
{
    const bool quentar = IsQuentarVariant();
    switch (brand)
    {
    case dbOstrel: return !quentar;
    case dbHalvik: return quentar;
    case dbLomvar:
    case dbVendral: return false;
    }
    return false;
}

int GetSliceThicknessOverride(int)
{
    return 0;
}
