/*
 * Draws the slices of a volume in a grid of cells with OpenGL and paints frames, texts and icons
 * over them. SetImage turns a series into one cube, keeps it in memory and uploads it at once or,
 * without a context, at the first showing. slices_ holds the position, rotation and lock state of
 * the slices; the setters change it or the view values, then ask for a repaint, and paintGL reads
 * it all afresh. Callbacks tell the owner of changes and supply the cell mapping and decorations.
 * GetAdjustedSeries cuts the same slices from the cube in memory and returns them as a new series
 * with their geometry.
 */
#include "volume/qt/ImagePanel3D.h"

#include "controls/qt/QtColors.h"
#include <QBitmap>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstring>

#include "controls/qt/RQErrorDialog.h"
#include "image/Guid.h"
#include "image/ImageSeries.h"
#include "metadata/VTImageInfo.h"
#include "settings/RQRegistry.h"
#include "volume/Reslice.h"
#include "volume/VolumeRegistryValues.h"
#include "volume/qt/OGL3DTexture.h"

namespace {

// Used by both the widget and the availability probe, so the probe asks for the same kind of
// context that the panel will need.
QSurfaceFormat CoreFormat()
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(16);
    format.setStencilBufferSize(8);
    return format;
}


TShiftState ShiftOf(const QMouseEvent* event)
{
    TShiftState shift = 0;
    const Qt::KeyboardModifiers m = event->modifiers();
    if (m & Qt::ShiftModifier) shift |= ssShift;
    if (m & Qt::AltModifier) shift |= ssAlt;
    if (m & Qt::ControlModifier) shift |= ssCtrl;
    // buttons() gives all buttons held down, including the one just pressed; the button that
    // caused the event is read separately in mousePressEvent.
    const Qt::MouseButtons b = event->buttons();
    if (b & Qt::LeftButton) shift |= ssLeft;
    if (b & Qt::RightButton) shift |= ssRight;
    if (b & Qt::MiddleButton) shift |= ssMiddle;
    return shift;
}

// A named icon: the program's artwork, else the icon theme; white is
// transparent.
QPixmap IconPixmap(const std::string& name)
{
    QPixmap pixmap(QStringLiteral(":/volume/icons/%1.png").arg(QString::fromStdString(name)));
    if (pixmap.isNull()) {
        pixmap = QIcon::fromTheme(QString::fromStdString(name)).pixmap(16, 16);
    }
    if (!pixmap.isNull()) {
        const QImage image = pixmap.toImage();
        pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(QColor(Qt::white).rgb())));
    }
    return pixmap;
}

// A white text on a transparent picture, its top-left corner at the text's
// top. Texts go onto the GL content as pictures: the GL paint engine's own
// glyph cache does not draw legible glyphs in a core-profile context.
QImage TextImage(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    // The minimum of 1 keeps the picture valid, because a painter cannot be opened on an image of
    // zero size.
    QImage image(std::max(1, metrics.horizontalAdvance(text) + 2), std::max(1, metrics.height()),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // drawText places the baseline, so moving down by the ascent puts the top of the text at row
    // 0.
    painter.drawText(0, metrics.ascent(), text);
    return image;
}

}  // namespace

TImagePanel3D::TImagePanel3D(QWidget* parent) : QOpenGLWidget(parent)
{
    setObjectName(QStringLiteral("ImagePanel3D"));
    // The format has to be set before the widget is first shown, since the context is created from
    // it then.
    setFormat(CoreFormat());
}

TImagePanel3D::~TImagePanel3D()
{
    // GL objects can be freed only while their context is current. Without a context there is
    // nothing to release, and the texture object is simply destroyed.
    if (texture_ && context()) {
        makeCurrent();
        texture_->ReleaseContext();
        doneCurrent();
    }
}

