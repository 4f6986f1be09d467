#pragma once
// "ZENTA M Settings": the wireless sensors' integration mode and time, the
// capture timeout, the network adapter they are reached through and how a
// sensor is chosen at capture start (the selection dialog or the sensors
// checked here). The values are read with the dialog's settings; a confirmed
// run keeps the edited values until Apply takes them over and stores them.

#include "documents/qt/RQCustomDialog.h"
#include "documents/qt/RQCustomForm.h"
#include "options/CaptureSettingsModel.h"
#include "shell/ModalComponentPort.h"

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class TRQTrackBar;

class TRQZentaMSettingsDialogForm : public TRQCustomForm {
    Q_OBJECT
public:
    explicit TRQZentaMSettingsDialogForm(QWidget* parent = nullptr);

    // Shows the values (the lists keep what they show; the checks follow the
    // values' preselected sensors).
    void SetValues(const TRQZentaMSettingsValues& values);
    // The values as edited.
    TRQZentaMSettingsValues GetValues() const;
    void SetAdapters(const std::vector<TRQNetworkAdapter>& adapters);
    // The sensors of both sizes; each goes to the lists of its size.
    void SetSensors(const std::vector<TRQZentaMSensorRow>& sensors);
    // Covers the sensor lists with "Refreshing..." while they are listed.
    void SetRefreshing(bool on);
    bool IsRefreshing() const { return Refreshing; }
    // The lists of a size that is not available are disabled.
    void SetSensorsAvailable(bool small, bool large);

    QGroupBox* GroupCapturing;
    QComboBox* ComboIntegrationMode;
    TRQTrackBar* RQTrackBarIntegrationTime;
    TRQTrackBar* RQTrackBarTimeout;
    QGroupBox* GroupAdapter;
    QComboBox* ComboAdapter;
    QGroupBox* GroupSensors;
    QRadioButton *RadioShowSelection, *RadioPreselected;
    QStackedWidget *StackSmall, *StackLarge;
    QListWidget *CheckListSmall, *ListSmall, *CheckListLarge, *ListLarge;
    QPushButton* ButtonRefresh;
    QPlainTextEdit* MemoSensorDetails;
    QPushButton *ButtonOK, *ButtonCancel;
    // Lists adapters and sensors once, 50 ms after the window opened.
    QTimer* TimerInit;
    std::function<void()> OnRefresh;

private:
    void ShowLists();
    // Fills the four lists from Sensors, checked as Shown says.
    void FillSensorLists();
    void ShowDetails(const TRQZentaMSensorRow* row);

    std::vector<TRQNetworkAdapter> Adapters;
    std::vector<TRQZentaMSensorRow> Sensors;
    TRQZentaMSettingsValues Shown;
    bool Refreshing = false;
};

class TRQZentaMSettingsDialog : public TRQCustomModalDialog, public IRQZentaMSettingsPort {
public:
    TRQZentaMSettingsDialog();
    ~TRQZentaMSettingsDialog() override;

    std::string DictionaryName = "Dictionary1";
    // The machine's adapters by default.
    std::function<std::vector<TRQNetworkAdapter>()> ListAdapters;
    // The sensors in reach; unset: none.
    std::function<std::vector<TRQZentaMSensorRow>()> ListSensors;

    void SetSensorsAvailable(bool small, bool large) override;
    bool Execute() override { return TRQCustomModalDialog::Execute(); }
    bool Abort() override { return TRQCustomModalDialog::Abort(); }
    // Takes over the values of the last confirmed run and stores them.
    void Apply() override;

    bool LoadSettings() override;
    bool SaveSettings() override;
    const TRQZentaMSettingsValues& GetValues() const { return Values; }
    const TRQZentaMSettingsValues& GetEditedValues() const { return Edited; }

    TRQZentaMSettingsDialogForm* OpenForm() const;
    std::function<void(TRQZentaMSettingsDialogForm& form)> OnFormShown;

protected:
    void GetDefaultSizeInfo(TRQSizeInfo& info) override;
    bool CreateForm() override;
    int ShowModal() override;

private:
    void Refresh();

    TRQZentaMSettingsValues Values;
    TRQZentaMSettingsValues Edited;
    bool SmallAvailable = true;
    bool LargeAvailable = true;
};
