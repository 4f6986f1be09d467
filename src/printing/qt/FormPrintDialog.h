#pragma once
// The print editor ("Print Editor"): a modal window in which the user picks
// the images to print, arranges them on the page, zooms the preview and
// prints the page (or hands it out as DICOM film). A QDialog embedding a
// QMainWindow with the tool bars, the image list and the scrolling page.

#include <QDialog>
#include <QPointer>

#include <memory>
#include <vector>

#include "printing/ImageInformation.h"
#include "printing/PreviewDocument.h"
#include "printing/qt/RQPrintDialog.h"

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QMainWindow;
class QPrinter;
class QScrollArea;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TPreviewView;
class TFormSetupDialog;
class TRQGridSelector;

class TFormPrintDialog : public QDialog, public IRQPrintEditor {
    Q_OBJECT
public:
    explicit TFormPrintDialog(TRQPrintDialog& component, QWidget* parent = nullptr);
    ~TFormPrintDialog() override;

    // IRQPrintEditor
    bool AddImage(const TRQBitmapPtr& image) override;
    void SelectImageById(const std::string& guid) override;
    void SetInitialPaperSize(double width, double height) override;
    void SetMaxDicomBitmapSize(int width, int height) override;
    void SetUseReqImageSize(bool use) override { UseRequestedSize = use; }
    bool CloseSetupDialog() override;
    bool RunModal() override;
    void CloseEditor() override;

    // ---- operations of the commands ----
    void SelectImage(int index);
    int GetCheckedImageCount() const;
    bool IsImageChecked(int index) const;
    // Sets an image's check box as the user would.
    void SetImageChecked(int index, bool checked);
    void UpdateImageVisibility();
    void ApplyPageSettings();
    void CenterPreviewView();
    double GetSelectedImageScale() const;
    double GetSelectedImagePhysicalWidth() const;
    int GetSelectedImage() const;
    // Rebuilds the page header and footer from the settings and the chosen
    // images.
    void UpdateHeaderFooter();
    void EnterGridLayout();
    void LeaveGridLayout();
    bool IsGridMode() const { return GridMode; }

    // Prints the page on the printer (the form's orientation applied);
    // true when the page was printed.
    bool PrintOn(QPrinter& printer);
    // The command: printer dialog, or DICOM film in DICOM print mode.
    void PrintPage();
    bool PrintDicom();
    void CopyToClipboard();
    // Page setup and header and footer: the setup dialog on its tab (the
    // DICOM page setup in DICOM print mode).
    void PageSetup();
    void HeaderFooterSetup();
    void OriginalSize();
    void FitPage();
    void ToggleZoomMode();
    // Stores the font in the settings and on the page.
    void SavePrintFont(const QFont& font, unsigned color);
    TFormSetupDialog* SetupDialog() const { return Setup; }

    // The thumbnails of the image list (150 pixels on the longer side).
    const std::vector<TRQBitmapPtr>& Images() const { return ImageList; }
    TPreviewDocument* Document() const { return PreviewDocument.get(); }
    TPreviewView* View() const { return PreviewView; }
    QComboBox* ZoomBox() const { return ComboBoxZoom; }
    QComboBox* ScaleBox() const { return ComboBoxScale; }
    QTreeWidget* ImageSelector() const { return ImageTree; }
    QTreeWidget* InformationList() const { return InfoTree; }
    // Fills the information list for the selected image and sets its checks
    // from the image's selection.
    void SetInfoList();
    // Hands every text of the image to the page with the list's checks.
    void ApplyInformationTexts(int index);
    // Applies the stored check marks of the modality; answers its stored
    // scale (the given one when none is stored).
    double LoadInformationSettings(int index, double scale);
    QAction* Action(const char* name) const;
    const std::string& Orientation() const { return OrientationText; }
    double LastZoom() const { return LastZoomValue; }
    // Whether anything was printed or handed out during this run.
    bool Printed() const { return PrintedSomething; }

