#pragma once
// The navigator tool component: holds the whole navigator state (image
// navigator, projection positions, slices), keeps it while its window is
// closed, gives all of it to the window when the window opens and every
// later change at once, and turns what the user does in the window into
// events for the container. Its settings are the window placements per kind
// of content and the slice drawing flags.

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "settings/ControlTypes.h"
#include "coretal/SafePtr.h"
#include "settings/SettingSaver.h"
#include "volume/MeasurementCalculator.h"
#include "metadata/SliceScoutInfo.h"
#include "container/OptionsEvents.h"
#include "shell/FormStatePort.h"
#include "shell/ToolWindowPorts.h"
#include "volume/ScoutWindowModel.h"

class CImage;
class QLabel;
class QWidget;
class TRQNavigatorPanel;
class TRQScoutForm;
class TRQScoutDialog;

// The slice navigator the window shows in slice mode. The scout hands it
// its state and hears back through its events; the window owns the widget.
class IRQScoutSliceNavigator {
public:
    virtual ~IRQScoutSliceNavigator() = default;
    virtual QWidget* Widget() = 0;
    // The navigator image, the slice count and where the slices lie on it.
    virtual void SetScoutInfo(const TZQMSliceScoutInfo& info) = 0;
    virtual void SetActiveSlice(int index) = 0;
    virtual int GetActiveSlice() const = 0;
    virtual void SetVisibleSliceRange(int first, int last) = 0;
    virtual void SetSliceAngles(const std::vector<std::string>& angles) = 0;
    virtual void SetArea(int area) = 0;
    virtual void SetSelectRange(int minimum, int maximum) = 0;
    virtual void SetThickness(int slices, double millimetres) = 0;
    virtual void SetAcceptedSlices(const std::vector<bool>& accepted) = 0;
    virtual void SetHideUnacceptedSlices(bool hide) = 0;
    virtual void SetShowFlags(bool measurements, bool bookmarks, bool locks) = 0;
    virtual void SetMarkers(const std::vector<std::pair<int, std::uint32_t>>& markers) = 0;
    virtual void SetMeasureMode(bool measure) = 0;
    // The unit of the measurements it shows (0 millimetres, 1 inch).
    virtual void SetMeasurementUnit(int unit) { (void)unit; }
    // The scout image's size (0 x 0 without) and the strip below it.
    virtual void GetContentSize(int& width, int& height, int& strip) const = 0;
    // (active location type, changed by the user)
    std::function<void(int, bool)> OnSliceChange;
    std::function<void(int)> OnSliceChangeEnd;
    std::function<void(bool measurements, bool bookmarks, bool locks)> OnShowFlagsChangedByUser;
    // The user's 3D-measurement work on the navigator, in navigator units.
    std::function<void(const std::string& guid, TPoint start, TPoint end)> OnAdd3DMeasurement;
    std::function<void(const std::string& guid)> OnChangeActive3DMeasurement;
    std::function<void(const std::string& guid, TPoint start, TPoint end)> OnMove3DMeasurement;
    std::function<void(const std::string& guid, const TZQMRectPosMarker& position)> OnMove3DMeasurementText;
    std::function<void(const std::string& guid)> OnEdit3DMeasurementText;
};

class TRQScout : public IRQNavigator, public IRQNavigatorState, public IRQMeasurementUnitTarget {
public:
    // owner: the main window the tool window stays over (may be null).
    TRQScout(QWidget* owner, TRQSettingSaverPtr saver, const std::string& settingsPath);
    ~TRQScout() override;

    // Makes the slice navigator of a new window (null: the window shows the
    // empty text in slice mode).
    static std::function<std::unique_ptr<IRQScoutSliceNavigator>()>& SliceNavigatorFactory();

    // The viewer's configuration: mode, translated titles, background.
    void Configure();
    // The titles and the empty text in the present language.
    void Retranslate();

    // ---- IRQComponent / IRQToolWindow ----
    void LoadSettings() override;
    bool LoadScoutSettings();
    bool SaveScoutSettings();
    void SetVisible(bool visible) override;
    bool GetVisible() const override;

    // ---- IRQNavigator ----
    Mode GetMode() const override { return static_cast<Mode>(Mode_); }
    int GetActiveProjIndex() const override { return ActiveProjIndex; }
    int GetActiveSlice() const override { return ActiveSlice; }
    void GetSliceViewAreaTopLeft(int& x, int& y) const override;
    TRQSlicePosition GetSlicePosition() const override { return ActiveLocation; }
    void SetMeasureToolMode(bool measure) override;

