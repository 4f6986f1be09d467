#pragma once
// The modal dialog "Default image settings": one device model at a time,
// chosen in a drop-down list, with its presets frame and its automatic
// operations frame; the check box for brightness from contrast and, on the
// VT reconstruction page, the default slice thickness. OK writes every model
// into the settings store and saves it.

#include "options/ImageDefaultsFormModel.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class TRQAutoFilterSelector;
class TRQImageSettings;

class TFormImageDefaults : public QDialog {
    Q_OBJECT
public:
    explicit TFormImageDefaults(TRQOptionsDialog& owner, QWidget* parent = nullptr);
    ~TFormImageDefaults() override;

    // Ends the dialog with the abort result; true.
    bool Abort();
    // The result code of Abort.
    static constexpr int AbortResult = 3;

    TRQImageDefaultsFormModel& Model() { return *model_; }
    QCheckBox* CalcBrightnessCheck() const { return calcCheck_; }
    QComboBox* DeviceCombo() const { return combo_; }
    // Null until the VT reconstruction page made it.
    QComboBox* SliceThicknessCombo() const { return sliceCombo_; }
    QWidget* SettingsPanel() const { return panel_; }
    QWidget* EntryPanel(int entry) const { return pages_[static_cast<std::size_t>(entry)]; }
    TRQImageSettings* EntrySettings(int entry) const { return settings_[static_cast<std::size_t>(entry)]; }
    TRQAutoFilterSelector* EntrySelector(int entry) const { return selectors_[static_cast<std::size_t>(entry)]; }
    QPushButton* OkButton() const { return okButton_; }

private:
    void ShowSelectedModality();
    void ButtonOKClick();

    std::unique_ptr<TRQImageDefaultsFormModel> model_;
    QCheckBox* calcCheck_ = nullptr;
    QComboBox* combo_ = nullptr;
    QComboBox* sliceCombo_ = nullptr;
    QWidget* panel_ = nullptr;
    QPushButton* okButton_ = nullptr;
    std::vector<QWidget*> pages_;
    std::vector<TRQImageSettings*> settings_;
    std::vector<TRQAutoFilterSelector*> selectors_;
};
