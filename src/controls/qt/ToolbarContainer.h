#pragma once
// The main window's menu bar and toolbars, built from the layout XML that the
// owner hands over through OnGetDefaultToolbarXml / OnGetDefaultMenuXml and
// placed by the toolbar placement kept in the settings.
//
// Actions: the shell's QActions, found by objectName() (exact letter case);
// the category is the dynamic property "Category" (text) and the tag the
// property "Tag" (32-bit int, see ActionProperties.h). Every menu entry and
// toolbar button is a proxy QAction of its own linked to the shell's action: it
// mirrors the action's enabled, visible, checked state, icon and key sequence
// (shown with Qt::WidgetShortcut, so the shell's own window-wide shortcut stays
// the one that fires) and triggers the action; its caption is translated and
// given an accelerator on its own. Executing an action means emitting its
// triggered() signal (ExecuteAction), so a checkable action is not toggled by
// it.
//
// Docks are the owner's four QMainWindow tool-bar areas (index 0 left,
// 1 right, 2 top, 3 bottom, registered with SetDock). Docked toolbars are laid
// out per area in rows (DockRow, by QMainWindow::addToolBarBreak) and ordered by
// DockPos. A toolbar placed floating shows in a small tool window of its own
// (caption strip and close button) at FloatLeft/FloatTop with FloatWidth; a
// double-click on the caption strip docks it again. A toolbar dragged out of
// its area by the user counts as floating as well. The menu bar is the owner's
// QMainWindow::menuBar(), always at the top; its placement is kept as read.

#include "controls/ActionStates.h"
#include "settings/ControlTypes.h"
#include "controls/LanguageMenu.h"
#include "controls/SystemMetrics.h"
#include "controls/ToolbarOperations.h"
#include "controls/ToolbarXml.h"
#include "controls/qt/FloatingToolWindow.h"
#include "controls/qt/GridSelector.h"
#include "settings/IniWrapper.h"
#include "settings/RQError.h"

#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QObject>
#include <QPointer>
#include <QToolBar>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QToolButton;
class QWidget;
class TRQToolbarContainer;
class TRQFloatingToolWindow;
class TRQGridSelector;
class TRQTranslator;

enum TTBDragHandleStyle { dhDouble = 0, dhNone = 1, dhSingle = 2 };
enum TTBShrinkMode { tbsmNone = 0, tbsmWrap = 1, tbsmChevron = 2 };
// Bound lines of a dock.
enum TTBDockBoundLine { blTop = 1, blBottom = 2, blLeft = 4, blRight = 8 };

// One toolbar built from the layout. It knows where it sits: on one of the
// owner's areas or floating in its own tool window.
class TRQToolbar : public QToolBar {
    Q_OBJECT
public:
    TRQToolbar(QMainWindow* owner, const QString& caption);
    ~TRQToolbar() override;

    QMainWindow* GetOwnerWindow() const { return owner_; }
    // The area the toolbar sits on; Qt::NoToolBarArea while it floats.
    Qt::ToolBarArea GetCurrentArea() const;
    bool IsToolbarFloating() const;
    // Docks the toolbar on the area (and lays that area's rows out), or, for
    // Qt::NoToolBarArea, shows it in its tool window.
    void SetCurrentArea(Qt::ToolBarArea area);
    // Shown: while docked the toolbar itself, while floating its tool window.
    bool IsToolbarVisible() const;
    void SetToolbarVisible(bool visible);

    int GetFloatingLeft() const;
    int GetFloatingTop() const;
    void SetFloatingPosition(int left, int top);
    int GetFloatingWidth() const { return floatWidth_; }
    void SetFloatingWidth(int width);
    int GetDockPos() const;
    void SetDockPos(int position);
    int GetDockRow() const;
    void SetDockRow(int row);
    // The tool window while floating; null while docked.
    TRQFloatingToolWindow* GetToolWindow() const { return toolWindow_; }

    // Called by the toolbar's close button (tool window) and by moves.
    std::function<void(TRQToolbar*)> OnClose;
    std::function<void(TRQToolbar*)> OnMoved;
    // Before a change between docked and floating; the flag tells floating.
    std::function<void(TRQToolbar*, bool floating)> OnDockChanging;

    // Lays out the docked toolbars of one area of the owner: rows by DockRow,
    // order by DockPos (ties keep creation order).
    static void ArrangeArea(QMainWindow* owner, Qt::ToolBarArea area);

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    void EnsureToolWindow();
    void ApplyFloatingGeometry();

