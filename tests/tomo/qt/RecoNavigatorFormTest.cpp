// The reconstruction window's slice navigator: the navigator image stored
// with the series or made from the associated panorama, the measurements
// stored for it, the state the navigator window reads, and the print
// pictures of the navigator and of each measurement.

#include "tomo/qt/ZQMShellForms.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include <cctype>

#include <QApplication>
#include <QFontDialog>
#include <QTimer>
#include <QMdiArea>

#include <gtest/gtest.h>

#include "database/Patient.h"
#include "database/Study.h"
#include "documents/DocumentMessages.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"
#include "metadata/MultiFrame.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "metadata/VTImageInfo.h"
#include "metadata/XmlFields.h"
#include "metadata/ZQM3DMeasurement.h"
#include "shell/DocumentFormPort.h"
#include "shell/FormStatePort.h"
#include "support/database/SyntheticImages.h"
#include "support/qt/QtTestSupport.h"
#include "matrix/qt/MatrixImageViewer.h"
#include "matrix/qt/RecoImageViewer.h"
#include "volume/SliceScoutData.h"
#include "../../matrix/FakeSliceAngleAdjuster.h"

namespace reco_navigator_form_test {

using namespace qttest;

namespace {

// Written into the series by Window and handed back by the form in its callbacks, which is how the
// tests know that the form asks for its own study.
constexpr const char* VTStudy = "{5B0E3A1C-7A44-4C55-9E2B-0B6C4D2E9F11}";
constexpr const char* Panorama = "{0D8E2F6A-1B3C-4D5E-8F90-A1B2C3D4E5F6}";

// A navigator picture: grey 90 with a white band in its middle rows.
CSafePtr<CImage> Scout()
{
    // 160 x 80 is also the size expected of the navigator pictures, and the measurement points
    // (20, 20) and (120, 60) lie inside it.
    CSafePtr<CImage> image(new CImage(160, 80, 8, 1, 1, CImage::TypeGrey));
    for (unsigned y = 0; y < 80; ++y) {
        // Rows 35 to 44 become white, ten of the 80. The row offset y * 160 relies on one byte per
        // pixel and no padding between rows.
        std::memset(image->GetFrameBuffer(0) + y * 160, y >= 35 && y < 45 ? 255 : 90, 160);
    }
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    // StoreScout uses this GUID as the key of the image, and stored measurements name their
    // navigator by it.
    SetNewImageGuid(image);
    return image;
}

// The length is taken as given and not worked out from the points. Guid is not set here: tests
// that select or compare a measurement read it from the returned object. The slice indexes are
// only the stored ones; with slice planes present the calculator finds its own from the navigator
// points.
TZQM3DMeasurement Measurement(int firstSlice, int secondSlice, double length)
{
    TZQM3DMeasurement m;
    m.Length = length;
    m.SliceStartPos.SliceIndex = firstSlice;
    m.SliceEndPos.SliceIndex = secondSlice;
    m.NavStartPos.Pos = {20, 20};
    m.NavEndPos.Pos = {120, 60};
    return m;
}

// A 256 x 256 navigator whose pixel (x, y) looks along the volume's z at
// x / 256 of the slice count: slice s lies under column 256 s / n.
CSafePtr<CImage> ScoutWithRays(int n)
{
    // Six floats per pixel: a first point x, y, z and a second one with the same x and y but a
    // larger z. All are fractions of the volume's extent, not voxels.
    std::vector<float> rays(256 * 256 * 6);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float* r = rays.data() + (y * 256 + x) * 6;
            r[0] = x / 256.0f;
            r[1] = y / 256.0f;
            r[2] = x / 256.0f;
            r[3] = r[0];
            r[4] = r[1];
            // The second point lies two slices deeper. With n = 12 the pixel at x = 128 has z =
            // 0.5, which is slice 6, and its second point lies at about 0.667, which is slice 8.
            r[5] = r[2] + 2.0f / n;
        }
    }
    std::string text;
    // The ray count has to equal the pixel count of the image made below, 256 x 256, since a ray
    // belongs to a pixel by its position in the array.
    EXPECT_TRUE(EncodeGeometryData(rays.data(), 256 * 256, text));
    CSafePtr<CImage> image(new CImage(256, 256, 8, 1, 1, CImage::TypeGrey));
    std::memset(image->GetFrameBuffer(0), 90, 256 * 256);
    image->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    // The rays travel as text in the image's own XML, so storing the scout with the series is
    // enough to bring them to the form.
    image->info->GetOrAddChild("geometry_data", 0)->SetText(text);
    SetNewImageGuid(image);
    return image;
}

// The viewer's adjuster is the recording stand-in, which places the slices.
void UseFakeAdjuster(TRQShellRecoSeriesForm& form, FakeAdjuster& adjuster)
{
    // The handle points to the caller's object, which therefore has to outlive the form. The tests
    // declare the adjuster before their Window; locals are destroyed in reverse order, so the form
    // is closed first.
    form.GetRecoViewer()->AdjusterCreator = [&adjuster](QWidget* parent) {
        TZQMSliceAngleAdjusterHandle handle;
        handle.Adjuster = &adjuster;
        handle.Widget = new QWidget(parent);
        return handle;
    };
}

// Copies the array so that two of them can be compared by value. A count of zero or a null buffer
// gives an empty vector, so a viewer without planes compares as empty.
std::vector<float> Floats(const TFloatArrayInfo& info)
{
    return info.Count > 0 && info.Data.Get() ? std::vector<float>(info.Data.Get(), info.Data.Get() + info.Count)
                                             : std::vector<float>();
}

// Base classes are constructed before members, so the application exists by the time Window's
// QMdiArea member, a widget, is built. As a member or a call in Window's constructor body it would
// come too late.
struct AppFirst {
    AppFirst() { EnsureQtApplication(); }
};

