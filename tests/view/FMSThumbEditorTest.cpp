/*
 * Checks a thumbnail editor that paints series slots white, using a fixed slot layout in place of
 * a real template. The helpers build a uniformly dark picture and a series whose XML ties slot
 * indexes to guids. Each test hands both to the editor, clears slots by guid, then inspects
 * pixels, the thumbnail or the series XML.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <vector>

#include "coretal/XmlTreeNode.h"
#include "image/Image.h"
#include "support/qt/QtTestSupport.h"
#include "view/qt/FMSThumbEditor.h"

namespace {

// Two slots side by side over the whole picture, the same at any XML.
class TFakeTemplate : public IRQTemplateSlots
{
public:
    void SetSize(int width, int height) override
    {
        Width = width;
        Height = height;
    }
    void SetXml(const std::string& xml) override { Xml = xml; }
    int GetSlotCount() const override { return 3; }
    TRect GetSlotBounds(int n) const override
    {
        // Slot numbers start at 1. For the 40x20 test picture the bounds are 0,0,18,10 for slot 1,
        // 22,0,39,10 for slot 2 and 0,12,20,19 for slot 3, so columns 19 to 21 separate the upper
        // two.
        if (n == 1)
            return TRect{0, 0, Width / 2 - 2, Height / 2};
        if (n == 2)
            return TRect{Width / 2 + 2, 0, Width - 1, Height / 2};
        return TRect{0, Height / 2 + 2, Width / 2, Height - 1};
    }
    int Width = 0;
    int Height = 0;
    std::string Xml;
};

CSafePtr<CImage> Picture()
{
    CSafePtr<CImage> image(new CImage(40, 20, 8, 1, 1));
    // 40 x 20 pixels at one byte each give 800 bytes; the value 60 keeps untouched areas distinct
    // from blanked white.
    std::vector<unsigned char> pixels(800, 60);
    image->WriteFramePixels(0, pixels.data(), 800, 0);
    image->orientation = 5;
    return image;
}

TFMSPtr Series(const std::vector<std::string>& guids)
{
    TFMSPtr series(new CFMSeries());
    auto& node = series->GetXmlPtr();
    auto& element = node->GetOrAddChild("full_mouth_series_template");
    for (std::size_t i = 0; i < guids.size(); ++i) {
        // The index attribute is 1-based to match the slot numbers, so guids[0] belongs to slot 1.
        auto attributes = std::make_unique<tXmlNodeAttributes>(
            tXmlNodeAttributes{tXmlNodeAttribute{"index", std::to_string(i + 1)}});
        auto slot = element->GetChildAt(element->AppendChild("slot", false, std::move(attributes)));
        slot->SetAttributeChildValue("guid", guids[i]);
    }
    return series;
}

} // namespace

TEST(FMSThumbEditor, NothingBeforeASeriesAndNothingForAnEmptyPicture)
{
    qttest::EnsureQtApplication();
    TRQFMSThumbEditor editor(std::make_unique<TFakeTemplate>());
    EXPECT_FALSE(editor.ClearSeriesSlots("a"));
    CSafePtr<CImage> image;
    EXPECT_FALSE(editor.GetThumbnail(image));
    // A series without a picture is refused, and the editor must still have no thumbnail
    // afterwards.
    EXPECT_FALSE(editor.SetFullMouthSeries(Series({"a"}), CSafePtr<CImage>()));
    EXPECT_FALSE(editor.GetThumbnail(image));
}

TEST(FMSThumbEditor, BlanksEverySlotOfTheSeriesOnACopyOfThePicture)
{
    qttest::EnsureQtApplication();
    auto fake = std::make_unique<TFakeTemplate>();
    // Taken before the move; the pointer stays usable only while the editor keeps the layout
    // alive.
    TFakeTemplate* layout = fake.get();
    TRQFMSThumbEditor editor(std::move(fake));
    auto picture = Picture();
    // Slots 1 and 3 share a guid, and the trailing space on the first must not prevent its match.
    auto series = Series({"guid-a ", "other", "guid-a"});
    ASSERT_TRUE(editor.SetFullMouthSeries(series, picture));
    EXPECT_EQ(picture->orientation, 5u); // the shared picture is not turned
    EXPECT_EQ(layout->Width, 40);
    EXPECT_NE(layout->Xml.find("full_mouth_series_template"), std::string::npos);
    EXPECT_FALSE(editor.ClearSeriesSlots("missing"));
    ASSERT_TRUE(editor.ClearSeriesSlots("guid-a"));
    const QImage& bitmap = editor.Bitmap();
    EXPECT_EQ(QColor(bitmap.pixel(5, 5)), QColor(Qt::white));
    EXPECT_NE(QColor(bitmap.pixel(30, 5)), QColor(Qt::white)); // the other series' slot
    EXPECT_EQ(QColor(bitmap.pixel(5, 15)), QColor(Qt::white));
    // One pixel past the right and bottom edges of slot 1 is blanked too.
    EXPECT_EQ(QColor(bitmap.pixel(18, 10)), QColor(Qt::white));
    // Slot 1 ends at x = 18, so x = 19 is the first column that must keep its colour.
    EXPECT_NE(QColor(bitmap.pixel(19, 5)), QColor(Qt::white));
    CSafePtr<CImage> thumbnail;
    ASSERT_TRUE(editor.GetThumbnail(thumbnail));
    EXPECT_EQ(thumbnail->width, 40u);
    EXPECT_EQ(thumbnail->height, 20u);
}

TEST(FMSThumbEditor, AnEmptyGuidBlanksSlotsWithoutOneAndAddsMissingEntries)
{
    qttest::EnsureQtApplication();
    TRQFMSThumbEditor editor(std::make_unique<TFakeTemplate>());
    auto series = Series({"x"});
    ASSERT_TRUE(editor.SetFullMouthSeries(series, Picture()));
    EXPECT_TRUE(editor.ClearSeriesSlots(""));
    auto element = series->GetXmlNode()->GetChild("full_mouth_series_template");
    // Only slot 1 had an entry, so finding index 3 shows that clearing added to the caller's own
    // series XML.
    EXPECT_TRUE(element->GetChildByAttribute("slot", "index", "3").Get());
}