    QMainWindow* owner_;
    QPointer<TRQFloatingToolWindow> toolWindow_;
    // The same window as a plain object: it is asked to go when the toolbar
    // dies, possibly while it is itself being destroyed (no downcast then).
    QPointer<QObject> toolWindowObject_;
    Qt::ToolBarArea lastArea_ = Qt::TopToolBarArea;
    bool visible_ = true;
    int floatLeft_ = 0;
    int floatTop_ = 0;
    int floatWidth_ = 0;
    int dockPos_ = 0;
    int dockRow_ = 0;
    // The area the stored row and position belong to (a user's drag to
    // another area makes them read from the geometry instead).
    Qt::ToolBarArea placedArea_ = Qt::NoToolBarArea;
    int sequence_ = 0;
    friend class TRQToolbarContainer;
};

// One entry of the translation list: exactly one of the first three is set.
struct TRQMenuItemData {
    QPointer<QAction> Item;
    QPointer<QWidget> Toolbar;
    QPointer<QWidget> Control;
    std::string OriginalCaption;
    std::string OriginalHint;
};

struct TRQToolbarFixedData {
    QPointer<TRQToolbar> Toolbar;
    std::string OriginalCaption;
};
using TRQToolbarFixedDataVector = std::vector<TRQToolbarFixedData>;

// The records of the selectors (their buttons keep a pointer to them).
struct TRQColorSelectInfo {
    QPointer<QToolButton> Item;
    QPointer<QAction> Action;
    TColor Color = 0x0000FF;
};
struct TRQWidthSelectInfo {
    QPointer<QToolButton> Item;
    QPointer<QAction> Action;
    int WidthIndex = 1;
    int LineWidth = 1;
};
struct TRQMultiSelectInfo {
    QPointer<QToolButton> Item;
    QPointer<QMenu> Menu;
    std::vector<std::string> Captions;
    QPointer<QAction> ListAction;
    int SelectedIndex = -1;
};
struct TRQMultiActionInfo {
    QPointer<QToolButton> Item;
    QPointer<QMenu> Menu;
};
struct TRQGridSelectInfo {
    QPointer<TRQGridSelector> Selector;
    QPointer<QAction> Action;
};

class TRQToolbarContainer : public QObject {
    Q_OBJECT
public:
    explicit TRQToolbarContainer(QMainWindow* owner);
    ~TRQToolbarContainer() override;

    QMainWindow* GetOwner() const { return owner_; }

    // ---- properties ----
    std::string ToolbarsNodeName = "Toolbars";
    std::string MenusNodeName = "MainMenu";
    void SetActionList(const QList<QAction*>& actions);
    const QList<QPointer<QAction>>& GetActionList() const { return actions_; }
    bool GetLargeButtons() const { return largeButtons_; }
    // Changes the toolbars' image size; entries keep the size they were built with.
    void SetLargeButtons(bool large);
    // Property holding an entry's build-time image size on its button.
    static constexpr const char* kBuiltIconSizeProperty = "RQBuiltIconSize";
    TColor ColorSelectDefault = 0x0000FF;
    TRQIniWrapperType SaveSettingsTo = rqiwXml;
    std::string SettingsPath;
    // The dictionary whose languages the language menu offers; the program's
    // translator as a rule. Not owned.
    void SetDictionary(TRQTranslator* translator);
    void SetDictionary(IRQLanguageDictionary* dictionary);
    IRQLanguageDictionary* GetDictionary() const { return dictionary_; }
    std::string DefaultLanguage = "English";
    bool GetHideUnsupportedLanguages() const { return hideUnsupportedLanguages_; }
    void SetHideUnsupportedLanguages(bool hide);
    bool GetLanguageMenuEnabled() const { return languageMenuEnabled_; }
    void SetLanguageMenuEnabled(bool enabled);
    bool GetToolbarMenuEnabled() const { return toolbarMenuEnabled_; }
    void SetToolbarMenuEnabled(bool enabled);
    TColor GetColorMenuBackground() const { return colorMenuBackground_; }
    void SetColorMenuBackground(TColor color);
    TColor GetColorMenuText() const { return colorMenuText_; }
    void SetColorMenuText(TColor color);
    void SetDock(int index, Qt::ToolBarArea area);
    Qt::ToolBarArea GetDock(int index) const;
    unsigned GetDockBoundLines() const { return dockBoundLines_; }
    void SetDockBoundLines(unsigned lines);
    TColor GetDockColor() const { return dockColor_; }
    void SetDockColor(TColor color);
    bool GetToolbarActivateParent() const { return toolbarActivateParent_; }
    void SetToolbarActivateParent(bool value);
    bool GetToolbarAutoResize() const { return toolbarAutoResize_; }
    void SetToolbarAutoResize(bool value);
    TFormBorderStyle GetToolbarBorderStyle() const { return toolbarBorderStyle_; }
    void SetToolbarBorderStyle(TFormBorderStyle value);
    std::string GetToolbarChevronHint() const { return toolbarChevronHint_; }
    void SetToolbarChevronHint(const std::string& hint);
    TTBDragHandleStyle GetToolbarDragHandle() const { return toolbarDragHandle_; }
    void SetToolbarDragHandle(TTBDragHandleStyle value);
    bool GetToolbarHideWhenInactive() const { return toolbarHideWhenInactive_; }
    void SetToolbarHideWhenInactive(bool value);
    TTBShrinkMode GetToolbarShrinkMode() const { return toolbarShrinkMode_; }
    void SetToolbarShrinkMode(TTBShrinkMode value);
    bool GetToolbarSmoothDrag() const { return toolbarSmoothDrag_; }
    void SetToolbarSmoothDrag(bool value);
    TColor GetToolbarColor() const { return toolbarColor_; }
    void SetToolbarColor(TColor color);
    bool GetToolbarBlankSeparators() const { return toolbarBlankSeparators_; }
    void SetToolbarBlankSeparators(bool blank);

