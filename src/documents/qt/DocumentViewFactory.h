#pragma once
// Makes the image view of a document window: the full image view control
// where the build has it (QL_HAVE_VIEW_QT), the plain view otherwise. The
// window learns of the view's events through the handlers given here.

#include "documents/DocumentGraphics.h"
#include "documents/DocumentView.h"
#include "settings/RQError.h"

#include <functional>
#include <memory>

class QImage;
class QMenu;
class QWidget;

struct TRQDocumentViewEvents {
    std::function<void(bool inside, int value, int x, int y)> MouseMove;
    std::function<void()> MouseLeave;
    std::function<void()> MouseDown;
    std::function<void()> OrientationChanged;
    std::function<void()> ImageRotated;
    std::function<void()> ImageModified;
    std::function<void()> ToolChanged;
    std::function<void()> ZoomChanged;
    std::function<void()> ViewAreaChanged;
    // A region of interest was dropped (the window goes back to the point tool).
    std::function<void()> RoiDrop;
    std::function<void(int percent)> FilterProgress;
    std::function<void(const CSafePtr<CImage>& cropped)> ImageCropped;
    std::function<void(const TRQError& error)> Error;
    // Requests of the view: display settings for an image (initializing: its
    // first showing), a default pixel size, the software version, restoring
    // the series' images.
    std::function<void(const CSafePtr<CImage>& image, bool initializing, TRQDisplaySettings& settings,
                       bool& useQAWindowing)>
        DefaultImageSettings;
    std::function<void(const CSafePtr<CImage>& image, double& pixelWidth, double& pixelHeight)> DefaultCalibration;
    std::function<std::string()> SoftwareVersion;
    std::function<void(const CSafePtr<CImageSeries>& series)> RestoreImages;
    // The overlay graphics: selection changed, their dialog closed, a graphic
    // was added, a calibration was accepted, an implant is asked for (the
    // handler fills the XML, empty when none was chosen) or an implant
    // graphic is to get another implant (changed when it got one).
    std::function<void()> GraphicSelectionChanged;
    std::function<void()> OverlayDialogClosed;
    std::function<void()> GraphicAdded;
    std::function<void()> Calibrate;
    std::function<void(CSafePtr<CXmlTreeNode>& implant, bool& flipRequired)> GetNewImplant;
    std::function<void(IRQDocumentGraphic* graphic, bool& changed)> EditImplant;
    // The window's image popup menu, which a right click with the point tool
    // opens (none: no menu).
    QMenu* PopupMenu = nullptr;
};

// The view as a child widget of parent; view receives its document interface,
// adapter owns that interface when it is not the widget itself.
QWidget* CreateDocumentViewWidget(QWidget* parent, IRQDocumentView*& view,
                                  std::unique_ptr<IRQDocumentView>& adapter, const TRQDocumentViewEvents& events);
// The picture of a view made here for the clipboard, the full screen and
// the stay-on-top display: the whole image at its own pixel size
// (entireImage) or the view as shown; when that cannot be rendered, the
// whole image fitted into 1024 by 1024. Null when the widget is no view made
// here or holds no image.
QImage RenderDocumentPicture(QWidget* viewWidget, bool entireImage);
// Whether views made here are the full image view control.
bool DocumentViewsAreFullViews();
