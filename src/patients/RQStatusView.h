#pragma once
// The status view: a small stay-on-top tool window ("Status") holding one
// tooth map. The component keeps the checked teeth, the highlighted
// tomography areas and the map settings itself, so that they survive while
// the window is closed, and copies them into every window it creates. The
// window is made by a factory that the Qt layer fills; events of its tooth
// map reach the owner through the component's own events, with the
// component as sender.

#include <array>
#include <functional>
#include <string>

#include "container/OptionsEvents.h"
#include "container/PatientHandlerPorts.h"
#include "settings/ControlTypes.h"
#include "patients/RQToothMapModel.h"
#include "settings/IniWrapper.h"
#include "settings/RQError.h"
#include "settings/SizeInfo.h"
#include "shell/FormDialogPorts.h"
#include "shell/ShellPorts.h"

class QObject;
class TRQStatusView;

// The window as the component drives it; deleting it closes it (and saves
// its placement).
class IRQStatusViewWindow {
public:
    virtual ~IRQStatusViewWindow() = default;
    virtual bool IsShown() const = 0;
    // Placement settings: the section (with a trailing backslash), the store
    // and the translator's dictionary.
    virtual void SetSettingsPath(const std::string& path) = 0;
    virtual void SetSaveSettingsTo(TRQIniWrapperType store) = 0;
    virtual void SetDictionaryName(const std::string& name) = 0;
    // Reads the placement and takes its bounds.
    virtual void LoadSettings() = 0;
    virtual void ShowWindow() = 0;
    // The window's colour (and its tooth map's background).
    virtual void SetColor(TColor color) = 0;
    virtual void SetMinWidth(int value) = 0;
    virtual void SetMaxWidth(int value) = 0;
    virtual void SetMinHeight(int value) = 0;
    virtual void SetMaxHeight(int value) = 0;
    virtual void ForceToScreen() = 0;
    // Its tooth map.
    virtual void SetShowDescription(bool value) = 0;
    virtual void SetNumberSystem(TRQToothNumberSystem value) = 0;
    virtual void SetMapType(TRQToothMapType value) = 0;
    virtual TRQToothMapType GetMapType() const = 0;
    virtual void SetChecked(int tooth, bool value) = 0;
    virtual void SetHighlightVTArea(int area, bool value) = 0;
};

// Makes the window for its owner (the window reports back through the
// owner's ToothMapTypeChanged, ToothMapClosed, HandleErrorMessage and the
// Forward* operations); may raise.
using TRQStatusViewWindowFactory = std::function<IRQStatusViewWindow*(TRQStatusView& owner)>;