    // ---- events (one handler each) ----
    std::function<void(TRQToolbarContainer* sender)> OnToolbarVisibilityChanged;
    std::function<void(TRQToolbarContainer* sender, std::string language)> OnLanguageChanged;
    std::function<void(TRQToolbarContainer* sender)> OnVKTLanguageChanged;
    std::function<void(TRQToolbarContainer* sender, TRQError& error)> OnError;
    std::function<void(QMenu* submenu)> OnShowMenu;
    std::function<void(TRQToolbar* toolbar)> OnToolbarMoved;
    std::function<void(QAction* item)> OnMouseOverItem;
    std::function<void(TRQToolbarContainer* sender, const std::string& toolbarCaption, bool floating)>
        OnToolbarDockStateChanging;
    std::function<void(TRQToolbarContainer* sender, std::string& version)> OnGetDefaultMenuXml;
    std::function<void(TRQToolbarContainer* sender, std::string& version)> OnGetDefaultToolbarXml;

    // The Window menu (menu type 3), for the MDI area; null until LoadMenuA
    // found one.
    QMenu* WindowMenuItem = nullptr;

    // ---- lookup and translation ----
    QAction* GetAction(const std::string& name) const;
    void AddTranslateItem(QAction* item);
    void AddTranslateItem(TRQToolbar* toolbar);
    void AddTranslateControl(QWidget* control);
    void TranslateMenus();
    std::string GetItemsOriginalCaption(QAction* item) const;
    std::string GetToolbarsOriginalCaption(QWidget* toolbar) const;
    const std::vector<TRQMenuItemData>& GetTranslationList() const { return translations_; }

    // ---- toolbars by their layout caption (letter case ignored) ----
    bool GetToolbarVisible(const std::string& caption) const;
    void SetToolbarVisible(const std::string& caption, bool visible);
    bool GetToolbarDocked(const std::string& caption) const;
    bool SetToolbarAvailability(const std::string& caption, bool available);
    TRQToolbar* FindToolbar(const std::string& caption) const;
    const TRQToolbarFixedDataVector& GetToolbars() const { return toolbars_; }
    void InitializeToolbarMenu();
    bool FindToolbarMenuItem(TRQToolbar* toolbar, QAction*& item) const;
    void ForceToolbarsToScreen();
    void BeginFloatingToolbarsHiding();
    void EndFloatingToolbarsHiding();
    void HandleErrorMessage(TRQError& error);

    // ---- XML ----
    void LoadToolbars();
    void LoadMenuA();
    bool SaveToolbars();
    bool SaveMenu();
    QMenuBar* GetMenuBar() const { return menuBar_; }
    QMenu* GetLanguageMenuItem() const { return languageMenu_; }
    QMenu* GetToolbarMenuItem() const { return toolbarMenu_; }
    QMenu* GetGridSizeMenuItem() const { return gridSizeMenu_; }
    // The placement read for the menu bar (kept as read).
    TRQMenuBarPlacement GetMenuBarPlacement() const { return menuBarPlacement_; }

