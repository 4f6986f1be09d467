// The container's full-mouth thumbnail wipe as the program binds it: the
// thumbnail editor paints the leaving series' slots white.

#include "FMSThumbnailBinding.h"

#include "container/RQComponentContainer.h"
#include "coretal/XmlTreeNode.h"
#include "database/FMSeries.h"
#include "image/Image.h"
#include "support/qt/QtTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#if defined(QL_HAVE_VIEW_QT)
#include "view/TemplateSlotsPort.h"

namespace {

// Two slots: the left and the right half of the picture, apart by a gap.
class CHalvesTemplate : public IRQTemplateSlots {
public:
    void SetSize(int width, int height) override
    {
        Width = width;
        Height = height;
    }
    void SetXml(const std::string&) override {}
    int GetSlotCount() const override { return 2; }
    TRect GetSlotBounds(int n) const override
    {
        return n == 1 ? TRect{0, 0, Width / 2 - 4, Height - 1} : TRect{Width / 2 + 4, 0, Width - 1, Height - 1};
    }
    int Width = 0;
    int Height = 0;
};

// A grey picture of 40 x 20 pixels.
TImagePtr Thumbnail()
{
    TImagePtr image(new CImage(40, 20, 8, 1, 1));
    std::vector<unsigned char> pixels(800, 60);
    image->WriteFramePixels(0, pixels.data(), 800, 0);
    image->orientation = 7;
    return image;
}

// A full-mouth series whose slot 1 holds "A" and slot 2 holds "B".
CSafePtr<CFMSeries> Series()
{
    CSafePtr<CFMSeries> series(new CFMSeries());
    auto& element = series->GetXmlPtr()->GetOrAddChild("full_mouth_series_template");
    int index = 1;
    for (const char* guid : {"A", "B"}) {
        auto attributes = std::make_unique<tXmlNodeAttributes>(
            tXmlNodeAttributes{tXmlNodeAttribute{"index", std::to_string(index++)}});
        auto slot = element->GetChildAt(element->AppendChild("slot", false, std::move(attributes)));
        slot->SetAttributeChildValue("guid", guid);
    }
    return series;
}

// The value of a pixel of an 8-bit or 24-bit picture (its first byte).
int ValueAt(const TImagePtr& image, int x, int y)
{
    const unsigned char* pixels = image->GetFrameBuffer(0);
    return pixels[(static_cast<std::size_t>(y) * image->width + x) * image->bytesPerPixel];
}

}  // namespace

TEST(FMSThumbnailBinding, TheLeavingSeriesSlotsArePaintedWhite)
{
    qttest::EnsureQtApplication();
    TRQComponentContainer container;
    ASSERT_FALSE(container.OnClearFMSThumbnailSlots);
    BindFMSThumbnailEditor(container, [] { return std::make_unique<CHalvesTemplate>(); });
    ASSERT_TRUE(container.OnClearFMSThumbnailSlots);

    const TImagePtr picture = Thumbnail();
    const TImagePtr cleared = container.OnClearFMSThumbnailSlots(Series(), picture, "B");
    ASSERT_TRUE(cleared.Get());
    ASSERT_EQ(cleared->width, 40u);
    ASSERT_EQ(cleared->height, 20u);
    EXPECT_NE(ValueAt(cleared, 5, 10), 255);   // slot 1 (series A) keeps the picture
    EXPECT_NE(ValueAt(cleared, 20, 10), 255);  // the gap between the slots too
    EXPECT_EQ(ValueAt(cleared, 30, 10), 255);  // slot 2 (series B) is white
    EXPECT_EQ(ValueAt(cleared, 39, 19), 255);  // up to its widened corner
    EXPECT_EQ(ValueAt(picture, 30, 10), 60);   // the stored picture itself is untouched

    // A series in no slot: the picture comes back unchanged.
    const TImagePtr same = container.OnClearFMSThumbnailSlots(Series(), picture, "C");
    ASSERT_TRUE(same.Get());
    EXPECT_NE(ValueAt(same, 30, 10), 255);
    // No picture: nothing to store.
    EXPECT_FALSE(container.OnClearFMSThumbnailSlots(Series(), TImagePtr(), "B").Get());
}

TEST(FMSThumbnailBinding, WithoutATemplateNoSlotIsWiped)
{
    qttest::EnsureQtApplication();
    TRQComponentContainer container;
    BindFMSThumbnailEditor(container, nullptr);
    ASSERT_TRUE(container.OnClearFMSThumbnailSlots);
    const TImagePtr cleared = container.OnClearFMSThumbnailSlots(Series(), Thumbnail(), "B");
    ASSERT_TRUE(cleared.Get());
    for (int x : {5, 20, 30, 39}) {
        EXPECT_NE(ValueAt(cleared, x, 10), 255) << x;
    }
}
#endif
