/*
 * Checks the log entry that a container writes for an image, and the text built for it. A database
 * subclass records entries in a shared vector while small builders supply a patient and images
 * that carry just the metadata a test sets. The container tests call WriteImageEventLog and then
 * read back the recorded event, kind and text. The last two tests call BuildImageLogDescription
 * directly to pin down the length limit, the cutting of long names and the escaping.
 */
#include "container/ImageLogDescription.h"
#include "container/RQComponentContainer.h"

#include "database/Patient.h"
#include "image/Image.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/XmlFields.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using xmlfields::AddElementPath;
using xmlfields::WriteAttr;

// The folder database, recording the log entries it is given.
class CLoggingDatabase : public TRQLiteDatabase {
public:
    bool AddLogEntry(std::string event, std::string kind, std::string text) override
    {
        Entries->push_back({event, kind, text});
        return true;
    }
    struct Entry {
        std::string Event, Kind, Text;
    };
    // Shared ownership lets a test keep reading the entries after the database object has been
    // moved into the container.
    std::shared_ptr<std::vector<Entry>> Entries = std::make_shared<std::vector<Entry>>();
};

CSafePtr<CImage> MakeImage(TRQImageType type, std::initializer_list<std::pair<const char*, const char*>> device,
                           const char* guid = "G")
{
    CSafePtr<CImage> image(new CImage(8, 8, 8, 1, 1, 0));
    SetImageModality(image->info, type);
    tXmlTreeNodePtr group = AddElementPath(image->info, {"device_data"});
    for (const auto& [name, value] : device) {
        WriteAttr(group, name, value);
    }
    // A null guid leaves the image_guid attribute out altogether, which the test of a freshly
    // assigned GUID relies on.
    if (guid) {
        WriteAttr(AddElementPath(image->info, {"general"}), "image_guid", guid);
    }
    return image;
}

CSafePtr<CPatient> MakePatient()
{
    CSafePtr<CPatient> patient(new CPatient());
    patient->SetValue("last_name", "Test");
    patient->SetValue("first_name", "Patient");
    patient->SetValue("patient_id", "1234");
    return patient;
}

// Connects a container to a recording database. The vector handle has to be copied before the
// move, because the local pointer is null afterwards.
struct EventLogFixture {
    EventLogFixture()
    {
        auto database = std::make_unique<CLoggingDatabase>();
        entries = database->Entries;
        container.SetDatabase(std::move(database));
    }
    TRQComponentContainer container;
    std::shared_ptr<std::vector<CLoggingDatabase::Entry>> entries;
};

}  // namespace

TEST(ImageEventLog, TheWorkedExample)
{
    EventLogFixture f;
    f.container.WriteImageEventLog(
        1, MakePatient(),
        MakeImage(rqitIntra, {{"X_ray_tube_kV", "70"}, {"X_ray_tube_mA", "7"}, {"exposure_time", "0.12"}}));
    ASSERT_EQ(f.entries->size(), 1u);
    EXPECT_EQ(f.entries->front().Event, "Capture");
    EXPECT_EQ(f.entries->front().Kind, "Image");
    // In a raw string both backslashes are real characters: the separator between voltage, current
    // and time is one backslash, and it appears doubled because the quoted value is escaped.
    EXPECT_EQ(f.entries->front().Text,
              R"(PNa="Test, Patient" PID="1234" Mod="intra" Src="TW" Exp="70\\7\\0.12" IGu="G")");
}