class TRQStatusView : public IRQToolWindow,
                      public IRQToothChart,
                      public IRQToothMapSource,
                      public IRQNumberSystemTarget {
public:
    TRQStatusView();
    ~TRQStatusView() override;
    TRQStatusView(const TRQStatusView&) = delete;
    TRQStatusView& operator=(const TRQStatusView&) = delete;

    TRQStatusViewWindowFactory WindowFactory;

    // Visibility: creates or deletes the window; failures are swallowed.
    void SetVisible(bool value) override;
    bool GetVisible() const override;

    bool GetChecked(int tooth);
    void SetChecked(int tooth, bool value) override;
    // Areas 1..14; 0 and other values are errors here.
    bool GetVTAreaHighlight(int area);
    void SetVTAreaHighlight(int area, bool value);

    bool GetShowDescription() const { return ShowDescription; }
    void SetShowDescription(bool value);
    TRQToothNumberSystem GetSystem() const { return System; }
    void SetNumberSystem(TRQToothNumberSystem value) override;
    TRQToothMapType GetMapType() const { return MapType; }
    void SetMapType(TRQToothMapType value);
    // IRQToothChart / IRQToothMapSource: child is the deciduous map.
    void SetMapType(bool child) override { SetMapType(child ? rqmtChild : rqmtAdult); }
    bool GetToothMapChild() const override { return MapType == rqmtChild; }
    TColor GetBackGroundColor() const { return BackGroundColor; }
    void SetBackGroundColor(TColor value);
    int GetMinWidth() const { return MinWidth; }
    void SetMinWidth(int value);
    int GetMaxWidth() const { return MaxWidth; }
    void SetMaxWidth(int value);
    int GetMinHeight() const { return MinHeight; }
    void SetMinHeight(int value);
    int GetMaxHeight() const { return MaxHeight; }
    void SetMaxHeight(int value);
    const std::string& GetSettingsPath() const { return SettingsPath; }
    void SetSettingsPath(const std::string& value);
    const std::string& GetDictionaryName() const { return DictionaryName; }
    void SetDictionaryName(const std::string& value);
    TRQIniWrapperType SaveSettingsTo = rqiwXml;

    // Moves an open window into the desktop's work area.
    void ForceToScreen();
    // To OnError (sender: the component) when set, else the error dialog.
    void HandleErrorMessage(TRQError& error);

    // The window's reports.
    // The user chose a map type in the window's menu.
    void ToothMapTypeChanged();
    // The user closed the window; it frees itself.
    void ToothMapClosed();
    // The tooth map's events, passed on with the component as sender.
    void ForwardMouseLeave();
    void ForwardMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void ForwardDragOver(QObject* source, int toothNumber, int quadrant, int x, int y, TRQDragState state,
                         bool& accept);
    void ForwardDragDrop(QObject* source, int toothNumber, int quadrant, int x, int y);

    IRQStatusViewWindow* GetWindow() const { return Window; }

    // Events (OnError and the visibility change are IRQComponent's and
    // IRQToolWindow's).
    std::function<void(void* sender)> OnMouseLeave;
    std::function<void(void* sender, TMouseButton button, TShiftState shift, int x, int y)> OnToothMapMouseDown;
    std::function<void(void* sender, QObject* source, int toothNumber, int quadrant, int x, int y,
                       TRQDragState state, bool& accept)>
        OnToothMapDragOver;
    std::function<void(void* sender, QObject* source, int toothNumber, int quadrant, int x, int y)>
        OnToothMapDragDrop;
    std::function<void(void* sender)> OnMapTypeChange;

    static constexpr const char* kComponent = "TRQStatusView";

private:
    void CreateForm();
    void DeleteFormA();
    void FireVisibilityChange();
    void Error(const std::string& message, const std::string& function, const std::string& details);

    std::array<bool, kToothCodeCount> CheckedTeeth = {};
    std::array<bool, kToothMapAreaCount> HighlightedAreas = {};
    bool ShowDescription = true;
    bool ChangingByCode = false;
    TRQToothMapType MapType = rqmtAdult;
    TColor BackGroundColor = kToothMapBackground;
    TRQToothNumberSystem System = rqtnEuro;
    IRQStatusViewWindow* Window = nullptr;
    std::string SettingsPath;
    std::string DictionaryName;
    int MinHeight = 50;
    int MaxHeight = 500;
    int MinWidth = 100;
    int MaxWidth = 600;
};

// Window placement of the status view.
// The placement moved into the work area: a right edge beyond the area's
// right moves the window left, a bottom beyond its bottom moves it up; then
// a left or top before the area's is set to it.
TRQSizeInfo ForceStatusViewToScreen(const TRQSizeInfo& window, const TRQRect& workArea);
// The client size after the user resized the window from oldSize to
// newSize: the aspect of the tooth map's picture (aspect.X : aspect.Y) kept
// within the limits, following the side that changed (width, height or,
// when both changed, the larger of the two); an unchanged size stays.
TPoint CorrectStatusViewClientSize(const TPoint& oldSize, const TPoint& newSize, const TPoint& aspect,
                                   const TPoint& minSize, const TPoint& maxSize);