bool TImagePanel3D::OpenGLAvailable()
{
    // The probe runs once per process and its answer is kept, since creating a context is costly.
    static const bool available = [] {
        QOpenGLContext context;
        context.setFormat(CoreFormat());
        // Creation can succeed with an older version than requested, so the version actually
        // obtained is compared with 3.3.
        if (!context.create() || context.format().version() < qMakePair(3, 3)) {
            return false;
        }
        // A context needs a surface to become current; the offscreen one serves without showing a
        // window. Some platforms require it to be created on the GUI thread, so the first call
        // belongs there.
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        const bool ok = context.makeCurrent(&surface);
        context.doneCurrent();
        return ok;
    }();
    return available;
}

bool TImagePanel3D::WidgetAvailable()
{
    const QString platform = QGuiApplication::platformName();
    // These platform plugins are ruled out by name before a context is tried.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        return false;
    }
    return OpenGLAvailable();
}

bool TImagePanel3D::HasVolume() const { return texture_ && texture_->GetVolumeSize() > 0; }

// A null series clears the panel and also returns false. For any other series, the cube is built
// and checked before series_, cube_ and the LUTs are replaced, so a refusal at those checks leaves
// them and the texture as they were.
bool TImagePanel3D::SetImage(CSafePtr<CImageSeries> series, std::vector<CSafePtr<CLut>>* luts, bool inverted)
{
    if (!series.Get()) {
        // The GL objects must be released while the texture object still exists and the context is
        // current; resetting the pointer comes after.
        if (texture_ && context()) {
            makeCurrent();
            texture_->ReleaseContext();
            doneCurrent();
        }
        texture_.reset();
        series_ = CSafePtr<CImageSeries>();
        cube_ = CSafePtr<CImage>();
        slices_.Clear();
        update();
        return false;
    }
    inRange_.clear();
    const unsigned count = series->GetImageCount();
    // inRange_ gets one flag per image, at the same index as its slice; paintGL hands the negated
    // flag to RenderSlice. A missing image counts as out of range.
    for (unsigned i = 0; i < count; ++i) {
        CSafePtr<CImage> image = series->GetImage(i);
        bool inRange = true;
        if (!image.Get()) {
            inRange = false;
        } else {
            GetSliceInAcceptableRange(image->info, inRange);
        }
        inRange_.push_back(inRange);
    }
    if (!OpenGLAvailable()) {
        return false;
    }
    // The volume must be one that can be uploaded: no side above 256.
    CSafePtr<CImage> cube;
    // The order of the tests matters: the cube may be read only after it has been built and found
    // non-null.
    if (!BuildVolumeImage(series, cube) || !cube.Get() ||
        volume3d::VolumeExtentForUpload(cube->width, cube->height, cube->frameCount).Empty() ||
        volume3d::TextureVoxelFormat(cube->type, cube->bytesPerPixel) == volume3d::TVoxelFormat::None) {
        return false;
    }
    series_ = series;
    cube_ = cube;
    // The LUT list is copied because the upload may run later, when the caller's vector might be
    // gone. A null pointer means no LUTs.
    luts_ = luts ? *luts : std::vector<CSafePtr<CLut>>();
    inverted_ = inverted;
    uploadPending_ = true;
    if (!texture_) {
        texture_ = std::make_unique<COGL3DTexture>();
        // The texture can make this widget's context current through the callback. Capturing this
        // works because the panel owns the texture.
        texture_->MakeCurrent = [this]() { makeCurrent(); };
    }
    // With a context the upload runs now; otherwise at the first showing.
    if (context() && context()->isValid()) {
        makeCurrent();
        if (!Upload()) {
            doneCurrent();
            return false;
        }
        doneCurrent();
    }
    // The slice count comes from the series, the extent from the cube. The reset precedes the
    // callbacks so that handlers already see the new slices.
    slices_.Reset(static_cast<int>(count), static_cast<int>(cube->width), static_cast<int>(cube->height));
    if (OnSliceIndexChange) {
        OnSliceIndexChange();
    }
    if (OnRotationChange) {
        OnRotationChange();
    }
    update();
    return true;
}

