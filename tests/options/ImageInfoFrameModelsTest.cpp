// The values behind the save dialog's information frames: what they read,
// show, check and write back.

#include "options/ImageInfoFrameModels.h"

#include "metadata/DeviceData.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"

#include <gtest/gtest.h>

#include <deque>

namespace image_info_frame_models_test {

namespace {

tXmlTreeNodePtr NewXml(const std::string& root = "image") { return tXmlTreeNodePtr(new CXmlTreeNode(root)); }

// Builds an image node with its modality and, if values are given, a device_data section. Without
// values the section is not created at all, so tests can tell a missing section from a missing
// value.
tXmlTreeNodePtr ImageXml(TRQImageType type, std::initializer_list<std::pair<const char*, const char*>> device = {})
{
    auto xml = NewXml();
    SetImageModality(xml, type);
    if (device.size() > 0) {
        tXmlTreeNodePtr& data = xml->GetOrAddChild("device_data");
        for (const auto& [name, value] : device)
            data->SetAttributeChildValue(name, value);
    }
    // Has to come last: the writes above would otherwise leave the new node marked as modified.
    xml->SetModifiedDeep(false);
    return xml;
}

// The two fallback texts keep a missing value apart from a missing section, and both differ from a
// value stored as an empty string.
std::string DeviceValue(const tXmlTreeNodePtr& xml, const char* name)
{
    tXmlTreeNodePtr data = xml->GetChild("device_data");
    return data.Get() ? data->GetAttributeChildValue(name, "<none>") : "<no device_data>";
}

// Records the warnings and answers the questions from a queue.
struct TRecordingMessages : IRQInfoFrameMessages {
    std::vector<std::string> Warnings;
    std::vector<std::string> Questions;
    std::deque<bool> Answers;
    void Warning(const std::string& text) override { Warnings.push_back(text); }
    bool Question(const std::string& text) override
    {
        Questions.push_back(text);
        // An empty queue answers yes. A test that needs a refusal must queue false, and the
        // recorded questions show whether anything was asked.
        bool answer = Answers.empty() ? true : Answers.front();
        if (!Answers.empty())
            Answers.pop_front();
        return answer;
    }
};

// Makes a 12 bit grey image with two bytes per pixel and fills it row by row. The list must not
// hold more than width * height values, as the copy does not check the buffer's end.
CSafePtr<CImage> GreyImage(unsigned width, unsigned height, std::initializer_list<unsigned short> pixels,
                           const tXmlTreeNodePtr& xml)
{
    CSafePtr<CImage> image(new CImage(width, height, 12, 2, CImage::TypeGrey));
    auto* buffer = reinterpret_cast<unsigned short*>(image->GetFrameBuffer(0));
    std::size_t i = 0;
    for (unsigned short value : pixels)
        buffer[i++] = value;
    image->info = xml;
    return image;
}

}  // namespace

// ---- exposure values ----

TEST(FormatMeasuredValue, SignificantDigitsWhenLocked)
{
    // Locked values are cut to the given number of digits, and a zero before the point counts as
    // one: 0.125 with 3 digits becomes 0.13, and 0.1 becomes 0.10. Missing digits are filled up,
    // so 8 turns into 8.0, and 125 with 2 digits is rounded to 130. A comma becomes a point, while
    // text that is no number stays as it is.
    struct Case {
        const char* text;
        int digits;
        bool lock;
        const char* expected;
    } cases[] = {
        {"66", 2, true, "66"},       {"125", 2, true, "130"},    {"8", 2, true, "8.0"},
        {"0.125", 3, true, "0.13"},  {"0.1", 3, true, "0.10"},   {"0,25", 3, true, "0.25"},
        {"125", 2, false, "125"},    {"abc", 2, true, "abc"},    {"", 3, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMeasuredValue(c.text, c.digits, c.lock), c.expected) << c.text << " " << c.digits;
}

TEST(ExposureInfo, LockedValuesAreRoundedAndReadOnlyEmptyOnesEditable)
{
    auto xml = ImageXml(rqitIntra, {{"X_ray_tube_kV", "66"}, {"X_ray_tube_mA", "8"}, {"exposure_time", "0.125"}});
    TRQExposureInfo frame;
    frame.SetModality(rqitIntra, {});
    frame.SetImageXmls({xml});
    // The edits stand in the order tube voltage, tube current, exposure time and dose. The dose is
    // not stored, so its edit is empty and stays open for input.
    EXPECT_EQ(frame.Edits[0].Text, "66");
    EXPECT_EQ(frame.Edits[1].Text, "8.0");
    EXPECT_EQ(frame.Edits[2].Text, "0.13");
    EXPECT_EQ(frame.Edits[3].Text, "");
    EXPECT_TRUE(frame.Edits[0].ReadOnly);
    EXPECT_TRUE(frame.Edits[2].ReadOnly);
    EXPECT_FALSE(frame.Edits[3].ReadOnly);

    TRQExposureInfo unlocked;
    // Set before the images are handed over, because that is when the texts are formatted and the
    // edits locked. Unlocked, the stored 0.125 appears with all its digits.
    unlocked.LockExistingValues = false;
    unlocked.SetModality(rqitIntra, {});
    unlocked.SetImageXmls({xml});
    EXPECT_EQ(unlocked.Edits[2].Text, "0.125");
    EXPECT_FALSE(unlocked.Edits[2].ReadOnly);

    TRQExposureInfo series;
    series.SetModality(rqitIntra, {});
    series.SetSeriesMode(true, {});
    // In series mode even the empty dose edit is read-only, although the same image alone would
    // leave it open.
    series.SetImageXmls({xml, ImageXml(rqitIntra)});
    for (const auto& edit : series.Edits)
        EXPECT_TRUE(edit.ReadOnly);
}

TEST(ExposureInfo, DeviceRowsPerModality)
{
    // One node carries the values of all modalities, so the differences between the cases come
    // from the modality alone.
    auto xml = ImageXml(rqitPanorama, {{"occlusal_correction", "1.5"},
                                       {"imaging_mode", "AEC"},
                                       {"center_layer_distance", "2"},
                                       {"device_image_number", "7"},
                                       {"cephalo_nasio_pos", "42"},
                                       {"sensor_exposure_level_percentage", "80"},
                                       {"sensor_exposure_level", "1200"},
                                       {"cbct_source_id", "3"}});
    // The same row changes its meaning with the modality: row 1 shows the occlusal correction for
    // a panorama, the exposure level for an intraoral image and the image number for the rest. A
    // projection leaves that number empty although 7 is stored, and the two CBCT types hide rows 3
    // and 4.
    struct Case {
        TRQImageType modality;
        const char *caption1, *text1, *caption3, *caption4, *text4;
        bool visible3, visible4;
    } cases[] = {
        {rqitPanorama, "Occl. correction (mm)", "1.5", "Exposure control", "Pan layer (mm)", "+2.0", true, true},
        {rqitCephalo, "Image number", "7", "Exposure control", "Nasio", "42", true, true},
        {rqitIntra, "Exposure level (%)", "80", "Measured level", "Exposure control", "", true, true},
        {rqitProjection, "Image number", "", "Exposure control", "", "", true, false},
        {rqitCBCTVolume, "Image number", "7", "", "", "", false, false},
        {rqitCBCTScout, "Image number", "7", "", "", "", false, false},
    };
    for (const Case& c : cases) {
        // A new frame for each case keeps texts of the modality before from showing up in the next
        // one.
        TRQExposureInfo frame;
        frame.SetModality(c.modality, {});
        frame.SetImageXmls({xml});
        SCOPED_TRACE(static_cast<int>(c.modality));
        EXPECT_EQ(frame.Info1.Caption, c.caption1);
        EXPECT_EQ(frame.Info1.Text, c.text1);
        EXPECT_TRUE(frame.Info1.Visible);
        EXPECT_EQ(frame.Info3.Caption, c.caption3);
        EXPECT_EQ(frame.Info3.Visible, c.visible3);
        EXPECT_EQ(frame.Info4.Caption, c.caption4);
        EXPECT_EQ(frame.Info4.Text, c.text4);
        EXPECT_EQ(frame.Info4.Visible, c.visible4);
    }
    // A photo has no exposure values: empty, read-only edits, no rows.
    TRQExposureInfo photo;
    photo.SetModality(rqitPhoto, {});
    photo.SetImageXmls({ImageXml(rqitPhoto, {{"X_ray_tube_kV", "66"}})});
    for (const auto& edit : photo.Edits) {
        EXPECT_EQ(edit.Text, "");
        EXPECT_TRUE(edit.ReadOnly);
    }
    // Joined with "or", the check passes only if all three rows are hidden.
    EXPECT_FALSE(photo.Info1.Visible || photo.Info3.Visible || photo.Info4.Visible);
}

TEST(ExposureInfo, PanLayerSignedOneDecimalOrTextAndHiddenWithout)
{
    // A number gets a sign and one decimal, zero included, which becomes +0.0. Other text is shown
    // unchanged, and a null pointer here means that the value is not stored, which hides the row.
    struct Case {
        const char* stored;
        const char* shown;
        bool visible;
    } cases[] = {{"2", "+2.0", true}, {"-1.5", "-1.5", true}, {"0", "+0.0", true}, {"deep", "deep", true}, {nullptr, "", false}};
    for (const Case& c : cases) {
        // The null pointer must not reach ImageXml, so the missing case builds a node without
        // device data.
        auto xml = c.stored ? ImageXml(rqitPanorama, {{"center_layer_distance", c.stored}}) : ImageXml(rqitPanorama);
        TRQExposureInfo frame;
        frame.SetModality(rqitPanorama, {});
        frame.SetImageXmls({xml});
        EXPECT_EQ(frame.Info4.Text, c.shown) << (c.stored ? c.stored : "missing");
        EXPECT_EQ(frame.Info4.Visible, c.visible);
    }
}

TEST(ExposureInfo, ExposureCategoryTextAndColour)
{
    TRQExposureInfo ok;
    ok.SetModality(rqitIntra, {});
    ok.SetImageXmls({ImageXml(rqitIntra, {{"dose_category", "3"}, {"dose_index", "120"}})});
    EXPECT_EQ(ok.WideText, "Exposure Level: OK (120)");
    EXPECT_TRUE(ok.WideVisible);
    EXPECT_EQ(ok.WideColor, 0x00FF00);  // lime

    TRQExposureInfo unknown;
    unknown.SetModality(rqitIntra, {});
    // Category 6 has no text of its own. The row still appears, with the index in brackets and a
    // neutral colour.
    unknown.SetImageXmls({ImageXml(rqitIntra, {{"dose_category", "6"}, {"dose_index", "9"}})});
    EXPECT_EQ(unknown.WideText, "Unknown exposure category (9)");
    EXPECT_LT(unknown.WideColor, 0);  // the button face, a system colour

    TRQExposureInfo none;
    none.SetModality(rqitIntra, {});
    // Without a category the row stays hidden, even though an index is stored.
    none.SetImageXmls({ImageXml(rqitIntra, {{"dose_index", "9"}})});
    EXPECT_FALSE(none.WideVisible);
}

TEST(ExposureInfo, ValidationStopsAtTheFirstNonNumber)
{
    TRQExposureInfo frame;
    frame.SetModality(rqitIntra, {});
    frame.SetImageXmls({ImageXml(rqitIntra)});
    TRecordingMessages messages;
    // The empty tube current is accepted. The check stops at "abc" and returns that edit's index,
    // so "xyz" brings no second warning.
    EXPECT_EQ(frame.Validate({"70", "", "abc", "xyz"}, messages), TRQExposureInfo::eExposureTime);
    ASSERT_EQ(messages.Warnings.size(), 1u);
    EXPECT_EQ(messages.Warnings[0], "Value must be a number.");
    // A decimal comma counts as a number, and -1 means that no edit failed.
    EXPECT_EQ(frame.Validate({"70", "7,5", "", ""}, messages), -1);
}

TEST(ExposureInfo, SaveWritesPlainNumbersWithPointAndSkipsLockedOnes)
{
    auto xml = ImageXml(rqitIntra, {{"X_ray_tube_kV", "66"}});
    TRQExposureInfo frame;
    frame.SetModality(rqitIntra, {});
    // Both reading and writing must skip the null entry and use the first image that exists.
    frame.SetImageXmls({CSafePtr<CXmlTreeNode>(), xml});  // the first entry is a missing image
    ASSERT_TRUE(frame.Edits[0].ReadOnly);
    // The 99 is meant for the locked tube voltage and must be ignored, so the stored 66 remains.
    EXPECT_TRUE(frame.Save({"99", "7", "0,25", ""}));
    EXPECT_EQ(DeviceValue(xml, "X_ray_tube_kV"), "66");
    EXPECT_EQ(DeviceValue(xml, "X_ray_tube_mA"), "7");
    EXPECT_EQ(DeviceValue(xml, "exposure_time"), "0.25");
    EXPECT_EQ(DeviceValue(xml, "dose"), "");  // an empty value is written empty
}

TEST(ExposureInfo, ProjectionShowsSeriesValuesAndWritesImageValues)
{
    // The first image has no series values; they are found on the second one. The frame therefore
    // has to look beyond the first image for what it shows.
    auto first = ImageXml(rqitProjection, {{"device_image_number", "1"}});
    auto second = ImageXml(rqitProjection, {{"series_exposure_time", "12.5"}, {"series_dose", "300"}});
    TRQExposureInfo frame;
    // Needed because the values that are shown would otherwise be locked, and Save skips locked
    // edits.
    frame.LockExistingValues = false;
    frame.SetModality(rqitProjection, {});
    frame.SetImageXmls({first, second});
    EXPECT_EQ(frame.Edits[2].Text, "12.5");
    EXPECT_EQ(frame.Edits[3].Text, "300");
    // Save puts the time and dose under the plain image names and into the first image alone. The
    // second must not gain an exposure_time.
    frame.Save({"90", "", "13", "310"});
    EXPECT_EQ(DeviceValue(first, "exposure_time"), "13");
    EXPECT_EQ(DeviceValue(first, "dose"), "310");
    EXPECT_EQ(DeviceValue(second, "exposure_time"), "<none>");
}

TEST(ExposureInfo, TypedValuesSurviveAModalityChange)
{
    TRQExposureInfo frame;
    frame.SetModality(rqitIntra, {});
    frame.SetImageXmls({ImageXml(rqitIntra)});
    // The second argument hands over what is typed in the edits at this moment. The frame keeps it
    // across the change and formats it like a stored value, so 8 comes back as 8.0.
    frame.SetModality(rqitPanorama, {"70", "8", "", ""});
    EXPECT_EQ(frame.Edits[0].Text, "70");
    EXPECT_EQ(frame.Edits[1].Text, "8.0");
}

// ---- general frame ----

TEST(GeneralImageInfo, ModalityIndexMaps)
{
    TRQGeneralImageInfo frame;
    // An index counts the allowed modalities alone. Projection and reconstruction are not among
    // them and give -1, and so the CBCT volume follows the photo directly at 4.
    frame.AllowedModalities = TRQImageTypes{rqitPanorama, rqitCephalo, rqitIntra, rqitPhoto, rqitCBCTVolume, rqitCBCTScout};
    struct Case {
        TRQImageType type;
        int index;
    } cases[] = {{rqitUnknown, -1}, {rqitPanorama, 0}, {rqitIntra, 2},      {rqitPhoto, 3},
                 {rqitProjection, -1}, {rqitReconstruction, -1}, {rqitCBCTVolume, 4}, {rqitCBCTScout, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(frame.ModalityToIndex(c.type), c.index) << int(c.type);
        if (c.index >= 0) {
            EXPECT_EQ(frame.IndexToModality(c.index), c.type);
        }
    }
    // A number that is no image type, the index -1 and the index one past the end must all be
    // answered without touching the list.
    EXPECT_EQ(frame.ModalityToIndex(static_cast<TRQImageType>(9)), -1);
    EXPECT_EQ(frame.IndexToModality(-1), rqitUnknown);
    EXPECT_EQ(frame.IndexToModality(6), rqitUnknown);

    // The code is added in brackets if the callback supplies one. An empty code leaves the name
    // alone, as with the panorama.
    frame.OnGetDicomModality = [](TRQImageType type, std::string& code) { code = type == rqitIntra ? "IO" : ""; };
    frame.FillModalityList();
    ASSERT_EQ(frame.ModalityItems.size(), 6u);
    EXPECT_EQ(frame.ModalityItems[2], "intra (IO)");
    EXPECT_EQ(frame.ModalityItems[0], "panorama");
    EXPECT_EQ(frame.ModalityItems[5], "DO3Z scout");
}

TEST(GeneralImageInfo, DateReadOnlyByTypeAndMissingDateFilledIn)
{
    // The date is locked when date and time are both present and the type is exposure, in any
    // letter case. An import or a missing time keeps it open. The last row requires a date and has
    // none, so the current time is filled in.
    struct Case {
        const char *date, *time, *type;
        bool allowMissing;
        bool readOnly;
        bool filled;
    } cases[] = {
        {"2024-03-05", "10:11:12", "exposure", true, true, false},
        {"2024-03-05", "10:11:12", "EXPOSURE", true, true, false},
        {"2024-03-05", "10:11:12", "import", true, false, false},
        {"2024-03-05", "", "exposure", true, false, false},
        {"", "", "", true, false, false},
        {"", "", "", false, false, true},
    };
    for (const Case& c : cases) {
        auto xml = ImageXml(rqitIntra);
        SetImageDateTime(xml, c.date, c.time, c.type);
        TRQGeneralImageInfo frame;
        // A fixed clock makes the filled-in date predictable. It has to be in place before SetXml,
        // where the missing date is replaced.
        frame.Now = [] {
            TDateTime date = 0, time = 0;
            TryEncodeDate(2026, 12, 17, date);
            TryEncodeTime(14, 30, 0, 0, time);
            // TDateTime counts whole days and holds the time as a fraction of a day, so the sum is
            // both together.
            return date + time;
        };
        frame.AllowMissingDateTime = c.allowMissing;
        frame.SetModality(rqitIntra);
        frame.SetXml(NewXml("image_series"), xml);
        SCOPED_TRACE(std::string(c.date) + "/" + c.type + (c.allowMissing ? " allowed" : " required"));
        EXPECT_EQ(frame.DateReadOnly, c.readOnly);
        if (c.filled) {
            EXPECT_EQ(frame.DateIso, "2026-12-17");
            EXPECT_EQ(frame.TimeIso, "14:30:00");
        } else {
            EXPECT_EQ(frame.DateIso, c.date);
        }
    }
}

TEST(GeneralImageInfo, ValidationMatrix)
{
    // Malformed input brings a warning and fails. Empty input asks a question when missing values
    // are allowed and brings a warning when they are not. With date and time both empty one
    // question covers the two, as the third row shows.
    struct Case {
        bool dateEmpty, dateValid, timeEmpty, timeValid, allowMissing;
        std::deque<bool> answers;
        TRQGeneralImageInfo::TValidation result;
        std::size_t warnings, questions;
    } cases[] = {
        {false, true, false, true, true, {}, TRQGeneralImageInfo::vOk, 0, 0},
        {false, false, false, true, true, {}, TRQGeneralImageInfo::vDateFailed, 1, 0},
        {true, false, true, false, true, {true}, TRQGeneralImageInfo::vOk, 0, 1},
        {true, false, true, false, true, {false}, TRQGeneralImageInfo::vDateFailed, 0, 1},
        {true, false, true, false, false, {}, TRQGeneralImageInfo::vDateFailed, 1, 0},
        {false, true, true, false, true, {true}, TRQGeneralImageInfo::vOk, 0, 1},
        {false, true, true, false, true, {false}, TRQGeneralImageInfo::vTimeFailed, 0, 1},
        {false, true, true, false, false, {}, TRQGeneralImageInfo::vTimeFailed, 1, 0},
        {false, true, false, false, true, {}, TRQGeneralImageInfo::vTimeFailed, 1, 0},
    };
    int row = 0;
    for (const Case& c : cases) {
        TRQGeneralImageInfo frame;
        frame.AllowMissingDateTime = c.allowMissing;
        TRecordingMessages messages;
        messages.Answers = c.answers;
        TRQDateTimeInput input{c.dateEmpty, c.dateValid, "2024-01-02", c.timeEmpty, c.timeValid, "03:04:05"};
        // The result names the field that failed, the date being checked before the time, so a
        // caller can tell which one to return to.
        EXPECT_EQ(frame.Validate(input, messages), c.result) << "row " << row;
        EXPECT_EQ(messages.Warnings.size(), c.warnings) << "row " << row;
        EXPECT_EQ(messages.Questions.size(), c.questions) << "row " << row;
        ++row;
    }
}

TEST(GeneralImageInfo, SaveWritesSeriesOrImageDateWithImportType)
{
    for (bool seriesMode : {false, true}) {
        auto series = NewXml("image_series");
        auto image = ImageXml(rqitIntra);
        TRQGeneralImageInfo frame;
        frame.SeriesMode = seriesMode;
        frame.SetModality(rqitIntra);
        frame.SetXml(series, image);
        // Choosing another modality shows that Save writes it to the series and to the image in
        // either mode. The date goes to one of them, the series in series mode and the image
        // otherwise.
        frame.SelectIndex(frame.ModalityToIndex(rqitPanorama));
        EXPECT_TRUE(frame.Save({false, true, "2024-01-02", false, true, "03:04:05"}));
        std::string date, time, type;
        if (seriesMode)
            GetSeriesDateTime(series, date, time, type);
        else
            GetImageDateTime(image, date, time, type);
        // Neither node had a date before, and a date entered by hand is stored with the type
        // import.
        EXPECT_EQ(date + " " + time + " " + type, "2024-01-02 03:04:05 import");
        EXPECT_EQ(GetImageModality(image), rqitPanorama);
        EXPECT_EQ(GetSeriesModality(series), rqitPanorama);
    }
}

TEST(GeneralImageInfo, SaveWithoutSelectionKeepsTheStoredModality)
{
    auto series = NewXml("image_series");
    SetSeriesModality(series, rqitProjection);
    auto image = ImageXml(rqitProjection);
    TRQGeneralImageInfo frame;
    // Projection is left out, so the stored modality has no index and nothing is selected.
    frame.AllowedModalities = TRQImageTypes{rqitPanorama, rqitIntra};
    frame.SetModality(rqitProjection);
    frame.SetXml(series, image);
    EXPECT_EQ(frame.ModalityIndex, -1);
    // With index -1 there is no choice to store. Writing it would turn both projections into an
    // unknown type, so Save has to leave the modality alone.
    frame.Save({true, false, "", true, false, ""});
    EXPECT_EQ(GetImageModality(image), rqitProjection);
    EXPECT_EQ(GetSeriesModality(series), rqitProjection);
}

TEST(GeneralImageInfo, GroupedPanoramaAndReadOnlyLockTheModality)
{
    auto image = ImageXml(rqitPanorama);
    // A panorama that belongs to a group must keep its modality, so the selection is disabled
    // although the frame itself is not read-only.
    SetImageGroup(image, "0f8e2a4c-1111-2222-3333-444455556666", 1, 5);
    TRQGeneralImageInfo grouped;
    grouped.SetModality(rqitPanorama);
    grouped.SetXml(NewXml("image_series"), image);
    EXPECT_FALSE(grouped.ModalityEnabled);

    TRQGeneralImageInfo readOnly;
    readOnly.ReadOnly = true;
    readOnly.SetModality(rqitIntra);
    readOnly.SetXml(NewXml("image_series"), ImageXml(rqitIntra));
    EXPECT_FALSE(readOnly.ModalityEnabled);
    EXPECT_TRUE(readOnly.DateReadOnly);
    // The whole node is compared as text, so any write by Save in read-only mode would be noticed,
    // not just a changed date.
    auto before = readOnly.GetImageXml()->GetXml();
    readOnly.Save({false, true, "2024-01-02", false, true, "03:04:05"});
    EXPECT_EQ(readOnly.GetImageXml()->GetXml(), before);
}

// ---- image properties ----

TEST(ImagePropertyInfo, ColourPhotoHasNoRangeGreyPhotoHas)
{
    auto xml = ImageXml(rqitPhoto);
    SetImageFileFormat(xml, "jpg");
    // The extremes 5 and 300 stand neither first nor last, so the minimum and maximum have to come
    // from looking at all pixels.
    auto grey = GreyImage(2, 2, {5, 9, 300, 17}, xml);
    TRQImagePropertyInfo frame;
    frame.SetModality(rqitPhoto);
    frame.SetImage(grey);
    EXPECT_EQ(frame.WidthText + "x" + frame.HeightText + "x" + frame.DepthText, "2x2x12");
    EXPECT_TRUE(frame.RangeShown);
    EXPECT_EQ(frame.ShownMin, "5");
    EXPECT_EQ(frame.ShownMax, "300");
    EXPECT_EQ(frame.MinHint, "");

    CSafePtr<CImage> colour(new CImage(2, 2, 24, 3, CImage::TypeColour));
    colour->info = xml;
    TRQImagePropertyInfo photo;
    photo.SetModality(rqitPhoto);
    photo.SetImage(colour);
    EXPECT_FALSE(photo.RangeShown);
    EXPECT_EQ(photo.ShownMin + photo.ShownMax, "");
    // The image is the same colour image as before. The range is hidden for the pair of photo and
    // colour, and changing the modality alone brings it back.
    photo.SetModality(rqitIntra);
    EXPECT_TRUE(photo.RangeShown);
}

TEST(ImagePropertyInfo, HintsOnlyWithIgnoredBorders)
{
    auto xml = ImageXml(rqitIntra);
    // The border setting belongs to the image's own processing data; a width of 1 leaves just the
    // middle pixel of a 3 x 3 image.
    tXmlTreeNodePtr element = xml->GetOrAddChild("image_processing")->GetOrAddChild("image_element");
    element->SetAttributeChildValue("image_ignore_borders", "1");
    element->SetAttributeChildValue("image_ignore_border_width", "1");
    // 3 x 3 with the border holding the extremes.
    auto image = GreyImage(3, 3, {1, 2, 3, 4, 50, 6, 7, 8, 900}, xml);
    TRQImagePropertyInfo frame;
    frame.SetModality(rqitIntra);
    frame.SetImage(image);
    // The shown range still covers the whole image, 1 to 900. The hints give the range inside the
    // border, where 50 is the sole pixel and so both minimum and maximum.
    EXPECT_EQ(frame.ShownMin, "1");
    EXPECT_EQ(frame.ShownMax, "900");
    EXPECT_EQ(frame.MinHint, "Min pixel value after bad pixel correction: 50");
    EXPECT_EQ(frame.MaxHint, "Max pixel value after bad pixel correction: 50");
}

// ---- series frame ----

TEST(SeriesInfo, AngleTextsAndRecoProgram)
{
    // The lookups are shared by the whole program. They are copied here and put back below, so
    // that other tests do not see the replaced function.
    TRQTomographyLookups saved = TomographyLookups();
    TomographyLookups().ProjectionAngleOf = [](const CSafePtr<CXmlTreeNode>& xml, double& angle) {
        std::string text = xml->GetChildValue("angle");
        // Returning false reports that the image has no angle, and leaves the output untouched.
        if (text.empty())
            return false;
        angle = std::stod(text);
        return true;
    };
    auto withAngle = [](const char* angle) {
        auto xml = ImageXml(rqitProjection);
        xml->AddChildWithValue("angle", angle);
        return xml;
    };
    CSafePtr<CImageSeries> one(new CImageSeries(CGuid(0)));
    one->AddImage(GreyImage(1, 1, {0}, withAngle("-12.5")));
    TRQSeriesInfo single;
    single.SetModality(rqitProjection);
    single.SetSeries(one, withAngle("-12.5"), withAngle("-12.5"));
    EXPECT_EQ(single.Info1Caption, "Image angle");
    // For one image the angle is shown without its sign and rounded to whole degrees, with the
    // half going up: -12.5 becomes 13.
    EXPECT_EQ(single.Info1Text, "13\u00b0");
    EXPECT_EQ(single.NumberOfImagesText, "1");

    CSafePtr<CImageSeries> two(new CImageSeries(CGuid(0)));
    two->AddImage(GreyImage(1, 1, {0}, withAngle("-20")));
    two->AddImage(GreyImage(1, 1, {0}, withAngle("20")));
    TRQSeriesInfo total;
    total.SetModality(rqitProjection);
    total.SetSeries(two, withAngle("20"), withAngle("-20"));
    EXPECT_EQ(total.Info1Caption, "Total angle");
    // With two images the text is the span between the outer angles, 20 - (-20) = 40.
    EXPECT_EQ(total.Info1Text, "40\u00b0");
    EXPECT_TRUE(total.Info1Visible);
    total.SetModality(rqitIntra);
    EXPECT_FALSE(total.Info1Visible);
    // The reconstruction part below does not use the angles, so the shared lookups can be restored
    // here.
    TomographyLookups() = saved;

    // The program name is read from the series' own information, which is why both image nodes may
    // be null below. The blanks around the name must be trimmed.
    two->GetInfo()->ParseXml("<image_series><VTRecoTaskParameters><VTRecoProgram><Name> Fine </Name>"
                             "</VTRecoProgram></VTRecoTaskParameters></image_series>");
    TRQSeriesInfo reco;
    reco.SetModality(rqitReconstruction);
    reco.SetSeries(two, CSafePtr<CXmlTreeNode>(), CSafePtr<CXmlTreeNode>());
    EXPECT_EQ(reco.Info1Caption, "VT Reconstruction program");
    EXPECT_EQ(reco.Info1Text, "Fine");
}

TEST(SeriesInfo, RecoProgramParameterList)
{
    auto rows = RecoProgramParameters(
        "<VTRecoProgram><Name>x</Name><Settings><Filter>ramp</Filter><iterations level=\"2\">5</iterations>"
        "<Iterations>3</Iterations></Settings></VTRecoProgram>");
    ASSERT_EQ(rows.size(), 3u);
    // The rows keep the document order and the spelling of the element names, so "iterations" and
    // "Iterations" stay separate. A level attribute is added in brackets, and the Name outside
    // Settings is not listed.
    EXPECT_EQ(rows[0], std::make_pair(std::string("Filter"), std::string("ramp")));
    EXPECT_EQ(rows[1], std::make_pair(std::string("iterations (2)"), std::string("5")));
    EXPECT_EQ(rows[2], std::make_pair(std::string("Iterations"), std::string("3")));
    // Another root element, text that is no XML and a program without settings all give an empty
    // list rather than an error.
    EXPECT_TRUE(RecoProgramParameters("<Other><Settings><A>1</A></Settings></Other>").empty());
    EXPECT_TRUE(RecoProgramParameters("not xml").empty());
    EXPECT_TRUE(RecoProgramParameters("<vtrecoprogram/>").empty());
}

// ---- tooth frame ----

TEST(ToothInfo, ToggleRules)
{
    // A click toggles a tooth when the frame is writable, the modality is intraoral, the left
    // button is used and the tooth number is not 0. Each refused row breaks exactly one of these
    // conditions.
    struct Case {
        bool readOnly;
        TRQImageType modality;
        bool left;
        int tooth;
        bool toggles;
    } cases[] = {{false, rqitIntra, true, 21, true},   {false, rqitIntra, false, 21, false},
                 {true, rqitIntra, true, 21, false},   {false, rqitPanorama, true, 21, false},
                 {false, rqitIntra, true, 0, false},   {false, rqitIntra, true, 55, true}};
    for (const Case& c : cases) {
        TRQToothInfo frame;
        frame.ReadOnly = c.readOnly;
        frame.SetModality(c.modality);
        frame.SetImageXml(ImageXml(c.modality));
        EXPECT_EQ(frame.ToothMouseDown(c.left, c.tooth), c.toggles) << c.tooth;
        // Tooth 0 stands for no tooth, so there is no mark to look at.
        if (c.tooth > 0) {
            EXPECT_EQ(frame.Checked[static_cast<std::size_t>(c.tooth)], c.toggles);
        }
    }
}

TEST(ToothInfo, TeethKeptThroughIntraPanIntraAndSavedExactly)
{
    auto xml = ImageXml(rqitIntra);
    std::vector<std::string> stored{"21", "11"};
    SetImageTeeth(xml, &stored, rqtnEuro);
    TRQToothInfo frame;
    frame.SetModality(rqitIntra);
    frame.SetImageXml(xml);
    EXPECT_TRUE(frame.Checked[11] && frame.Checked[21]);
    // Adds 36 and takes 11 away, since a second click on a marked tooth clears it. From 11 and 21
    // this leaves 21 and 36.
    frame.ToothMouseDown(true, 36);
    frame.ToothMouseDown(true, 11);
    frame.SetModality(rqitPanorama);
    EXPECT_FALSE(frame.Checked[21]);  // a panorama shows no teeth
    // The marks were hidden, not discarded: returning to intraoral must bring back the edited set,
    // not the one stored in the image.
    frame.SetModality(rqitIntra);
    EXPECT_TRUE(frame.Checked[21] && frame.Checked[36] && !frame.Checked[11]);
    frame.Save();
    std::vector<std::string> saved;
    GetImageTeeth(xml, &saved, rqtnEuro, true);
    // The teeth were stored as 21, 11 and come back in ascending order without the cleared one.
    EXPECT_EQ(saved, (std::vector<std::string>{"21", "36"}));
}

TEST(ToothInfo, TeethRemovedOnlyWhenAnIntraoralImageBecomesAnotherModality)
{
    std::vector<std::string> stored{"21"};
    auto intra = ImageXml(rqitIntra);
    SetImageTeeth(intra, &stored, rqtnEuro);
    TRQToothInfo switched;
    switched.SetModality(rqitIntra);
    switched.SetImageXml(intra);
    // Changing the modality alone removes nothing from the image. The stored teeth go when Save
    // finds that an image loaded as intraoral now has another type.
    switched.SetModality(rqitPanorama);
    switched.Save();
    EXPECT_EQ(GetImageTeethText(intra, rqtnEuro, true), "");

    auto pan = ImageXml(rqitPanorama);
    SetImageTeeth(pan, &stored, rqtnEuro);
    TRQToothInfo kept;
    // This image was a panorama from the start, so its stored teeth are not the result of a change
    // and Save must keep them.
    kept.SetModality(rqitPanorama);
    kept.SetImageXml(pan);
    kept.Save();
    EXPECT_NE(GetImageTeethText(pan, rqtnEuro, true), "");

    TRQToothInfo readOnly;
    // The same change as in the first case, but a read-only frame may not write, so the teeth
    // stay.
    readOnly.ReadOnly = true;
    auto other = ImageXml(rqitIntra);
    SetImageTeeth(other, &stored, rqtnEuro);
    readOnly.SetModality(rqitIntra);
    readOnly.SetImageXml(other);
    readOnly.SetModality(rqitPanorama);
    readOnly.Save();
    EXPECT_NE(GetImageTeethText(other, rqtnEuro, true), "");
}

TEST(ToothInfo, TomographyHighlightsTheArea)
{
    TRQTomographyLookups saved = TomographyLookups();
    TomographyLookups().AreaOf = [](const CSafePtr<CXmlTreeNode>&) { return 9; };
    TRQToothInfo frame;
    frame.SetModality(rqitProjection);
    frame.SetImageXml(ImageXml(rqitProjection));
    // Restored before the checks on purpose of order: the area was looked up by the time
    // SetImageXml returned, and the frame must keep the highlight without asking again.
    TomographyLookups() = saved;
    EXPECT_TRUE(frame.TomographyDisplay);
    EXPECT_TRUE(frame.Highlighted[9]);
    // Leaving tomography must clear the highlight too, or area 9 would stay marked among the
    // teeth.
    frame.SetModality(rqitIntra);
    EXPECT_FALSE(frame.TomographyDisplay);
    EXPECT_FALSE(frame.Highlighted[9]);
}

}  // namespace image_info_frame_models_test
