/*
 * Tests how the form manager reacts to events from document forms, such as close queries, closing,
 * activation and requests for names or sizes. A fixture joins a fake area and fake metrics to one
 * manager and collects what its handlers report. The tests put fake forms into the area's list,
 * call the event methods as a form would, and then read the fixture's records, the manager's
 * fields or the forms' logs.
 */
#include "shell/RQFormManager.h"

#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "metadata/TempData.h"
#include "shell/RQState.h"

#include "ShellFakes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The manager takes the addresses of the area and the metrics when it is built, so both are
// declared before it: members are constructed in declaration order and destroyed in reverse. The
// handlers capture this, so a fixture must not be copied or moved.
struct FormEventsFixture {
    FormEventsFixture()
    {
        manager.State = &state;
        manager.OnUnlockSeries = [this](const CSafePtr<CImageSeries>& series) {
            unlocked.push_back(series->GetGuid().GetString());
        };
        manager.OnSeriesClosed = [this](const CSafePtr<CImageSeries>&) { ++closedSeries; };
    }
    CFakeArea area;
    CFakeMetrics metrics;
    TRQState state;
    TRQFormManager manager{&area, nullptr, &metrics};
    std::vector<std::string> unlocked;
    int closedSeries = 0;
};

CSafePtr<CImageSeries> Series(int source)
{
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    SetSeriesReceivedFrom(series->GetInfo(), static_cast<TRQCaptureSource>(source));
    return series;
}

bool Logged(const CFakeForm& form, const std::string& entry)
{
    return std::find(form.Log.begin(), form.Log.end(), entry) != form.Log.end();
}

}  // namespace

TEST(FormEvents, CloseQueryIsRefusedWhileAllImagesAreSaved)
{
    FormEventsFixture f;
    CFakeForm form;
    bool canClose = true;
    f.manager.FormCloseQuery(&form, canClose);
    EXPECT_TRUE(canClose);
    canClose = false;
    // The manager may only turn a yes into a no: a false that comes in must come out false even
    // though nothing is being saved.
    f.manager.FormCloseQuery(&form, canClose);
    EXPECT_FALSE(canClose);  // the form's own answer stays
    f.state.SetSavingAllImages(true);
    canClose = true;
    f.manager.FormCloseQuery(&form, canClose);
    EXPECT_FALSE(canClose);
}

TEST(FormEvents, PixelSizeByImageType)
{
    struct Row {
        TRQImageType type;
        unsigned width, height;
        double expected;
    };
    // The photo size depends on the image's dimensions, and a photo of 0 by 0 gets 0.07, the same
    // as the unknown type and a null image. The comparison allows only a few units in the last
    // place, so the manager's constants must match these literals as written.
    const Row rows[] = {
        {rqitPanorama, 8, 8, 0.0692308},
        {rqitCephalo, 8, 8, 0.0789474},
        {rqitIntra, 8, 8, 0.039},
        {rqitPhoto, 3000, 2000, 0.05},
        {rqitPhoto, 0, 0, 0.07},
        {rqitProjection, 8, 8, 0.096},
        {rqitReconstruction, 8, 8, 0.234375},
        {rqitCBCTVolume, 8, 8, 0.2},
        {rqitCBCTScout, 8, 8, 0.2},
        {rqitUnknown, 8, 8, 0.07},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + " " + std::to_string(row.width));
        CSafePtr<CImage> image(new CImage(row.width, row.height, 8, 1, 1, 0));
        SetImageModality(image->info, row.type);
        double width = 0, height = 0;
        TRQFormManager::FormGetPixelSize(nullptr, image, width, height);
        EXPECT_DOUBLE_EQ(width, row.expected);
        EXPECT_DOUBLE_EQ(height, row.expected);
    }
    double width = 0, height = 0;
    TRQFormManager::FormGetPixelSize(nullptr, CSafePtr<CImage>(), width, height);
    EXPECT_DOUBLE_EQ(width, 0.07);
}