TEST(ImageEventLog, EventAndSourceByKind)
{
    // The event depends on the kind and, for kinds 2 and 8, visibly on the unloaded flag; kinds 4
    // and 9 stay CaptureOriginal even when unloaded. The source code is derived from the kind
    // alone.
    struct Row {
        int kind;
        bool unloaded;
        const char* event;
        const char* source;
    };
    const Row rows[] = {
        {1, false, "Capture", "TW"},
        {2, false, "CaptureOriginal", "ZO"},
        {2, true, "CaptureRescued", "ZO"},
        {3, false, "Capture", "IC"},
        {4, true, "CaptureOriginal", "VK"},
        {5, true, "CaptureRescued", "ZO"},
        {6, false, "CaptureOriginal", "ZO"},
        {7, false, "CaptureOriginal", "ZO"},
        {8, true, "CaptureRescued", "CB"},
        {8, false, "CaptureOriginal", "CB"},
        {9, true, "CaptureOriginal", "TZ"},
        {11, false, "Import", ""},
        {10, false, "", ""},
        {0, false, "", ""},
        {42, false, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(TRQComponentContainer::ImageLogEventName(row.kind, row.unloaded), row.event);
        EXPECT_EQ(TRQComponentContainer::ImageLogSourceCode(row.kind), row.source);
    }
    // The database kind still writes its entry, with an empty event.
    EventLogFixture f;
    f.container.WriteImageEventLog(10, MakePatient(), MakeImage(rqitPanorama, {}));
    ASSERT_EQ(f.entries->size(), 1u);
    EXPECT_EQ(f.entries->front().Event, "");
    // Values that are empty lose their whole field: kind 10 has no source code and the image has
    // no exposure data, so neither Src nor Exp appears.
    EXPECT_EQ(f.entries->front().Text, R"(PNa="Test, Patient" PID="1234" Mod="panorama" IGu="G")");
}

TEST(ImageEventLog, ConeBeamGroupsUnloadedImagesProjectionsAndPrograms)
{
    EventLogFixture f;
    // Of a cone-beam group only the first image is logged.
    CSafePtr<CImage> later = MakeImage(rqitCBCTVolume, {{"cbct_source_id", "5"}});
    // The position counts from zero, so 3 of 4 is the last image of the group and is passed over,
    // while position 0 below is logged.
    SetImageGroup(later->info, "{GR}", 3, 4);
    f.container.WriteImageEventLog(8, MakePatient(), later);
    EXPECT_TRUE(f.entries->empty());
    CSafePtr<CImage> first = MakeImage(rqitCBCTVolume, {{"cbct_source_id", "5"}});
    SetImageGroup(first->info, "{GR}", 0, 4);
    f.container.WriteImageEventLog(8, MakePatient(), first);
    EXPECT_EQ(f.entries->size(), 1u);

    // An unloaded image of another patient names nobody.
    f.container.WriteImageEventLog(2, MakePatient(),
                                   MakeImage(rqitIntra, {{"is_unloaded_image", "1"}, {"CBCT_patient_id", "{OTHER}"}}));
    // The is_unloaded_image attribute turns kind 2 from CaptureOriginal into CaptureRescued. The
    // patient handed in is left out of the text because CBCT_patient_id refers to someone else.
    EXPECT_EQ(f.entries->back().Event, "CaptureRescued");
    EXPECT_EQ(f.entries->back().Text, R"(Mod="intra" Src="ZO" IGu="G")");

    // Projections take the series time and dose; the program is its first word.
    f.container.WriteImageEventLog(8, CSafePtr<CPatient>(),
                                   MakeImage(rqitProjection, {{"exposure_time", "1"},
                                                              {"series_exposure_time", "9"},
                                                              {"dose", "2"},
                                                              {"series_dose", "8"},
                                                              {"program_msg", "P3/E large \"x\""}}));
    // Missing voltage and current keep their places, so two escaped separators (four backslashes)
    // precede the series time 9. The program text ends at its first space, so the quotes after it
    // do not get into the entry.
    EXPECT_EQ(f.entries->back().Text, R"(Mod="VT_projection" Src="CB" Exp="\\\\9" Prg="P3/E" Dos="8" IGu="G")");

    // An image without a GUID gets one; without a database nothing is written.
    CSafePtr<CImage> fresh = MakeImage(rqitPhoto, {}, nullptr);
    TRQComponentContainer bare;
    // The GUID is written into the caller's image even though there is no database to take an
    // entry.
    bare.WriteImageEventLog(11, MakePatient(), fresh);
    EXPECT_FALSE(GetImageGuid(fresh).empty());
}

TEST(ImageLogDescription, TheTextStaysWithin255Characters)
{
    TRQImageLogFields fields;
    fields.Modality = "panorama";
    fields.ImageGuid = "{0123}";
    // Only the name gives way. The other fields and separators take 34 characters (6 for the
    // name's frame, 14 for Mod, 12 for IGu, 2 spaces), which leaves 221 of the 300 letters.
    fields.Name = std::string(300, 'N');
    std::string text = BuildImageLogDescription(fields);
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.substr(0, 6), "PNa=\"N");
    EXPECT_EQ(text.substr(text.size() - 12), "IGu=\"{0123}\"");

    // Characters, not bytes: a name of two-byte letters is cut between them.
    fields.Name.clear();
    for (int i = 0; i < 300; ++i) {
        fields.Name += "\xC3\xA4";  // a-umlaut
    }
    text = BuildImageLogDescription(fields);
    long characters = 0;
    for (char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: 0xC3 masks to 0xC0
        // and counts, 0xA4 masks to 0x80 and does not.
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    EXPECT_EQ(characters, 255);
    // Skips the five characters of the field's opening and stops at its closing quote. An odd byte
    // count would mean that a letter was split.
    const std::string name = text.substr(5, text.find("\" Mod=") - 5);
    EXPECT_EQ(name.size() % 2, 0u);  // whole two-byte sequences only
}

TEST(ImageLogDescription, TrailingBackslashesOfACutName)
{
    TRQImageLogFields fields;
    fields.ImageGuid = "G";
    // Two fields: the name gets 256 - 14 - 1 = 241 characters.
    struct Row {
        const char* name;
        std::string raw;
        std::string expectedEnd;  // of the escaped, cut name
    };
    const Row rows[] = {
        // The 241st escaped character is the first of an escaped backslash: dropped.
        {"cut in an escape", std::string(240, 'a') + "\\" + std::string(10, 'b'), std::string(10, 'a')},
        // The cut keeps a whole escaped backslash.
        {"escape kept", std::string(239, 'a') + "\\" + std::string(10, 'b'), "a\\\\"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fields.Name = row.raw;
        std::string text = BuildImageLogDescription(fields);
        const std::string name = text.substr(5, text.find("\" IGu=") - 5);
        // An upper bound, not an exact size: the first row drops half an escape and ends at 254
        // characters, the second fills all 255.
        EXPECT_LE(text.size(), 255u);
        EXPECT_EQ(name.substr(name.size() - row.expectedEnd.size()), row.expectedEnd);
        // Counts the backslashes at the end of the name. An odd run would leave one that escapes
        // the closing quote and so runs the field into the next.
        std::size_t run = 0;
        while (run < name.size() && name[name.size() - 1 - run] == '\\') {
            ++run;
        }
        EXPECT_EQ(run % 2, 0u);
    }
    TRQImageLogFields none;
    EXPECT_EQ(BuildImageLogDescription(none), "");
    // Clears the name and GUID left from the loop, so that the program is the one field in the
    // result.
    fields = TRQImageLogFields();
    fields.Program = "say \"hi\"";
    EXPECT_EQ(BuildImageLogDescription(fields), R"(Prg="say \"hi\"")");
}
