// The full-mouth series control: loading a series' slots through the owner,
// what it reports for slots that cannot be shown, the look-ups, empty-slot
// search, swapping by drop, reloading and rendering.

#include "fullmouth/qt/RQFullMouthSeries.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <set>
#include <vector>

#include "documents/DocumentMessages.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "metadata/TempData.h"
#include "support/qt/QtTestSupport.h"
#include "view/qt/UberImage.h"
#include "support/processing/LutValues.h"

namespace {

CSafePtr<CImageSeries> MakeFullMouthSeries(unsigned seed, unsigned orientation = 7, unsigned width = 160,
                                           unsigned height = 120)
{
    CSafePtr<CImage> image(new CImage(width, height, 12, 2, 1));
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            pixels[y * width + x] = static_cast<std::uint16_t>((x * 20 + y * seed * 7 + x * y / 9) % 4096);
    image->WriteFramePixels(0, pixels.data(), width * height, 0);
    image->orientation = orientation;
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    series->AddImage(image);
    return series;
}

// A series whose template has one slot per entry: the GUID text it names
// ("" for none), laid out in one row.
CSafePtr<CFMSeries> MakeFms(const std::vector<std::string>& guids)
{
    std::string xml =
        "<full_mouth_series_template><Attribute name=\"slot_count\">" + std::to_string(guids.size()) + "</Attribute>";
    for (std::size_t k = 0; k < guids.size(); ++k) {
        const double left = -1.0 + 0.2 * static_cast<double>(k);
        xml += "<slot index=\"" + std::to_string(k + 1) + "\"><Attribute name=\"guid\">" + guids[k] +
               "</Attribute><Attribute name=\"type\">intraoral</Attribute><Attribute name=\"left\">" +
               std::to_string(left) +
               "</Attribute><Attribute name=\"top\">-0.1</Attribute>"
               "<Attribute name=\"width\">0.18</Attribute><Attribute name=\"height\">0.2</Attribute></slot>";
    }
    xml += "</full_mouth_series_template>";
    CSafePtr<CFMSeries> fms(new CFMSeries());
    tXmlTreeNodePtr& child = fms->GetXmlPtr()->GetOrAddChild("full_mouth_series_template");
    EXPECT_TRUE(child->ParseXml(xml, false));
    return fms;
}

// Keeps the thread setting (FILTRIX_THREADS) that a test changes and puts
// it back when the test ends, however it ends.
class TThreadSettingKept {
public:
    TThreadSettingKept()
    {
        const char* before = std::getenv("FILTRIX_THREADS");
        Had = before != nullptr;
        Kept = before ? before : "";
    }
    ~TThreadSettingKept()
    {
        if (Had)
            setenv("FILTRIX_THREADS", Kept.c_str(), 1);
        else
            unsetenv("FILTRIX_THREADS");
    }
    TThreadSettingKept(const TThreadSettingKept&) = delete;
    TThreadSettingKept& operator=(const TThreadSettingKept&) = delete;

private:
    bool Had = false;
    std::string Kept;
};

class TReadAheadSeries;

class FullMouthSeries : public testing::Test {
protected:
    void SetUp() override
    {
        qttest::EnsureQtApplication();
        docmsg::SetMessageFunction([this](const std::string& text, int, int) {
            messages.push_back(text);
            return docmsg::ResultOk;
        });
    }
    void TearDown() override { docmsg::SetMessageFunction(nullptr); }

    // Binds the control to a table of loadable series.
    void Bind(TRQFullMouthSeries& control)
    {
        control.OnLoadSlotSeries = [this](TRQFullMouthSeries*, const std::string& guid, CSafePtr<CImageSeries>& series,
                                          bool& success) {
            asked.push_back(guid);
            auto it = known.find(guid);
            success = it != known.end();
            if (success)
                series = it->second;
        };
        control.OnImageLoadProgress = [this](TRQFullMouthSeries*, int p) { progress.push_back(p); };
    }

    // Made afresh for each run (the table and the progress cleared): three
    // slot series read ahead, of one image each (seeds 1-3), and a 900 x 260
    // window bound to them; their identities in Guids, in slot order.
    struct TReadAheadWindow {
        std::vector<std::string> Guids;
        std::vector<TReadAheadSeries*> Series;
        std::unique_ptr<TRQFullMouthSeries> Control;
    };
    TReadAheadWindow MakeReadAheadWindow(unsigned width, unsigned height);