// The context must be current here. Qt sees to that in initializeGL and paintGL, while SetImage
// calls makeCurrent itself. The pending flag is cleared first, so a failed upload is not tried
// again at each repaint.
bool TImagePanel3D::Upload()
{
    uploadPending_ = false;
    if (!texture_ || !texture_->InitializeContext(width(), height(), 16)) {
        return false;
    }
    return texture_->SetCube(cube_, luts_.empty() ? nullptr : &luts_, inverted_);
}

bool TImagePanel3D::UpdateLuts(std::vector<CSafePtr<CLut>>* luts, bool inverted)
{
    if (!texture_) {
        return false;
    }
    luts_ = luts ? *luts : std::vector<CSafePtr<CLut>>();
    inverted_ = inverted;
    bool ok = true;
    // Tables are replaced in place only when the cube is already uploaded. Otherwise the stored
    // copies wait for Upload, which sends them together with the cube, and the method returns
    // true.
    if (context() && context()->isValid() && !uploadPending_) {
        makeCurrent();
        ok = texture_->UpdateLuts(luts, inverted);
        doneCurrent();
    } else {
        uploadPending_ = true;
    }
    update();
    return ok;
}

void TImagePanel3D::initializeGL()
{
    // This runs when the widget first gets its context, which is the moment a cube set earlier can
    // be uploaded.
    if (texture_ && uploadPending_) {
        Upload();
    }
}

// Nothing to do here: paintGL works out the size and each cell's projection on every repaint.
void TImagePanel3D::resizeGL(int, int) {}

bool TImagePanel3D::SetSliceIndex(int index)
{
    // A refused index changes nothing, so there is neither a repaint nor a callback.
    if (!slices_.SetSliceIndex(index)) {
        return false;
    }
    update();
    if (OnSliceIndexChange) {
        OnSliceIndexChange();
    }
    // Each slice has its own rotation, so moving to another slice also changes the rotation that
    // the owner displays.
    if (OnRotationChange) {
        OnRotationChange();
    }
    return true;
}

void TImagePanel3D::SetRotation(const TPoint3& rotation)
{
    if (slices_.GetSliceCount() == 0) {
        return;
    }
    // A locked slice refuses the rotation. The error goes to OnError if it is set, otherwise to a
    // dialog, and the rotation callback is not called.
    if (!slices_.SetRotation(rotation)) {
        TRQError error("Internal error: Cannot set rotation of locked slice.", 2, "TImagePanel3D", "SetRotation", "", false);
        if (OnError) {
            OnError(error);
        } else {
            ShowErrorDialog(error);
        }
        return;
    }
    update();
    if (OnRotationChange) {
        OnRotationChange();
    }
}

void TImagePanel3D::LockCurrentSlice(bool reinterpolate)
{
    if (slices_.GetSliceCount() == 0) {
        return;
    }
    slices_.LockCurrentSlice();
    // Interpolation is run again after the lock is set, so that it works with the new lock state;
    // it is left alone when it is not active.
    if (reinterpolate && slices_.GetInterpolationActive()) {
        SetInterpolation(true);
    }
}

void TImagePanel3D::UnlockCurrentSlice(bool reinterpolate)
{
    if (slices_.GetSliceCount() == 0) {
        return;
    }
    slices_.UnlockCurrentSlice();
    // The same order as for locking: first the state, then the new interpolation.
    if (reinterpolate && slices_.GetInterpolationActive()) {
        SetInterpolation(true);
    }
}

void TImagePanel3D::SetInterpolation(bool enable)
{
    // This shortcut is for callers that do not need the resulting angles, so they go into a local
    // vector.
    std::vector<double> discarded;
    ApplyInterpolation(enable, discarded, {}, -1, -1);
}

