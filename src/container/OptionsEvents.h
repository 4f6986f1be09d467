#pragma once
// What the options dialog hands to the rest of the program when its
// settings change: one copy of every option some component uses, and the
// small receiving ports of the components that take them. A component that
// does not implement its port is passed over.

#include <array>
#include <string>
#include <vector>

#include "metadata/ToothTable.h"

// The options the components use, as the options dialog holds them.
struct TRQOptionsSnapshot {
    // Display.
    bool GradientColor = false;
    int TopColor = 0;
    int BottomColor = 0;
    int SingleColor = 0;
    bool ShowLogo = false;
    int PrintBackgroundColor = 0;
    // Measuring (0 millimetre, 1 inch) and tooth numbering.
    int MeasurementUnit = 0;
    bool AmericanTeethNumbers = false;
    // Forms (view modes: 0 matrix, 1 stack; stack image mode: 0 single,
    // 1 stack).
    bool OpenFMSIntraInLargeSize = false;
    bool TileCapturedIntraoral = false;
    bool BypassSaveDialogs = false;
    bool OpenPanMaximized = false;
    int ProjSeriesViewMode = 0;
    int ProjSeriesMatrixCols = 2;
    int ProjSeriesMatrixRows = 2;
    int RecoSeriesViewMode = 0;
    int RecoSeriesMatrixCols = 3;
    int RecoSeriesMatrixRows = 3;
    int StackImageViewMode = 0;
    bool CalcBrightnessFromContrast = false;
    // Database (delete kind: 0 delete, 1 hide).
    bool ShowHiddenRecords = false;
    int DeleteKind = 0;
    int MaxPatientsWithSearch = 500;
    bool AllowDuplicateDeletedPatientID = true;
    // Toolbar.
    bool ShowLaunchButton = false;
    bool ShowStackImageViewModeButton = false;
    bool QuickImportEnabled = false;
    bool QuickExportEnabled = false;
    // Patient editor.
    bool AllowThirdPartyIDEditing = false;
    // Image tools.
    double CBSensitivity = 1.0;
    bool UseLogarithmicHistogramScale = false;
    // DICOM.
    std::string ClinicName;
    std::string DcmAnonymizeTags;
    // Sensors (time-out limits in minutes).
    bool MirrorLateralCeph = false;
    bool MirrorPAAPCeph = false;
    int SmallSensorBinning = 1;
    int LargeSensorBinning = 1;
    int ZentaIntegrationTime = 0;
    int ZentaTimeoutLimit = 0;
    int FlarixIntegrationTime = 0;
    int FlarixTimeoutLimit = 0;
    bool FlarixHighQualityEnabled = false;
    int PiloIntegrationTime = 0;
    int PiloTimeoutLimit = 0;
    bool PiloHighQualityEnabled = false;
    // Quick export: create patient folder, type, normal format, DICOM
    // format, auto delete; then the export flags patient data, patient name,
    // patient ID, image date and time, exposure data, tooth numbering.
    std::string QuickExportPath;
    std::array<unsigned char, 5> QuickExportSettings{};
    std::array<bool, 6> ExportFlags{};
    // The rows of the image dialog, as the option text.
    std::string ImageDialogRows;
};

// The tooth numbering the components are given.
inline TRQToothNumberSystem ToothNumberSystemOf(const TRQOptionsSnapshot& options)
{
    return options.AmericanTeethNumbers ? rqtnAmi : rqtnEuro;
}

// One reconstruction program as the options dialog lists it.
struct TRQOptionsRecoProgram {
    std::string Guid;
    std::string Name;
};

// A reconstruction program record that can name itself.
class IRQRecoProgramDescription {
public:
    virtual ~IRQRecoProgramDescription() = default;
    virtual std::string GetGuidText() const = 0;
    virtual std::string GetProgramName() const = 0;
};

// The document area's background and logo.
class IRQMDIBackground {
public:
    virtual ~IRQMDIBackground() = default;
    virtual void SetTopColor(int color) = 0;
    virtual void SetBottomColor(int color) = 0;
    virtual void SetShowLogo(bool value) = 0;
};

class IRQPatientEditorOptions {
public:
    virtual ~IRQPatientEditorOptions() = default;
    virtual void SetAllowThirdPartyIDEditing(bool value) = 0;
};

// The save dialog and the image dialog number teeth; the image dialog also
// shows image groups singly or stacked.
class IRQToothNumbering {
public:
    virtual ~IRQToothNumbering() = default;
    virtual void SetToothNumberSystem(TRQToothNumberSystem system) = 0;
};

class IRQStackViewOptions {
public:
    virtual ~IRQStackViewOptions() = default;
    virtual void SetStackImageViewMode(int mode) = 0;
};

// The image controller and the image tools follow the mouse sensitivity;
// the controller also the histogram scale.
class IRQMouseSensitivity {
public:
    virtual ~IRQMouseSensitivity() = default;
    virtual void SetMouseSensitivity(double value) = 0;
};

class IRQHistogramScale {
public:
    virtual ~IRQHistogramScale() = default;
    virtual void SetLogarithmicHistogramScale(bool value) = 0;
};

class IRQMeasurementUnitTarget {
public:
    virtual ~IRQMeasurementUnitTarget() = default;
    virtual void SetMeasurementUnit(int unit) = 0;
};

// The status view's tooth numbering.
class IRQNumberSystemTarget {
public:
    virtual ~IRQNumberSystemTarget() = default;
    virtual void SetNumberSystem(TRQToothNumberSystem system) = 0;
};

// The print dialog's page options.
class IRQPrintOptions {
public:
    virtual ~IRQPrintOptions() = default;
    virtual void SetPracticeName(const std::string& name) = 0;
    // "0" millimetre, "1" inch.
    virtual void SetMeasurementUnit(const std::string& unit) = 0;
    virtual void SetBackGroundColor(int color) = 0;
    virtual void SetToothNumberSystem(TRQToothNumberSystem system) = 0;
    virtual void SetTopColor(int color) = 0;
    virtual void SetBottomColor(int color) = 0;
};

// The file manager's quick export.
class IRQQuickExportOptions {
public:
    virtual ~IRQQuickExportOptions() = default;
    virtual void SetQuickExportPath(const std::string& path) = 0;
    virtual void SetQuickExportSettings(const std::array<unsigned char, 5>& settings) = 0;
    virtual void SetExportFlags(const std::array<bool, 6>& flags) = 0;
};