// One opened reconstruction window with its series of 12 slices. A test first changes the series
// (StoreScout, Set3DMeasurements, another volume), then calls Open, because the form reads these
// while loading.
struct Window : AppFirst {
    Window()
    {
        area.resize(900, 700);
        area.show();
        // Set before any form is created, so that the forms have this area as their MDI parent.
        SetGlobalMDIParent(&area);
        // Answers the factory with the two empty records below instead of a database lookup. The
        // lambda captures this, so a Window must stay where it was constructed.
        factory.ResolveRecords = [this](const CSafePtr<CImageSeries>&, CSafePtr<CPatient>& p, CSafePtr<CStudy>& s) {
            p = patient;
            s = study;
        };
        volume = dbsample::MakeVolume(64, 64, 12, 5);
        volume->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        // The reconstruction modality is set on the image here and on the series below; the two
        // live in separate XML trees.
        SetImageModality(volume->info, rqitReconstruction);
        series = CSafePtr<CImageSeries>(new CImageSeries(CGuid()));
        series->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
        SetSeriesModality(series->GetInfo(), rqitReconstruction);
        // The series starts as saved, so the unsaved state expected of an image copy cannot have
        // been there from the start.
        SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
        SetVTStudyGuid(series->GetInfo(), VTStudy);
        series->AddImage(volume);
    }
    ~Window()
    {
        // Tests that end early on an ASSERT also come through here, with or without a form.
        // Closing without the query keeps a question about changed measurements from stopping the
        // run.
        if (form) {
            form->CloseFormWithoutQuery();
            // Lets the work posted by closing run while the area, the series and the factory still
            // exist; members are destroyed only after this body.
            QApplication::processEvents();
        }
        // The area is about to be destroyed, and the next test's Window brings its own, so the
        // global pointer must not keep this one.
        SetGlobalMDIParent(nullptr);
    }
    // The series carries the scout as its image of that GUID, made on the
    // given panorama.
    void StoreScout(const CSafePtr<CImage>& scout, const std::string& source)
    {
        // Both steps are needed: the series holds the image under its GUID, and the series XML
        // names that GUID together with the panorama it was made from. The form finds the image
        // through the XML.
        series->SetTempImage(scout, CGuid(GetImageGuid(scout)));
        SetSliceScoutImageGuids(series->GetInfo(), GetImageGuid(scout), source);
    }
    // Creates the form, lets the caller prepare it, then loads and shows it. The before function
    // runs ahead of LoadSeries because the navigator image is chosen and the adjuster is created
    // on the way to the open window; callbacks set after Open would miss that.
    TRQShellRecoSeriesForm* Open(const std::function<void(TRQShellRecoSeriesForm&)>& before = {})
    {
        // Kept in the member before the cast is checked, so the destructor closes the form even
        // when the cast fails and null is returned.
        form = factory.CreateForm(rqfkRecoSeries);
        auto* reco = dynamic_cast<TRQShellRecoSeriesForm*>(form);
        if (!reco) {
            return nullptr;
        }
        if (before) {
            before(*reco);
        }
        EXPECT_TRUE(form->LoadSeries(series, false));
        dynamic_cast<TRQCustomImageForm*>(form)->ShowForm();
        // Several rounds, since work run in one round may post more for the next.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
        }
        return reco;
    }
    // Declared first and so destroyed last among the members.
    QMdiArea area;
    CSafePtr<CPatient> patient{new CPatient()};
    CSafePtr<CStudy> study{new CStudy()};
    CSafePtr<CImage> volume;
    CSafePtr<CImageSeries> series;
    TRQTomoFormFactory factory;
    // Not owned through this pointer: the destructor closes the form but does not delete it. It
    // stays null until Open, and tests reach the shell's port through it.
    IRQDocumentForm* form = nullptr;
};

}  // namespace

