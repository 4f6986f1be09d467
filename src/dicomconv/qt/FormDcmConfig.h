#pragma once
// TFormDcmConfig: the "DICOM settings" dialog. It binds its controls to the
// plain dialog model; the pages of the network services come from a page
// creator (a page without a creator shows an empty panel; a page that the
// network configuration does not offer is hidden).

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dicomconv/DcmConfigDialogModel.h"

class QCheckBox;
class TRQHint;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The progress hint of the restarts: centred on the screen, its progress
// bar advancing by itself (slowing down towards the end) until it is hidden.
class TDcmQtRestartHint : public IDcmRestartHint {
public:
    TDcmQtRestartHint();
    ~TDcmQtRestartHint() override;
    void Show(const std::string& text, int intervalMs, int step) override;
    void SetProgress(int position) override;
    void Hide() override;
    TRQHint& Hint() { return *HintControl; }

private:
    std::unique_ptr<TRQHint> HintControl;
};

class TFormDcmConfig : public QDialog {
    Q_OBJECT

public:
    // Creates the widget of a network page inside its panel; null for none.
    using TPageCreator = std::function<QWidget*(TDcmConfigComponent page, QWidget* panel)>;

    TFormDcmConfig(TDcmConfig& config, TPageCreator pageCreator = nullptr, QWidget* parent = nullptr);
    ~TFormDcmConfig() override;

    TDcmConfigDialogModel& Model() { return *DialogModel; }
    TDcmQtRestartHint& RestartHint() { return *Hint; }
    QTabWidget* Pages() const { return PageControl; }
    QPushButton* ApplyButton() const { return ButtonApply; }
    QPushButton* OkButton() const { return ButtonOK; }
    QCheckBox* StoreOnSaveBox() const { return CheckBoxStoreOnSave; }
    QComboBox* DeleteCommittedSeriesBox() const { return ComboBoxDeleteCommittedSeries; }
    QComboBox* SopClassBox(int imageType) const;
    QComboBox* WorklistVisibilityBox() const { return ComboBoxWklistItemVisibility; }
    // The tab index of a settings group; -1 when hidden.
    int PageIndex(TDcmConfigComponent page) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildPages();
    void ModelToControls();
    void ControlsToModel();
    void UpdateButtons();
    void Apply(bool closeOnSuccess);

    TDcmConfig& Config;
    std::unique_ptr<TDcmQtRestartHint> Hint;
    std::unique_ptr<TDcmConfigDialogModel> DialogModel;
    TPageCreator PageCreator;
    QTabWidget* PageControl = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonApply = nullptr;
    QLineEdit* EditInitiatorName = nullptr;
    QLineEdit* EditReceiverName = nullptr;
    QCheckBox* CheckBoxSendLengthToEnd = nullptr;
    QCheckBox* CheckBoxSendRecognitionCode = nullptr;
    QCheckBox* CheckBoxSendMsgId = nullptr;
    QCheckBox* CheckBoxSendPriority = nullptr;
    QComboBox* ComboBoxWklistItemVisibility = nullptr;
    QCheckBox* CheckBoxCopySchedProcStepDesc = nullptr;
    QCheckBox* CheckBoxCopyReqProcDesc = nullptr;
    QComboBox* ComboBoxDateTimeForStudies = nullptr;
    QCheckBox* CheckBoxStoreOnSave = nullptr;
    QCheckBox* CheckBoxCopySlotTitle = nullptr;
    QLabel* LabelDeleteCommittedSeries = nullptr;
    QComboBox* ComboBoxDeleteCommittedSeries = nullptr;
    std::vector<QLabel*> SopLabels;
    std::vector<QComboBox*> SopBoxes;
    std::vector<std::pair<TDcmConfigComponent, QWidget*>> PageWidgets;
    bool Loading = false;
};

// Shows the dialog modally at the centre of the screen; true when closed
// with OK. The runner for TDcmConfig::SetDialogRunner.
bool RunDcmConfigDialog(TDcmConfig& config, TFormDcmConfig::TPageCreator pageCreator = nullptr);