TEST(FormEvents, ClosingAPanoramaRemembersItsPlaceAndRoundedZoom)
{
    FormEventsFixture f;
    CFakeForm panorama(rqfkImage, rqitPanorama), intra(rqfkImage, rqitIntra), reco(rqfkRecoSeries, rqitReconstruction);
    panorama.Bounds = {40, 30, 100, 100};
    panorama.Zoom = 87.5;
    f.manager.FormClose(&panorama);
    // The zoom is rounded to the nearest whole number: 87.5 gives 88 here, where cutting it off
    // would give 87, and 66.4 gives 66 below.
    EXPECT_EQ(f.manager.PanoramaZoom, 88);
    EXPECT_EQ(f.manager.CascadePosition[TRQFormManager::pgPanorama].X, 40);
    EXPECT_EQ(f.manager.CascadePosition[TRQFormManager::pgPanorama].Y, 30);

    intra.Bounds = {70, 70, 10, 10};
    intra.Zoom = 12;
    f.manager.FormClose(&intra);  // the general group keeps its place
    EXPECT_EQ(f.manager.CascadePosition[TRQFormManager::pgGeneral].X, 0);

    reco.Zoom = 66.4;
    f.manager.FormClose(&reco);
    EXPECT_EQ(f.manager.ReconstructionZoom, 66);
    EXPECT_EQ(f.manager.PanoramaZoom, 88);
}

TEST(FormEvents, TheLastFormOfADatabaseSeriesUnlocksIt)
{
    FormEventsFixture f;
    CSafePtr<CImageSeries> stored = Series(rqcsDatabase), captured = Series(rqcsZORV);
    const std::string guid = stored->GetGuid().GetString();
    CFakeForm first, second, other;
    first.SeriesList = {stored, captured};
    second.SeriesList = {stored};
    // Items carries the GUID by which a form is known to show a series, apart from the series
    // objects in SeriesList, so both are filled in.
    second.Items = {guid};
    first.Items = {guid};
    f.area.Forms = {&first, &second, &other};

    f.manager.FormClose(&first);  // the second form still shows it
    EXPECT_TRUE(f.unlocked.empty());
    EXPECT_EQ(f.closedSeries, 2);
    // The other single-image forms hear of every closed series.
    EXPECT_TRUE(Logged(second, "series-closed:" + guid));
    EXPECT_TRUE(Logged(other, "series-closed:" + captured->GetGuid().GetString()));
    EXPECT_FALSE(Logged(first, "series-closed:" + guid));

    // The closed form stays in the area's list with its GUID still in Items, so this flag is what
    // keeps it from counting as a form that still shows the series.
    first.Closed = true;
    f.manager.FormClose(&second);
    EXPECT_EQ(f.unlocked, std::vector<std::string>{guid});  // the captured series is never unlocked

    // A stack form closing tells no other form.
    CFakeForm stack(rqfkImageStack), watcher;
    stack.SeriesList = {captured};
    f.area.Forms = {&stack, &watcher};
    f.manager.FormClose(&stack);
    EXPECT_TRUE(watcher.Log.empty());
}

TEST(FormEvents, ClosingUnlinksEveryFormAndReleasesAnIdleCaptureForm)
{
    FormEventsFixture f;
    CFakeForm sender, linked, fms(rqfkFMS), other(rqfkNone);
    f.area.Forms = {&sender, &linked, &fms, &other};
    f.state.SetActiveFmsForm(&fms);
    fms.ReceivingCapture = true;
    f.manager.FormClosing(&sender);
    EXPECT_TRUE(Logged(sender, "unlink:self:last"));
    EXPECT_TRUE(Logged(linked, "unlink:other:last"));
    EXPECT_TRUE(Logged(fms, "unlink:other:last"));
    EXPECT_TRUE(other.Log.empty());
    EXPECT_EQ(f.state.GetActiveFmsForm(), &fms);  // still receiving images

    // The form closing next is not the capture form: closing another form is enough to release it
    // from the state once it no longer receives images.
    fms.ReceivingCapture = false;
    f.manager.FormClosing(&linked);
    EXPECT_EQ(f.state.GetActiveFmsForm(), nullptr);
}

