#pragma once
// The fiducial editor ("Fiducial Editor") and the fiducial search assistant
// ("Fiducial Search Assistant"): modal dialogs on a series in which the
// fiducials (the ball markers of each image's "marker" layer) are reviewed,
// added and deleted by hand. Changes are kept in the dialog until OK writes
// them into the images; Cancel leaves the series as it was.

#include <QDialog>
#include <QWidget>

#include <functional>
#include <vector>

#include "coretal/SafePtr.h"
#include "graphics/Geometry.h"
#include "image/ImageSeries.h"
#include "shell/TomographyPorts.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QToolButton;

// One image with its fiducials drawn over it; a click reports the point in
// image pixels.
class TZQMFiducialImagePanel : public QWidget
{
    Q_OBJECT
public:
    explicit TZQMFiducialImagePanel(QWidget* parent = nullptr);
    void SetImage(const CSafePtr<CImage>& image);
    void SetMarkers(const std::vector<CGPoint>& markers, int selected);
    // Image pixels per screen pixel is 1 / zoom; 0: fit the panel.
    void SetZoom(double zoom);
    double Scale() const;
    std::function<void(const CGPoint& imagePoint)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage picture;
    std::vector<CGPoint> markers;
    int selected = -1;
    double zoom = 0;
};

// The edited fiducials of every image of a series.
struct TZQMFiducialEdits
{
    void Load(const CSafePtr<CImageSeries>& series);
    // Writes the images whose fiducials changed.
    void Commit(const CSafePtr<CImageSeries>& series) const;
    std::vector<std::vector<CGPoint>> markers;
    std::vector<bool> changed;
};

class TZQMFiducialEditorForm : public QDialog
{
    Q_OBJECT
public:
    // finder: runs the automatic search; none: the button is disabled.
    TZQMFiducialEditorForm(const CSafePtr<CImageSeries>& series, IRQFiducialFinder* finder, QWidget* parent = nullptr);

    void SelectImage(int index);
    int CurrentImage() const { return current; }
    void StartAdding();
    void DeleteSelected();
    void ClickOnImage(const CGPoint& point);
    const TZQMFiducialEdits& Edits() const { return edits; }

    QScrollBar* ImageSelector() const { return scrollBarImage; }
    QComboBox* FiducialIndex() const { return comboBoxFiducialIndex; }
    QComboBox* Zoom() const { return comboBoxZoom; }
    QPushButton* AddButton() const { return buttonAddMarker; }
    QPushButton* DeleteButton() const { return buttonDeleteMarker; }
    QPushButton* AutoSearchButton() const { return buttonAutoSearch; }
    QPushButton* OkButton() const { return buttonOk; }
    TZQMFiducialImagePanel* MiddlePanel() const { return panelMiddle; }

private:
    void Refresh();
    void AutoSearch();

    CSafePtr<CImageSeries> series;
    IRQFiducialFinder* finder;
    TZQMFiducialEdits edits;
    int current = 0;
    bool adding = false;
    TZQMFiducialImagePanel* panelLeft = nullptr;
    TZQMFiducialImagePanel* panelMiddle = nullptr;
    TZQMFiducialImagePanel* panelRight = nullptr;
    QScrollBar* scrollBarImage = nullptr;
    QComboBox* comboBoxZoom = nullptr;
    QComboBox* comboBoxFiducialIndex = nullptr;
    QPushButton* buttonAddMarker = nullptr;
    QPushButton* buttonDeleteMarker = nullptr;
    QPushButton* buttonAutoSearch = nullptr;
    QPushButton* buttonOk = nullptr;
    QLabel* labelEditingImage = nullptr;
};

class TZQMManualFiducialFinderForm : public QDialog
{
    Q_OBJECT
public:
    TZQMManualFiducialFinderForm(const CSafePtr<CImageSeries>& series, int startImage, QWidget* parent = nullptr);

    int CurrentImage() const { return current; }
    void SelectImage(int index);
    // Search mode places a fiducial at the click; Delete mode removes the
    // nearest one within 10 pixels.
    void ClickOnImage(const CGPoint& point);
    const TZQMFiducialEdits& Edits() const { return edits; }
    QToolButton* SearchButton() const { return speedButtonSearch; }
    QToolButton* DeleteButton() const { return speedButtonDelete; }
    QScrollBar* ImageSelector() const { return scrollBarImage; }
    TZQMFiducialImagePanel* ImagePanel() const { return panelImage; }
    QPushButton* OkButton() const { return buttonOk; }

private:
    void Refresh();

    CSafePtr<CImageSeries> series;
    TZQMFiducialEdits edits;
    int current = 0;
    TZQMFiducialImagePanel* panelImage = nullptr;
    QPushButton* buttonOk = nullptr;
    QToolButton* speedButtonSearch = nullptr;
    QToolButton* speedButtonDelete = nullptr;
    QScrollBar* scrollBarImage = nullptr;
};

// The dialog components the form manager drives through IRQFiducialDialog.
class TZQMFiducialEditor : public IRQFiducialDialog
{
public:
    explicit TZQMFiducialEditor(IRQFiducialFinder* finder = nullptr) : finder(finder) {}
    void SetSeries(const CSafePtr<CImageSeries>& value) override { series = value; }
    bool Execute() override;
    void ReleaseSeries() override { series = CSafePtr<CImageSeries>(); }
    bool HasSeries() const { return series.Get() != nullptr; }
    // Runs the form instead of showing it (tests drive it through this).
    std::function<int(TZQMFiducialEditorForm& form)> RunForm;

private:
    IRQFiducialFinder* finder;
    CSafePtr<CImageSeries> series;
};

class TZQMManualFiducialFinder : public IRQFiducialDialog
{
public:
    void SetSeries(const CSafePtr<CImageSeries>& value) override { series = value; }
    void SetMode(int mode) override { startImage = mode; }
    bool Execute() override;
    void ReleaseSeries() override { series = CSafePtr<CImageSeries>(); }
    bool HasSeries() const { return series.Get() != nullptr; }
    std::function<int(TZQMManualFiducialFinderForm& form)> RunForm;

private:
    CSafePtr<CImageSeries> series;
    int startImage = 0;
};
