#pragma once
// The value types of the program's settings store: the enumerations its
// stored values take, the quick import and export records, the image kinds of
// the image dialog's rows and the reconstruction program list.

#include "metadata/ImageEnums.h"
#include "metadata/Set.h"
#include "metadata/XrayModality.h"
#include "settings/FileFormatManager.h"
#include "settings/Point.h"

#include <cstdint>
#include <string>
#include <vector>

// The form Execute shows.
enum TRQOptionsDialogMode : int {
    rqomSettings = 0,
    rqomImageDefaults = 1,
    rqomZentaSettings = 2,
    rqomFlarixSettings = 3,
    rqomPiloSettings = 4,
};

enum TRQRefreshButtonType : std::uint8_t { rbtStart = 0, rbtAbort = 1 };
enum TRQModeSelection : std::uint8_t { rqmsNormal = 0, rqmsDICOM = 1, rqmsAutoSelect = 2 };
enum TRQPatInfoShownOnTitle : std::uint8_t {
    rqpisotNone = 0,
    rqpisotNameOnly = 1,
    rqpisotNameAndSocSec = 2,
    rqpisotNameAndPatID = 3,
    rqpisotNameAndPatIdBridge = 4,
};
enum TRQIgnoreImgBorderStyle : std::uint8_t { rqibNever = 0, rqibAutomatic = 1, rqibAlways = 2 };
enum TRQImageViewerMode : std::uint8_t { rqivmMatrix = 0, rqivmStack = 1 };
enum TRQStackImageViewMode : std::uint8_t { rqsivmSingle = 0, rqsivmStack = 1 };
enum TRQDeleteKind : std::uint8_t { rqdkDelete = 0, rqdkHide = 1 };

// The image kinds of the image dialog's rows.
enum TRQImageObjectType : std::uint8_t {
    rqioPanorama = 0,
    rqioCephalo = 1,
    rqioIntra = 2,
    rqioFMS = 3,
    rqioPhoto = 4,
    rqioVT = 5,
    rqioCBCTVolume = 6,
};
using TRQImageObjectTypes = Set<TRQImageObjectType, 0, 6>;
TRQImageObjectTypes AllImageObjectTypes();

// The measurement unit as stored (0 millimetre, 1 inch).
constexpr int kMeasurementUnitMillimeter = 0;
constexpr int kMeasurementUnitInch = 1;

// Quick import limits: the unit of the age limit is 0 second, 1 minute,
// 2 hour; of the size limits 0 kB, 1 MB.
struct TRQQuickImportTimeLimitInfo {
    bool Enabled = false;
    int Value = 0;
    std::uint8_t Unit = 0;
    bool operator==(const TRQQuickImportTimeLimitInfo&) const = default;
    // Whether the two date-times (days) lie within the limit, in whole
    // milliseconds either way; Enabled is the caller's test.
    bool IsWithin(double now, double then) const
    {
        const double days = now > then ? now - then : then - now;
        // A microsecond more keeps a whole millisecond from falling short
        // through the day fraction's rounding.
        const auto span = static_cast<std::int64_t>(days * 86400000.0 + 0.001);
        const std::int64_t factor = Unit == 0 ? 1000 : Unit == 1 ? 60000 : Unit == 2 ? 3600000 : 0;
        return span <= static_cast<std::int64_t>(Value) * factor;
    }
};
struct TRQQuickImportSizeLimitInfo {
    int Value = 0;
    std::uint8_t Unit = 0;
    bool operator==(const TRQQuickImportSizeLimitInfo&) const = default;
    // The bound in bytes (0 for an unknown unit).
    std::int64_t GetBytes() const
    {
        return Unit == 0 ? static_cast<std::int64_t>(Value) * 1024
               : Unit == 1 ? static_cast<std::int64_t>(Value) * 1024 * 1024
                           : 0;
    }
};
enum TRQQuickImportAutoDeleteType : std::uint8_t { rqiadNever = 0, rqiadAfterImport = 1 };
enum TRQQuickExportType : std::uint8_t { rqqetRawData = 0, rqqetEntireImage = 1, rqqetDicom = 2 };
enum TRQQuickExportAutoDeleteType : std::uint8_t {
    rqeadNever = 0,
    rqeadPatientClose = 1,
    rqeadAppClose = 2,
    rqeadAppStart = 3,
};

// Which information is written into exported images.
struct TRQExportImageData {
    bool PatientData = false;
    bool PatientName = true;
    bool PatientID = true;
    bool ImageDateTime = true;
    bool ExposureData = true;
    bool ToothNumbering = true;
    bool operator==(const TRQExportImageData&) const = default;
};

// One reconstruction program offered by the owner.
struct TRQOptionsDialogRecoProgramInfo {
    std::string Guid;
    std::string Name;
};
using TRQOptionsDialogRecoProgramInfoVector = std::vector<TRQOptionsDialogRecoProgramInfo>;

// Look-up-table presets (0 linear, 1 logarithmic, 2 to 4 equalisation high,
// medium, low) and the automatic image operations (0 to 17).
using TRQImagePresetType = int;
constexpr int kImagePresetCount = 5;
using TRQImageAutoOperation = int;
constexpr int kAutoOperationCount = 18;
