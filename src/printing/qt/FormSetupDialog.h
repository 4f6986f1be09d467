#pragma once
// The page setup dialog ("Setup"): paper, orientation and unit on one tab,
// header and footer, font and logo on the other. The controls mirror the
// plain page setup model.

#include <QDialog>
#include <QFont>

#include <string>

#include "printing/PageSetup.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class TRQPrintDialog;

class TFormSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFormSetupDialog(QWidget* parent = nullptr);

    // The print dialog component whose settings path keeps the dialog's
    // position (prefix "SetupDialog"); without one, or without a path, the
    // dialog opens centred and keeps nothing.
    void SetPrintDialog(TRQPrintDialog* dialog) { PrintDialog = dialog; }
    void SetSettingsXml(const std::string& xml) { Model.SetSettingsXml(xml); }
    std::string GetSettingsXml() const { return Model.GetSettingsXml(); }
    void SetPageSetupVisible(bool visible);
    void SelectPageSetupTab();
    void SelectHeaderFooterTab();
    const std::string& PaperOrientation() const { return Model.PaperOrientation; }
    QFont Font;
    unsigned FontColor = 0;  // TColor
    TPageSetupModel& GetModel() { return Model; }
    // Runs modally; true after OK.
    bool Run();

    QComboBox* PaperBox() const { return ComboBoxPaperSize; }
    QComboBox* UnitsBox() const { return ComboBoxUnits; }
    QLineEdit* WidthEdit() const { return EditWidth; }
    QLineEdit* HeightEdit() const { return EditHeight; }
    QComboBox* PositionBox(int position) const { return Positions[position]; }
    QLineEdit* LogoEdit() const { return EditLogoPath; }
    QRadioButton* LandscapeButton() const { return RadioLandscape; }
    // OK as the button does it (the dialog stays open on a refusal).
    void PressOk();

    // The design size (recorded when the dialog is made) and the position
    // the dialog opens at: the stored one, else centred on the screen.
    QSize DesignSize() const { return Design; }
    QPoint OpeningPosition() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TPageSetupModel Model;
    QTabWidget* Tabs = nullptr;
    QWidget* PageTab = nullptr;
    QComboBox* ComboBoxPaperSize = nullptr;
    QComboBox* ComboBoxUnits = nullptr;
    QLineEdit* EditWidth = nullptr;
    QLineEdit* EditHeight = nullptr;
    QRadioButton* RadioPortrait = nullptr;
    QRadioButton* RadioLandscape = nullptr;
    QComboBox* Positions[6] = {};
    QLineEdit* EditLogoPath = nullptr;
    bool Binding = false;
    TRQPrintDialog* PrintDialog = nullptr;
    QSize Design{100, 100};

    void LoadDialogPosition();
    void SaveDialogPosition();

    // The model into the controls: all of them (each show), the page's only
    // (after a change of the page), the header and footer's only.
    void ShowModel();
    void ShowPage();
    void ShowHeaderFooter();
    std::string PositionValue(int position) const;
};
