// One table pins how each flag-like field reads its stored text: some fields
// are trimmed and compared with "1", some take the integer value 1, some any
// non-zero integer, and a few compare the text exactly as stored.

#include "MetadataTestUtil.h"

#include "metadata/ImageExtraFields.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"

#include <functional>

using namespace mdtest;

namespace {

struct Field
{
    const char* name;
    // Stores the text where the field lives and returns the XML to read.
    std::function<tXmlTreeNodePtr(const std::string&)> store;
    std::function<int(const tXmlTreeNodePtr&)> read;
};

tXmlTreeNodePtr InGroup(const char* root, const char* group, const char* name, const std::string& text)
{
    auto xml = NewXml(root);
    PutAttr(xml, {group}, name, text);
    return xml;
}

tXmlTreeNodePtr InRoot(const char* name, const std::string& text)
{
    auto xml = NewXml("image_series");
    PutAttr(xml, {}, name, text);
    return xml;
}

tXmlTreeNodePtr InTempData(const char* name, const std::string& text)
{
    auto xml = NewXml("image_series");
    Path(xml, {"temp_data", name})->SetText(text);
    return xml;
}

const Field kFields[] = {
    {"is_non_existing", [](auto& t) { return InGroup("image", "general", "is_non_existing", t); },
     [](auto& x) { return int(IsNonExistingImage(x)); }},
    {"original", [](auto& t) { return InGroup("image", "general", "original", t); },
     [](auto& x) { return int(GetOriginalFlag(x)); }},
    {"ignore_in_reconstruction", [](auto& t) { return InGroup("image", "general", "ignore_in_reconstruction", t); },
     [](auto& x) { return int(GetIgnoreInReconstruction(x)); }},
    {"image_bookmarked", [](auto& t) { return InGroup("image", "general", "image_bookmarked", t); },
     [](auto& x) { return GetImageBookmarked(x); }},
    {"is_unloaded_image", [](auto& t) { return InGroup("image", "device_data", "is_unloaded_image", t); },
     [](auto& x) { return int(IsUnloadedImage(x)); }},
    {"imported_from_kmq", [](auto& t) { return InGroup("image", "general", "imported_from_kmq", t); },
     [](auto& x) { return int(IsImportedFromKmq(x)); }},
    {"original_is_signed", [](auto& t) { return InGroup("image", "general", "original_is_signed", t); },
     [](auto& x) { return int(IsOriginalSigned(x)); }},
    {"series_bookmark_filtering_state", [](auto& t) { return InRoot("series_bookmark_filtering_state", t); },
     [](auto& x) { return int(GetSeriesBookmarkFilteringState(x)); }},
    {"read_only", [](auto& t) { return InTempData("read_only", t); },
     [](auto& x) { return int(IsSeriesReadOnly(x)); }},
    {"closing_accepted", [](auto& t) { return InTempData("closing_accepted", t); },
     [](auto& x) { return int(IsSeriesClosingAccepted(x)); }},
    {"calibrated", [](auto& t) {
         auto xml = NewXml();
         PutAttr(xml, {"calibration"}, "pixel_width", "0.1");
         PutAttr(xml, {"calibration"}, "pixel_height", "0.1");
         PutAttr(xml, {"calibration"}, "calibrated", t);
         return xml;
     },
     [](auto& x) {
         double w, h;
         bool calibrated = false;
         GetPixelSize(x, w, h, calibrated);
         return int(calibrated);
     }},
};

const char* const kTexts[] = {"1", " 1 ", "01", "2", "abc", "", "0"};

// Expected result per field (rows in the order of kFields) and text (columns
// in the order of kTexts).
const int kExpected[][7] = {
    // "1" " 1 " "01" "2" "abc" "" "0"
    {1, 1, 0, 0, 0, 0, 0}, // is_non_existing: trimmed text "1"
    {1, 1, 1, 0, 0, 0, 0}, // original: trimmed, integer value 1
    {1, 1, 1, 0, 0, 0, 0}, // ignore_in_reconstruction: trimmed, integer value 1
    {1, 1, 1, 2, 0, 0, 0}, // image_bookmarked: trimmed, the integer value
    {1, 0, 0, 0, 0, 0, 0}, // is_unloaded_image: exact text "1", untrimmed
    {1, 1, 0, 0, 0, 0, 0}, // imported_from_kmq: trimmed text "1"
    {1, 1, 0, 0, 0, 0, 0}, // original_is_signed: trimmed text "1"
    {1, 0, 1, 1, 0, 0, 0}, // series_bookmark_filtering_state: untrimmed, any non-zero integer
    {1, 0, 1, 0, 0, 0, 0}, // read_only: untrimmed, integer value 1
    {1, 1, 0, 0, 0, 0, 0}, // closing_accepted: trimmed text "1"
    {1, 0, 0, 0, 0, 0, 0}, // calibrated: exact text "1", untrimmed
};

} // namespace

TEST(ReaderKinds, EachFieldReadsByItsOwnRule)
{
    static_assert(std::size(kFields) == std::size(kExpected));
    for (std::size_t f = 0; f < std::size(kFields); ++f)
        for (std::size_t t = 0; t < std::size(kTexts); ++t)
            EXPECT_EQ(kFields[f].read(kFields[f].store(kTexts[t])), kExpected[f][t])
                << kFields[f].name << " with text \"" << kTexts[t] << "\"";
}

TEST(ReaderKinds, MissingFieldGroupOrXmlGivesTheDefaultAndCreatesNothing)
{
    for (const Field& field : kFields)
    {
        EXPECT_EQ(field.read(tXmlTreeNodePtr()), 0) << field.name;
        auto empty = NewXml();
        EXPECT_EQ(field.read(empty), 0) << field.name;
        EXPECT_EQ(empty->GetChildCount(), 0u) << field.name;
    }
}
