// Header and footer texts for no, one, same-patient and different-patient
// choices of images.

#include <gtest/gtest.h>

#include "printing/HeaderFooter.h"
#include "printing/RQBitmap.h"
#include "settings/DateTimeConv.h"

namespace {

// Builds a single-image record whose patient sits under referencies. The values are pasted in
// unescaped, so they must not contain markup. Without a dob the date_of_birth attribute is left
// out entirely instead of being written empty, and BitmapType keeps the default of TRQBitmap.
TRQBitmap Image(const std::string& last, const std::string& first, const std::string& id, const std::string& dob = "")
{
    TRQBitmap record;
    record.ImageXml = "<image><general><Attribute name=\"date_of_image\">2012-05-04</Attribute>"
                      "<Attribute name=\"time_of_image\">10:20:30</Attribute></general><referencies><patient_data>"
                      "<patient><Attribute name=\"last_name\">" + last + "</Attribute><Attribute name=\"first_name\">" +
                      first + "</Attribute><Attribute name=\"patient_id\">" + id + "</Attribute>" +
                      (dob.empty() ? "" : "<Attribute name=\"date_of_birth\">" + dob + "</Attribute>") +
                      "</patient></patient_data></referencies></image>";
    return record;
}

// A full-mouth series as its window prints it: the series record with the
// patient under its references.
TRQBitmap FullMouthSeries(const std::string& date, const std::string& time)
{
    TRQBitmap record;
    record.BitmapType = BT_FULL_MOUTH_SERIES;
    // Date and time stand directly under the root here, whereas Image() puts date_of_image and
    // time_of_image in a general element. The last test block below relies on that difference.
    record.ImageXml = "<full_mouth_series><Attribute name=\"guid\">{0F0E0D0C-0000-4000-8000-000000000001}</Attribute>"
                      "<Attribute name=\"date\">" + date + "</Attribute><Attribute name=\"time\">" + time +
                      "</Attribute><referencies><patient_data><patient><Attribute name=\"last_name\">Doe</Attribute>"
                      "</patient></patient_data></referencies></full_mouth_series>";
    return record;
}

}  // namespace

TEST(HeaderFooterText, AFullMouthSeriesPrintsItsOwnDateAndTime)
{
    // The expected text goes through the display conversions itself, so the test fixes the label,
    // the order and the single blank, but not the date format.
    const std::string expected = "Image: " + IsoDateTextToDisplayText("2024-06-10") + " " +
                                 IsoTimeTextToDisplayText("09:45:00");
    const TRQBitmap series = FullMouthSeries("2024-06-10", "09:45:00");
    THeaderFooterSource one;
    one.ChosenCount = 1;
    // The source holds only a pointer, so the record has to stay alive until the last call that
    // uses it.
    one.Image = &series;
    EXPECT_EQ(GetHeaderFooterText("Image Date and Time", one), expected);
    EXPECT_EQ(GetHeaderFooterText("Patient Name", one), "Doe");
    // Without a date nothing is printed.
    const TRQBitmap undated = FullMouthSeries("", "09:45:00");
    // The time is still 09:45:00 here, so a time alone is not enough to produce a text.
    one.Image = &undated;
    EXPECT_EQ(GetHeaderFooterText("Image Date and Time", one), "");
    // A single image's general date is not the series' date.
    TRQBitmap image = Image("Doe", "Jane", "P-1");
    // Only the type changes; the XML keeps its general date of 2012-05-04. The empty result shows
    // that BitmapType decides where the date is looked up.
    image.BitmapType = BT_FULL_MOUTH_SERIES;
    one.Image = &image;
    EXPECT_EQ(GetHeaderFooterText("Image Date and Time", one), "");
}