TEST(RecoNavigatorForm, TheStoredNavigatorImageReachesTheNavigatorState)
{
    Window w;
    CSafePtr<CImage> scout = Scout();
    w.StoreScout(scout, Panorama);
    TRQShellRecoSeriesForm* reco = w.Open();
    ASSERT_NE(reco, nullptr);
    // Pointers are compared, not pixels: the form, the slice scout data and the state record share
    // the one stored image.
    EXPECT_EQ(reco->GetNavigatorScoutImage().Get(), scout.Get());
    EXPECT_EQ(reco->GetSliceScoutInfo().ScoutImage.Get(), scout.Get());
    EXPECT_EQ(reco->GetSliceScoutInfo().SliceCount, 12);
    const IRQFormStateSource* state = w.form->GetFormState();
    ASSERT_NE(state, nullptr);
    const TRQSliceScoutRecord record = state->GetSliceScoutInfo();
    EXPECT_EQ(record.ScoutImage.Get(), scout.Get());
    // One position for each of the volume's 12 slices.
    EXPECT_EQ(record.SlicePositions.size(), 12u);
    EXPECT_EQ(state->GetViewArea(), reco->GetVTImageArea());
    EXPECT_EQ(state->GetSliceThicknessValue(), 1);
    // Starting at -1 shows that the call really fills both values. The last visible slice depends
    // on how many fit the window, so only a lower bound is checked for it.
    int first = -1;
    int last = -1;
    state->GetVisibleSliceRange(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_GE(last, 0);
}

// The target marker the form hands out is its slice matrix viewer's active
// location, followed as it changes; unset, all nine values are -1.
TEST(RecoNavigatorForm, TheTargetMarkerPositionIsTheMatrixViewersActiveLocation)
{
    Window w;
    TRQShellRecoSeriesForm* reco = w.Open();
    ASSERT_NE(reco, nullptr);
    ASSERT_NE(reco->GetMatrixViewer(), nullptr);
    EXPECT_EQ(reco->GetTargetMarkerPosition(), TRangePoint3D::Unset());
    // Ends with the unset location, so clearing has to be followed as well as setting.
    const TRangePoint3D locations[] = {
        TRangePoint3D({12, 30, 2}, {4, 5, 6}, {7, 8, 9}),
        TRangePoint3D({0, 0, 11}, {0, 1, 2}, {3, 4, 5}),
        TRangePoint3D::Unset(),
    };
    for (const TRangePoint3D& location : locations) {
        reco->GetMatrixViewer()->SetActiveImageLocation(location);
        EXPECT_EQ(reco->GetTargetMarkerPosition(), location);
        // The same call through the base type must give the same answer, as callers that know only
        // the document use it.
        EXPECT_EQ(static_cast<TRQImageDocument*>(reco)->GetTargetMarkerPosition(), location);
    }
}

TEST(RecoNavigatorForm, NavigatorChoiceByPanoramaAndTheSwitch)
{
    // Stored for another panorama while one is associated, or the switch
    // that always recalculates: the image is asked of the owner instead.
    struct Case {
        const char* what;
        std::string storedSource;
        bool always;
        bool generated;
    };
    const Case cases[] = {
        {"stored for this panorama", Panorama, false, false},
        {"stored for another panorama", "{11111111-2222-3333-4444-555555555555}", false, true},
        {"always recalculated", Panorama, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, since a generated image is written into the series and would
        // be found by the next case.
        Window w;
        // Stored and made look alike but are separate objects with separate GUIDs, so comparing
        // pointers tells which one the form took.
        CSafePtr<CImage> stored = Scout();
        w.StoreScout(stored, c.storedSource);
        CSafePtr<CImage> made = Scout();
        std::vector<std::string> asked;
        TRQShellRecoSeriesForm* reco = w.Open([&](TRQShellRecoSeriesForm& form) {
            form.AlwaysCalculateOnRecoOpen = c.always;
            // Returns true only for the study GUID stored in the series, so the form has to pass
            // that one on to get a panorama.
            form.OnGetAssociatedPanorama = [](TRQImageDocument*, const std::string& vt, std::string& panorama) {
                panorama = Panorama;
                return vt == VTStudy;
            };
            form.OnGenerateSliceScoutImage = [&](const std::string& vt, int area, CSafePtr<CImage>& scout,
                                                 const tXmlTreeNodePtr& seriesXml, const tXmlTreeNodePtr&) {
                asked.push_back(vt);
                EXPECT_NE(area, 0);
                // The callback gets a different XML node from that of the series the window was
                // opened with.
                EXPECT_NE(seriesXml.Get(), w.series->GetInfo().Get());
                scout = made;
                return true;
            };
        });
        ASSERT_NE(reco, nullptr);
        EXPECT_EQ(reco->GetPanoramaGuid(), Panorama);
        // Exactly one request when an image has to be made, although loading and showing both
        // happen in Open; none when the stored one fits.
        EXPECT_EQ(asked.size(), c.generated ? 1u : 0u);
        EXPECT_EQ(reco->GetNavigatorScoutImage().Get(), c.generated ? made.Get() : stored.Get());
        if (c.generated) {
            // Kept with the series, named in both series XMLs.
            std::string scoutGuid;
            std::string sourceGuid;
            // The series passed in and the form's own view series keep separate XML, so both are
            // checked. Without the first, the image would not be found when this series is opened
            // again.
            ASSERT_TRUE(GetSliceScoutImageGuids(w.series->GetInfo(), scoutGuid, sourceGuid));
            EXPECT_EQ(scoutGuid, GetImageGuid(made));
            EXPECT_EQ(sourceGuid, Panorama);
            EXPECT_EQ(w.series->GetTempImage(CGuid(scoutGuid)).Get(), made.Get());
            ASSERT_TRUE(GetSliceScoutImageGuids(reco->GetViewSeries()->GetInfo(), scoutGuid, sourceGuid));
            EXPECT_EQ(scoutGuid, GetImageGuid(made));
        }
    }
}

TEST(RecoNavigatorForm, WithoutNavigatorImageTheNavigatorStaysEmpty)
{
    Window w;
    TRQShellRecoSeriesForm* reco = w.Open();
    ASSERT_NE(reco, nullptr);
    EXPECT_FALSE(reco->GetNavigatorScoutImage().Get());
    EXPECT_FALSE(w.form->GetFormState()->GetSliceScoutInfo().ScoutImage.Get());
    QImage picture;
    // -1 asks for the picture of the selected slice. Without a scout image there is nothing to
    // draw on, so the call returns false.
    EXPECT_FALSE(reco->CreateNavigatorBitmap(-1, picture));
    TRQPrintBitmap bitmap;
    EXPECT_FALSE(reco->BuildCopyBitmap(-1, bitmap));
    // Print pictures without a navigator image are only the base's.
    std::vector<TRQPrintBitmap> pictures;
    reco->GetPrintBitmaps(pictures);
    // Kind 3 is the navigator picture and kind 4 a measurement picture; both are built on the
    // scout image.
    for (const TRQPrintBitmap& p : pictures) {
        EXPECT_NE(p.Kind, 3);
        EXPECT_NE(p.Kind, 4);
    }
    // The port's count has to agree with the list, because a shell fetches the pictures one by one
    // up to that count.
    EXPECT_EQ(w.form->GetPrintImageCount(), static_cast<int>(pictures.size()));
}

TEST(RecoNavigatorForm, StoredMeasurementsLoadOnlyForTheirNavigatorImage)
{
    struct Case {
        const char* what;
        bool sameNavigator;
        int loaded;
    };
    const Case cases[] = {{"same navigator", true, 2}, {"another navigator", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        CSafePtr<CImage> scout = Scout();
        w.StoreScout(scout, Panorama);
        // Measurements are stored together with the GUID of the navigator image on which their
        // points were set. On another image those points would mean nothing, so a different GUID
        // must load none.
        Set3DMeasurements(w.series->GetInfo(),
                          c.sameNavigator ? GetImageGuid(scout) : "{99999999-8888-7777-6666-555555555555}",
                          {Measurement(2, 7, 12.5), Measurement(4, 4, 3.0)});
        const std::string storedXml = w.series->GetInfo()->GetXml();
        TRQShellRecoSeriesForm* reco = w.Open();
        ASSERT_NE(reco, nullptr);
        EXPECT_EQ(reco->Get3DMeasurementCount(), c.loaded);
        // Only end points count as used: slice 7 ends the first measurement, while slice 5 merely
        // lies between its ends 2 and 7.
        EXPECT_EQ(reco->IsSliceUsedByMeasurement(7), c.loaded > 0);
        EXPECT_FALSE(reco->IsSliceUsedByMeasurement(5));
        // Two entries per measurement, start then end, in stored order. A measurement within a
        // single slice gives that slice twice, as 4, 4 does here.
        EXPECT_EQ(reco->GetMeasurementSlices(), c.loaded ? std::vector<int>({2, 7, 4, 4}) : std::vector<int>());
        // Writing back never replaces measurements of another navigator
        // with the calculator's empty list.
        reco->UpdateImageXml();
        TZQM3DMeasurementVector kept;
        std::string guid;
        ASSERT_TRUE(Get3DMeasurements(w.series->GetInfo(), kept, guid));
        // Two measurements remain in both cases, even when the form itself loaded none.
        EXPECT_EQ(kept.size(), 2u);
        // The navigator GUID stored beside them is kept too: it equals the scout's in the first
        // case and stays the foreign one in the second.
        EXPECT_EQ(guid == GetImageGuid(scout), c.sameNavigator);
    }
}

TEST(RecoNavigatorForm, PrintPicturesOfTheNavigatorAndOfEachMeasurement)
{
    Window w;
    CSafePtr<CImage> scout = Scout();
    w.StoreScout(scout, Panorama);
    Set3DMeasurements(w.series->GetInfo(), GetImageGuid(scout), {Measurement(2, 7, 12.5)});
    TRQShellRecoSeriesForm* reco = w.Open();
    ASSERT_NE(reco, nullptr);
    ASSERT_EQ(reco->Get3DMeasurementCount(), 1);

    std::vector<TRQPrintBitmap> pictures;
    EXPECT_TRUE(reco->GetPrintBitmaps(pictures));
    EXPECT_EQ(w.form->GetPrintImageCount(), static_cast<int>(pictures.size()));
    // The navigator picture and the one measurement picture come last, after those of the base, so
    // they are addressed from the end of the list.
    ASSERT_GE(pictures.size(), 2u);
    const TRQPrintBitmap& navigator = pictures[pictures.size() - 2];
    const TRQPrintBitmap& measurement = pictures.back();

    // Kind 3: the navigator picture of the current slice, at the scout's
    // size, described by the visible slices and the references.
    EXPECT_EQ(navigator.Kind, 3);
    EXPECT_EQ(navigator.Number, 0);
    ASSERT_TRUE(navigator.Bitmap.Get());
    EXPECT_EQ(navigator.Bitmap->width, 160u);
    EXPECT_EQ(navigator.Bitmap->height, 80u);
    CXmlTreeNode description;
    ASSERT_TRUE(description.ParseXml(navigator.Xml));
    EXPECT_EQ(description.GetName(), "image");
    int first = 0;
    int last = 0;
    // The expected number of slices is read from the state, as it depends on the window's layout.
    w.form->GetFormState()->GetVisibleSliceRange(first, last);
    int slices = 0;
    bool references = false;
    for (std::size_t i = 0; i < description.GetChildCount(); ++i) {
        const std::string name = description.GetChildAt(i)->GetName();
        slices += name == "image";
        // The name is matched exactly as it is spelled in the XML.
        references = references || name == "referencies";
    }
    // The range includes both ends: slices 0 to 3 would give 4 children.
    EXPECT_EQ(slices, last - first + 1);
    EXPECT_TRUE(references);
    EXPECT_NE(navigator.Xml.find("image_series"), std::string::npos);

    // Kind 4: the measurement's number, its two end-point slices, and the
    // navigator picture at the right edge of the picture.
    EXPECT_EQ(measurement.Kind, 4);
    EXPECT_EQ(measurement.Number, 1);
    ASSERT_TRUE(measurement.Bitmap.Get());
    // Only a lower bound: the navigator at the right adds at least its own 160 columns to whatever
    // the slices take.
    EXPECT_GE(measurement.Bitmap->width, 160u);
    CXmlTreeNode measured;
    ASSERT_TRUE(measured.ParseXml(measurement.Xml));
    int endPoints = 0;
    for (std::size_t i = 0; i < measured.GetChildCount(); ++i) {
        endPoints += measured.GetChildAt(i)->GetName() == "image";
    }
    EXPECT_EQ(endPoints, 2);

    // Through the shell's port, with the number.
    TRQPrintBitmap last4;
    // The port counts from 0, so the last picture has the index size - 1, while the measurement
    // number inside it counts from 1.
    ASSERT_TRUE(w.form->GetPrintImage(static_cast<int>(pictures.size()) - 1, last4));
    EXPECT_EQ(last4.Kind, 4);
    EXPECT_EQ(last4.Number, 1);
}

TEST(RecoNavigatorForm, TheNavigatorPictureShowsTheScoutImage)
{
    Window w;
    w.StoreScout(Scout(), Panorama);
    TRQShellRecoSeriesForm* reco = w.Open();
    ASSERT_NE(reco, nullptr);
    QImage picture;
    ASSERT_TRUE(reco->CreateNavigatorBitmap(-1, picture));
    SaveScreenshot(picture, "vt-reconstruction-navigator-print");
    // The picture has the scout's own size, so rows can be compared one to one below.
    ASSERT_EQ(picture.size(), QSize(160, 80));
    // The white band of the scout in the middle rows, its grey above and
    // below (slice lines aside: at most a few columns differ).
    const QRect band(0, 37, 160, 6);
    const QRect top(0, 2, 160, 20);
    // More than 720 of the 960 pixels must be white, and in the next check more than 1600 of 3200
    // grey. The slack is for lines drawn over the image.
    EXPECT_GT(CountPixels(picture, band, QColor(255, 255, 255), 30), band.width() * band.height() * 3 / 4);
    EXPECT_GT(CountPixels(picture, top, QColor(90, 90, 90), 30), top.width() * top.height() / 2);
}

TEST(RecoNavigatorForm, AppendingAPictureAtTheRight)
{
    struct Case {
        QSize bitmap;
        QSize graphic;
        QSize grown;
    };
    // The widths add up and the greater height wins: 40 + 30 = 70 wide and max(20, 50) = 50 high
    // in the first case.
    const Case cases[] = {
        {{40, 20}, {30, 50}, {70, 50}},  // lower bitmap grows, black below it
        {{40, 60}, {30, 50}, {70, 60}},  // lower graphic, black below it
        {{0, 0}, {30, 50}, {30, 50}},
    };
    for (const Case& c : cases) {
        QImage bitmap;
        // The last case leaves the image null, so appending to nothing has to give just the
        // graphic.
        if (!c.bitmap.isEmpty()) {
            bitmap = QImage(c.bitmap, QImage::Format_RGB32);
            bitmap.fill(QColor(200, 0, 0));
        }
        QImage graphic(c.graphic, QImage::Format_RGB32);
        graphic.fill(QColor(0, 0, 200));
        TRQRecoSeriesForm::AppendBitmapRight(bitmap, graphic);
        ASSERT_EQ(bitmap.size(), c.grown);
        const int oldWidth = c.bitmap.width();
        // The graphic starts in the first column after the old picture, at the top. With no old
        // picture that is column 0.
        EXPECT_EQ(bitmap.pixelColor(oldWidth, 0), QColor(0, 0, 200));
        EXPECT_EQ(bitmap.pixelColor(oldWidth + c.graphic.width() - 1, c.graphic.height() - 1), QColor(0, 0, 200));
        if (oldWidth > 0) {
            EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(200, 0, 0));
            // The bottom left corner is black only where the old picture was the lower one: 20 of
            // 50 rows in the first case. In the second it fills all 60 rows and stays red.
            EXPECT_EQ(bitmap.pixelColor(0, c.grown.height() - 1),
                      c.bitmap.height() < c.grown.height() ? QColor(Qt::black) : QColor(200, 0, 0));
        }
        // Applies to the second case only, where the graphic ends at row 49 and rows 50 to 59
        // below it are black.
        if (c.graphic.height() < c.grown.height()) {
            EXPECT_EQ(bitmap.pixelColor(oldWidth, c.grown.height() - 1), QColor(Qt::black));
        }
    }
}

TEST(RecoNavigatorForm, SliceCopiesWithTheNavigatorKeepThePhysicalSize)
{
    // A 200 x 300 slice is drawn entire; a 200 x 200 one at 256 x 256, and
    // its pixel sizes scale by 200/256. The navigator stands at the right.
    struct Case {
        int width;
        int height;
        int drawnWidth;
        int drawnHeight;
        double scale;
    };
    const Case cases[] = {{200, 300, 200, 300, 1.0}, {200, 200, 256, 256, 200.0 / 256.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Window w;
        CSafePtr<CImage> volume(new CImage(c.width, c.height, 12, 2, 3, CImage::TypeGrey));
        volume->info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        SetImageModality(volume->info, rqitReconstruction);
        // Each of the three frames carries its own XML with its voxel size. X and y differ, 0.2
        // and 0.25, so exchanged axes would show.
        std::vector<CSafePtr<CXmlTreeNode>> frames;
        for (int i = 0; i < 3; ++i) {
            frames.emplace_back(new CXmlTreeNode("image"));
            SetVoxelSize(frames.back(), 0.2, 0.25, 0.2, true);
        }
        ASSERT_TRUE(SetFrameImageXmls(volume->info, frames));
        // The window's series already holds the 64 x 64 volume, so a new one replaces it before
        // Open. It shares the XML node and so keeps the modality and the study GUID.
        CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
        series->GetInfo() = w.series->GetInfo();
        series->AddImage(volume);
        w.series = series;
        TRQShellRecoSeriesForm* reco = w.Open();
        ASSERT_NE(reco, nullptr);

        QImage navigator(60, 40, QImage::Format_RGB32);
        navigator.fill(QColor(0, 200, 0));
        CSafePtr<CImage> copy;
        ASSERT_TRUE(reco->CreateSliceCopyWithNavigator(1, navigator, copy));
        // The 60 columns of the navigator are added unscaled; only the slice is enlarged.
        EXPECT_EQ(int(copy->width), c.drawnWidth + 60);
        EXPECT_EQ(int(copy->height), c.drawnHeight);
        EXPECT_EQ(copy->orientation, 7u);
        double x = 0, y = 0, z = 0;
        bool calibrated = false;
        ASSERT_TRUE(GetVoxelSize(copy->info, x, y, z, calibrated));
        // For the 200 x 200 slice 0.2 becomes 0.15625, and 256 x 0.15625 = 40, the same width as
        // 200 x 0.2. Lengths measured on the enlarged copy therefore stay right.
        EXPECT_NEAR(x, 0.2 * c.scale, 1e-9);
        EXPECT_NEAR(y, 0.25 * c.scale, 1e-9);
        EXPECT_NEAR(z, 0.2 * c.scale, 1e-9);
        TRQBurnedItems burned;
        ASSERT_TRUE(GetBurnedItems(copy->info, burned));
        // The copy records what is drawn into its pixels: the image number and the navigator, but
        // no measurement.
        EXPECT_TRUE(burned.Contains(rqbiImageNumber));
        EXPECT_TRUE(burned.Contains(rqbiSliceScout));
        EXPECT_FALSE(burned.Contains(rqbiMeasurement3D));
        // The navigator's green at the right edge, below it black where the
        // slice is higher.
        ASSERT_EQ(copy->bytesPerPixel, 3u);
        // Pixels are three bytes in the order blue, green, red, with rows packed without padding.
        // The ASSERT on bytesPerPixel above has to hold for this arithmetic.
        auto pixel = [&](int px, int py) {
            const std::uint8_t* p = copy->GetFrameBuffer(0) + (static_cast<std::size_t>(py) * copy->width + px) * 3;
            return QColor(p[2], p[1], p[0]);
        };
        // Row 20 is inside the 40 rows of the navigator, and the last row, 299 or 255, is far
        // below it.
        EXPECT_EQ(pixel(c.drawnWidth + 30, 20), QColor(0, 200, 0));
        EXPECT_EQ(pixel(c.drawnWidth + 30, c.drawnHeight - 1), QColor(Qt::black));
        // The slice itself is left untouched.
        ASSERT_TRUE(GetVoxelSize(reco->GetViewSeries()->GetImage(1)->info, x, y, z, calibrated));
        EXPECT_DOUBLE_EQ(x, 0.2);
    }
}

TEST(RecoNavigatorForm, ImageCopiesByTheKindTheUserChooses)
{
    // 0 plain, 1 with the navigator, 2 the measurement; Cancel makes none.
    struct Case {
        const char* what;
        int answer;
        int choice;
        std::size_t copies;
        unsigned extraWidth;
        bool measurementCopy;
    };
    const Case cases[] = {
        {"cancel", docmsg::ResultCancel, 0, 0, 0, false},
        {"plain", docmsg::ResultOk, 0, 1, 0, false},
        {"with navigator", docmsg::ResultOk, 1, 1, 160, false},
        {"measurement", docmsg::ResultOk, 2, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        CSafePtr<CImage> scout = Scout();
        w.StoreScout(scout, Panorama);
        Set3DMeasurements(w.series->GetInfo(), GetImageGuid(scout), {Measurement(2, 7, 12.5)});
        // Holds references to the image and its series, so both can be examined after the callback
        // has returned.
        struct Opened {
            CSafePtr<CImage> image;
            CSafePtr<CImageSeries> series;
        };
        std::vector<Opened> opened;
        TRQShellRecoSeriesForm* reco = w.Open([&](TRQShellRecoSeriesForm& form) {
            form.OnOpenImageCopy = [&](TRQImageDocument*, const CSafePtr<CImage>& image,
                                       const CSafePtr<CImageSeries>& series, const CSafePtr<CStudy>&,
                                       const CSafePtr<CPatient>&) { opened.push_back({image, series}); };
        });
        ASSERT_NE(reco, nullptr);
        reco->SetSelectedImageIndex(3);
        std::vector<std::string> offered;
        // Takes the place of the dialog: it notes the choices offered, checks that the plain copy
        // is preselected, and answers with the case's choice and button.
        docmsg::SetOptionsFunction([&](const std::string&, int, int, int& chosen,
                                       const std::vector<std::string>& choices) {
            offered = choices;
            EXPECT_EQ(chosen, 0);
            chosen = c.choice;
            return c.answer;
        });
        const bool made = reco->CreateImageCopy();
        // Reset at once, before any ASSERT can leave the test, because the function is global and
        // refers to locals of this loop.
        docmsg::SetOptionsFunction({});
        // Two fixed choices, then one per measurement; with a single measurement that makes 3, and
        // choice 2 is the first measurement.
        ASSERT_EQ(offered.size(), 3u);
        EXPECT_EQ(offered[0], "Plain VTR slice");
        EXPECT_EQ(offered[1], "VTR slice with navigator image");
        EXPECT_EQ(offered[2], "3D measurement #1 (12.5 mm)");
        EXPECT_EQ(made, c.answer == docmsg::ResultOk);
        ASSERT_EQ(opened.size(), c.copies);
        // After Cancel there is no copy to look at, only the count above.
        if (opened.empty()) {
            continue;
        }
        const Opened& copy = opened.front();
        // A copy is a new document: still to be saved, marked as imported, and with a GUID
        // different from its source slice, so the two cannot be mistaken for each other.
        EXPECT_EQ(GetSeriesSaveStatus(copy.series->GetInfo()), rqsvUnsaved);
        EXPECT_EQ(GetSeriesReceivedFrom(copy.series->GetInfo()), rqcsImport);
        EXPECT_NE(GetImageGuid(copy.image), GetImageGuid(reco->GetViewSeries()->GetImage(3)));
        TRQBurnedItems burned;
        GetBurnedItems(copy.image->info, burned);
        EXPECT_EQ(burned.Contains(rqbiMeasurement3D), c.measurementCopy);
        EXPECT_EQ(burned.Contains(rqbiSliceScout), c.choice == 1);
        if (c.measurementCopy) {
            // A measurement copy remains tied to the reconstruction: it keeps the modality and
            // names the same study.
            EXPECT_EQ(GetImageModality(copy.image->info), rqitReconstruction);
            EXPECT_EQ(GetVTStudyGuid(copy.series->GetInfo()), VTStudy);
            EXPECT_GE(copy.image->width, 160u);
        } else {
            // A 64-pixel slice is drawn at 256 beside the navigator.
            EXPECT_EQ(copy.image->width, c.extraWidth ? 256u + c.extraWidth : 64u);
        }
    }
}

TEST(RecoNavigatorForm, WithoutNavigatorImageCopiesArePlainAndNothingIsAsked)
{
    Window w;
    std::vector<CSafePtr<CImage>> opened;
    TRQShellRecoSeriesForm* reco = w.Open([&](TRQShellRecoSeriesForm& form) {
        form.OnOpenImageCopy = [&](TRQImageDocument*, const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>&,
                                   const CSafePtr<CStudy>&, const CSafePtr<CPatient>&) { opened.push_back(image); };
    });
    ASSERT_NE(reco, nullptr);
    reco->SetSelectedImageIndex(5);
    int asked = 0;
    docmsg::SetOptionsFunction([&](const std::string&, int, int, int&, const std::vector<std::string>&) {
        ++asked;
        return static_cast<int>(docmsg::ResultOk);
    });
    EXPECT_TRUE(reco->CreateImageCopy());
    docmsg::SetOptionsFunction({});
    // With no navigator image the copy is made without the options function being called at all,
    // and it still succeeds.
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->width, 64u);
    // The selected index 5 counts from 0, while the copy records the slice number counted from 1.
    EXPECT_EQ(xmlfields::GroupAttrText(opened[0]->info, "general", "orig_index_in_series"), "6");
}

TEST(RecoNavigatorForm, SelectingAMeasurementShowsTheMeasurementViewAndClearingReturns)
{
    Window w;
    CSafePtr<CImage> scout = Scout();
    w.StoreScout(scout, Panorama);
    const TZQM3DMeasurement first = Measurement(2, 7, 12.5);
    Set3DMeasurements(w.series->GetInfo(), GetImageGuid(scout), {first});
    TRQShellRecoSeriesForm* reco = w.Open();
    ASSERT_NE(reco, nullptr);
    // Mode 1 is set explicitly so that the return at the end can be told from a fall back to some
    // default mode.
    reco->SetViewMode(1);
    // Clearing an empty selection changes no mode.
    reco->MeasurementCalculator().SetActive(std::string());
    // The qualified call reads the mode from that base class itself, without going through an
    // override.
    EXPECT_EQ(reco->TRQRecoSeriesDocument::GetViewMode(), 1);
    reco->MeasurementCalculator().SetActive(first.Guid);
    // Selecting a measurement switches to mode 3, the measurement view, and the mode left behind
    // is remembered for the clearing below.
    EXPECT_EQ(reco->TRQRecoSeriesDocument::GetViewMode(), 3);
    reco->MeasurementCalculator().SetActive(std::string());
    EXPECT_EQ(reco->TRQRecoSeriesDocument::GetViewMode(), 1);
}

TEST(RecoNavigatorForm, TheLabelFontOfAMeasurementIsEditedAndWrittenBack)
{
    Window w;
    CSafePtr<CImage> scout = Scout();
    w.StoreScout(scout, Panorama);
    const TZQM3DMeasurement first = Measurement(2, 7, 12.5);
    Set3DMeasurements(w.series->GetInfo(), GetImageGuid(scout), {first});
    TRQShellRecoSeriesForm* reco = w.Open();
    ASSERT_NE(reco, nullptr);
    // An unknown GUID must return before any dialog opens: nothing is set up yet to answer one, so
    // the test would hang here.
    EXPECT_FALSE(reco->Edit3DMeasurementFont("{00000000-0000-0000-0000-000000000000}"));
    // The dialog is answered as a user does: 14 points, OK (the styles the
    // machine's fonts offer vary, so the chosen font's own are compared).
    QFont selected;
    // Queued before the call because Edit3DMeasurementFont does not return until the dialog is
    // closed. The timer fires inside the dialog's own event loop and answers it from there.
    QTimer::singleShot(0, [&selected] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFontDialog*>(top); dialog && dialog->isVisible()) {
                QFont font = dialog->currentFont();
                font.setPointSize(14);
                dialog->setCurrentFont(font);
                dialog->accept();
                // Read after accept, since the selected font is set only when the dialog is
                // confirmed.
                selected = dialog->selectedFont();
            }
        }
    });
    ASSERT_TRUE(reco->Edit3DMeasurementFont(first.Guid));
    TZQM3DMeasurementFont font;
    // The calculator holds the new font straight away; the series XML gets it only through
    // UpdateImageXml further down.
    ASSERT_TRUE(reco->MeasurementCalculator().GetFont(first.Guid, font));
    EXPECT_EQ(font.Size, 14);
    EXPECT_EQ(font.Name, selected.family().toStdString());
    EXPECT_EQ(font.Bold, selected.bold());
    EXPECT_EQ(font.Italic, selected.italic());
    // Written back into the series with the other fields.
    reco->UpdateImageXml();
    TZQM3DMeasurementVector stored;
    std::string guid;
    ASSERT_TRUE(Get3DMeasurements(w.series->GetInfo(), stored, guid));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Font.Size, 14);
    EXPECT_EQ(stored[0].Font.Name, font.Name);
}

