#pragma once
// Classification of the device-communication library's device type numbers:
// the sensor family, whether this edition serves it, and the capture device
// kind it is captured as.

class TRQZORVUtils {
public:
    // The edition flags; by default those of the application information.
    TRQZORVUtils();
    TRQZORVUtils(bool showOstrelDevices, bool showHalvikDevices)
        : ShowOstrelDevices(showOstrelDevices), ShowHalvikDevices(showHalvikDevices)
    {
    }

    bool IsZentaMDevice(int type) const { return type == 11 || type == 12; }
    bool IsFlarixDevice(int type) const { return type == 16 || type == 17; }
    bool IsPiloDevice(int type) const { return type == 18 || type == 19; }

    bool IsZentaDevice(int type) const { return ShowOstrelDevices && type == 1; }
    bool IsVQDVJDDevice(int type) const;
    bool IsSmallZentaMDevice(int type) const { return ShowOstrelDevices && type == 11; }
    bool IsLargeZentaMDevice(int type) const { return ShowOstrelDevices && type == 12; }
    bool IsSmallFlarixDevice(int type) const { return ShowOstrelDevices && type == 16; }
    bool IsLargeFlarixDevice(int type) const { return ShowOstrelDevices && type == 17; }
    bool IsServedFlarixDevice(int type) const { return ShowOstrelDevices && IsFlarixDevice(type); }
    bool IsSmallPiloDevice(int type) const { return ShowHalvikDevices && type == 18; }
    bool IsLargePiloDevice(int type) const { return ShowHalvikDevices && type == 19; }
    bool IsServedPiloDevice(int type) const { return ShowHalvikDevices && IsPiloDevice(type); }
    bool IsMorrantDDevice(int type) const;

    // The capture device kind of a type; false (kind 0) when none.
    bool DeviceTypeToCaptureDevice(int type, int& kind) const;

    bool ShowOstrelDevices = false;
    bool ShowHalvikDevices = false;
};

// The program's shared instance, made on the first call.
TRQZORVUtils* GetDefaultRQZORVUtils();