    // The initial zoom for the editor's height (in percent, at least 10).
    static int InitialZoomPercent(int scrollHeight, double pageHeightMm);

    // Stores the placement and, in DICOM print mode, the grid in the
    // settings text (each time the editor closes).
    void SaveFormSettings();

    // ---- the scale box ----
    // Rebuilds its list for the modality (empty: the selected image's).
    void FillScaleBox(const std::string& modality = std::string());
    // Applies the box's text to the selected image and remembers it for the
    // image's modality.
    void ApplyScaleBox();
    // Enter in the box: applies it; a new value joins the modality's typed
    // scales.
    void EnterScale();
    // The typed scales of a modality (most recent first).
    std::vector<std::string> ReadAddedScales(const std::string& modality) const;

    // The tooltip of a row of the information list.
    QString InfoTip(int row) const;
    // The grid size picker of the DICOM layout bar.
    TRQGridSelector* GridSelector() const { return RQGridSelector; }
    // The grid picked: columns across, rows down.
    void GridSizeSelected(int columns, int rows);
    int GridColumnCount() const { return GridColumns; }
    int GridRowCount() const { return GridRows; }
    QDockWidget* ImagesWindow() const { return ImagesDock; }
    QDockWidget* InformationWindow() const { return InfoDock; }
    QToolBar* ToolsToolBar() const { return ToolsBar; }

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A tool window that floats stays in the editor's layer: above the
    // editor while the editor stays above the program's windows.
    void KeepFloatingToolWindowAbove(QDockWidget* window);

    TRQPrintDialog& Component;
    TRQPrintMode Mode;
    unsigned PageColor;
    std::vector<TRQBitmapPtr> ImageList;
    std::unique_ptr<TPreviewDocument> PreviewDocument;
    std::string OrientationText = "Portrait";
    double LastZoomValue = 1.0;
    bool UseRequestedSize = true;
    bool GridMode = false;
    int GridColumns = 3;
    int GridRows = 3;
    bool PrintedSomething = false;
    TRQBitmap LogoRecord;
    bool LogoReported = false;
    bool Shown = false;
    bool Placed = false;
    bool AwaitMaximizedSize = false;
    double ZoomFactorAtShow = 1.0;
    bool Updating = false;

    QMainWindow* Main = nullptr;
    QScrollArea* Scroll = nullptr;
    TPreviewView* PreviewView = nullptr;
    QTreeWidget* ImageTree = nullptr;
    QTreeWidget* InfoTree = nullptr;
    QLabel* ImagePreview = nullptr;
    QDockWidget* ImagesDock = nullptr;
    QDockWidget* InfoDock = nullptr;
    TRQGridSelector* RQGridSelector = nullptr;
    // One per image: set once the image was paired with its slice scouts.
    std::vector<bool> ScoutFlags;
    QComboBox* ComboBoxZoom = nullptr;
    QComboBox* ComboBoxScale = nullptr;
    QToolBar* ToolsBar = nullptr;
    QToolBar* LayoutBar = nullptr;
    TFormSetupDialog* Setup = nullptr;
    void AfterSetup(bool pageTab);

    void BuildWindow();
    void ApplySettingsAtCreate();
    void OnItemChanged(QTreeWidgetItem* item);
    void OnInfoItemChanged(QTreeWidgetItem* item);
    TImageInfoContext InfoContext() const;
    void OnSelectionChanged();
    void PreviewImageSelected(int index);
    void ShowScale(double scale);
    void ApplyZoomText(const QString& text);
    void ShowImagePreview(int index);
    void ZoomStep(bool up);
    bool LoadLogo(const std::string& path);
    bool SamePatientId() const;
    std::string SelectedModality() const;
    void WriteAddedScales(const std::vector<std::string>& scales);
    void SaveModalityScale(double scale);
    // Pairs newly checked images with their slice scouts.
    void PairSliceScouts();
    int ActivateSlicescout(int index);
    void LoadWindowPositions();
    void ApplyInitialZoom();
};
