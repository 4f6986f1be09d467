// The isodensity pseudo-colour tool window: a fixed-size dock widget of the
// main window with a transparency toggle, a colour button with preset colours
// and a range slider that sets the width of the pseudo-colour window of the
// attached display. Floating or docked at the top or bottom it is 220 x 42
// with a horizontal slider; docked at a side 54 x 220 with a vertical one.
// Its placement is kept in the settings under SettingsPath + "PseudoToolbar"
// (Docking 1 top, 2 left, 3 right, 4 bottom).
#pragma once

#include <QDockWidget>
#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

#include "controls/ToolbarOperations.h"
#include "settings/IniWrapper.h"
#include "view/PseudoController.h"

class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;
class TRQTrackBar;

class TRQPseudoController : public QObject
{
    Q_OBJECT
public:
    explicit TRQPseudoController(QMainWindow* owner);
    ~TRQPseudoController() override;

    TRQPseudoControllerModel& Model() { return model_; }

    TColor GetBackgroundColor() const { return backgroundColor_; }
    void SetBackGroundColor(TColor color);
    TColor GetTrackBarMarkerColor() const;
    void SetTrackBarMarkerColor(TColor color);
    TRQCustomImageInterface* GetImageDataInterface() const { return model_.GetImageDataInterface(); }
    void SetImageDataInterface(TRQCustomImageInterface* face);
    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    const std::string& GetSettingsPath() const { return settingsPath_; }
    void SetSettingsPath(const std::string& path);
    bool GetVisible() const;
    void SetVisible(bool visible);
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int GetRangeMaxValue() const;
    void SetRangeMaxValue(int value);

    Qt::DockWidgetArea TopDock = Qt::NoDockWidgetArea;
    Qt::DockWidgetArea LeftDock = Qt::NoDockWidgetArea;
    Qt::DockWidgetArea RightDock = Qt::NoDockWidgetArea;
    Qt::DockWidgetArea BottomDock = Qt::NoDockWidgetArea;

    // Fired on every change of the tool window's visibility; changedByUser is
    // false while SetVisible makes the change.
    std::function<void(TRQPseudoController* sender, bool changedByUser)> VisibilityChanged;

    void UpdateTranslations();
    void AddColor(TColor color);
    void LoadSettings();
    void SaveSettings();
    void ForceToScreen();
    void DockChanging(bool floating, Qt::DockWidgetArea area);
    void DockChanged();

    // The colour dialog; tests replace it. Answers whether the user confirmed.
    std::function<bool(TColor& color)> PickColor;
    // The desktop work area (the primary screen's by default).
    std::function<TRQWorkArea()> WorkArea;

    QDockWidget* ToolWindow() const { return window_; }
    QAction* TransparencyButton() const { return transparency_; }
    QToolButton* ColorButton() const { return colorButton_; }
    TRQTrackBar* Slider() const { return slider_; }
    QToolBar* Toolbar() const { return toolbar_; }
    bool IsFloating() const { return floating_; }
    bool IsHorizontal() const { return horizontal_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildColorSubMenu();
    void UpdateColorButton(TColor color);
    void ColorButtonClick();

    TRQPseudoControllerModel model_;
    QPointer<QMainWindow> owner_;
    QPointer<QDockWidget> window_;
    QWidget* content_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction* transparency_ = nullptr;
    QToolButton* colorButton_ = nullptr;
    QMenu* colorMenu_ = nullptr;
    TRQTrackBar* slider_ = nullptr;
    TColor backgroundColor_ = clBtnFace;
    std::string settingsPath_;
    bool enabled_ = true;
    bool floating_ = true;
    bool horizontal_ = true;
    bool visibleSetByCode_ = false;
    int floatLeft_ = 0;
    int floatTop_ = 0;
};
