/*
 * Shows a series' images in modal dialogs and lets the user place and remove fiducial points on
 * them by hand. Both forms work on a TZQMFiducialEdits copy: Load reads the points of each image,
 * clicks and buttons change the copy and flag the image, and Commit writes the flagged images back
 * when OK is pressed. The panel draws the picture with its points and turns clicks into image
 * pixels, using the same scale for both. SelectImage sets the current index that the other methods
 * use, and Refresh then brings the widgets in line with the copy. The component classes at the end
 * build a form on the stack and turn its result into a bool.
 */
#include "volume/qt/FiducialDialogs.h"

#include "controls/qt/QtText.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "settings/Translator.h"
#include "volume/FiducialFinderMarkers.h"

namespace {


// The first frame as an 8-bit grey picture, stretched from its darkest to
// its brightest pixel.
QImage GreyPicture(const CSafePtr<CImage>& image)
{
    // Only grey images of one or two bytes per pixel are converted; others give a null picture,
    // which the panel paints as plain black.
    if (!image.Get() || image->type != CImage::TypeGrey || (image->bytesPerPixel != 1 && image->bytesPerPixel != 2))
        return QImage();
    const unsigned char* bytes = image->GetFrameBuffer(0);
    if (!bytes)
        return QImage();
    const int w = static_cast<int>(image->width);
    const int h = static_cast<int>(image->height);
    // The index counts pixels, not bytes, so the two-byte case reads through a 16-bit pointer.
    auto value = [&](std::size_t i) -> unsigned {
        return image->bytesPerPixel == 2 ? reinterpret_cast<const std::uint16_t*>(bytes)[i] : bytes[i];
    };
    // Starting low at the largest unsigned value and high at zero lets the first pixel replace
    // both.
    unsigned low = ~0u, high = 0;
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
        low = std::min(low, value(i));
        high = std::max(high, value(i));
    }
    QImage picture(w, h, QImage::Format_Grayscale8);
    // A flat image has high equal to low; a range of 1 avoids dividing by zero and turns each
    // pixel to 0. Otherwise, with low 100 and high 300, a pixel of 200 becomes 100 * 255 / 200 =
    // 127.
    const double range = high > low ? double(high - low) : 1.0;
    for (int y = 0; y < h; ++y) {
        // Rows are fetched one by one because QImage pads each row to a multiple of four bytes, so
        // the picture is not one unbroken run of pixels.
        uchar* line = picture.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = static_cast<uchar>((value(std::size_t(y) * w + x) - low) * 255.0 / range);
    }
    return picture;
}

}  // namespace

// ---- Image panel ----

TZQMFiducialImagePanel::TZQMFiducialImagePanel(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(64, 64);
    setAutoFillBackground(false);
}

void TZQMFiducialImagePanel::SetImage(const CSafePtr<CImage>& image)
{
    // The markers stay as they were, so a caller that changes the image must also call SetMarkers,
    // as the forms do through Refresh.
    picture = GreyPicture(image);
    update();
}

void TZQMFiducialImagePanel::SetMarkers(const std::vector<CGPoint>& points, int selectedIndex)
{
    markers = points;
    // The index refers to the list of points; -1 matches none, so they are all drawn in red.
    selected = selectedIndex;
    update();
}

void TZQMFiducialImagePanel::SetZoom(double value)
{
    zoom = value;
    update();
}

// Screen pixels per image pixel. A fixed zoom wins; otherwise the smaller of the two side ratios
// is taken so the whole picture fits. In a 369 by 369 panel, a 1000 by 500 image gets min(0.369,
// 0.738) = 0.369. Without a picture the result is 1, which avoids dividing by a zero size.
double TZQMFiducialImagePanel::Scale() const
{
    if (zoom > 0 || picture.isNull())
        return zoom > 0 ? zoom : 1.0;
    return std::min(double(width()) / picture.width(), double(height()) / picture.height());
}

void TZQMFiducialImagePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Automatic background filling is switched off in the constructor, so the area around the
    // picture has to be painted here.
    painter.fillRect(rect(), Qt::black);
    if (picture.isNull())
        return;
    const double s = Scale();
    // The picture starts at the panel's top-left corner with no offset. mousePressEvent depends on
    // this: it maps a click back by division alone, so centring the picture would need a change
    // there too.
    painter.drawImage(QRectF(0, 0, picture.width() * s, picture.height() * s), picture);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        painter.setPen(QPen(static_cast<int>(i) == selected ? Qt::yellow : Qt::red, 2));
        // The position scales with the picture, but the radius of 6 is in screen pixels, so the
        // circles keep their size at every zoom.
        painter.drawEllipse(QPointF(markers[i].x * s, markers[i].y * s), 6, 6);
    }
}

void TZQMFiducialImagePanel::mousePressEvent(QMouseEvent* event)
{
    const double s = Scale();
    if (OnClick && s > 0)
        OnClick(CGPoint(event->position().x() / s, event->position().y() / s));
}

// ---- Edits ----

void TZQMFiducialEdits::Load(const CSafePtr<CImageSeries>& series)
{
    // markers and changed run in parallel, one entry per image at the image's index in the series.
    // Both are rebuilt together, which also drops earlier edits and flags.
    markers.clear();
    changed.clear();
    // A null series gives no entries. The forms test for an empty markers list before they use the
    // current index.
    for (unsigned i = 0; series.Get() && i < series->GetImageCount(); ++i) {
        CSafePtr<CImage> image;
        // An image that throws while being fetched still gets an entry, with no points, so later
        // indexes stay lined up with the series.
        try {
            image = series->GetImage(i);
        } catch (...) {
        }
        markers.push_back(image.Get() ? ReadFiducialMarkers(image->info) : std::vector<CGPoint>());
        changed.push_back(false);
    }
}

void TZQMFiducialEdits::Commit(const CSafePtr<CImageSeries>& series) const
{
    for (std::size_t i = 0; i < markers.size(); ++i) {
        // Untouched images are left alone, so they are neither rewritten nor marked as modified.
        if (!changed[i])
            continue;
        CSafePtr<CImage> image;
        try {
            image = series->GetImage(static_cast<unsigned>(i));
        } catch (...) {
        }
        if (!image.Get())
            continue;
        WriteFiducialMarkers(image->info, markers[i]);
        image->SetModified(true);
    }
}

// ---- Editor form ----