    std::map<std::string, CSafePtr<CImageSeries>> known;
    std::vector<std::string> asked;
    std::vector<int> progress;
    std::vector<std::string> messages;
};

TEST_F(FullMouthSeries, SlotsThatCannotBeShownStayEmptyWithOneMessage)
{
    // Ten slots: five loadable, three unresolvable, two without a series.
    std::vector<std::string> guids;
    for (int i = 0; i < 5; ++i) {
        CSafePtr<CImageSeries> s = MakeFullMouthSeries(i + 1);
        known[s->GetGuid().GetString()] = s;
        guids.push_back(s->GetGuid().GetString());
    }
    guids.insert(guids.begin() + 1, "unknown-1");
    guids.insert(guids.begin() + 3, "");
    guids.insert(guids.begin() + 5, "unknown-2");
    guids.insert(guids.begin() + 7, "");
    guids.push_back("unknown-3");
    ASSERT_EQ(guids.size(), 10u);
    TRQFullMouthSeries control;
    control.resize(800, 300);
    Bind(control);
    control.SetFullMouthSeries(MakeFms(guids));
    EXPECT_EQ(control.Template()->GetSlotCount(), 10);
    EXPECT_EQ(control.GetImageCount(), 5);
    EXPECT_EQ(asked.size(), 8u);
    EXPECT_EQ(messages, std::vector<std::string>{"Some images could not be opened."});
    EXPECT_EQ(progress, (std::vector<int>{10, 20, 30, 50, 60, 70, 90, 100}));
    // Each loaded series lies in the slot that named it, GUIDs matched
    // without letter case.
    for (int i = 1; i <= 10; ++i) {
        TRQTemplateSlot* slot = control.GetSlot(i);
        const std::string& guid = guids[static_cast<std::size_t>(i - 1)];
        const bool loaded = known.count(guid) > 0;
        EXPECT_EQ(control.IsSlotEmpty(slot), !loaded) << i;
        EXPECT_EQ(slot->GetAttachedControlCount(), loaded ? 1 : 0) << i;
        if (loaded) {
            std::string upper = guid;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            TRQTemplateSlot* found = nullptr;
            EXPECT_TRUE(control.FindSlotOfSeries(upper, found));
            EXPECT_EQ(found, slot);
        }
    }
    qttest::SaveScreenshot(&control, "fullmouth-series-control");
}

// Each slot's view gets the thumbnail and working image it would have made
// itself, whether its image was prepared on a worker or, for a series shown
// in two slots, by the view: an unsaved series is worked on in a copy of its
// own per view, a stored one as it is.
// Also for images that come in another orientation than the one the grey
// display shows (turned, where that keeps their sides, ahead of their views;
// or by the display), at a size whose thumbnail is not the same turned.
TEST_F(FullMouthSeries, EverySlotShowsItsImageWithItsThumbnailAndWorkingImage)
{
    struct TCase {
        unsigned Orientation, Width, Height;
    };
    for (const TCase& c : {TCase{7, 160, 120}, TCase{5, 700, 450}, TCase{6, 700, 450}, TCase{3, 300, 200}}) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.Orientation << ", " << c.Width << "x" << c.Height);
        known.clear();
        messages.clear();
        const auto make = [&](unsigned seed) { return MakeFullMouthSeries(seed, c.Orientation, c.Width, c.Height); };
        CSafePtr<CImageSeries> stored = make(1);
        CSafePtr<CImageSeries> unsaved = make(2);
        CSafePtr<CImageSeries> twice = make(3);
        SetSeriesSaveStatus(stored->GetInfo(), rqsvSaved);
        SetSeriesSaveStatus(unsaved->GetInfo(), rqsvUnsaved);
        SetSeriesSaveStatus(twice->GetInfo(), rqsvUnsaved);
        for (const auto& s : {stored, unsaved, twice})
            known[s->GetGuid().GetString()] = s;
        // Settings whose LUT follows the image's histogram.
        const auto equalised = [](TImagePtr, bool, TBaseOperation& baseOp, TWindowingPriority& priority, int&, int&,
                                  double&, double&, bool&) {
            baseOp = boEqualisation;
            priority = wpKeepAutoWindowing;
        };
        const auto lutValues = [](TRQUberImage& view) {
            return LutOutputs(*view.GrayDisplay().GetGenerator().GetLut(), 4096);
        };
        TRQFullMouthSeries control;
        control.resize(800, 200);
        Bind(control);
        control.OnGetDefaultImageSettings = [&](TRQUberImage*, TImagePtr image, bool initializing,
                                                TBaseOperation& baseOp, TWindowingPriority& priority, int& brightness,
                                                int& contrast, double& squeeze, double& gamma, bool& qa) {
            equalised(image, initializing, baseOp, priority, brightness, contrast, squeeze, gamma, qa);
        };
        control.SetFullMouthSeries(MakeFms({stored->GetGuid().GetString(), unsaved->GetGuid().GetString(),
                                            twice->GetGuid().GetString(), twice->GetGuid().GetString()}));
        ASSERT_EQ(control.GetImageCount(), 4);
        EXPECT_TRUE(messages.empty());
        const auto bytesOf = [](const TImagePtr& image) {
            const unsigned char* p = image->GetFrameBuffer(0);
            return std::vector<unsigned char>(p, p + static_cast<std::size_t>(image->width) * image->height *
                                                         image->bytesPerPixel);
        };
        std::set<const CImage*> working;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            TRQUberImage* view = control.GetImage(k);
            ASSERT_TRUE(view);
            const TImagePtr original = view->GetImageSeries()->GetImage(0);
            // What a view makes by itself from the same image in a series of its own.
            TRQUberImage alone;
            alone.SetKeepOriginalImage(view->GetKeepOriginalImage());
            alone.SetCreateOriginalThumbnails(true);
            alone.OnGetDefaultImageSettings = equalised;
            alone.SetImageSeries(make(k == 0 ? 1 : k == 1 ? 2 : 3), 0);
            EXPECT_EQ(lutValues(*view), lutValues(alone));
            ASSERT_TRUE(view->GetOriginalThumbnail().Get());
            EXPECT_EQ(bytesOf(view->GetOriginalThumbnail()), bytesOf(alone.GetOriginalThumbnail()));
            EXPECT_EQ(bytesOf(view->GetWorkingImage()), bytesOf(alone.GetWorkingImage()));
            EXPECT_EQ(view->GetWorkingImage()->orientation, alone.GetWorkingImage()->orientation);
            EXPECT_EQ(view->GetOriginalThumbnail()->orientation, alone.GetOriginalThumbnail()->orientation);
            EXPECT_EQ(view->GetKeepOriginalImage(), k > 0);
            EXPECT_EQ(view->GetWorkingImage().Get() == original.Get(), k == 0);
            working.insert(view->GetWorkingImage().Get());
        }
        EXPECT_EQ(working.size(), 4u) << "every view works on an image of its own";
    }
}