    // ---- IRQNavigatorState ----
    void SetNavigatorMode(int mode) override;
    int GetNavigatorMode() const override { return Mode_; }
    void SetNavigatorEnabled(bool enabled) override;
    bool GetNavigatorEnabled() const override { return Enabled; }
    void SetProjImageCount(int count) override;
    void SetImage(const CSafePtr<CImage>& image) override;
    void SetImageSize(int width, int height) override;
    void SetVisibleRect(const TRQImageRect& rect) override;
    void SetActiveSlice(int index) override;
    void SetActiveProjIndex(int index) override;
    void Refresh() override;
    void SetSliceLockFlags(const std::vector<bool>& flags) override;
    void SetSliceScoutInfo(const TRQSliceScoutRecord& info) override;
    void SetVisibleSliceRange(int first, int last) override;
    void SetSliceSelectRange(int minimum, int maximum) override;
    void SetSliceAngles(const std::vector<std::string>& angles, const std::vector<std::string>& offsetAngles) override;
    void ClearSliceMarkers() override;
    void SetSliceMarker(int index, int value) override;
    void SetSliceFlags(const std::vector<int>& flags) override;
    void SetSliceViewArea(int area) override;
    void SetProjViewArea(int area) override;
    void SetProjectionAngle(double angle) override;
    void SetSliceThicknessValue(int value) override;
    void SetPhysicalSliceThickness(double value) override;
    void Set3DMeasurements(const std::vector<TRQ3DMeasurementRecord>& list) override;
    void SetProjectionValues(const std::vector<int>& values) override;
    bool GetShowSliceMeasurements() const override { return Flags.ShowSliceMeasurements; }
    bool GetShowSliceLocks() const override { return Flags.ShowSliceLocks; }
    bool GetShowSliceBookmarks() const override { return Flags.ShowSliceBookmarks; }

    // ---- the component's own operations ----
    void SetNavigationScoutTitle(const std::string& title);
    void SetProjectionScoutTitle(const std::string& title);
    void SetSliceScoutTitle(const std::string& title);
    void SetEmptyNavigatorTitle(const std::string& title);
    void SetProjectionBackground(std::uint32_t colour);
    void SetHideUnacceptedSlices(bool hide);
    // The unit of the slice navigator's measurements (0 millimetres, 1
    // inch; other values are ignored).
    void SetMeasurementUnit(int unit) override;
    int GetMeasurementUnit() const { return MeasurementUnit; }
    void SetNavigatorViewArea(const TRect& area);
    void AddSliceMarker(int slice, std::uint32_t colour);
    // clNone (0x1FFFFFFF) removes every marker.
    void RemoveSliceMarkers(std::uint32_t colour);
    void SetShowAngleViewer(bool show);
    bool GetShowAngleViewer() const { return ShowAngleViewer; }

    int GetProjImageCount() const { return ProjImageCount; }
    int GetNavigatorKind() const { return NavigatorKind; }
    const TRect& GetNavigatorViewArea() const { return NavigatorViewArea; }
    const TRQScoutPlacements& GetPlacements() const { return Placements; }
    const TRQSizeInfo& GetDialogPlacement() const;
    const std::vector<std::pair<int, std::uint32_t>>& GetMarkers() const { return Markers; }
    bool GetHideUnacceptedSlices() const { return HideUnacceptedSlices; }
    int GetSliceCount() const { return SliceCount; }

    // The open window and its image navigator and empty text (null while
    // closed).
    TRQScoutForm* Form() const;
    QWidget* Window() const;
    TRQNavigatorPanel* Panel() const;
    QLabel* EmptyText() const;

private:
    friend class TRQScoutDialog;
    bool CreateForm();
    void FillForm(TRQScoutForm* form);
    void ConnectForm(TRQScoutForm* form);
    void UpdateDialogPlacement();
    void FormPlacementChanged();
    void ForwardSliceState();
    IRQScoutSliceNavigator* Slice() const { return SliceNavigator.get(); }

    std::unique_ptr<TRQScoutDialog> Dialog;
    QPointer<QWidget> Owner;
    TRQSettingSaverPtr Saver;
    std::string SettingsPath;
    bool Creating = false;

    bool Enabled = false;
    TRQScoutMode Mode_ = ::smClear;
    bool MeasureMode = false;
    int MeasurementUnit = 0;
    std::string NavigationScoutTitle, ProjectionScoutTitle, SliceScoutTitle, EmptyNavigatorTitle;
    bool ShowAngleViewer = false;
    CSafePtr<CImage> NavigatorImage;
    int NavigatorImageWidth = 0, NavigatorImageHeight = 0;
    TRect NavigatorViewArea;
    int ProjViewArea = 0;
    int ProjImageCount = 5;
    int ActiveProjIndex = -1;
    float ProjectionAngle = 0.0f;
    std::uint32_t ProjectionBackground = 0xFFFFFF;
    std::vector<int> ProjectionStates;
    int SliceViewArea = 0;
    int SliceCount = 0;
    CSafePtr<CImage> SliceScoutImage;
    TRQSliceScoutRecord SliceGeometry;
    int ActiveSlice = -1;
    TRQSlicePosition ActiveLocation;
    int FirstVisibleSlice = -1, LastVisibleSlice = -1;
    std::vector<std::string> SliceAngles, OffsetSliceAngles;
    int MinSliceSelectIndex = 0, MaxSliceSelectIndex = 0;
    int SliceThicknessValue = 1;
    double PhysicalSliceThickness = 0.0;
    std::vector<bool> SliceLocks;
    std::vector<bool> AcceptedSlices;
    bool HideUnacceptedSlices = true;
    TRQScoutFlags Flags;
    std::vector<std::pair<int, std::uint32_t>> Markers;
    std::vector<TRQ3DMeasurementRecord> Measurements3D;
    TRQScoutPlacements Placements;
    int NavigatorKind = 0;

    // The slice navigator of the open window.
    std::unique_ptr<IRQScoutSliceNavigator> SliceNavigator;
};
