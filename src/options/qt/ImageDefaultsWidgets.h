#pragma once
// The two frames of the image defaults dialog: the presets of one device
// model (TRQImageSettings) and its automatic operations (TRQAutoFilterSelector).
// Both show their plain model and hand the user's actions to it.

#include "options/ImageDefaultsFormModel.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QToolButton;

class TRQImageSettings : public QWidget {
    Q_OBJECT
public:
    TRQImageSettings(TRQImageSettingsModel& model, QWidget* parent = nullptr);

    TRQImageSettingsModel& Model() { return model_; }
    QCheckBox* PresetCheck(int preset) const { return checks_[static_cast<std::size_t>(preset)]; }
    QToolButton* PresetButton(int preset) const { return buttons_[static_cast<std::size_t>(preset)]; }
    QLabel* PresetLabel(int preset) const { return labels_[static_cast<std::size_t>(preset)]; }
    QToolButton* AutoBrightnessButton() const { return autoButton_; }
    QLabel* AutoBrightnessLabel() const { return autoLabel_; }
    QSlider* ContrastBar() const { return contrast_; }
    QSlider* BrightnessBar() const { return brightness_; }
    QSlider* GammaBar() const { return gamma_; }

private:
    void ShowView();

    TRQImageSettingsModel& model_;
    std::array<QCheckBox*, kImagePresetCount> checks_{};
    std::array<QToolButton*, kImagePresetCount> buttons_{};
    std::array<QLabel*, kImagePresetCount> labels_{};
    QToolButton* autoButton_ = nullptr;
    QLabel* autoLabel_ = nullptr;
    QSlider* contrast_ = nullptr;
    QSlider* brightness_ = nullptr;
    QSlider* gamma_ = nullptr;
    bool showing_ = false;
};

class TRQAutoFilterSelector : public QWidget {
    Q_OBJECT
public:
    TRQAutoFilterSelector(TRQAutoFilterSelectorModel& model, QWidget* parent = nullptr);

    TRQAutoFilterSelectorModel& Model() { return model_; }
    QListWidget* AppliedList() const { return applied_; }
    QListWidget* AvailableList() const { return available_; }
    QPushButton* ApplyButton() const { return apply_; }
    QPushButton* RemoveButton() const { return remove_; }
    QPushButton* RemoveAllButton() const { return removeAll_; }
    // A drop of the applied list's current entry at a position of its viewport.
    void DropOnApplied(const QPoint& position);

private:
    void FillLists();

    TRQAutoFilterSelectorModel& model_;
    QListWidget* applied_ = nullptr;
    QListWidget* available_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* removeAll_ = nullptr;
};