bool TImagePanel3D::ApplyInterpolation(bool enable, std::vector<double>& angles, std::vector<double> suggestions,
                                       int rangeStart, int rangeEnd)
{
    if (enable) {
        // The method is read each time interpolation is switched on, so a changed setting takes
        // effect at the next run without a restart.
        method_ = ReadSliceInterpolationMethod(GetRQRegistry(), method_);
    }
    const bool ok = slices_.ApplyInterpolation(enable, angles, suggestions, rangeStart, rangeEnd, method_);
    update();
    return ok;
}

void TImagePanel3D::SetReference(int index, double x)
{
    slices_.SetReference(index, x);
    update();
}

void TImagePanel3D::SetFirstCellIndex(int index)
{
    firstCell_ = index;
    update();
}

void TImagePanel3D::SetLastCellIndex(int index)
{
    lastCell_ = index;
    update();
}

void TImagePanel3D::SetCellRects(const std::vector<TRect>* rects)
{
    // Only the pointer is stored. The vector must outlive its use here, and a change to its
    // contents needs an update of the widget to become visible. With null, no cell is drawn and
    // clicks are ignored.
    rects_ = rects;
    update();
}

void TImagePanel3D::SetOrthoProjection(bool ortho)
{
    ortho_ = ortho;
    update();
}

void TImagePanel3D::SetShowVolumeBox(bool show)
{
    showBox_ = show;
    update();
}

void TImagePanel3D::SetFitToView(bool fit)
{
    fit_ = fit;
    update();
}

void TImagePanel3D::SetPanX(int x)
{
    panX_ = x;
    update();
}

void TImagePanel3D::SetPanY(int y)
{
    panY_ = y;
    update();
}

void TImagePanel3D::SetZoom(Currency zoom)
{
    zoom_ = zoom;
    update();
}

int TImagePanel3D::CellSlice(int imageIndex) const
{
    // Without a handler, the cell for image i shows slice i. A handler may map it to another
    // slice, and paintGL checks the result against the slice count before rendering.
    int slice = imageIndex;
    if (OnGetCellSliceIndex) {
        OnGetCellSliceIndex(imageIndex, slice);
    }
    return slice;
}

