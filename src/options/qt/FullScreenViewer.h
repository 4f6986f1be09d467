#pragma once
// The full-screen viewer: one picture on the whole screen, black around it,
// with point-and-click zoom, a navigation thumbnail and optional buttons.
// The geometry is TRQFullScreenView's; this window paints and takes input.

#include "options/FullScreenViewerModel.h"

#include <QDialog>
#include <QImage>
#include <QPainter>

#include <memory>
#include <optional>

class QToolButton;

class TFormFullScreenViewer : public QDialog {
    Q_OBJECT
public:
    // The picture and its reduced copy stay the caller's.
    TFormFullScreenViewer(const QImage* image, const QImage* reduced, TRQFullScreenView& view,
                          QWidget* parent = nullptr);
    QToolButton *spExit, *spZoomIn, *spZoomOut;
    // The frame that marks the visible part on the thumbnail.
    QColor FrameColor = Qt::red;
    // Sizes the window to the screen and opens the view (the zoom to fit).
    void Open(const QRect& screen);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateCursor(const QPoint& at);
    // Draws the navigation thumbnail of `whole` into `scout`: scaled once
    // for its size and kept, since every repaint of a zoomed picture shows
    // it again (a scaled draw reads the picture all over, for each repaint).
    void DrawScout(QPainter& painter, const QImage& whole, const QRect& scout);
    // The picture's source rectangle scaled into destination, unsmoothed.
    void DrawPicture(QPainter& painter, const QImage& picture, const QRect& source, const QRect& destination);
    // Whether the source rectangle of the picture is kept scaled for its
    // destination on a device of that pixel ratio (the whole picture, opaque).
    static bool KeepsFitted(const QImage& picture, const QRect& source, const QRect& destination, qreal pixelRatio);
    // Scales the whole picture into FittedPicture for destination, drawn
    // with the given render hints (none: those a repaint's painter has).
    void MakeFitted(const QImage& picture, const QRect& destination, std::optional<QPainter::RenderHints> hints);
    const QImage* Image;
    const QImage* Reduced;
    TRQFullScreenView& View;
    QImage ScoutPicture;
    qint64 ScoutSourceKey = 0;
    QImage FittedPicture;
    qint64 FittedSourceKey = 0;
    QPainter::RenderHints FittedHints;
};

class TRQFullScreenViewer {
public:
    TRQFullScreenViewer();
    ~TRQFullScreenViewer();

    // Takes a copy of the picture (null: none) and makes its reduced copy.
    void SetImage(const QImage* image);
    const QImage* GetImage() const { return Image ? Image.get() : nullptr; }
    const QImage* GetKludgeImage() const { return Kludge ? Kludge.get() : nullptr; }

    bool ShowZoomScout = true;
    int ZoomScoutSideLength = 300;
    double RelativeZoomScoutSideLength = 0.2;
    unsigned ZoomScoutRoiFrameColor = 0x0000FF;  // clRed
    bool UseRelativeZoomScoutSize = true;
    bool ShowZoomButtons = false;
    bool ShowExitButton = false;

    // Shows the picture on the whole screen (of the active window) until
    // Escape, the exit button or Abort; true.
    bool Execute();
    bool Abort();
    TFormFullScreenViewer* Form() const { return form_; }
    // Called with the shown window (tests drive it from here).
    std::function<void(TFormFullScreenViewer& form)> OnFormShown;

private:
    std::unique_ptr<QImage> Image;
    std::unique_ptr<QImage> Kludge;
    TRQFullScreenView View;
    TFormFullScreenViewer* form_ = nullptr;
};