    // ---- action states ----
    void SetEnabledActions(const std::vector<std::string>& names);
    bool EnableAction(const std::string& name);
    bool DisableAction(const std::string& name);
    bool EnableActionGroup(const std::string& category);
    bool DisableActionGroup(const std::string& category);
    void EnableAllActions();
    void DisableAllActions();
    bool SetActionVisibility(const std::string& name, bool visible);
    bool SetActionGroupVisibility(const std::string& category, bool visible);
    bool SetMenuVisibility(const std::string& caption, bool visible);
    bool GetActionCheck(const std::string& name) const;
    void SetActionCheck(const std::string& name, bool checked);
    bool ChangeActionTexts(const std::string& name, const std::string& caption, const std::string& hint);
    void UpdateDerivedStates();

    // ---- tool selectors ----
    void AddColor(TColor color);
    const std::vector<TColor>& GetColors() const { return colors_; }
    // Appends columns << 16 | rows; refused (false) for sizes that do not fit
    // 16 bits each.
    bool AddGridSizeSelection(int columns, int rows);
    const std::vector<std::uint32_t>& GetGridSizes() const { return gridSizes_; }
    bool SetActionColor(const std::string& name, TColor color, bool execute);
    bool SetActionLineWidth(const std::string& name, int width, bool execute);
    bool AddMultiSelectItem(const std::string& listActionName, const std::string& caption);
    bool GetMultiSelectIndex(const std::string& listActionName, int& index) const;
    bool SetMultiSelectIndex(const std::string& listActionName, int index, bool execute);
    int GetClosestWidthIndex(int width) const;
    const std::vector<std::unique_ptr<TRQColorSelectInfo>>& GetColorSelectors() const { return colorSelects_; }
    const std::vector<std::unique_ptr<TRQWidthSelectInfo>>& GetWidthSelectors() const { return widthSelects_; }
    const std::vector<std::unique_ptr<TRQMultiSelectInfo>>& GetMultiSelectors() const { return multiSelects_; }
    const std::vector<std::unique_ptr<TRQMultiActionInfo>>& GetMultiActions() const { return multiActions_; }
    const std::vector<std::unique_ptr<TRQGridSelectInfo>>& GetGridSelectors() const { return gridSelects_; }
    // The colour picker of the colour buttons (the colour dialog); tests
    // replace it. Answers whether the user confirmed.
    std::function<bool(TColor& color)> PickColor;
    // The line-width dialog; tests replace it. Answers whether OK ended it.
    std::function<bool(int& width)> PickLineWidth;
    // The drawing line width of index 1 … 5 (the registry's by default).
    std::function<int(int index)> LineWidthOf;
    // Handlers of the selectors (public for their widgets and the tests).
    void ColorItemClick(TRQColorSelectInfo* info, int index);
    void ColorButtonClick(TRQColorSelectInfo* info);
    void WidthItemClick(TRQWidthSelectInfo* info, int index);
    void WidthButtonClick(TRQWidthSelectInfo* info);
    void MultiSelectItemClick(TRQMultiSelectInfo* info, int index);
    void GridSizeSelected(TRQGridSelectInfo* info, int columns, int rows);
    void GridSelectionCancelled(TRQGridSelectInfo* info);
    void GridSizeItemClick(std::uint32_t size);
    // Runs the line-width dialog (184 x 72 client area, label, edit, OK and
    // Cancel); answers whether OK ended it and the width typed.
    bool RunLineWidthDialog(int& width);

    // ---- language menu ----
    void InitializeLanguageMenu();
    void UpdateLanguageVisibilities();
    void LanguageItemClick(QAction* item);
    bool SetLanguage(std::string& name);
    // Takes the language of QLocale::system() (language and country to the
    // dictionary's ISO codes); false for the C locale or no match.
    bool SetSystemLanguage();
    bool SetSystemLanguage(const std::string& isoLanguage, const std::string& isoCountry);
    int GetCurrentLangID() const;
    void GenerateShortCuts();
    void GenerateShortCuts(QMenu* submenu);

    // The work area used to keep floating toolbars on the screen (the primary
    // screen's available geometry by default; tests set one).
    std::function<TRQWorkArea()> WorkArea;
    TRQFrameMetrics FrameMetrics;