void TImagePanel3D::paintGL()
{
    QOpenGLContext* gl = context();
    // Before the first series, and after SetImage with null, there is no texture, so the panel is
    // only cleared to black.
    if (!texture_ || !gl) {
        if (gl) {
            gl->functions()->glClearColor(0, 0, 0, 1);
            gl->functions()->glClear(GL_COLOR_BUFFER_BIT);
        }
        return;
    }
    // Catches an upload put off by SetImage or UpdateLuts; the context is current at this point.
    if (uploadPending_) {
        Upload();
    }
    if (!texture_->IsInitialized()) {
        return;
    }
    // The cell rectangles are in logical pixels while OpenGL counts device pixels. At a ratio of
    // 1.5, a cell edge at 100 becomes 150. The painter below scales by itself and uses the
    // rectangles unchanged.
    const qreal dpr = devicePixelRatioF();
    const int clientWidth = int(width() * dpr);
    const int clientHeight = int(height() * dpr);
    // The volume box is not drawn in orthographic projection, whatever showBox_ says.
    texture_->SetShowBox(ortho_ ? false : showBox_);
    const int index = slices_.GetSliceIndex();
    // The slice to be framed as current, or -1 when the current index lies outside the visible
    // cells.
    const int current = index >= firstCell_ && index <= lastCell_ ? CellSlice(index) : -1;
    texture_->ClearBuffers();
    const std::vector<std::array<float, 3>> centres = slices_.Centres();
    // Both ends of the range are included. A negative firstCell_ means that no cells are shown and
    // ends the loop at once.
    for (int i = firstCell_; i <= lastCell_ && firstCell_ >= 0; ++i) {
        const int s = CellSlice(i);
        const int position = i - firstCell_;
        // The rectangles are counted from the first visible cell: with firstCell_ 20, image 23
        // uses rectangle 3. Cells without a rectangle are passed over.
        if (!rects_ || position >= static_cast<int>(rects_->size())) {
            continue;
        }
        const TRect& r = (*rects_)[std::size_t(position)];
        const TRect cell{int(r.Left * dpr), int(r.Top * dpr), int(r.Right * dpr), int(r.Bottom * dpr)};
        texture_->SetProjectionMode(ortho_ ? volume3d::pmOrthographic : volume3d::pmPerspective);
        // Projection mode and cell area are set again for each cell, because RenderSlice draws
        // with whatever was set last.
        texture_->SetCellProjection(cell, clientWidth, clientHeight, fit_, panX_, panY_, zoom_);
        if (s >= 0 && s < slices_.GetSliceCount()) {
            // A slice without a flag counts as in range.
            const bool inRange = s >= static_cast<int>(inRange_.size()) || inRange_[std::size_t(s)];
            // The current slice takes the live rotation from GetRotation as long as its cell is
            // not mapped to another slice; the others take the rotation stored for them.
            const TPoint3 rotation = (s == current && i == s) ? slices_.GetRotation() : slices_.GetSliceRotation(s);
            texture_->RenderSlice(s, {rotation.x, rotation.y, rotation.z}, centres, !inRange);
        }
    }
    // The slices must be finished before the painter starts, otherwise they would cover the frames
    // and texts.
    texture_->Present();

    // Frames, texts and icons over the slices.
    QPainter painter(this);
    for (int i = firstCell_; i <= lastCell_ && firstCell_ >= 0; ++i) {
        const int position = i - firstCell_;
        if (!rects_ || position >= static_cast<int>(rects_->size())) {
            continue;
        }
        const int s = CellSlice(i);
        const TRect& r = (*rects_)[std::size_t(position)];
        // Two pixels are added on each side: a cell from 100 to 200 becomes left 98, width 104.
        // Decoration positions count from this larger rectangle's corner, not from the cell's.
        const QRect grown(r.Left - 2, r.Top - 2, r.Right - r.Left + 4, r.Bottom - r.Top + 4);
        bool highlighted = false;
        // The handler is not asked about the current slice, whose own frame colour takes
        // precedence.
        if (s != current && OnGetCellHighlighted) {
            OnGetCellHighlighted(i, highlighted);
        }
        if (s == current || highlighted) {
            QPen pen(BgrToQColor(s == current ? 0xFFFF00 : 0xFF0000));
            pen.setWidth(3);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // The inset keeps the three-pixel line inside the grown rectangle. For left 98 and
            // width 104, the line runs at 99 and 200 and covers 98 to 100 and 199 to 201.
            painter.drawRect(grown.adjusted(1, 1, -2, -2));
        }
        if (OnGetCellDecorations) {
            std::vector<TPoint> iconPositions, textPositions;
            std::vector<std::string> icons, texts;
            // This handler receives the position within the visible grid, whereas
            // OnGetCellHighlighted above receives the image index.
            OnGetCellDecorations(position, iconPositions, icons, textPositions, texts);
            // Texts and positions belong together by index; if their numbers differ, no text is
            // drawn for this cell. The icons follow the same rule.
            if (texts.size() == textPositions.size()) {
                for (std::size_t k = 0; k < texts.size(); ++k) {
                    painter.drawImage(grown.left() + textPositions[k].X, grown.top() + textPositions[k].Y,
                                      TextImage(QString::fromStdString(texts[k]), font()));
                }
            }
            if (icons.size() == iconPositions.size()) {
                for (std::size_t k = 0; k < icons.size(); ++k) {
                    const int x = grown.left() + iconPositions[k].X;
                    const int y = grown.top() + iconPositions[k].Y;
                    // A picture from IconSource wins; the named artwork is looked up only when
                    // there is none.
                    const QImage given = IconSource ? IconSource(icons[k]) : QImage();
                    if (!given.isNull()) {
                        painter.drawImage(x, y, given);
                        continue;
                    }
                    const QPixmap icon = IconPixmap(icons[k]);
                    if (!icon.isNull()) {
                        painter.drawPixmap(x, y, icon);
                    }
                }
            }
        }
    }
    // The painter is closed first so that the handler can open its own on this widget; two cannot
    // be active on it at once.
    painter.end();
    if (OnAfterPaint) {
        OnAfterPaint();
    }
}

