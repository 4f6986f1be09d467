// The information list's rows and texts for tomography images (implants,
// jaw area, capture moment, image numbers), the rows' tooltips, the slice
// scouts of a series, and the scale box's reading, list and typed scales.

#include <gtest/gtest.h>

#include <algorithm>

#include "printing/ImageInformation.h"
#include "printing/ScaleBox.h"
#include "settings/DateTimeConv.h"

namespace {

// Name and value are inserted without escaping, so the tests must pass texts free of markup
// characters.
std::string Attr(const std::string& name, const std::string& value)
{
    return "<Attribute name=\"" + name + "\">" + value + "</Attribute>";
}

// Wraps the inner XML in the image root that the lookups start from. The kind is separate from the
// XML, which lets a test give the same content to different record types.
TRQBitmap Record(const std::string& inner, TRQBitmapType kind = BT_IMAGE)
{
    TRQBitmap record;
    record.BitmapType = kind;
    record.ImageXml = "<image>" + inner + "</image>";
    return record;
}

// Reduces the offered rows to their item numbers and keeps their order, so tests can check both
// presence and sequence. The default context serves the tests that do not depend on a scale.
std::vector<int> Items(const TRQBitmap& record, const TImageInfoContext& context = {})
{
    std::vector<int> items;
    for (const TImageInfoRow& row : GetImageInfoRows(record, context)) items.push_back(row.Item);
    return items;
}

bool Has(const std::vector<int>& items, int item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// All three attributes are written even for empty arguments, so an empty text in a test case means
// an attribute that is present but blank, not one that is missing.
std::string Positioning(const std::string& jaw, const std::string& side, const std::string& area)
{
    return "<device_data>" + Attr("patient_positioning_jaw", jaw) + Attr("patient_positioning_side", side) +
           Attr("patient_positioning_area", area) + "</device_data>";
}

// Only ref_x varies while ref_y is fixed at 5, so the order of the names can depend on the
// horizontal position alone.
std::string Implant(const std::string& x, const std::string& name, const std::string& group)
{
    return "<graphic>" + Attr("ref_x", x) + Attr("ref_y", "5") + Attr("displayname", name) +
           Attr("ImplantGroupDisplayName", group) + "</graphic>";
}

}  // namespace

TEST(ImageInformationRows, ImplantNamesOrderedAlongTheImageWithTheirGroups)
{
    // The implant at 40 is written before the one at 10, so document order would give the wrong
    // list. The layer name carries blanks and a capital to show that both are ignored. The implant
    // with the unreadable position "x" drops out, and so does the graphic at 5, because its layer
    // is not an implant layer.
    const TRQBitmap record = Record("<overlay_graphics><layer name=\" Implant \">" + Implant("40", "B 4.1", "") +
                                    Implant("10", "A 3.5", "Lower") + Implant("x", "broken", "") +
                                    "</layer><layer name=\"measure\">" + Implant("5", "not an implant", "") +
                                    "</layer></overlay_graphics>");
    EXPECT_TRUE(Has(Items(record), II_IMPLANT_NAMES));
    // A group follows its name in parentheses; B 4.1 has an empty group and therefore gets no
    // parentheses.
    EXPECT_EQ(GetImageProperties(record, II_IMPLANT_NAMES, {}), "A 3.5 (Lower), B 4.1");
    // A layer of other graphics only, or implants without a position, give no row.
    const TRQBitmap none = Record("<overlay_graphics><layer name=\"implant\">" + Implant("", "no place", "") +
                                  "</layer></overlay_graphics>");
    // The only implant has an empty ref_x, so nothing is left to list and the row disappears
    // instead of showing an empty text.
    EXPECT_FALSE(Has(Items(none), II_IMPLANT_NAMES));
    EXPECT_EQ(GetImageProperties(none, II_IMPLANT_NAMES, {}), "");
}

TEST(ImageInformationRows, JawAreaFromThePositioningTexts)
{
    struct Case {
        const char* jaw;
        const char* side;
        const char* area;
        const char* text;  // "" = no row
    };
    // The stored words differ from the shown ones: "premolar" is displayed as Canine, and both
    // "incissor" and "incisor" give Incisor. Letter case does not matter. A side with neither jaw
    // nor area means a calibration image, while an unknown jaw or side gives no row.
    const Case cases[] = {
        {"mandible", "left", "molar", "Mandibular Left Molar"},
        {"mandible", "right", "premolar", "Mandibular Right Canine"},
        {"MAXILLA", "left", "incissor", "Maxillary Left Incisor"},
        {"maxilla", "right", "incisor", "Maxillary Right Incisor"},
        {"maxilla", "right", "molar", "Maxillary Right Molar"},
        {"", "RIGHT", "", "Calibration (Right)"},
        {"", "left", "", "Calibration (Left)"},
        {"maxilla", "right", "", ""},   // a jaw without an area names nothing
        {"maxilla", "left", "canine", ""},  // the canines are stored as "premolar"
        {"palate", "left", "molar", ""},
        {"maxilla", "middle", "molar", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const TRQBitmap record = Record(Positioning(c.jaw, c.side, c.area));
        const std::string expected = c.text;
        // The row must be offered exactly when a text is expected, so the check covers both
        // directions: a missing row and a superfluous one.
        EXPECT_EQ(Has(Items(record), II_VT_AREA), !expected.empty()) << c.jaw << "/" << c.side << "/" << c.area;
        // For cases without a row only its absence is checked; what the text function returns for
        // them is left open here.
        if (!expected.empty()) { EXPECT_EQ(GetImageProperties(record, II_VT_AREA, {}), expected) << c.area; }
    }
}

TEST(ImageInformationRows, ReconstructionOffersItsCaptureMomentFromTheProjectionSeries)
{
    const std::string general = "<general>" + Attr("modality", "VT_reconstruction") + Attr("date_of_image", "2020-02-03") +
                                Attr("time_of_image", "08:09:10") + Attr("index_in_series", "3") + "</general>";
    // The capture date and time are plain element texts, unlike the Attribute elements used
    // elsewhere. The general part has its own, different date, so a mix-up of the two moments
    // would show in the result.
    auto withSeries = [&](const std::string& date, const std::string& time) {
        return general + "<referencies><series_data><image_series><proj_series><capture_date>" + date +
               "</capture_date><capture_time>" + time + "</capture_time></proj_series></image_series></series_data>"
               "</referencies>";
    };
    // The blanks around the date are deliberate: the expected text below is built from the trimmed
    // 2019-12-31.
    const TRQBitmap record = Record(withSeries(" 2019-12-31 ", "23:59:58"));
    // The rows are kept in one vector because the order check below compares two iterators, which
    // is only defined within the same container.
    const std::vector<int> items = Items(record);
    EXPECT_TRUE(Has(items, II_RECO_DATE_TIME));
    EXPECT_TRUE(Has(items, II_CAPTURE_DATE_TIME));
    // The general date of 2020-02-03 is present, but for a reconstruction it counts as the
    // reconstruction moment, so the ordinary date row must not appear as well.
    EXPECT_FALSE(Has(items, II_DATE_TIME));
    EXPECT_EQ(GetImageProperties(record, II_CAPTURE_DATE_TIME, {}),
              "Captured: " + IsoDateTextToDisplayText("2019-12-31") + " " + IsoTimeTextToDisplayText("23:59:58"));
    // The rows follow the list's order: reconstruction, then capture.
    EXPECT_LT(std::find(items.begin(), items.end(), II_RECO_DATE_TIME), std::find(items.begin(), items.end(), II_CAPTURE_DATE_TIME));

    // A malformed or missing date or time gives neither row nor text.
    for (const auto& [date, time] : {std::pair<std::string, std::string>{"2019-13-01", "10:00:00"},
                                     {"2019-12-31", "25:00:00"}, {"", "10:00:00"}, {"2019-12-31", ""}}) {
        // The four pairs are month 13, hour 25, an empty date and an empty time. Each spoils just
        // one half, so a valid other half must not be enough for a row.
        const TRQBitmap broken = Record(withSeries(date, time));
        EXPECT_FALSE(Has(Items(broken), II_CAPTURE_DATE_TIME)) << date << " " << time;
        EXPECT_EQ(GetImageProperties(broken, II_CAPTURE_DATE_TIME, {}), "") << date << " " << time;
    }
    // A slice scout of the reconstruction shows its image date instead.
    const TRQBitmap scout = Record(withSeries("2019-12-31", "23:59:58"), BT_SLICE_SCOUT);
    // The XML has the same structure and valid values as the first record; only the kind differs,
    // so the kind alone switches the rows.
    EXPECT_FALSE(Has(Items(scout), II_CAPTURE_DATE_TIME));
    EXPECT_TRUE(Has(Items(scout), II_DATE_TIME));

    // A series view reads the series from its wrapper.
    TRQBitmap view;
    view.BitmapType = BT_SERIES_VIEW;
    // The modality sits in the inner image, while the series references are children of the outer
    // one. Both levels have to be read for the capture row to appear.
    view.ImageXml = "<image><image>" + general + "</image><referencies><series_data><image_series><proj_series>"
                    "<capture_date>2018-01-02</capture_date><capture_time>07:00:00</capture_time></proj_series>"
                    "</image_series></series_data></referencies></image>";
    EXPECT_TRUE(Has(Items(view), II_CAPTURE_DATE_TIME));
}

TEST(ImageInformationRows, ImageNumberTexts)
{
    const std::string projection = "<general>" + Attr("modality", "VT_projection") + Attr("index_in_series", "3") + "</general>";
    struct Case {
        const char* name;
        std::string inner;
        const char* text;
    };
    // The total comes from series_image_count or from the frame_count of the series. If the series
    // element has no frame count, the device value is used, even where it gives "3 / 1" with a
    // number above the total. Without a total only the number is shown, and without an index
    // "N/A".
    const Case cases[] = {
        {"series image count", projection + "<device_data>" + Attr("number_in_series", "3") + Attr("series_image_count", "12") +
                                   "</device_data>", "Image number: 3 / 12"},
        {"frame count", projection + "<referencies><series_data><image_series>" + Attr("frame_count", "40") +
                            "</image_series></series_data></referencies>", "Image number: 3 / 40"},
        {"series without a frame count", projection + "<device_data>" + Attr("number_in_series", "3") +
                                             Attr("series_image_count", "1") + "</device_data><referencies><series_data>"
                                             "<image_series/></series_data></referencies>", "Image number: 3 / 1"},
        {"no series", projection, "Image number: 3"},
        {"no index", "<general>" + Attr("modality", "VT_projection") + "</general>", "Image number: N/A"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetImageProperties(Record(c.inner), II_IMAGE_NUMBER, {}), c.text) << c.name;

    TRQBitmap view;
    view.BitmapType = BT_SERIES_VIEW;
    view.ImageXml = "<image>";
    // The indexes are out of order on purpose. The expected 4-9 is the smallest and largest of
    // them; taking the first and last image would give 6-5.
    for (int index : {6, 4, 9, 5})
        view.ImageXml += "<image><general>" + Attr("modality", "VT_projection") + Attr("index_in_series", std::to_string(index)) +
                         "</general></image>";
    view.ImageXml += "<referencies><series_data><image_series>" + Attr("frame_count", "40") +
                     "</image_series></series_data></referencies></image>";
    EXPECT_TRUE(Has(Items(view), II_IMAGE_NUMBER));
    // The total of 40 is the frame count of the series, not the four images contained in the view.
    EXPECT_EQ(GetImageProperties(view, II_IMAGE_NUMBER, {}), "Image number: 4-9 / 40");
}

// The tooltip depends on the record, the row and, for the scale row, on the scale together with
// the fit flag. The cases change one of these at a time.
TEST(ImageInformationTip, CaptionWithoutImageTextOtherwiseScaleAsRatio)
{
    const TRQBitmap record = Record("<general>" + Attr("image_notes", "left side") + "</general>");
    const TImageInfoRow notes{II_NOTES, "Notes"};
    const TImageInfoRow scale{II_SCALE, "Scale (Uncalibrated)"};
    TImageInfoContext context;
    context.Scale = 2.5;
    // Without a record there is nothing to read, so the row's caption is the tip, for the scale
    // row too, even though the context already has a scale.
    EXPECT_EQ(ImageInfoTip(nullptr, notes, context, false, "Fit to Slot"), "Notes");
    EXPECT_EQ(ImageInfoTip(nullptr, scale, context, true, "Fit to Slot"), "Scale (Uncalibrated)");
    EXPECT_EQ(ImageInfoTip(&record, notes, context, false, "Fit to Slot"), "left side");
    // The scale is shown with three decimals, 2.5 as "1:2.500". The next line shows that the fit
    // flag changes nothing while the scale is not zero.
    EXPECT_EQ(ImageInfoTip(&record, scale, context, false, "Fit to Slot"), "1:2.500");
    EXPECT_EQ(ImageInfoTip(&record, scale, context, true, "Fit to Slot"), "1:2.500");
    // Zero stands for fit to slot only together with the flag. With the flag off, the same zero is
    // formatted as an ordinary ratio.
    context.Scale = 0.0;
    EXPECT_EQ(ImageInfoTip(&record, scale, context, true, "Fit to Slot"), "Fit to Slot");
    EXPECT_EQ(ImageInfoTip(&record, scale, context, false, "Fit to Slot"), "1:0.000");
}

TEST(SliceScouts, ScoutsOfTheSameSeriesOnlyForImagesAndSeriesViews)
{
    // The list below copies its elements from an initializer list, so this form only works while
    // TRQBitmapPtr can be copied.
    auto record = [](TRQBitmapType kind, const std::string& guid) {
        TRQBitmapPtr r(new TRQBitmap);
        r->BitmapType = kind;
        r->ImageXml = "<image><referencies><series_data><image_series>" + Attr("guid", guid) +
                      "</image_series></series_data></referencies></image>";
        return r;
    };
    const std::vector<TRQBitmapPtr> records = {
        record(BT_IMAGE, "{AB-1}"),            // 0
        record(BT_SLICE_SCOUT, "{ab-1}"),      // 1: same series, other letter case
        record(BT_SLICE_SCOUT, "{CD-2}"),      // 2: other series
        record(BT_FULL_MOUTH_SERIES, "{AB-1}"),  // 3
        record(BT_SLICE_SCOUT, "{AB-1}"),      // 4
        record(BT_SERIES_VIEW, "{CD-2}"),      // 5
        record(BT_IMAGE, ""),                  // 6: no series
        record(BT_MEASUREMENT_SCOUT, "{AB-1}"),  // 7: not a slice scout
    };
    // Records 1 and 4 match although one guid is in lower case, and they come back as ascending
    // indexes into the list. Record 7 shares the guid but is of another scout kind and stays out.
    EXPECT_EQ(SliceScoutsOf(records, 0), (std::vector<int>{1, 4}));
    EXPECT_EQ(SliceScoutsOf(records, 5), (std::vector<int>{2}));
    // Record 3 belongs to the series with scouts 1 and 4, yet gets none, since a full-mouth series
    // is not a kind that lists scouts. The same holds for a slice scout on the next line.
    EXPECT_TRUE(SliceScoutsOf(records, 3).empty());
    EXPECT_TRUE(SliceScoutsOf(records, 1).empty());
    EXPECT_TRUE(SliceScoutsOf(records, 6).empty());
    // There are eight records, so 8 is the first index past the end. It and -1 must give an empty
    // list without touching the records.
    EXPECT_TRUE(SliceScoutsOf(records, 8).empty());
    EXPECT_TRUE(SliceScoutsOf(records, -1).empty());
}

TEST(ScaleBox, ReadsNumbersRatiosAndFitToSlot)
{
    struct Case {
        const char* text;
        double value;
        bool invalid;
    };
    // A ratio is read as right side divided by left, so "2:1" gives 0.5, and a comma works as the
    // decimal sign. A left side of zero does not divide: "0:3" gives 3. Only a ratio with an
    // unreadable side is invalid and falls back to 1, whereas other text such as "abc" reads as 0
    // and counts as valid.
    const Case cases[] = {
        {"2", 2.0, false},    {"1:2", 2.0, false},  {"2:1", 0.5, false},   {"1,5", 1.5, false},
        {"1:x", 1.0, true},   {"y:2", 1.0, true},   {"0:3", 3.0, false},   {"abc", 0.0, false},
        {"Fit to Slot", 0.0, false}, {"", 0.0, false}, {"1:1,25", 1.25, false},
    };
    for (const Case& c : cases) {
        // The flag starts with the opposite of the expected value, so a call that forgets to write
        // it fails the check in either direction.
        bool invalid = !c.invalid;
        EXPECT_DOUBLE_EQ(ParseScaleText(c.text, "Fit to Slot", &invalid), c.value) << c.text;
        EXPECT_EQ(invalid, c.invalid) << c.text;
    }
}

TEST(ScaleBox, ItemsBaseFitToSlotAndSortedTypedScales)
{
    // An empty base list is replaced by the five built-in scales.
    EXPECT_EQ(ScaleBoxItems({}, false, "Fit to Slot", {}), (std::vector<std::string>{"0.5", "1", "1.5", "2", "2.5"}));
    // Base entries are rewritten as numbers: "1.0" becomes "1", and the unreadable "x" stays in
    // the list as "0". The fit entry comes last.
    EXPECT_EQ(ScaleBoxItems({"0.25", "1.0", "x"}, true, "Fit to Slot", {}),
              (std::vector<std::string>{"0.25", "1", "0", "Fit to Slot"}));
    // Typed scales follow the separator in ascending order, whatever their order in the input, and
    // are rounded to three decimals, so 0.3333 appears as 0.333.
    EXPECT_EQ(ScaleBoxItems({"1", "2"}, false, "Fit to Slot", {"4", "3", "0.3333"}),
              (std::vector<std::string>{"1", "2", kScaleSeparator, "0.333", "3", "4"}));
}

TEST(ScaleBox, TypedScalesKeepTheThreeLatestAndOnlyNewValues)
{
    std::vector<std::string> added;
    // The function returns the new list, so the result has to be assigned back. The newest value
    // goes to the front, which puts 4 before 3.
    added = AddTypedScale(added, "3");
    added = AddTypedScale(added, "4");
    EXPECT_EQ(added, (std::vector<std::string>{"4", "3"}));
    added = AddTypedScale(added, "5");
    // The fourth value pushes out the oldest: after 3, 4, 5 and 6 the 3 is gone.
    added = AddTypedScale(added, "6");
    EXPECT_EQ(added, (std::vector<std::string>{"6", "5", "4"}));
    // With an empty base list the built-in scales are combined with the typed 6, 5 and 4. The
    // checks below find 2 in the first part and 5 in the second.
    const std::vector<std::string> items = ScaleBoxItems({}, false, "Fit to Slot", added);
    EXPECT_TRUE(ScaleBoxHasValue(items, 2.0, "Fit to Slot"));
    EXPECT_TRUE(ScaleBoxHasValue(items, 5.0, "Fit to Slot"));
    // 3 was dropped from the typed scales and is not a built-in one, so it must no longer be
    // found.
    EXPECT_FALSE(ScaleBoxHasValue(items, 3.0, "Fit to Slot"));
    // The separator is no value (it would read as 0).
    EXPECT_FALSE(ScaleBoxHasValue(items, 0.0, "Fit to Slot"));
}

TEST(ScaleBox, SettingsKeysOfTheModality)
{
    struct Case {
        const char* modality;
        const char* added;  // AddScale key, n = 2
        const char* scale;  // Scale key
    };
    // Each double backslash is a single character at run time. In "A (B)\\..\\x" the separators
    // and dots vanish and ABx remains, so a modality cannot add levels to the key. For "A (B-1)"
    // the two keys differ: the typed scales lose the hyphen, the last scale keeps it.
    const Case cases[] = {
        {"panorama", "AddScale\\panorama\\scale2", "Scale\\panorama"},
        {"VT_reconstruction", "AddScale\\VT_reconstruction\\scale2", "Scale\\VT_reconstruction"},
        // The typed scales keep the modality as it is; the last scale loses
        // only blanks and parentheses.
        {"VT-slice.2", "AddScale\\VT-slice.2\\scale2", "Scale\\VT-slice.2"},
        {"P X", "AddScale\\PX\\scale2", "Scale\\PX"},
        {"A (B-1)", "AddScale\\AB1\\scale2", "Scale\\AB-1"},
        // What cannot stand as a name of the settings document (a separator,
        // a blank, markup) is reduced to letters, digits and '_'.
        {"A (B)\\..\\x", "AddScale\\ABx\\scale2", "Scale\\ABx"},
        {"a<b>", "AddScale\\ab\\scale2", "Scale\\ab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddedScaleKey(c.modality, 2), c.added) << c.modality;
        EXPECT_EQ(ModalityScaleKey(c.modality), c.scale) << c.modality;
    }
    // The keys earlier versions wrote.
    EXPECT_EQ(EarlierAddedScaleKey("VT-slice.2", 0), "AddScale\\VTslice2\\scale0");
    // The older form drops the hyphen that ModalityScaleKey keeps for the same modality, so the
    // two functions name different entries and cannot replace each other.
    EXPECT_EQ(EarlierModalityScaleKey("A (B-1)"), "Scale\\AB1");
}

TEST(ScaleBox, CheckMarkKeysKeepTheModalityLessBlanksAndParentheses)
{
    struct Case {
        const char* modality;
        const char* item;
        const char* key;
    };
    // The item name is shortened like the modality: "Tooth No. (FDI)" loses its blanks and
    // parentheses but keeps the dot.
    const Case cases[] = {
        {"PX", "Patient Name", "CheckList\\PX\\PatientName"},
        {"A (B)", "Patient Name", "CheckList\\AB\\PatientName"},
        {"VT-slice.2", "Image Date and Time", "CheckList\\VT-slice.2\\ImageDateandTime"},
        {"panorama", "Tooth No. (FDI)", "CheckList\\panorama\\ToothNo.FDI"},
        // What cannot stand as a name of the settings document is reduced to
        // letters, digits and '_'.
        {"A (B)\\..\\x", "Patient Name", "CheckList\\ABx\\PatientName"},
        {"a<b>", "1st", "CheckList\\ab\\1st"},
    };
    // Modality and item are both printed on failure, because several cases share the same item.
    for (const Case& c : cases)
        EXPECT_EQ(CheckListKey(c.modality, c.item), c.key) << c.modality << " / " << c.item;
    // The key earlier versions wrote.
    EXPECT_EQ(EarlierCheckListKey("VT-slice.2", "Tooth No. (FDI)"), "CheckList\\VTslice2\\ToothNoFDI");
}

namespace {

// A full-mouth series is printed as its own record: the row of its date is
// offered and shows that date, whether the series element is the printed
// XML's root or a child of the image element.
TEST(ImageInformationRows, AFullMouthSeriesOffersAndShowsItsOwnDate)
{
    const std::string when = "Created: " + IsoDateTextToDisplayText("2024-06-10") + " " + IsoTimeTextToDisplayText("09:45:00");
    // Both shapes below use the same attributes, so any difference in the result can only come
    // from where the series element stands.
    const std::string series = Attr("date", "2024-06-10") + Attr("time", "09:45:00");
    TRQBitmap root;
    root.BitmapType = BT_FULL_MOUTH_SERIES;
    root.ImageXml = "<full_mouth_series>" + Attr("guid", "{0F0E0D0C-0000-4000-8000-000000000001}") + series +
                    "<referencies><patient_data><patient>" + Attr("last_name", "Doe") +
                    "</patient></patient_data></referencies></full_mouth_series>";
    // Here Record() supplies the outer image element, which makes the series a child instead of
    // the root.
    const TRQBitmap child = Record("<full_mouth_series>" + series + "</full_mouth_series>", BT_FULL_MOUTH_SERIES);
    // The loop goes over pointers, so the records are not copied; both are locals that outlive it.
    for (const TRQBitmap* record : std::vector<const TRQBitmap*>{&root, &child}) {
        const std::vector<int> items = Items(*record);
        EXPECT_NE(std::find(items.begin(), items.end(), II_DATE_TIME), items.end()) << record->ImageXml;
        EXPECT_EQ(GetImageProperties(*record, II_DATE_TIME, {}), when) << record->ImageXml;
    }
    // Without the series' date there is no such row.
    const TRQBitmap undated = Record("<full_mouth_series>" + Attr("time", "09:45:00") + "</full_mouth_series>" +
                                         "<general>" + Attr("date_of_image", "2012-05-04") + "</general>",
                                     BT_FULL_MOUTH_SERIES);
    // The record still has the series' time and a general date of 2012-05-04. Neither may bring
    // the row back, since only the date of the series itself counts.
    const std::vector<int> items = Items(undated);
    EXPECT_EQ(std::find(items.begin(), items.end(), II_DATE_TIME), items.end());
}

}  // namespace