TZQMFiducialEditorForm::TZQMFiducialEditorForm(const CSafePtr<CImageSeries>& editedSeries,
                                               IRQFiducialFinder* searchFinder, QWidget* parent)
    : QDialog(parent), series(editedSeries), finder(searchFinder)
{
    setWindowTitle(TranslatedText("Fiducial Editor"));
    // The edits must be loaded before the scroll bar is set up, because its range comes from the
    // number of marker lists.
    edits.Load(series);
    auto* images = new QHBoxLayout;
    panelLeft = new TZQMFiducialImagePanel(this);
    panelMiddle = new TZQMFiducialImagePanel(this);
    panelRight = new TZQMFiducialImagePanel(this);
    for (TZQMFiducialImagePanel* panel : {panelLeft, panelMiddle, panelRight}) {
        panel->setFixedSize(369, 369);
        images->addWidget(panel);
    }
    // Only the middle panel gets a click handler; the side panels show the neighbouring images and
    // ignore the mouse.
    panelMiddle->OnClick = [this](const CGPoint& p) { ClickOnImage(p); };

    labelEditingImage = new QLabel(TranslatedText("Editing image"), this);
    scrollBarImage = new QScrollBar(Qt::Horizontal, this);
    // Five images give the range 0 to 4; the lower bound of 0 keeps the range valid for an empty
    // series.
    scrollBarImage->setRange(0, std::max(0, static_cast<int>(edits.markers.size()) - 1));
    scrollBarImage->setPageStep(5);
    connect(scrollBarImage, &QScrollBar::valueChanged, this, [this](int value) { SelectImage(value); });
    auto* labelZoom = new QLabel(TranslatedText("Zoom"), this);
    comboBoxZoom = new QComboBox(this);
    comboBoxZoom->addItems({"  35 %", "  50 %", "  100 %", "  200 %"});
    // The index is set before the signal is connected, so the handler does not run for it. That is
    // why the zoom of 1.0 is also set directly below.
    comboBoxZoom->setCurrentIndex(2);
    connect(comboBoxZoom, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The factors must stay in the same order as the combo box entries; the index links them.
        static const double zooms[] = {0.35, 0.5, 1.0, 2.0};
        panelMiddle->SetZoom(index >= 0 && index < 4 ? zooms[index] : 1.0);
    });
    panelMiddle->SetZoom(1.0);
    buttonAddMarker = new QPushButton(TranslatedText("Add fiducial"), this);
    buttonDeleteMarker = new QPushButton(TranslatedText("Delete fiducial"), this);
    connect(buttonAddMarker, &QPushButton::clicked, this, [this] { StartAdding(); });
    connect(buttonDeleteMarker, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    auto* labelFiducialIndex = new QLabel(TranslatedText("Fiducial index"), this);
    comboBoxFiducialIndex = new QComboBox(this);
    // Choosing another index changes no data; Refresh only redraws the points with the new
    // selection.
    connect(comboBoxFiducialIndex, &QComboBox::currentIndexChanged, this, [this](int) { Refresh(); });
    buttonAutoSearch = new QPushButton(TranslatedText("Automatic search"), this);
    buttonAutoSearch->setEnabled(finder != nullptr);
    connect(buttonAutoSearch, &QPushButton::clicked, this, [this] { AutoSearch(); });
    buttonOk = new QPushButton(TranslatedText("OK"), this);
    auto* buttonCancel = new QPushButton(TranslatedText("Cancel"), this);
    // The edits are written before the dialog closes, so the caller finds the images updated when
    // the result is Accepted. Cancel skips Commit, which discards the copy.
    connect(buttonOk, &QPushButton::clicked, this, [this] {
        edits.Commit(series);
        accept();
    });
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* controls = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{labelEditingImage, scrollBarImage, labelZoom, comboBoxZoom,
                                                      buttonAddMarker, buttonDeleteMarker, labelFiducialIndex,
                                                      comboBoxFiducialIndex, buttonAutoSearch, buttonOk, buttonCancel})
        controls->addWidget(w);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(images);
    layout->addLayout(controls);
    // This comes last because it reaches, through Refresh, the panels, buttons and index list
    // created above.
    SelectImage(0);
}

void TZQMFiducialEditorForm::SelectImage(int index)
{
    const int count = static_cast<int>(edits.markers.size());
    if (count == 0)
        return;
    // Out-of-range requests are clamped: with five images, index 9 selects image 4. current must
    // be set before the scroll bar is moved, since setValue signals back into this method. The
    // inner call then finds both values equal and goes no deeper.
    current = std::max(0, std::min(index, count - 1));
    if (scrollBarImage->value() != current)
        scrollBarImage->setValue(current);
    // A neighbour before the first or after the last image is a null image, which leaves that side
    // panel black.
    auto image = [&](int i) { return i >= 0 && i < count ? series->GetImage(static_cast<unsigned>(i)) : CSafePtr<CImage>(); };
    panelLeft->SetImage(image(current - 1));
    panelMiddle->SetImage(image(current));
    panelRight->SetImage(image(current + 1));
    // Moving to another image cancels a pending add, so the next click there selects instead of
    // placing a point.
    adding = false;
    Refresh();
}