void TImagePanel3D::mousePressEvent(QMouseEvent* event)
{
    if (!rects_) {
        return;
    }
    // Mouse positions and cell rectangles are both in logical pixels, so no scaling is needed
    // here.
    const QPoint p = event->position().toPoint();
    for (std::size_t k = 0; k < rects_->size(); ++k) {
        const TRect& r = (*rects_)[k];
        // All four edges belong to the cell. Where rectangles touch, the first match wins and the
        // search stops.
        if (p.x() >= r.Left && p.x() <= r.Right && p.y() >= r.Top && p.y() <= r.Bottom) {
            if (OnCellMouseDown) {
                // Buttons other than right and middle are reported as left. The index passed on is
                // the position in the grid, not the image index.
                const TMouseButton button = event->button() == Qt::RightButton    ? mbRight
                                            : event->button() == Qt::MiddleButton ? mbMiddle
                                                                                  : mbLeft;
                OnCellMouseDown(static_cast<int>(k), ShiftOf(event), button);
            }
            return;
        }
    }
}

// Cuts the slices from the cube in memory, so no GL context is needed. Given a non-empty index
// list, it reslices those slices with the thickness and keeps empty images for the others; without
// one, it cuts every slice singly and ignores the thickness. The result is null if there is no
// cube or the reslicing fails. Both arrays are replaced in each case.
CSafePtr<CImageSeries> TImagePanel3D::GetAdjustedSeries(CASafePtr<float>& corners, CASafePtr<float>& centres,
                                                         int thickness, const std::vector<int>* indexes)
{
    const int n = slices_.GetSliceCount();
    // Nine floats per slice hold the origin and the two further corners, three per slice hold the
    // centre. At least one slice's worth is allocated, and the trailing parentheses zero the
    // arrays, so slices that are not computed read as zeros.
    corners = CASafePtr<float>(new float[std::size_t(std::max(n, 1)) * 9]());
    centres = CASafePtr<float>(new float[std::size_t(std::max(n, 1)) * 3]());
    CSafePtr<CImageSeries> result;
    if (!cube_.Get() && series_.Get()) {
        BuildVolumeImage(series_, cube_);
    }
    if (!cube_.Get()) {
        return result;
    }
    const std::vector<ZQM::Slice>& slices = slices_.GetSlices();
    auto fillGeometry = [&](int i, const CBaseMatrix<float>& origin, const CBaseMatrix<float>& u,
                            const CBaseMatrix<float>& v) {
        // The offsets follow the slice index: slice 2 fills centres 6 to 8 and corners 18 to 26.
        float* c = centres.Get() + 3 * i;
        c[0] = slices[std::size_t(i)].centre.x;
        c[1] = slices[std::size_t(i)].centre.y;
        c[2] = slices[std::size_t(i)].centre.z;
        float* k = corners.Get() + 9 * i;
        for (int a = 0; a < 3; ++a) {
            k[a] = origin.Get(a, -1);
            k[3 + a] = u.Get(a, -1);
            k[6 + a] = v.Get(a, -1);
        }
    };
    if (indexes && !indexes->empty()) {
        std::vector<CBaseMatrix<float>> origins, cornersU, cornersV;
        // The planes are calculated for all slices, not only the listed ones, so the geometry
        // arrays do not depend on the selection.
        if (CalculateSlicePlanes(cube_, slices, origins, cornersU, cornersV)) {
            for (int i = 0; i < n && i < static_cast<int>(origins.size()); ++i) {
                fillGeometry(i, origins[std::size_t(i)], cornersU[std::size_t(i)], cornersV[std::size_t(i)]);
            }
        }
        std::vector<CSafePtr<CImage>> images;
        // A negative thickness is raised to 0 before the cast, which would otherwise turn it into
        // a huge unsigned number.
        if (ResliceSeries(cube_, slices, *indexes, static_cast<unsigned>(std::max(thickness, 0)), images)) {
            result = CSafePtr<CImageSeries>(new CImageSeries(CGuid()));
            // The new series gets one image per slice. Slices without a resliced image get an
            // empty one, so image i still belongs to slice i.
            for (int i = 0; i < n; ++i) {
                CSafePtr<CImage> image = i < static_cast<int>(images.size()) ? images[std::size_t(i)]
                                                                              : CSafePtr<CImage>();
                if (!image.Get()) {
                    image = CSafePtr<CImage>(new CImage(0, 0, 12, 0, CImage::TypeGrey));
                } else {
                    // The volume holds its frames bottom row first; the
                    // adjusted images come out upright like the series.
                    image->FlipVertical();
                }
                result->AddImage(image);
            }
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const ZQM::Slice& s = slices[std::size_t(i)];
            const double position[3] = {s.centre.x, s.centre.y, s.centre.z};
            const double radians = 0.017453292519943295;
            // Slice rotations are in degrees, while the angles passed on are in radians: 90
            // becomes about 1.5708.
            const double angles[3] = {s.rotation.x * radians, s.rotation.y * radians, s.rotation.z * radians};
            CSafePtr<CImage> image;
            CBaseMatrix<float> origin, u, v;
            // One failed slice discards the whole series, so the caller never gets one with gaps.
            // Geometry filled in for earlier slices stays in the arrays.
            if (!ResliceImage(cube_, image, position, angles, origin, u, v) || !image.Get()) {
                result = CSafePtr<CImageSeries>();
                break;
            }
            // The series is created with the first good image, so zero slices give a null result
            // rather than an empty series.
            if (!result.Get()) {
                result = CSafePtr<CImageSeries>(new CImageSeries(CGuid()));
            }
            // The same flip as in the other branch, for the cube's bottom-up rows.
            image->FlipVertical();
            result->AddImage(image);
            fillGeometry(i, origin, u, v);
        }
    }
    // Both branches end here, so the arrays are also dumped when the reslicing failed.
    DumpDebugArrays(corners, centres, n);
    return result;
}

