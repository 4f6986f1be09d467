#pragma once
// The status view's window: a small stay-on-top tool window captioned
// "Status" that one tooth map fills, with a right-click menu choosing the
// deciduous or the permanent chart. Sizing keeps the chart's proportions
// within the limits; the placement is read when the window is made and
// written when it goes.

#include <memory>
#include <string>

#include <QWidget>

#include "patients/RQStatusView.h"
#include "settings/SizeInfo.h"

class QAction;
class QMenu;
class TRQToothMap;

class TRQStatusViewForm : public QWidget, public IRQStatusViewWindow {
    Q_OBJECT
public:
    explicit TRQStatusViewForm(TRQStatusView& owner, QWidget* parent = nullptr);
    ~TRQStatusViewForm() override;

    // IRQStatusViewWindow
    bool IsShown() const override { return isVisible(); }
    void SetSettingsPath(const std::string& path) override { settingsPath_ = path; }
    void SetSaveSettingsTo(TRQIniWrapperType store) override { saveSettingsTo_ = store; }
    void SetDictionaryName(const std::string& name) override { dictionaryName_ = name; }
    void LoadSettings() override;
    void ShowWindow() override;
    void SetColor(TColor color) override;
    void SetMinWidth(int value) override;
    void SetMaxWidth(int value) override;
    void SetMinHeight(int value) override;
    void SetMaxHeight(int value) override;
    void ForceToScreen() override;
    void SetShowDescription(bool value) override;
    void SetNumberSystem(TRQToothNumberSystem value) override;
    void SetMapType(TRQToothMapType value) override;
    TRQToothMapType GetMapType() const override;
    void SetChecked(int tooth, bool value) override;
    void SetHighlightVTArea(int area, bool value) override;

    TRQToothMap* ToothMap() const { return map_; }
    QMenu* MapTypePopup() const { return popup_; }
    QAction* DeciduousItem() const { return deciduous_; }
    QAction* PermanentItem() const { return permanent_; }
    const TRQSizeInfo& GetSizeInfo() const { return sizeInfo_; }
    const std::string& GetSettingsPath() const { return settingsPath_; }
    const std::string& GetDictionaryName() const { return dictionaryName_; }
    int GetMinWidth() const { return minWidth_; }
    int GetMaxWidth() const { return maxWidth_; }
    int GetMinHeight() const { return minHeight_; }
    int GetMaxHeight() const { return maxHeight_; }
    // A resize by the user from the old client size: keeps the chart's
    // proportions within the limits.
    void UserResized(const QSize& oldSize, const QSize& newSize);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void UpdatePopupChecks();
    void ChooseMapType(TRQToothMapType type);
    void ApplyLimits();
    void KeepPlacement();
    void SaveSettings();

    TRQStatusView* owner_;
    TRQToothMap* map_ = nullptr;
    QMenu* popup_ = nullptr;
    QAction* deciduous_ = nullptr;
    QAction* permanent_ = nullptr;
    TRQSizeInfo sizeInfo_{0, 0, 640, 480, true};
    TRQIniWrapperType saveSettingsTo_ = rqiwXml;
    std::string settingsPath_;
    std::string dictionaryName_ = "Dictionary1";
    int minWidth_ = 200;
    int maxWidth_ = 600;
    int minHeight_ = 100;
    int maxHeight_ = 500;
    bool adjusting_ = false;
    bool placed_ = false;
};

// The window maker for TRQStatusView::WindowFactory.
TRQStatusViewWindowFactory StatusViewWindowFactory();
// A status view with its window maker, settings section and dictionary (the
// component container's status view and the template editor's own).
std::unique_ptr<TRQStatusView> MakeStatusView(const std::string& settingsPath, const std::string& dictionaryName);