TEST(RecoNavigatorForm, InTheMeasurementViewDeleteAndColourGoToTheSelectedMeasurement)
{
    Window w;
    CSafePtr<CImage> scout = Scout();
    w.StoreScout(scout, Panorama);
    const TZQM3DMeasurement first = Measurement(2, 7, 12.5);
    const TZQM3DMeasurement second = Measurement(4, 5, 3.0);
    Set3DMeasurements(w.series->GetInfo(), GetImageGuid(scout), {first, second});
    TRQShellRecoSeriesForm* reco = w.Open();
    ASSERT_NE(reco, nullptr);
    ASSERT_EQ(reco->Get3DMeasurementCount(), 2);
    // Outside the measurement view nothing of the measurements changes.
    reco->DeleteSelectedGraphic();
    EXPECT_EQ(reco->Get3DMeasurementCount(), 2);

    // Selecting the second one, not the first, shows that the deletion goes by the selection and
    // not by the order in the list.
    reco->MeasurementCalculator().SetActive(second.Guid);
    ASSERT_EQ(reco->TRQRecoSeriesDocument::GetViewMode(), 3);
    // Pure green reads the same with red and blue exchanged, so this checks that the value comes
    // back but not the byte order.
    reco->SetDrawingColor(0x00FF00);
    EXPECT_EQ(reco->GetDrawingColor(), 0x00FF00u);
    reco->DeleteSelectedGraphic();
    ASSERT_EQ(reco->Get3DMeasurementCount(), 1);
    EXPECT_EQ(reco->Get3DMeasurementList()[0].Guid, first.Guid);
    // The edit reaches the series.
    reco->UpdateImageXml();
    TZQM3DMeasurementVector stored;
    std::string guid;
    ASSERT_TRUE(Get3DMeasurements(w.series->GetInfo(), stored, guid));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Guid, first.Guid);
}

