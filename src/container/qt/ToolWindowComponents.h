#pragma once
// The tool windows that the container creates for the viewer, bound to the
// ports the container and the shell use: the image controller (the "Image
// control" window over the active image's look-up table), the isodensity
// pseudo-colour controller, the navigator window over the active image and
// the colour-map container. Each adapter keeps the behaviour in the view
// classes it wraps and only translates between their events and the ports.

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "container/OptionsEvents.h"
#include "settings/SettingSaver.h"
#include "settings/SizeInfo.h"
#include "shell/FormStatePort.h"
#include "shell/ToolWindowPorts.h"

class QLabel;
class QMainWindow;
class QWidget;
class TRQColorMapContainer;
class TRQImageController;
class TRQNavigatorPanel;
class TRQNavigatorPanelHolder;
class TRQPseudoController;
class TRQImageToolSelector;

// The "Image control" window: brightness, contrast, gamma, histogram with the
// LUT curve and the presets of the active image.
class TRQImageControllerComponent : public IRQImageController,
                                    public IRQImageInterfaceUser,
                                    public IRQImageControllerState,
                                    public IRQMouseSensitivity,
                                    public IRQHistogramScale {
public:
    // owner: the main window the tool window stays over (may be null);
    // settingsPath: the section of the window's placement in the program
    // settings (the container's "ImageController\" section).
    TRQImageControllerComponent(QWidget* owner, const std::string& settingsPath);
    ~TRQImageControllerComponent() override;

    void SetVisible(bool visible) override;
    bool GetVisible() const override;
    bool GetLogarithmicHistogramScale() const override;
    void SetImageInterface(TRQCustomImageInterface* face) override;
    TRQCustomImageInterface* GetImageInterface() const override;
    void SetControllerEnabled(bool enabled) override;
    void SetLimitHistogramPeakValueCount(int count) override;
    void SetLimitHistogramLeftEndValueCount(int count) override;
    void SetLimitHistogramRightEndValueCount(int count) override;
    void SetMouseSensitivity(double value) override;
    void SetLogarithmicHistogramScale(bool value) override;

    TRQImageController& Controller() const { return *Impl; }

private:
    std::unique_ptr<TRQImageController> Impl;
};

// The image tool selector: the program's choice of mouse tool (pan, zoom,
// colour pick, contrast and brightness) and the active document's display.
// It starts with no tool, without zooming by the mouse wheel and with the
// zoom rate 1.3, and follows the mouse-sensitivity option. The document
// windows' views run the tools on their displays themselves.
class TRQImageToolzComponent : public IRQImageToolz, public IRQImageStubUser, public IRQMouseSensitivity {
public:
    TRQImageToolzComponent();
    ~TRQImageToolzComponent() override;

    void SetActiveTool(TRQToolzTool tool) override;
    TRQToolzTool GetActiveTool() const override;
    void SetImageStubInterface(TRQImageStubInterface* stub) override;
    void SetMouseSensitivity(double value) override;

    TRQImageToolSelector& Selector() const { return *Impl; }
    TRQImageStubInterface* GetActiveDisplay() const { return ActiveStub; }

private:
    std::unique_ptr<TRQImageToolSelector> Impl;
    TRQImageStubInterface* ActiveStub = nullptr;
};

// The isodensity colouring window: shown while the colour-pick tool is
// active, it sets the colour, transparency and width of the active image's
// pseudo-colour window. The main window owns the dock it lives in.
class TRQPseudoControllerComponent : public IRQToolWindow, public IRQImageInterfaceUser {
public:
    TRQPseudoControllerComponent(QMainWindow* owner, const std::string& settingsPath);
    ~TRQPseudoControllerComponent() override;

    void LoadSettings() override;
    void SetVisible(bool visible) override;
    bool GetVisible() const override;
    void SetImageInterface(TRQCustomImageInterface* face) override;
    TRQCustomImageInterface* GetImageInterface() const override;

    // The window's caption and hints in the present language.
    void UpdateTranslations();

    TRQPseudoController* Controller() const;

private:
    QPointer<TRQPseudoController> Impl;
};

// The navigator window: a small picture of the active single image or stack
// image with the rectangle of the part its window shows; dragging the
// rectangle moves the window's view. Projection and slice navigation belong
// to the tomography windows, which this build does not have: in those modes
// the window shows no picture.
class TRQNavigatorWindow : public IRQNavigator, public IRQNavigatorState {
public:
    // saver and settingsPath: where the window placements are kept
    // ("Settings\Scout" through the container's setting saver).
    TRQNavigatorWindow(QWidget* owner, TRQSettingSaverPtr saver, const std::string& settingsPath);
    ~TRQNavigatorWindow() override;

    // IRQComponent / IRQToolWindow
    void LoadSettings() override;
    void SetVisible(bool visible) override;
    bool GetVisible() const override;

