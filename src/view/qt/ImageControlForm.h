// The floating "Image control" tool window: brightness, contrast and gamma
// bars around the histogram with the LUT curve, the automatic-brightness
// button, five preset buttons, and the advanced panel (base operation,
// logarithm offset, squeeze) that Ctrl+F11 shows. The widget mirrors its
// TImageControlFormModel and forwards its controls' changes to it.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <string>

#include "settings/IniWrapper.h"

#include "controls/qt/TrackBar.h"
#include "view/ImageControlFormModel.h"
#include "view/qt/HistogramView.h"
#include "view/qt/LutView.h"

class QButtonGroup;
class QLabel;
class QMenu;
class QRadioButton;
class QToolButton;

class TRQImageControlForm : public QWidget
{
    Q_OBJECT
public:
    explicit TRQImageControlForm(QWidget* parent = nullptr, bool touchPanelMode = false);
    ~TRQImageControlForm() override;

    TImageControlFormModel& Model() { return model_; }
    void SetImageDataInterface(TRQCustomImageInterface* face);
    TRQLutView& LutView() { return *lutView_; }
    TRQHistogramView& HistogramView() { return *histogramView_; }
    TRQTrackBar& BrightnessBar() { return *brightness_; }
    TRQTrackBar& ContrastBar() { return *contrast_; }
    TRQTrackBar& GammaBar() { return *gamma_; }
    TRQTrackBar& SqueezeBar() { return *squeeze_; }
    TRQTrackBar& LogOffsetBar() { return *logOffset_; }
    QToolButton& AutoBrightnessButton() { return *autoBrightness_; }
    QToolButton& PresetButton(int preset) { return *presets_[static_cast<std::size_t>(preset)]; }
    QRadioButton& BaseOperationItem(int item) { return *baseOperation_[static_cast<std::size_t>(item)]; }
    QWidget& AdvancedPanel() { return *advanced_; }
    QLabel& GammaLabel() { return *gammaLabel_; }
    QLabel& ContrastImage() { return *contrastImage_; }

    // The placement through the settings store, under the section.
    void LoadSettings(TRQIniWrapperType store, const std::string& section);
    void SaveSettings(TRQIniWrapperType store, const std::string& section);
    // Moves the form back into the desktop's work area (WorkArea replaces the
    // screen's in tests).
    void ForceToScreen();
    std::function<TRQRect()> WorkArea;
    // Translates the captions and hints again (the dictionary's name is kept).
    void SetDictionaryName(const std::string& name);
    const std::string& GetDictionaryName() const { return dictionaryName_; }
    bool IsTouchLayoutApplied() const { return touchLayoutApplied_; }
    // Shows glyph 0 (automatic) or 1 (automatic with right end) on the
    // automatic-brightness button.
    void SetAutoBrightnessGlyph(int index);
    // The histogram menu; it opens on a right click of the LUT view only with
    // the model's PopupOnRightClick, which the form leaves off.
    QMenu& HistogramMenu() { return *menu_; }

    std::function<void()> OnShown;
    std::function<void()> OnClosed;
    // Menu items acting on the controller's histogram options.
    std::function<void(bool logarithmic)> OnHistogramScale;
    std::function<void(int which)> OnToggleLimit; // 0 peak, 1 left, 2 right

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void Mirror();
    void ArrangeHeight();
    void ArrangeControls(bool touchPanelMode);
    void RecordPlacement();
    void TranslateTexts();

    TImageControlFormModel model_;
    QWidget* base_ = nullptr;
    QWidget* advanced_ = nullptr;
    TRQLutView* lutView_ = nullptr;
    TRQHistogramView* histogramView_ = nullptr;
    TRQTrackBar* brightness_ = nullptr;
    TRQTrackBar* contrast_ = nullptr;
    TRQTrackBar* gamma_ = nullptr;
    TRQTrackBar* squeeze_ = nullptr;
    TRQTrackBar* logOffset_ = nullptr;
    QToolButton* autoBrightness_ = nullptr;
    std::array<QToolButton*, 5> presets_{};
    std::array<QRadioButton*, 3> baseOperation_{};
    QButtonGroup* presetGroup_ = nullptr;
    QMenu* menu_ = nullptr;
    QLabel* gammaLabel_ = nullptr;
    QLabel* contrastImage_ = nullptr;
    QWidget* baseOperationGroup_ = nullptr;
    TImageControlLayout layout_;
    bool touchLayoutApplied_ = false;
    bool mirroring_ = false;
    bool arranging_ = false;
    std::string dictionaryName_;
};
