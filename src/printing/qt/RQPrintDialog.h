#pragma once
// The print dialog component: holds the print settings text and the page
// options, and runs one print request at a time: Initialize creates the print
// editor, AddImage fills it, Execute shows it modally and frees it. DICOM
// film leaves through its five DICOM events.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "container/OptionsEvents.h"
#include "printing/RQBitmap.h"
#include "shell/DicomPrintPorts.h"
#include "shell/RoutinePorts.h"
#include "shell/ShellPorts.h"

enum TRQPrintMode { PM_WINDOWS_PRINT_MODE = 0, PM_DICOM_PRINT_MODE = 1 };

class TRQPrintDialog;

// The editor as the component drives it.
class IRQPrintEditor {
public:
    virtual ~IRQPrintEditor() = default;
    virtual bool AddImage(const TRQBitmapPtr& image) = 0;
    virtual void SelectImageById(const std::string& guid) = 0;
    virtual void SetInitialPaperSize(double width, double height) = 0;
    virtual void SetMaxDicomBitmapSize(int width, int height) = 0;
    virtual void SetUseReqImageSize(bool use) = 0;
    // Closes the page setup dialog when it is open; true when it existed.
    virtual bool CloseSetupDialog() = 0;
    // Runs modally; true when it closed with OK.
    virtual bool RunModal() = 0;
    // Ends the modal run (as Cancel).
    virtual void CloseEditor() = 0;
};

class TRQPrintDialog : public IRQComponent,
                       public IRQPrintDialog,
                       public IRQPrintDialogDicomEvents,
                       public IRQPrintOptions {
public:
    using TEditorFactory = std::function<std::unique_ptr<IRQPrintEditor>(TRQPrintDialog& component)>;

    // settingsPath: section of the editor's placements and per-modality
    // defaults (empty: none are kept). The default factory makes the print
    // editor window.
    explicit TRQPrintDialog(const std::string& settingsPath = std::string(), TEditorFactory factory = nullptr);
    ~TRQPrintDialog() override;

    // ---- properties ----
    TRQPrintMode PrintMode = PM_WINDOWS_PRINT_MODE;
    std::string DictionaryName = "Dictiontest";
    std::string PracticeName;
    std::string MeasurementUnit;
    std::string PaperOrientation = "Portrait";
    std::string SettingsPath;
    unsigned TopColor = 0x808080;
    unsigned BottomColor = 0x808080;
    TRQToothNumberSystem ToothNumberSystem{};
    unsigned BackGroundColor = 0xFFFFFF;
    int MaxDICOMBitmapWidth = 4095;
    int MaxDICOMBitmapHeight = 4095;
    bool UseReqImageSize = false;

    std::string GetSettingsXml() const { return SettingsXml; }
    void SetSettingsXml(const std::string& xml) { SettingsXml = xml; }
    bool GetTouchPanelMode() const { return TouchPanelMode; }
    void SetTouchPanelMode(bool on) { TouchPanelMode = on; }
    void SetUseReqImageSize(bool use) { UseReqImageSize = use; }
    // Bounded to the largest bitmap the DICOM print front end accepts.
    void SetMaxDICOMBitmapSize(int width, int height);
    double InitialPaperWidth() const { return PaperWidth; }
    double InitialPaperHeight() const { return PaperHeight; }

    // ---- a print request ----
    bool InitializeRequest();
    bool AddImage(const TRQBitmapPtr& image);
    // Records the picture of the image windows as a print record.
    bool AddImage(const TRQPrintBitmap& picture) override;
    void SetActiveImage(const std::string& guid) override;
    void SetInitialDICOMPaperSize(double width, double height) override;
    bool Execute() override;
    bool Abort();
    void HandleErrorMessage(TRQError& error);

    // IRQPrintDialog
    void SetPrintMode(int mode) override { PrintMode = mode == 1 ? PM_DICOM_PRINT_MODE : PM_WINDOWS_PRINT_MODE; }
    void Initialize() override { InitializeRequest(); }

    // IRQPrintOptions
    void SetPracticeName(const std::string& name) override { PracticeName = name; }
    void SetMeasurementUnit(const std::string& unit) override { MeasurementUnit = unit; }
    void SetBackGroundColor(int color) override { BackGroundColor = static_cast<unsigned>(color) & 0xFFFFFF; }
    void SetToothNumberSystem(TRQToothNumberSystem system) override { ToothNumberSystem = system; }
    void SetTopColor(int color) override { TopColor = static_cast<unsigned>(color) & 0xFFFFFF; }
    void SetBottomColor(int color) override { BottomColor = static_cast<unsigned>(color) & 0xFFFFFF; }

    // Whether a print request is open, and whether the editor shows.
    bool HasEditor() const;
    bool IsShowing() const;

private:
    TEditorFactory Factory;
    std::string SettingsXml;
    bool TouchPanelMode = false;
    double PaperWidth = 210.0;
    double PaperHeight = 297.0;
    mutable std::mutex Lock;
    std::unique_ptr<IRQPrintEditor> Editor;
    bool Showing = false;
};

// Installs the drawing of the page over Qt and makes a component.
std::unique_ptr<TRQPrintDialog> MakeQtPrintDialog(const std::string& settingsPath);