void TZQMFiducialEditorForm::Refresh()
{
    if (edits.markers.empty()) {
        buttonAddMarker->setEnabled(false);
        buttonDeleteMarker->setEnabled(false);
        return;
    }
    const std::vector<CGPoint>& points = edits.markers[static_cast<std::size_t>(current)];
    const int selected = comboBoxFiducialIndex->currentIndex();
    // The list is rebuilt only when the number of points differs. Signals are blocked meanwhile,
    // because each index change would call Refresh again in the middle of the rebuild.
    if (comboBoxFiducialIndex->count() != static_cast<int>(points.size())) {
        const QSignalBlocker block(comboBoxFiducialIndex);
        comboBoxFiducialIndex->clear();
        for (std::size_t i = 0; i < points.size(); ++i)
            comboBoxFiducialIndex->addItem(QString::number(i + 1));
        // The old selection is kept where possible. If the last of three points (index 2) was
        // deleted, two remain and min(2, 1) selects index 1. A list that had no selection starts
        // at 0, and no points gives -1.
        comboBoxFiducialIndex->setCurrentIndex(points.empty() ? -1 : std::min<int>(std::max(selected, 0), int(points.size()) - 1));
    }
    buttonDeleteMarker->setEnabled(!points.empty());
    // The add button stays disabled while a click is awaited; placing the point or changing the
    // image enables it again.
    buttonAddMarker->setEnabled(!adding);
    panelMiddle->SetMarkers(points, comboBoxFiducialIndex->currentIndex());
}

void TZQMFiducialEditorForm::StartAdding()
{
    adding = true;
    Refresh();
}

void TZQMFiducialEditorForm::ClickOnImage(const CGPoint& point)
{
    if (edits.markers.empty())
        return;
    std::vector<CGPoint>& points = edits.markers[static_cast<std::size_t>(current)];
    if (adding) {
        points.push_back(point);
        edits.changed[static_cast<std::size_t>(current)] = true;
        adding = false;
        Refresh();
        // The new point can be selected only after Refresh has added its entry to the list.
        comboBoxFiducialIndex->setCurrentIndex(static_cast<int>(points.size()) - 1);
        return;
    }
    // The reach of 10 screen pixels is converted to image pixels, so picking feels the same at
    // each zoom: at 200 % it is 5 image pixels, at 50 % it is 20.
    const int hit = FindFiducialMarker(points, point, 10.0 / panelMiddle->Scale());
    if (hit >= 0)
        comboBoxFiducialIndex->setCurrentIndex(hit);
}

void TZQMFiducialEditorForm::DeleteSelected()
{
    if (edits.markers.empty())
        return;
    std::vector<CGPoint>& points = edits.markers[static_cast<std::size_t>(current)];
    const int selected = comboBoxFiducialIndex->currentIndex();
    // With no selection the index is -1, which must not reach erase.
    if (selected < 0 || selected >= static_cast<int>(points.size()))
        return;
    points.erase(points.begin() + selected);
    edits.changed[static_cast<std::size_t>(current)] = true;
    Refresh();
}

void TZQMFiducialEditorForm::AutoSearch()
{
    // The button is disabled without a finder; this check protects the pointer as well.
    if (!finder)
        return;
    bool changed = false;
    if (finder->FindFiducials(changed, series)) {
        edits.Load(series);
        // Emptying the list makes the selection start over instead of carrying an index from the
        // previous set of points.
        comboBoxFiducialIndex->clear();
        SelectImage(current);
    }
}

// ---- Search assistant form ----