TEST_F(FullMouthSeries, NoHandlerCountsEverySlotWithASeriesAsFailed)
{
    TRQFullMouthSeries control;
    control.SetFullMouthSeries(MakeFms({"a", "", "b"}));
    EXPECT_EQ(control.GetImageCount(), 0);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(FullMouthSeries, ReloadDropsTheOldViewsFirst)
{
    CSafePtr<CImageSeries> a = MakeFullMouthSeries(1);
    CSafePtr<CImageSeries> b = MakeFullMouthSeries(2);
    known[a->GetGuid().GetString()] = a;
    known[b->GetGuid().GetString()] = b;
    TRQFullMouthSeries control;
    control.resize(600, 200);
    Bind(control);
    control.SetFullMouthSeries(MakeFms({a->GetGuid().GetString(), b->GetGuid().GetString()}));
    ASSERT_EQ(control.GetImageCount(), 2);
    QPointer<TRQUberImage> old = control.GetImage(0);
    control.SetFullMouthSeries(MakeFms({b->GetGuid().GetString()}));
    EXPECT_TRUE(old.isNull());  // freed, not left pointing into deleted slots
    EXPECT_EQ(control.GetImageCount(), 1);
    EXPECT_EQ(control.Template()->GetSlotCount(), 1);
    EXPECT_TRUE(control.HasSeries(b->GetGuid().GetString()));
    EXPECT_FALSE(control.HasSeries(a->GetGuid().GetString()));
}

TEST_F(FullMouthSeries, FindEmptySlotWrapsFromTheGivenIndex)
{
    CSafePtr<CImageSeries> a = MakeFullMouthSeries(1);
    known[a->GetGuid().GetString()] = a;
    std::vector<std::string> guids(8, "");
    guids[4] = a->GetGuid().GetString();  // slot 5 holds an image
    TRQFullMouthSeries control;
    control.resize(800, 200);
    Bind(control);
    control.SetFullMouthSeries(MakeFms(guids));
    ASSERT_TRUE(control.HasEmptySlot());
    TRQTemplateSlot* slot = nullptr;
    int index = 5;
    ASSERT_TRUE(control.FindEmptySlot(stIntraoral, slot, index));
    EXPECT_EQ(index, 6);
    index = 8;
    ASSERT_TRUE(control.FindEmptySlot(stIntraoral, slot, index));
    EXPECT_EQ(index, 8);
    index = 0;
    ASSERT_TRUE(control.FindEmptySlot(stIntraoral, slot, index));
    EXPECT_EQ(index, 1);
    index = 3;
    EXPECT_FALSE(control.FindEmptySlot(stPanoramic, slot, index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(FullMouthSeries, DropOnAnotherSlotOfTheSeriesSwapsTheImages)
{
    CSafePtr<CImageSeries> a = MakeFullMouthSeries(1);
    CSafePtr<CImageSeries> b = MakeFullMouthSeries(2);
    known[a->GetGuid().GetString()] = a;
    known[b->GetGuid().GetString()] = b;
    TRQFullMouthSeries control;
    control.resize(600, 200);
    Bind(control);
    CSafePtr<CFMSeries> fms = MakeFms({a->GetGuid().GetString(), "", b->GetGuid().GetString()});
    control.SetFullMouthSeries(fms);
    int changed = 0;
    control.OnImageSlotChanged = [&](TRQFullMouthSeries*, TRQUberImage*) { ++changed; };
    TRQUberImage* viewA = nullptr;
    ASSERT_TRUE(control.GetSlotImage(control.GetSlot(1), viewA));
    ASSERT_TRUE(control.SlotDragOver(control.GetSlot(3), viewA));
    control.SlotDragDrop(control.GetSlot(3), viewA);
    EXPECT_EQ(changed, 1);
    TRQTemplateSlot* slot = nullptr;
    ASSERT_TRUE(control.FindSlotOfSeries(a->GetGuid().GetString(), slot));
    EXPECT_EQ(slot, control.GetSlot(3));
    ASSERT_TRUE(control.FindSlotOfSeries(b->GetGuid().GetString(), slot));
    EXPECT_EQ(slot, control.GetSlot(1));
    int index = 0;
    ASSERT_TRUE(control.GetSlotIndex(control.GetSlot(1), index));
    EXPECT_EQ(index, 1);
    // The template written back names the swapped series.
    ASSERT_TRUE(control.StoreTemplateXml());
    tXmlTreeNodePtr templ = fms->GetXmlNode()->GetChild("full_mouth_series_template");
    EXPECT_EQ(templ->GetChildByAttribute("slot", "index", "1")->GetAttributeChildValue("guid"),
              b->GetGuid().GetString());
    EXPECT_EQ(templ->GetChildByAttribute("slot", "index", "2")->GetAttributeChildValue("guid"), "");
    EXPECT_EQ(templ->GetChildByAttribute("slot", "index", "3")->GetAttributeChildValue("guid"),
              a->GetGuid().GetString());
    // No series to write into: false, not a success.
    EXPECT_FALSE(control.StoreTemplateXmlTo(CSafePtr<CFMSeries>()));
}

TEST_F(FullMouthSeries, ClicksOpenImagesOrSelectEmptySlots)
{
    CSafePtr<CImageSeries> a = MakeFullMouthSeries(1);
    known[a->GetGuid().GetString()] = a;
    TRQFullMouthSeries control;
    control.resize(600, 200);
    Bind(control);
    control.SetFullMouthSeries(MakeFms({a->GetGuid().GetString(), ""}));
    control.show();
    QApplication::processEvents();
    int opened = 0, empty = 0, clicked = 0;
    control.OnOpenImageSlot = [&](TRQFullMouthSeries*, TRQUberImage*, bool&) { ++opened; };
    control.OnSelectEmptyImageSlot = [&](TRQFullMouthSeries*, TRQTemplateSlot*, int index) { empty += index; };
    control.OnClicked = [&](TRQFullMouthSeries*) { ++clicked; };
    auto press = [](QWidget* w, QPoint p, Qt::MouseButton b) {
        QMouseEvent e(QEvent::MouseButtonPress, p, w->mapToGlobal(p), b, b, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    press(control.GetSlot(1), QPoint(3, 3), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    press(control.GetSlot(2), QPoint(3, 3), Qt::LeftButton);
    EXPECT_EQ(empty, 2);
    EXPECT_EQ(clicked, 2);
    // The second press of a double click does not act again.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(3, 3), control.GetSlot(1)->mapToGlobal(QPointF(3, 3)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control.GetSlot(1), &twice);
    EXPECT_EQ(opened, 1);
}

TEST_F(FullMouthSeries, RenderingFailsCleanlyWithoutSlotsAndFitsWithThem)
{
    TRQFullMouthSeries control;
    control.resize(400, 200);
    control.SetFullMouthSeries(MakeFms({}));
    QImage bitmap;
    EXPECT_FALSE(control.RenderWithImages(bitmap, 320, 200));
    EXPECT_TRUE(bitmap.isNull());
    CSafePtr<CImage> thumbnail(new CImage(1, 1, 8, 1, 1));
    EXPECT_FALSE(control.RenderThumbnail(thumbnail, 320, 200));
    EXPECT_EQ(thumbnail.Get(), nullptr);

    CSafePtr<CImageSeries> a = MakeFullMouthSeries(3);
    known[a->GetGuid().GetString()] = a;
    Bind(control);
    control.SetFullMouthSeries(MakeFms({a->GetGuid().GetString(), ""}));
    control.show();
    QApplication::processEvents();
    const QSize shown = control.Template()->size();
    int w = 0, h = 0;
    ASSERT_TRUE(control.GetSlotsExtent(w, h));
    ASSERT_TRUE(control.RenderWithImages(bitmap, 320, 200));
    EXPECT_LE(bitmap.width(), 320);
    EXPECT_LE(bitmap.height(), 200);
    EXPECT_TRUE(bitmap.width() == 320 || bitmap.height() == 200);
    ASSERT_TRUE(control.GetThumbnail(thumbnail));
    EXPECT_EQ(static_cast<int>(thumbnail->width), bitmap.width());
    // The layout and colours are back as they were.
    EXPECT_EQ(control.Template()->size(), shown);
    EXPECT_EQ(control.GetSlotColor(), QColor(128, 128, 128));
}

// The rendered series (for printing, export and thumbnails) shows the slots'
// pictures: the slot's area of the bitmap varies as the image does, it is not
// the plain white or slot colour of an empty render.
TEST_F(FullMouthSeries, RenderedBitmapsShowTheSlotPictures)
{
    CSafePtr<CImageSeries> a = MakeFullMouthSeries(3);
    known[a->GetGuid().GetString()] = a;
    TRQFullMouthSeries control;
    control.resize(600, 300);
    Bind(control);
    control.SetFullMouthSeries(MakeFms({a->GetGuid().GetString()}));
    control.show();
    QApplication::processEvents();
    auto distinctGreys = [](const QImage& bitmap) {
        std::set<int> greys;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                greys.insert(qGray(bitmap.pixel(x, y)));
        return greys.size();
    };
    QImage withImages;
    ASSERT_TRUE(control.RenderWithImages(withImages, 320, 200));
    EXPECT_GT(distinctGreys(withImages), 20u) << "the thumbnail render shows no picture";
    QImage forPrint;
    ASSERT_TRUE(control.RenderToBitmap(forPrint, QColor(Qt::white), 320, 200));
    EXPECT_GT(distinctGreys(forPrint), 20u) << "the print render shows no picture";
    // The control on the screen is as it was.
    EXPECT_TRUE(control.updatesEnabled());
}

// With several threads the slots' zoomed copies are made together before
// the slots paint: the window looks exactly as when each slot makes its own
// as it paints (one thread), drawn hidden (grabbed) or shown.
TEST_F(FullMouthSeries, SlotCopiesMadeTogetherPaintAsThoseEachSlotMakes)
{
    std::vector<std::string> guids;
    for (unsigned seed = 1; seed <= 5; ++seed) {
        CSafePtr<CImageSeries> s = MakeFullMouthSeries(seed);
        known[s->GetGuid().GetString()] = s;
        guids.push_back(s->GetGuid().GetString());
    }
    guids.push_back(guids[1]);  // one image in two slots
    const TThreadSettingKept threadSetting;
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        std::vector<QImage> painted;
        for (const char* threads : {"1", "4"}) {
            setenv("FILTRIX_THREADS", threads, 1);
            TRQFullMouthSeries control;
            control.resize(900, 260);
            Bind(control);
            control.SetFullMouthSeries(MakeFms(guids));
            ASSERT_EQ(control.GetImageCount(), 6);
            if (shown) {
                control.show();
                QApplication::processEvents();
            }
            painted.push_back(control.grab().toImage());
            // Each slot shows its picture at the slot's size.
            for (int k = 0; k < control.GetImageCount(); ++k) {
                TRQUberImage* view = control.GetImage(k);
                EXPECT_LE(view->GrayDisplay().GetCopyWidth(), view->width());
                EXPECT_LE(view->GrayDisplay().GetCopyHeight(), view->height());
            }
        }
        ASSERT_EQ(painted.size(), 2u);
        EXPECT_FALSE(painted[0].isNull());
        EXPECT_EQ(painted[0], painted[1]);
    }
}

// A control given its size before its series is loaded lays its slots out
// then and zooms each slot's picture before the first paint (on one thread
// as each image is prepared, with workers while it waits for them); one
// sized only afterwards zooms them as it paints, one resized after the load
// zooms them again, and one opened twice drops the first views. All look
// alike at the same size, on one thread or several, hidden (grabbed) or
// shown.
TEST_F(FullMouthSeries, SlotsZoomedAheadPaintAsThoseZoomedWhenPainted)
{
    std::vector<std::string> guids;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        CSafePtr<CImageSeries> s = MakeFullMouthSeries(seed, seed % 2 ? 7 : 5, 640, 480);
        SetSeriesSaveStatus(s->GetInfo(), seed == 3 ? rqsvUnsaved : rqsvSaved);
        known[s->GetGuid().GetString()] = s;
        guids.push_back(s->GetGuid().GetString());
    }
    guids.insert(guids.begin() + 2, "");         // an empty slot
    guids.insert(guids.begin() + 3, "missing");  // a slot whose series cannot be had
    guids.push_back(guids[0]);                   // one image in two slots
    const TThreadSettingKept threadSetting;
    enum TSizing { SizedBeforeLoad, SizedAfterLoad, ResizedAfterLoad, ReloadedSized };
    const QSize size(1000, 240);
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        std::vector<QImage> painted;
        for (const char* threads : {"1", "4"}) {
            for (TSizing sizing : {SizedBeforeLoad, SizedAfterLoad, ResizedAfterLoad, ReloadedSized}) {
                SCOPED_TRACE(testing::Message() << threads << " threads, sizing " << sizing);
                setenv("FILTRIX_THREADS", threads, 1);
                TRQFullMouthSeries control;
                if (sizing == SizedBeforeLoad || sizing == ReloadedSized)
                    control.resize(size);
                else if (sizing == ResizedAfterLoad)
                    control.resize(700, 300);
                Bind(control);
                messages.clear();
                control.SetFullMouthSeries(MakeFms(guids));
                if (sizing == ReloadedSized) {
                    // Opened again over the views of the first opening.
                    messages.clear();
                    control.SetFullMouthSeries(MakeFms(guids));
                }
                ASSERT_EQ(control.GetImageCount(), 5);
                EXPECT_EQ(messages, std::vector<std::string>{"Some images could not be opened."});
                if (sizing == SizedAfterLoad || sizing == ResizedAfterLoad)
                    control.resize(size);
                if (shown) {
                    control.show();
                    QApplication::processEvents();
                }
                painted.push_back(control.grab().toImage());
                for (int k = 0; k < control.GetImageCount(); ++k) {
                    TRQUberImage* view = control.GetImage(k);
                    EXPECT_TRUE(view->GrayDisplay().HasCopy());
                    EXPECT_LE(view->GrayDisplay().GetCopyWidth(), view->width());
                    EXPECT_LE(view->GrayDisplay().GetCopyHeight(), view->height());
                    EXPECT_GE(view->GrayDisplay().GetCopyWidth(), view->width() - 2);
                }
            }
        }
        ASSERT_EQ(painted.size(), 8u);
        EXPECT_FALSE(painted[0].isNull());
        EXPECT_EQ(painted[0].size(), size);
        for (std::size_t k = 1; k < painted.size(); ++k)
            EXPECT_EQ(painted[k], painted[0]) << k;
    }
}

// A series whose image is being read elsewhere until `AtHand` says it is
// there; it notes what was asked of it.
class TReadAheadSeries : public CImageSeries {
public:
    explicit TReadAheadSeries(const CSafePtr<CImage>& image) : CImageSeries(CGuid()) { AddImage(image); }
    bool IsImageAtHand(unsigned) override
    {
        ++Asked;
        return !AtHand || AtHand();
    }
    CSafePtr<CImage> GetImage(unsigned index) override
    {
        if (OnLoad)
            OnLoad();
        return CImageSeries::GetImage(index);
    }
    std::function<bool()> AtHand;
    std::function<void()> OnLoad;
    int Asked = 0;
};

FullMouthSeries::TReadAheadWindow FullMouthSeries::MakeReadAheadWindow(unsigned width, unsigned height)
{
    known.clear();
    progress.clear();
    TReadAheadWindow window;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        auto* s = new TReadAheadSeries(MakeFullMouthSeries(seed, 7, width, height)->GetImage(0));
        known[s->GetGuid().GetString()] = CSafePtr<CImageSeries>(s);
        window.Guids.push_back(s->GetGuid().GetString());
        window.Series.push_back(s);
    }
    window.Control = std::make_unique<TRQFullMouthSeries>();
    window.Control->resize(900, 260);
    Bind(*window.Control);
    return window;
}

// While a slot's image is still being read ahead, the window shows the
// slots before it whose preparation is done (on one thread each is shown
// as soon as it is loaded) and ends as an opening without reads ahead.
TEST_F(FullMouthSeries, SlotsBeforeASlotStillBeingReadAreShownMeanwhile)
{
    const TThreadSettingKept threadSetting;
    std::vector<QImage> painted;
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        setenv("FILTRIX_THREADS", threads, 1);
        TReadAheadWindow window = MakeReadAheadWindow(1600, 1200);
        const std::vector<TReadAheadSeries*>& series = window.Series;
        TRQFullMouthSeries& control = *window.Control;
        int added = 0;
        control.OnImageAddedToSlot = [&added](TRQFullMouthSeries*, TRQUberImage*) { ++added; };
        // The last slot's read ends once the first two slots are shown (or
        // after many questions, so that a fault ends the test).
        int addedAtLastLoad = -1;
        series[2]->AtHand = [&] { return added >= 2 || series[2]->Asked > 200000; };
        series[2]->OnLoad = [&] {
            if (addedAtLastLoad < 0)
                addedAtLastLoad = added;
        };
        control.SetFullMouthSeries(MakeFms(window.Guids));
        ASSERT_EQ(control.GetImageCount(), 3);
        EXPECT_EQ(added, 3);
        EXPECT_EQ(addedAtLastLoad, 2);
        EXPECT_LE(series[2]->Asked, 200000);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(progress, (std::vector<int>{33, 66, 100}));
        progress.clear();
        painted.push_back(control.grab().toImage());
    }
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[0], painted[1]);
}

// A slot whose file is read late holds up only its own view: the slots after
// it whose images are there are shown first, but an image shown in two slots
// is shown in its second slot only after the slots before that one. The
// views are listed, and the progress told, in slot order, and the window
// paints as one whose reads all came in order.
TEST_F(FullMouthSeries, ASlotReadLateHoldsUpOnlyItsOwnView)
{
    const TThreadSettingKept threadSetting;
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        setenv("FILTRIX_THREADS", threads, 1);
        std::vector<QImage> painted;
        std::vector<CSafePtr<CImage>> thumbnails;
        for (const bool late : {false, true}) {
            SCOPED_TRACE(late ? "first read late" : "reads in order");
            TReadAheadWindow window = MakeReadAheadWindow(800, 600);
            const std::vector<TReadAheadSeries*>& series = window.Series;
            TRQFullMouthSeries& control = *window.Control;
            // The fourth slot shows the second slot's series again.
            window.Guids.push_back(window.Guids[1]);
            std::vector<const TRQUberImage*> order;
            control.OnImageAddedToSlot = [&order](TRQFullMouthSeries*, TRQUberImage* view) { order.push_back(view); };
            std::size_t addedAtFirstLoad = 99;
            series[0]->OnLoad = [&] {
                if (addedAtFirstLoad == 99)
                    addedAtFirstLoad = order.size();
            };
            if (late)
                series[0]->AtHand = [&] { return order.size() >= 2 || series[0]->Asked > 200000; };
            control.SetFullMouthSeries(MakeFms(window.Guids));
            ASSERT_EQ(control.GetImageCount(), 4);
            EXPECT_LE(series[0]->Asked, 200000);
            EXPECT_EQ(addedAtFirstLoad, late ? 2u : 0u);
            ASSERT_EQ(order.size(), 4u);
            std::vector<int> slotsInOrderMade;
            for (int k = 0; k < 4; ++k) {
                TRQUberImage* inSlot = nullptr;
                ASSERT_TRUE(control.GetSlotImage(control.GetSlot(k + 1), inSlot));
                EXPECT_EQ(control.GetImage(k), inSlot) << "listed view " << k;
                slotsInOrderMade.push_back(
                    static_cast<int>(std::find(order.begin(), order.end(), inSlot) - order.begin()) + 1);
            }
            // Slot by slot, the place of its view among those made (beside
            // workers, the second and third slots' in the order their
            // preparations end): late, the first slot's comes third; the
            // fourth slot's comes last either way.
            if (late) {
                EXPECT_EQ(slotsInOrderMade[0], 3);
            }
            EXPECT_EQ(slotsInOrderMade[3], 4);
            EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100}));
            EXPECT_TRUE(messages.empty());
            painted.push_back(control.grab().toImage());
            CSafePtr<CImage> thumbnail;
            ASSERT_TRUE(control.RenderThumbnail(thumbnail, 320, 200));
            thumbnails.push_back(thumbnail);
        }
        ASSERT_EQ(painted.size(), 2u);
        EXPECT_EQ(painted[0], painted[1]);
        ASSERT_EQ(thumbnails.size(), 2u);
        ASSERT_TRUE(thumbnails[0].Get() && thumbnails[1].Get());
        EXPECT_EQ(thumbnails[0]->width, thumbnails[1]->width);
        EXPECT_EQ(thumbnails[0]->height, thumbnails[1]->height);
        EXPECT_EQ(
            std::memcmp(thumbnails[0]->GetFrameBuffer(0), thumbnails[1]->GetFrameBuffer(0), thumbnails[0]->frameSize),
            0);
    }
}