TEST(FormEvents, NotificationsAndQueries)
{
    FormEventsFixture f;
    CFakeForm active, inactive;
    f.area.Forms = {&active, &inactive};
    f.area.Active = &active;
    std::vector<IRQDocumentForm*> updates;
    f.manager.OnUpdateActions = [&](IRQDocumentForm* form) { updates.push_back(form); };
    f.manager.FormActionStateChanged(&inactive);
    f.manager.FormActionStateChanged(&active);
    EXPECT_EQ(updates, std::vector<IRQDocumentForm*>{&active});

    // Automatic operations: none without an answer, else until past the end.
    std::vector<unsigned char> operations{9};
    f.manager.FormGetAutoOperations(&active, 3, operations);
    EXPECT_TRUE(operations.empty());
    // For modality 3 the manager gets 10 and 11 for index 0 and 1. Index 2 comes back unhandled,
    // which ends the list, and the 12 written along with it is dropped. For modality 1 already
    // index 0 is unhandled, so the list ends up empty.
    f.manager.OnGetAutoOperation = [](int modality, int index, unsigned char& operation, bool& handled) {
        handled = modality == 3 && index < 2;
        operation = static_cast<unsigned char>(10 + index);
    };
    f.manager.FormGetAutoOperations(&active, 3, operations);
    EXPECT_EQ(operations, (std::vector<unsigned char>{10, 11}));
    f.manager.FormGetAutoOperations(&active, 1, operations);
    EXPECT_TRUE(operations.empty());

    // Filter names: case-insensitive, the action's short hint; others unchanged.
    std::vector<std::string> asked;
    f.manager.OnGetActionHint = [&](const std::string& action) {
        asked.push_back(action);
        return std::string("Median");
    };
    std::string name;
    f.manager.FormGetFilterDisplayName(&active, "MEDIAN FILTER", name);
    EXPECT_EQ(name, "Median");
    EXPECT_EQ(asked, std::vector<std::string>{"ActionFilterMedian"});
    f.manager.FormGetFilterDisplayName(&active, "diagonal (\\) edge detection filter", name);
    EXPECT_EQ(asked.back(), "ActionFilterEdgeDetectDiag1");
    f.manager.FormGetFilterDisplayName(&active, "sharpen UM 2", name);
    EXPECT_EQ(asked.back(), "ActionFilterUnsharpMasking2");
    // The name still holds the hint from the requests before, so the manager has to write the
    // unknown filter's own name into it.
    f.manager.FormGetFilterDisplayName(&active, "my own filter", name);
    EXPECT_EQ(name, "my own filter");

    // Without a full-screen viewer the answer is false.
    bool result = true;
    f.manager.FormShowFullScreen(&active, CSafePtr<CImage>(), result);
    EXPECT_FALSE(result);
    bool capture = true;
    f.manager.FormCheckCaptureSources(&active, capture, CSafePtr<CImageSeries>());
    EXPECT_FALSE(capture);

    // An activation request activates only a child of the area.
    CFakeForm outside;
    // This form was never put into the area's list, so its request must leave no trace in
    // Activated.
    f.manager.FormActivateRequest(&outside);
    f.manager.FormActivateRequest(&inactive);
    EXPECT_EQ(f.area.Activated, std::vector<CFakeForm*>{&inactive});

    // Stored images refresh every form; the product text is the manager's.
    f.manager.FormImagesStored(&active, CSafePtr<CImageSeries>());
    EXPECT_TRUE(Logged(active, "stored-refresh"));
    EXPECT_TRUE(Logged(inactive, "stored-refresh"));
    f.manager.ProductText = "QuentarLite 1.0";
    std::string text;
    f.manager.FormGetProductNameAndVersion(&active, text);
    EXPECT_EQ(text, "QuentarLite 1.0");
}