TZQMManualFiducialFinderForm::TZQMManualFiducialFinderForm(const CSafePtr<CImageSeries>& editedSeries, int startImage,
                                                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      series(editedSeries)
{
    setWindowTitle(TranslatedText("Fiducial Search Assistant"));
    resize(312, 340);
    edits.Load(series);
    panelImage = new TZQMFiducialImagePanel(this);
    panelImage->OnClick = [this](const CGPoint& p) { ClickOnImage(p); };
    speedButtonSearch = new QToolButton(this);
    speedButtonSearch->setText(TranslatedText("Search"));
    speedButtonDelete = new QToolButton(this);
    speedButtonDelete->setText(TranslatedText("Delete"));
    for (QToolButton* b : {speedButtonSearch, speedButtonDelete}) {
        b->setCheckable(true);
        // The two buttons share a parent and exclude each other, so one is checked at a time and
        // ClickOnImage needs to test only the search button.
        b->setAutoExclusive(true);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    speedButtonSearch->setChecked(true);
    scrollBarImage = new QScrollBar(Qt::Horizontal, this);
    scrollBarImage->setRange(0, std::max(0, static_cast<int>(edits.markers.size()) - 1));
    scrollBarImage->setPageStep(0);
    connect(scrollBarImage, &QScrollBar::valueChanged, this, [this](int value) { SelectImage(value); });
    buttonOk = new QPushButton(TranslatedText("OK"), this);
    buttonOk->setDefault(true);
    auto* buttonCancel = new QPushButton(TranslatedText("Cancel"), this);
    connect(buttonOk, &QPushButton::clicked, this, [this] {
        edits.Commit(series);
        accept();
    });
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* tools = new QHBoxLayout;
    tools->addWidget(speedButtonSearch);
    tools->addWidget(speedButtonDelete);
    tools->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(panelImage, 1);
    layout->addWidget(scrollBarImage);
    layout->addLayout(buttons);
    // The start index is clamped by SelectImage, so a value outside the series opens the nearest
    // image.
    SelectImage(startImage);
}

void TZQMManualFiducialFinderForm::SelectImage(int index)
{
    const int count = static_cast<int>(edits.markers.size());
    if (count == 0)
        return;
    // As in the editor form, current is set before the scroll bar so that the signal's repeated
    // call ends at once.
    current = std::max(0, std::min(index, count - 1));
    if (scrollBarImage->value() != current)
        scrollBarImage->setValue(current);
    panelImage->SetImage(series->GetImage(static_cast<unsigned>(current)));
    Refresh();
}

void TZQMManualFiducialFinderForm::Refresh()
{
    // This form has no selection, hence -1. It also never sets a zoom, so its panel fits the
    // picture to the available space.
    if (!edits.markers.empty())
        panelImage->SetMarkers(edits.markers[static_cast<std::size_t>(current)], -1);
}

void TZQMManualFiducialFinderForm::ClickOnImage(const CGPoint& point)
{
    if (edits.markers.empty())
        return;
    std::vector<CGPoint>& points = edits.markers[static_cast<std::size_t>(current)];
    if (speedButtonSearch->isChecked()) {
        points.push_back(point);
    } else {
        // The reach follows the fitted size: an image shown at half size gives 10 / 0.5 = 20 image
        // pixels.
        const int hit = FindFiducialMarker(points, point, 10.0 / panelImage->Scale());
        // A miss returns before the flag is set, so the image is not written on OK for a click
        // that changed nothing.
        if (hit < 0)
            return;
        points.erase(points.begin() + hit);
    }
    edits.changed[static_cast<std::size_t>(current)] = true;
    Refresh();
}

// ---- Components ----

bool TZQMFiducialEditor::Execute()
{
    if (!series.Get())
        return false;
    TZQMFiducialEditorForm form(series, finder);
    // RunForm takes the place of exec and must return a dialog code. Accepted is what the OK
    // handler produces after its Commit.
    return (RunForm ? RunForm(form) : form.exec()) == QDialog::Accepted;
}

bool TZQMManualFiducialFinder::Execute()
{
    if (!series.Get())
        return false;
    // The start image is the value last given to SetMode, or 0.
    TZQMManualFiducialFinderForm form(series, startImage);
    return (RunForm ? RunForm(form) : form.exec()) == QDialog::Accepted;
}