void TImagePanel3D::DumpDebugArrays(const CASafePtr<float>& corners, const CASafePtr<float>& centres, int count)
{
    const TRQRegistry& registry = GetRQRegistry();
    const std::string folder = DebugDumpFolder();
    const std::pair<std::string, std::pair<const float*, int>> dumps[] = {
        {ReadDebugFileName(registry, "SliceCornersDebugFileName"), {corners.Get(), 9 * count}},
        {ReadDebugFileName(registry, "SliceCentersDebugFileName"), {centres.Get(), 3 * count}}};
    for (const auto& [name, data] : dumps) {
        // An empty path skips that dump, and each of the two is decided on its own.
        const std::string path = volume3d::DebugDumpPath(folder, name);
        if (path.empty() || !data.first) {
            continue;
        }
        // Creates missing parent folders too and does no harm if the folder exists.
        QDir().mkpath(QString::fromStdString(folder));
        QFile file(QString::fromStdString(path));
        // Dumping is optional, so a file that cannot be opened is passed over without an error.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            continue;
        }
        // The floats are written raw in the machine's byte order, with no header. Two slices give
        // 18 corner values, or 72 bytes, and 6 centre values, or 24 bytes.
        file.write(reinterpret_cast<const char*>(data.first), qint64(data.second) * 4);
    }
}
