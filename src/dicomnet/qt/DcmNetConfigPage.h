#pragma once
// One network page of the DICOM settings: the controls of one settings group
// (General, Worklist, Storage, Print, Query/Retrieve, Storage SCP) over the
// pages' model. A page holds only the network services' own settings; what
// the DICOM settings dialog shows itself (the retired command elements, the
// worklist visibility and study options, storing on save and the automatic
// delete) is not on it. The DICOM settings dialog hosts these pages in its
// panels through DcmNetPageCreator.

#include <QWidget>

#include <functional>

#include "dicomconv/DcmNetConfig.h"
#include "dicomnet/DcmNetConfigPages.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TDcmConfig;
class TDcmNetServicesConfig;

class TDcmNetConfigPage : public QWidget {
    Q_OBJECT
public:
    // Builds the group's controls and fills them from the model; every edit
    // of a control goes to the model as a change of the group.
    TDcmNetConfigPage(TDcmNetConfigPages& pages, TDcmNetConfigGroup group, QWidget* parent = nullptr);

    TDcmNetConfigGroup Group() const { return PageGroup; }
    // Shows the model's edited settings again (raises no change).
    void Fill();

signals:
    // After every change the page made to the model.
    void Changed();

public:
    // The controls; those of other groups are null.
    // General
    QLineEdit* EditAETitle = nullptr;
    QSpinBox* SpinTimeout = nullptr;
    QPlainTextEdit* MemoVerificationNodes = nullptr;
    // Worklist
    QLineEdit* EditWorklistNode = nullptr;
    // Storage
    QPlainTextEdit* MemoStorageNodes = nullptr;
    QLineEdit* EditQueueFolder = nullptr;
    // Print
    QLineEdit* EditPrintNode = nullptr;
    QSpinBox* SpinMaxPrintWidth = nullptr;
    QSpinBox* SpinMaxPrintHeight = nullptr;
    QCheckBox* CheckBoxReqImgSize = nullptr;
    // Query/Retrieve
    QLineEdit* EditQueryNode = nullptr;
    // Storage SCP
    QSpinBox* SpinScpPort = nullptr;
    QLineEdit* EditScpAddress = nullptr;
    QLineEdit* EditScpFolder = nullptr;
    QSpinBox* SpinCommitmentPort = nullptr;
    QCheckBox* CheckBoxShowAllScpMessages = nullptr;

private:
    void Change(const std::function<void(TDcmNetPageSettings&)>& edit);

    TDcmNetConfigPages& Model;
    TDcmNetConfigGroup PageGroup;
    bool Filling = false;
};

// The page creator of the DICOM settings dialog (TFormDcmConfig::TPageCreator)
// for one run of it, over the configuration's network pages (a
// TDcmNetServicesConfig; with any other or none it creates nothing). Edits
// left by an earlier run that was cancelled are dropped; a refused check of
// the pages is reported through the configuration's error event.
std::function<QWidget*(TDcmConfigComponent page, QWidget* panel)> DcmNetPageCreator(TDcmConfig& config);

// Makes TDcmConfig::Execute show the DICOM settings dialog with the network
// pages in its panels, and its Apply restart the service programs that the
// configuration's settings name.
void UseDcmNetPagesInConfigDialog(TDcmConfig& config);