    // IRQNavigator
    Mode GetMode() const override { return static_cast<Mode>(CurrentMode); }
    int GetActiveProjIndex() const override { return ActiveProjIndex; }
    int GetActiveSlice() const override { return ActiveSlice; }
    void GetSliceViewAreaTopLeft(int& x, int& y) const override;
    TRQSlicePosition GetSlicePosition() const override { return TRQSlicePosition(); }
    void SetMeasureToolMode(bool measure) override { MeasureToolMode = measure; }

    // IRQNavigatorState
    void SetNavigatorMode(int mode) override;
    int GetNavigatorMode() const override { return CurrentMode; }
    void SetNavigatorEnabled(bool enabled) override;
    bool GetNavigatorEnabled() const override { return Enabled; }
    void SetProjImageCount(int count) override;
    void SetImage(const CSafePtr<CImage>& image) override;
    void SetImageSize(int width, int height) override;
    void SetVisibleRect(const TRQImageRect& rect) override;
    void SetActiveSlice(int index) override { ActiveSlice = index; }
    void SetActiveProjIndex(int index) override { ActiveProjIndex = index; }
    void Refresh() override;
    void SetSliceLockFlags(const std::vector<bool>&) override {}
    void SetSliceScoutInfo(const TRQSliceScoutRecord&) override {}
    void SetVisibleSliceRange(int, int) override {}
    void SetSliceSelectRange(int, int) override {}
    void SetSliceAngles(const std::vector<std::string>&, const std::vector<std::string>&) override {}
    void ClearSliceMarkers() override {}
    void SetSliceMarker(int, int) override {}
    void SetSliceFlags(const std::vector<int>&) override {}
    void SetSliceViewArea(int) override {}
    void SetProjViewArea(int) override {}
    void SetProjectionAngle(double) override {}
    void SetSliceThicknessValue(int) override {}
    void SetPhysicalSliceThickness(double) override {}
    void Set3DMeasurements(const std::vector<TRQ3DMeasurementRecord>&) override {}
    void SetProjectionValues(const std::vector<int>&) override {}

    // The window's title and empty-window text in the present language.
    void Retranslate() { UpdateContent(); }

    QWidget* Window() const;
    TRQNavigatorPanel* Panel() const;
    QLabel* EmptyText() const;
    bool GetMeasureToolMode() const { return MeasureToolMode; }

    // The window's title of a mode and whether it shows the picture.
    static std::string TitleOfMode(int mode);

private:
    friend class TRQNavigatorWindowFilter;
    void UpdateContent();
    // The placement slot of the present mode and image (0 empty, 1..5 the
    // navigator by image type, 6 projection, 7 slice).
    int PlacementSlot() const;
    void ApplyPlacement();
    // After a change of slot while the window shows: a slot the user never
    // placed the window in takes the window's present place, so that the
    // window stays where the user put it; a placed slot is applied.
    void FollowSlotChange();
    // A slot the user never placed the window in takes the window's last place.
    void AdoptLastPlaceIfUnplaced();
    void RecordPlacement();
    void SaveSettings();
    void WindowShown();
    void WindowClosed();

    TRQSettingSaverPtr Saver;
    std::string SettingsPath;
    QPointer<QWidget> Frame;
    TRQNavigatorPanelHolder* Holder = nullptr;
    QPointer<TRQNavigatorPanel> NavigatorPanel;
    QPointer<QLabel> Empty;
    QObject* Filter = nullptr;
    int CurrentMode = smClear;
    bool Enabled = false;
    bool Visible = false;
    bool ChangingVisibility = false;
    bool MeasureToolMode = false;
    int ProjImageCount = 5;
    int ActiveProjIndex = -1;
    int ActiveSlice = -1;
    CSafePtr<CImage> NavigatorImage;
    int NavigatorKind = 0;
    std::vector<TRQSizeInfo> Placements;
    // Slots in which the user moved or sized the window during this run.
    std::vector<bool> UserPlaced;
    // Where the window was last (shown, moved or hidden), whatever the slot.
    bool HasLastPlace = false;
    int LastLeft = 0;
    int LastTop = 0;
};

// The colour maps of the settings, by name and by position.
class TRQColorMapContainerComponent : public IRQColorMapContainer, public IRQColorMapList {
public:
    TRQColorMapContainerComponent();
    ~TRQColorMapContainerComponent() override;

    bool LoadColorMaps(const std::string& section) override;
    std::vector<std::string> GetColorMapNames() const override;
    CSafePtr<CColorMap> GetColorMap(int index) const override;
    int GetColorMapCount() const override;
    TColorMapPtr GetColorMapAt(int index) const override;

private:
    std::unique_ptr<TRQColorMapContainer> Maps;
};