TEST(RecoNavigatorForm, ANewPanoramaAssociationBringsANavigatorImage)
{
    Window w;
    std::string associated;
    CSafePtr<CImage> made = Scout();
    int asked = 0;
    TRQShellRecoSeriesForm* reco = w.Open([&](TRQShellRecoSeriesForm& form) {
        // Captures associated by reference: it is empty while the window opens, so the callback
        // reports no panorama, and the assignment further down changes the answer.
        form.OnGetAssociatedPanorama = [&](TRQImageDocument*, const std::string&, std::string& panorama) {
            panorama = associated;
            return !associated.empty();
        };
        form.OnGenerateSliceScoutImage = [&](const std::string&, int, CSafePtr<CImage>& scout, const tXmlTreeNodePtr&,
                                             const tXmlTreeNodePtr&) {
            ++asked;
            scout = made;
            return true;
        };
    });
    ASSERT_NE(reco, nullptr);
    // Without an associated or stored image the window opens with an empty navigator and asks for
    // none.
    EXPECT_FALSE(reco->GetNavigatorScoutImage().Get());
    associated = Panorama;
    // Another study's association changes nothing; this one's (the GUID in
    // other letter case) brings the navigator image.
    w.form->PanoramaAssociationChanged("{00000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(asked, 0);
    std::string lower = VTStudy;
    for (char& ch : lower) {
        // The cast matters: tolower is defined only for values of unsigned char and EOF, and a
        // plain char may be negative.
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    w.form->PanoramaAssociationChanged(lower);
    // Exactly one request, so the call for the other study above and this one together made only a
    // single image.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(reco->GetNavigatorScoutImage().Get(), made.Get());
    EXPECT_EQ(w.form->GetFormState()->GetSliceScoutInfo().ScoutImage.Get(), made.Get());
}

TEST(RecoNavigatorForm, TheViewersSlicePlanesReachBothCalculatorsAndTheMeasurementSlicesGoBack)
{
    // Declared ahead of the window because the viewer keeps pointing at it until the form is
    // closed.
    FakeAdjuster adjuster;
    Window w;
    CSafePtr<CImage> scout = ScoutWithRays(12);
    w.StoreScout(scout, Panorama);
    Set3DMeasurements(w.series->GetInfo(), GetImageGuid(scout), {Measurement(2, 7, 12.5)});
    TRQShellRecoSeriesForm* reco = w.Open([&](TRQShellRecoSeriesForm& form) { UseFakeAdjuster(form, adjuster); });
    ASSERT_NE(reco, nullptr);
    ASSERT_NE(reco->GetRecoViewer()->AngleAdjuster(), nullptr);

    // nine floats per slice, the same in the viewer and both calculators
    const std::vector<float> planes = Floats(reco->GetSliceGeometryInfo());
    ASSERT_EQ(planes.size(), 12u * 9u);
    // The third of a slice's nine floats is its position along the volume, counted in slices:
    // slice 5 lies at 5.0 until it is moved.
    EXPECT_EQ(planes[9 * 5 + 2], 5.0f);
    EXPECT_EQ(Floats(reco->GetSliceScoutInfo().SlicePlanes), planes);
    EXPECT_EQ(Floats(reco->MeasurementCalculator().GetSlicePlanes()), planes);
    EXPECT_NE(reco->GetSliceScoutInfo().SliceMap.Get(), nullptr);
    // and the navigator window reads them with the window's state
    const TRQSliceScoutRecord record = w.form->GetFormState()->GetSliceScoutInfo();
    EXPECT_EQ(record.SlicePlaneCount, 12 * 9);
    // The record hands out the same buffers as the form's slice scout data, not copies.
    EXPECT_EQ(record.SlicePlanes.Get(), reco->GetSliceScoutInfo().SlicePlanes.Data.Get());
    EXPECT_EQ(record.RayGrid.Get(), reco->GetSliceScoutInfo().RayGrid.Get());
    EXPECT_EQ(record.SliceMap.Get(), reco->GetSliceScoutInfo().SliceMap.Get());

    // the calculator places the measurement's ends by the planes: the
    // navigator points x = 20 and 120 lie over slices 12 x 20 / 256 and
    // 12 x 120 / 256, nearest 1 and 6 (not the 2 and 7 stored)
    EXPECT_EQ(reco->GetMeasurementSlices(), std::vector<int>({1, 6}));
    // and the viewer holds those slices for the measurement
    const TZQMSliceAngles& angles = reco->GetRecoViewer()->SliceAngles();
    // The slices found by the calculator are locked, so the viewer keeps them in place for the
    // measurement; the stored 2 and 7 must not be locked as well.
    EXPECT_EQ(angles.GetSliceLockType(1), vtalAutoLocked);
    EXPECT_EQ(angles.GetSliceLockType(6), vtalAutoLocked);
    EXPECT_EQ(angles.GetSliceLockType(2), vtalFree);
    EXPECT_EQ(angles.GetSliceLockType(7), vtalFree);

    // slices placed elsewhere reach the calculators once the fetch is over
    adjuster.Angles.assign(12, 0.0);
    adjuster.Angles[5] = 5.0;
    reco->GetRecoViewer()->FetchAngleAdjustedSlices(0, true);
    // Directly after the fetch the calculators still hold the old planes; the new ones arrive
    // through the event loop, so the check after processEvents is the one that sees them.
    EXPECT_EQ(Floats(reco->GetSliceScoutInfo().SlicePlanes), planes);
    QApplication::processEvents();
    const std::vector<float> moved = Floats(reco->GetSliceScoutInfo().SlicePlanes);
    ASSERT_EQ(moved.size(), planes.size());
    EXPECT_EQ(moved[9 * 5 + 2], 5.5f);
    EXPECT_EQ(Floats(reco->MeasurementCalculator().GetSlicePlanes()), moved);
}

TEST(RecoNavigatorForm, TheNavigatorDrawsTheSliceLinesOnlyWithTheViewersPlanes)
{
    // The same navigator once with the adjuster's planes and once from a
    // viewer without adjuster: only the first shows a line per slice.
    QImage pictures[2];
    // Run 0 is the plain picture and run 1 the one with planes, so the loop variable serves as
    // index as well as switch.
    for (int withPlanes = 0; withPlanes < 2; ++withPlanes) {
        FakeAdjuster adjuster;
        Window w;
        std::vector<CSafePtr<CXmlTreeNode>> frames;
        for (int i = 0; i < 12; ++i) {
            frames.emplace_back(new CXmlTreeNode());
            frames.back()->ParseXml("<image><image_processing><reco_slice><slice_in_acceptable_range>1"
                                    "</slice_in_acceptable_range></reco_slice></image_processing></image>");
        }
        // Both runs get the same frame marks, set before Open, so the planes remain the only
        // difference between the pictures.
        ASSERT_TRUE(SetFrameImageXmls(w.volume->info, frames));
        w.StoreScout(ScoutWithRays(12), Panorama);
        TRQShellRecoSeriesForm* reco = w.Open([&](TRQShellRecoSeriesForm& form) {
            if (withPlanes) {
                UseFakeAdjuster(form, adjuster);
            } else {
                // An empty handle leaves the viewer without an adjuster, and so without planes:
                // the count is 0 instead of 12 x 9 = 108.
                form.GetRecoViewer()->AdjusterCreator = [](QWidget*) { return TZQMSliceAngleAdjusterHandle(); };
            }
        });
        ASSERT_NE(reco, nullptr);
        EXPECT_EQ(reco->GetSliceGeometryInfo().Count, withPlanes ? 12 * 9 : 0);
        // Slice 6 lies under column 256 x 6 / 12 = 128, the middle of the picture; -1 in the next
        // call then stands for this selected slice.
        reco->SetSelectedImageIndex(6);
        ASSERT_TRUE(reco->CreateNavigatorBitmap(-1, pictures[withPlanes]));
        SaveScreenshot(pictures[withPlanes], withPlanes ? "reco-navigator-slice-lines" : "reco-navigator-no-planes");
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    // The active slice 6 lies under the navigator's middle column: with the
    // planes a dashed line runs down there, without them the band stays grey.
    const QImage plain = pictures[0].convertToFormat(QImage::Format_RGB32);
    const QImage lined = pictures[1].convertToFormat(QImage::Format_RGB32);
    const int middle = plain.width() / 2;
    // A margin around the middle column, as the line need not fall on one exact pixel: 256 / 64 =
    // 4 gives columns 124 to 132.
    const int band = std::max(3, plain.width() / 64);
    int linedRows = 0;
    for (int y = 0; y < plain.height(); ++y) {
        bool coloured = false;
        for (int x = middle - band; x <= middle + band; ++x) {
            const QColor p(plain.pixel(x, y));
            EXPECT_EQ(p.green(), p.red()) << x << "," << y;
            const QColor l(lined.pixel(x, y));
            // Grey has equal channels, so a difference above 40 between green and red or blue
            // marks a drawn line and leaves out small rounding differences.
            coloured = coloured || std::abs(l.green() - l.red()) > 40 || std::abs(l.green() - l.blue()) > 40;
        }
        linedRows += coloured ? 1 : 0;
        // Stops after the first failing row; otherwise one wrong picture would report thousands of
        // pixels.
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    // In a picture 256 rows high more than 230 must show colour, so the line has to run down
    // nearly the whole height.
    EXPECT_GT(linedRows, plain.height() * 9 / 10);
    // away from it the two pictures agree
    EXPECT_EQ(plain.pixel(middle / 3, plain.height() / 2), lined.pixel(middle / 3, plain.height() / 2));
}

TEST(RecoNavigatorForm, TheNavigatorWindowsMeasurementRequestsReachTheCalculator)
{
    // As the component container calls them: the form through its port.
    FakeAdjuster adjuster;
    Window w;
    CSafePtr<CImage> scout = ScoutWithRays(12);
    w.StoreScout(scout, Panorama);
    TRQShellRecoSeriesForm* reco = w.Open([&](TRQShellRecoSeriesForm& form) { UseFakeAdjuster(form, adjuster); });
    ASSERT_NE(reco, nullptr);
    // The port is the interface the shell works with. The results are read from the concrete form,
    // so each request is followed through the port to the calculator.
    IRQDocumentForm& port = *w.form;
    // Taken before anything is selected; the last check compares the mode with it after the
    // selection has been cleared.
    const int modeBefore = reco->GetViewMode();

    // The name given by the caller becomes the measurement's Guid, and later requests find the
    // measurement by it.
    port.Add3DMeasurement("{A}", TRQPoint3D{20, 20, 0}, TRQPoint3D{120, 60, 0});
    ASSERT_EQ(reco->Get3DMeasurementCount(), 1);
    TZQM3DMeasurement added = reco->Get3DMeasurementList()[0];
    EXPECT_EQ(added.Guid, "{A}");
    EXPECT_EQ(added.NavStartPos.Pos.X, 20);
    EXPECT_EQ(added.NavEndPos.Pos.Y, 60);
    // the ends lie on the slices under the navigator points: 12 x 20 / 256
    // and 12 x 120 / 256, nearest 1 and 6
    EXPECT_EQ(reco->GetMeasurementSlices(), std::vector<int>({1, 6}));
    // adding selects nothing
    EXPECT_EQ(reco->MeasurementCalculator().GetActiveGuid(), "");

    // selecting shows the measurement view
    port.SetActive3DMeasurement("{A}");
    EXPECT_EQ(reco->MeasurementCalculator().GetActiveGuid(), "{A}");
    EXPECT_EQ(reco->GetViewMode(), 3);

    // a move reaches the calculator for a known name only (the navigator
    // points as given; the port's form answers nothing, the window does)
    TRQRecoSeriesDocument& document = *reco;
    EXPECT_TRUE(document.Move3DMeasurement("{A}", TPoint{25, 20}, TPoint{120, 60}));
    EXPECT_FALSE(document.Move3DMeasurement("{unknown}", TPoint{0, 0}, TPoint{100, 100}));
    EXPECT_FALSE(document.Move3DMeasurementText("{unknown}", TZQMRectPosMarker{}));
    // An unknown name is ignored: the request must not create a measurement.
    port.Move3DMeasurement("{unknown}", TRQPoint3D{0, 0, 0}, TRQPoint3D{100, 100, 0});
    EXPECT_EQ(reco->Get3DMeasurementCount(), 1);
    // The values are x, y, left and top alignment. One flag is false and the other true, so
    // exchanging them would be noticed.
    port.Move3DMeasurementText("{A}", TRQMeasurementLabelPosition{30, 8, false, true});
    const TZQM3DMeasurementLengthPos label = reco->Get3DMeasurementList()[0].LengthPos;
    EXPECT_EQ(label.Pos.X, 30);
    EXPECT_EQ(label.Pos.Y, 8);
    EXPECT_FALSE(label.AlignLeft);
    EXPECT_TRUE(label.AlignTop);

    // the edits are written back with the navigator image
    reco->UpdateImageXml();
    TZQM3DMeasurementVector stored;
    std::string navigator;
    ASSERT_TRUE(Get3DMeasurements(w.series->GetInfo(), stored, navigator));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Guid, "{A}");
    EXPECT_EQ(stored[0].LengthPos.Pos.X, 30);
    // The list is stored with this navigator's GUID, without which it would not be loaded the next
    // time.
    EXPECT_EQ(navigator, GetImageGuid(scout));

    // clearing the selection returns to the mode before
    port.SetActive3DMeasurement("");
    EXPECT_EQ(reco->MeasurementCalculator().GetActiveGuid(), "");
    EXPECT_EQ(reco->GetViewMode(), modeBefore);
}

}  // namespace reco_navigator_form_test

#endif