// Each source is a copy of the one before with one aspect changed, so a differing text can be
// traced to the count, the patient flag or the image pointer.
TEST(HeaderFooterText, ByChoiceAndChosenImages)
{
    const TRQBitmap doe = Image("Doe", "Jane", "P-1");
    THeaderFooterSource none;
    none.PracticeName = "Clinic";
    none.Today = "today";
    THeaderFooterSource one = none;
    one.ChosenCount = 1;
    one.Image = &doe;
    THeaderFooterSource samePatient = one;
    samePatient.ChosenCount = 2;
    // Image still points to doe, so patient values can be read from that one record on behalf of
    // both images.
    samePatient.SamePatient = true;
    THeaderFooterSource twoPatients = samePatient;
    twoPatients.SamePatient = false;
    // With different patients there is no representative record, so the texts for this source have
    // to come out without reading Image.
    twoPatients.Image = nullptr;

    struct Case {
        const char* value;
        const THeaderFooterSource* source;
        std::string text;
    };
    // Patient values need one patient, the image date needs exactly one image, and the print date
    // needs at least one chosen image. The clinic name and free texts such as "Room 2" do not
    // depend on the choice. As doe has no birth date, "Date of Birth" leaves just its label.
    const Case cases[] = {
        {"None", &one, ""},
        {"Patient Name", &one, "Doe, Jane"},
        {"Patient Name", &samePatient, "Doe, Jane"},
        {"Patient Name", &twoPatients, ""},
        {"Patient Name", &none, ""},
        {"Patient ID", &one, "P-1"},
        {"Date of Birth", &one, "DOB: "},
        {"Image Date and Time", &samePatient, ""},
        {"Clinic Name", &none, "Clinic"},
        {"Clinic Name", &twoPatients, "Clinic"},
        {"Print Date", &none, ""},
        {"Print Date", &twoPatients, "Printed: today"},
        {"Logo", &none, "Logo"},
        {"Room 2", &none, "Room 2"},
        {"Room 2", &twoPatients, "Room 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetHeaderFooterText(c.value, *c.source), c.text) << c.value;
    // Only the label and the presence of something after it are checked, because the table above
    // has no fixed text for a formatted date.
    const std::string when = GetHeaderFooterText("Image Date and Time", one);
    EXPECT_EQ(when.rfind("Image: ", 0), 0u) << when;
    EXPECT_GT(when.size(), std::string("Image: ").size());
}

TEST(HeaderFooterText, ValuesComeFromTheSettingsInPositionOrder)
{
    // The footer comes first in the XML on purpose. The result still has header_left at index 0
    // and footer_right at index 5, with empty strings for the four positions that are not set.
    const std::string xml = "<print_settings><Attribute name=\"footer_right\">Logo</Attribute>"
                            "<Attribute name=\"header_left\">Patient Name</Attribute></print_settings>";
    EXPECT_EQ(HeaderFooterValues(xml), (std::vector<std::string>{"Patient Name", "", "", "", "", "Logo"}));
    // Unreadable settings still give six entries, so a caller can index all positions without
    // checking the size.
    EXPECT_EQ(HeaderFooterValues("not xml <"), std::vector<std::string>(6));
}

#include "printing/ImageInformation.h"

TEST(ImageSelectorCaption, KindProgrammeLayerAndDate)
{
    struct Case {
        TRQBitmapType kind;
        int number;
        std::string xml;
        std::string start;
    };
    // The modality is matched without regard to case, and a program name replaces the modality
    // text, with 2.5 shown as "(+2.5)". The scout has a date, yet its caption ends after "#3 ". A
    // series view takes the modality from its nested image, and without a modality the caption is
    // empty.
    const Case cases[] = {
        {BT_IMAGE, 0, "<image><general><Attribute name=\"modality\">Panorama</Attribute></general></image>", "Panoramic image "},
        {BT_IMAGE, 0,
         "<image><general><Attribute name=\"modality\">panorama</Attribute></general><device_data>"
         "<Attribute name=\"program_name\">Child</Attribute><Attribute name=\"center_layer_distance\">2.5</Attribute>"
         "</device_data></image>",
         "Child (+2.5) "},
        {BT_IMAGE, 0, "<image><general><Attribute name=\"modality\">intra</Attribute></general></image>", "Intraoral image "},
        {BT_MEASUREMENT_SCOUT, 3,
         "<image><general><Attribute name=\"modality\">VT_reconstruction</Attribute>"
         "<Attribute name=\"date_of_image\">2024-02-05</Attribute></general></image>",
         "VT 3D measurement #3 "},
        {BT_SERIES_VIEW, 0, "<image><image><general><Attribute name=\"modality\">VT_projection</Attribute></general></image></image>",
         "VTP "},
        {BT_IMAGE, 0, "<image/>", ""},
    };
    for (const Case& c : cases) {
        TRQBitmap record;
        record.BitmapType = c.kind;
        record.Number = c.number;
        record.ImageXml = c.xml;
        EXPECT_EQ(ImageSelectorCaption(record), c.start) << c.xml;
    }
    TRQBitmap dated;
    dated.ImageXml = "<image><general><Attribute name=\"modality\">photo</Attribute>"
                     "<Attribute name=\"date_of_image\">2024-02-05</Attribute></general></image>";
    // The undated captions above end in a blank; here the date follows that blank, so the text
    // must begin with the same kind of prefix and be longer than it.
    EXPECT_EQ(ImageSelectorCaption(dated).rfind("Photographic image ", 0), 0u);
    EXPECT_GT(ImageSelectorCaption(dated).size(), std::string("Photographic image ").size());
}
