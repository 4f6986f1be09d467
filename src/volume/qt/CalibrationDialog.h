#pragma once
// The VT calibration dialog ("VT Calibration"): a panoramic image and a
// right and a left projection series, a progress area and the capture,
// calculation and close buttons. No capture device and no calibration
// program exist in this edition, so capture and calculation are disabled;
// the dialog shows its layout and closes.

#include <QDialog>

#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

class TZQMCalibrationDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TZQMCalibrationDialogForm(QWidget* parent = nullptr);

    QPushButton* CaptureButton() const { return buttonCapture; }
    QPushButton* CalculateButton() const { return buttonCalculate; }
    QPushButton* CloseButton() const { return buttonClose; }
    QWidget* PanoramaPanel() const { return panelPanImage; }
    QWidget* RightProjectionPanel() const { return panelRightProjSrs; }
    QWidget* LeftProjectionPanel() const { return panelLeftProjSrs; }
    QWidget* ProgressPanel() const { return panelProgress; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutPanels();

    QWidget* panelPan = nullptr;
    QLabel* labelPanImage = nullptr;
    QWidget* panelPanImage = nullptr;
    QWidget* panelRightProj = nullptr;
    QLabel* labelRightProjSrs = nullptr;
    QWidget* panelRightProjSrs = nullptr;
    QWidget* panelLeftProj = nullptr;
    QLabel* labelLeftProjSrs = nullptr;
    QWidget* panelLeftProjSrs = nullptr;
    QWidget* panelProgress = nullptr;
    QLabel* labelProgress = nullptr;
    QLabel* labelTimeUsed = nullptr;
    QLabel* labelTimeLeft = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* buttonCapture = nullptr;
    QPushButton* buttonCalculate = nullptr;
    QPushButton* buttonClose = nullptr;
    QTimer* timerCaptureRestart = nullptr;
    QTimer* timerCalcTimeEstimate = nullptr;
};

class TZQMCalibrationDialog
{
public:
    std::string Text;
    bool Execute();
};

// The geometry calibration's five texts, kept beside the dialogs.
struct TZQMGeometryCalibration
{
    std::string DriveTableFileName;
    std::string FactoryDefaultsPath;
    std::string CalibrationFileName;
    std::string ExeName;
    std::string Text;
};