    // Sets an entry's caption without accelerator: "&" is doubled for display.
    static void SetPlainCaption(QAction* item, const std::string& caption);
    static std::string GetPlainCaption(QAction* item);

private:
    QAction* NewProxy(QAction* source, QObject* parent, bool autoCheck);
    void ApplyToolbarProperties(TRQToolbar* toolbar);
    void BuildButton(TRQToolbar* toolbar, const TRQToolButtonInfo& info);
    QAction* LoadMenuItem(QMenu* parent, const CXmlTreeNode& element);
    void ReportUnidentifiedAction(const std::string& function, const std::string& details);
    void ForceToDesktop();
    void ToolbarMenuClick(QAction* item);
    void ToolbarClosed(TRQToolbar* toolbar);
    void MenuItemSelected(QAction* item);
    // Deselection of reported entries in a menu or the menu bar.
    void WatchMenuHover(QWidget* menu);
    bool SetEnabledWhere(const std::function<bool(QAction*)>& match, bool enabled);
    void DeriveMenuBar();
    void DeriveGridSizeMenu();
    void DeriveMultiActions();
    void DeriveGridSelectors();
    void ApplyLanguage(int index);
    void UpdateColorButton(TRQColorSelectInfo* info);
    void UpdateWidthButton(TRQWidthSelectInfo* info);
    int LineWidthOfIndex(int index) const;
    QWidget* NewColorSelect(TRQToolbar* toolbar, QAction* action);
    QWidget* NewWidthSelect(TRQToolbar* toolbar, QAction* action);
    QWidget* NewMultiAction(TRQToolbar* toolbar, const TRQToolButtonInfo& info);
    QWidget* NewMultiSelect(TRQToolbar* toolbar, const TRQToolButtonInfo& info);
    QWidget* NewGridSelect(TRQToolbar* toolbar, const TRQToolButtonInfo& info);
    QMenu* NewGridSizeMenu(QWidget* parent, QAction* action);
    void ApplyMenuColors(QWidget* menu) const;
    TRQWorkArea CurrentWorkArea() const;

    QMainWindow* owner_;
    QList<QPointer<QAction>> actions_;
    bool largeButtons_ = true;
    IRQLanguageDictionary* dictionary_ = nullptr;
    std::unique_ptr<IRQLanguageDictionary> ownDictionary_;
    bool hideUnsupportedLanguages_ = true;
    bool languageMenuEnabled_ = true;
    bool toolbarMenuEnabled_ = true;
    TColor colorMenuBackground_ = 0xFF000004;  // clMenu
    TColor colorMenuText_ = 0xFF000007;        // clMenuText
    std::array<Qt::ToolBarArea, 4> docks_{Qt::NoToolBarArea, Qt::NoToolBarArea, Qt::NoToolBarArea,
                                          Qt::NoToolBarArea};
    unsigned dockBoundLines_ = 0;
    TColor dockColor_ = clBtnFace;
    bool toolbarActivateParent_ = true;
    bool toolbarAutoResize_ = true;
    TFormBorderStyle toolbarBorderStyle_ = bsSingle;
    std::string toolbarChevronHint_ = "More buttons";
    TTBDragHandleStyle toolbarDragHandle_ = dhDouble;
    bool toolbarHideWhenInactive_ = true;
    TTBShrinkMode toolbarShrinkMode_ = tbsmChevron;
    bool toolbarSmoothDrag_ = true;
    TColor toolbarColor_ = clBtnFace;
    bool toolbarBlankSeparators_ = true;

    TRQToolbarFixedDataVector toolbars_;
    std::vector<TRQMenuItemData> translations_;
    QPointer<QMenuBar> menuBar_;
    QPointer<QMenu> languageMenu_;
    QPointer<QMenu> toolbarMenu_;
    QPointer<QMenu> gridSizeMenu_;
    QPointer<QAction> gridSizeAction_;
    TRQMenuBarPlacement menuBarPlacement_;
    bool floatingHidingOpen_ = false;
    std::vector<QPointer<TRQToolbar>> hiddenFloating_;

    std::vector<TColor> colors_;
    std::vector<std::uint32_t> gridSizes_;
    std::vector<std::unique_ptr<TRQColorSelectInfo>> colorSelects_;
    std::vector<std::unique_ptr<TRQWidthSelectInfo>> widthSelects_;
    std::vector<std::unique_ptr<TRQMultiSelectInfo>> multiSelects_;
    std::vector<std::unique_ptr<TRQMultiActionInfo>> multiActions_;
    std::vector<std::unique_ptr<TRQGridSelectInfo>> gridSelects_;
};