// No read has ended when the window first looks: while it waits for the
// first slot's, the later slots' reads that end meanwhile are taken and
// shown, and the first slot's image is taken only when its read has ended.
TEST_F(FullMouthSeries, WhileTheFirstReadRunsTheReadsThatEndMeanwhileAreTaken)
{
    const TThreadSettingKept threadSetting;
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        setenv("FILTRIX_THREADS", threads, 1);
        TReadAheadWindow window = MakeReadAheadWindow(800, 600);
        const std::vector<TReadAheadSeries*>& series = window.Series;
        TRQFullMouthSeries& control = *window.Control;
        int added = 0;
        control.OnImageAddedToSlot = [&added](TRQFullMouthSeries*, TRQUberImage*) { ++added; };
        // The second and third reads end after a few questions; the first
        // once both of their slots are shown (or after many questions, so
        // that a fault ends the test).
        series[1]->AtHand = [&] { return series[1]->Asked > 3; };
        series[2]->AtHand = [&] { return series[2]->Asked > 5; };
        series[0]->AtHand = [&] { return added >= 2 || series[0]->Asked > 200000; };
        std::vector<int> shownAtLoad(3, -1);
        for (std::size_t k = 0; k < series.size(); ++k) {
            series[k]->OnLoad = [&, k] {
                if (shownAtLoad[k] < 0)
                    shownAtLoad[k] = added;
                // Taken only once its read has ended.
                EXPECT_TRUE(series[k]->AtHand()) << "slot " << k + 1;
            };
        }
        control.SetFullMouthSeries(MakeFms(window.Guids));
        ASSERT_EQ(control.GetImageCount(), 3);
        EXPECT_LE(series[0]->Asked, 200000);
        EXPECT_EQ(shownAtLoad[0], 2);
        EXPECT_EQ(added, 3);
        EXPECT_EQ(progress, (std::vector<int>{33, 66, 100}));
        EXPECT_TRUE(messages.empty());
    }
}

}  // namespace
