// The VT export: the item list and its numbering, which items a run takes,
// their file names, the export index of each exported series (the worked
// example as a golden), and the folder database reading such an export back
// into one VT study with its series.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "database/ExportedImages.h"
#include "database/LiteDatabaseRecords.h"
#include "database/LiteDatabaseTypes.h"
#include "database/RQLiteDatabase.h"
#include "image/ImageD32.h"
#include "image/ImageSeries.h"
#include "metadata/ImageInfo.h"
#include "settings/MainThreadInvoker.h"
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"
#include "tomo/ZQMExportInfo.h"

namespace zqm_export_info_test {

namespace {

// The letters a to d are hexadecimal digits, so changing their case gives the same GUID in another
// spelling. `Example` relies on this when it names the window's series in capitals.
const std::string kPanorama = "aaaaaaaa-0000-4000-8000-000000000001";
const std::string kProjections = "bbbbbbbb-0000-4000-8000-000000000002";
const std::string kReconstruction = "cccccccc-0000-4000-8000-000000000003";
const std::string kVTStudy = "dddddddd-0000-4000-8000-000000000004";

// The worked example: a panorama, the window's projection series (mask
// "1101") and one reconstruction series.
TRQZQMExportInfo Example()
{
    // Stands in for what a study query would deliver. The mask has one character per slot of the
    // projection series, so "1101" means four slots with the third one missing.
    TZQMVTStudyContents study;
    study.PanoramaGuid = kPanorama;
    study.ProjectionSeriesGuid = kProjections;
    study.ProjectionMask = "1101";
    study.ReconstructionSeries = {kReconstruction};
    TRQZQMExportInfo info;
    // The last argument is the GUID of the series that the window shows. It is passed in capitals
    // while the study holds it in small letters, and the item must still come out as the current
    // one.
    EXPECT_TRUE(ZQMCollectExportItems(info, study, "BBBBBBBB-0000-4000-8000-000000000002"));
    return info;
}

// `checked` is the set of options ticked in the dialog; 0 leaves just the window's own series. The
// folder needs its trailing slash, because the expected names are the folder, "P" and a suffix
// joined with nothing in between.
TRQExportParams Params(std::uint8_t checked, const std::string& folder = "/exp/")
{
    TRQExportParams params;
    params.Kind = 3;
    params.Folder = folder;
    params.FileName = "P";
    params.Extension = ".png";
    params.FileFormat = 4;
    params.DialogOptionSetB = checked;
    return params;
}

}  // namespace

// Numbers run separately for each pair of kind and single flag. The kind 5 series "s" gets 1, the
// singles "a" and "b" start again at 1 and 2, the kind 6 series "r" gets 1, and "x" of kind 3
// stays at 0 because that kind is not numbered.
TEST(ZQMExportInfo, ItemsAreNumberedPerKindAndSingleFlag)
{
    TRQZQMExportInfo info;
    info.Add("s", 5, "11111", false, true);
    info.Add("a", 5, "1", true, false);
    info.Add("b", 5, "1", true, false);
    info.Add("r", 6, "1", false, false);
    info.Add("x", 3, "1", true, false);
    std::vector<int> numbers;
    for (const TRQZQMExportItem& item : info.GetItems()) {
        numbers.push_back(item.Number);
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 1, 2, 1, 0}));
    // Three projections are the one series plus the two singles, so the two narrower counts below
    // must add up to this one.
    EXPECT_EQ(info.CountProjections(), 3);
    EXPECT_EQ(info.CountSingleProjections(), 2);
    EXPECT_EQ(info.CountProjectionSeries(), 1);
    EXPECT_EQ(info.CountReconstructions(), 1);
    EXPECT_EQ(info.CountReconstructionSeries(), 1);
    EXPECT_EQ(info.CountSingleReconstructions(), 0);
    EXPECT_EQ(info.CountPanoramas(), 0);

    TRQZQMExportItem item;
    // Five items make 0 to 4 the valid indexes. For 5 the call reports failure and the item holds
    // its defaults, which include a set single flag and kind 0.
    EXPECT_FALSE(info.GetItem(5, item));
    EXPECT_EQ(item.Guid, "");
    EXPECT_EQ(item.Kind, 0);
    EXPECT_TRUE(item.Single);
    EXPECT_EQ(item.Number, 0);
    // An item with the default kind belongs to no option, so it is left out even with all three
    // options ticked.
    EXPECT_FALSE(ZQMIsItemExported(item, 0x07));
    EXPECT_TRUE(info.GetItem(2, item));
    EXPECT_EQ(item.Guid, "b");
}

// The count passes 255 on purpose: a number kept in one byte would wrap to 0 at the 256th item,
// and two items would then share a file name and overwrite each other.
TEST(ZQMExportInfo, MoreThan255ItemsOfAKindKeepDistinctNames)
{
    TRQZQMExportInfo info;
    for (int i = 0; i < 300; ++i) {
        info.Add("g" + std::to_string(i), 5, "1", true, false);
    }
    TRQZQMExportItem item;
    // Index 255 is the 256th item, the first whose number no longer fits in eight bits.
    ASSERT_TRUE(info.GetItem(255, item));
    EXPECT_EQ(item.Number, 256);
    std::vector<std::string> names = ZQMExportFileNames(Params(zqmeoProjections), info);
    ASSERT_EQ(names.size(), 300u);
    // Numbers are padded to two digits but not cut to two: 9 becomes "09" and 300 keeps all three
    // digits.
    EXPECT_EQ(names[8], "/exp/P_SingleProj09.png");
    EXPECT_EQ(names[299], "/exp/P_SingleProj300.png");
    // `std::unique` finds only neighbouring duplicates, so the names must be sorted first. It
    // returns the end of the range exactly when no name occurs twice.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

// File numbers of a projection series are slot positions, not a running count. Mask "1101"
// therefore gives 01, 02 and 04, and the gap shows where the missing image belongs. With no option
// ticked, the part of the name that tells the kinds apart is dropped too.
TEST(ZQMExportInfo, TheWorkedExampleNamesItsFiles)
{
    const TRQZQMExportInfo info = Example();
    ASSERT_EQ(info.GetCount(), 3);
    EXPECT_TRUE(info.GetItems()[1].Current);  // GUIDs compare without letter case
    EXPECT_EQ(ZQMExportFileNames(Params(0x07), info),
              (std::vector<std::string>{"/exp/P_Pan01.png", "/exp/P_ProjSrsImg01.png", "/exp/P_ProjSrsImg02.png",
                                        "/exp/P_ProjSrsImg04.png", "/exp/P_RecoSrs01.png"}));
    // No option: the window's series alone.
    EXPECT_EQ(ZQMExportFileNames(Params(0), info),
              (std::vector<std::string>{"/exp/P_01.png", "/exp/P_02.png", "/exp/P_04.png"}));
    // A reconstruction series in the combined format takes the MNG extension.
    TRQExportParams combined = Params(0x07);
    // Format 6 changes the extension of the reconstruction series alone; the panorama in the same
    // run keeps the ".png" from the parameters.
    combined.FileFormat = 6;
    const std::vector<std::string> names = ZQMExportFileNames(combined, info);
    EXPECT_EQ(names.back(), "/exp/P_RecoSrs01.mng");
    EXPECT_EQ(names.front(), "/exp/P_Pan01.png");
}

// An option is offered only if it would add something beyond the window's own series. A kind 5
// window already covers the one projection item and a kind 6 window the one reconstruction item,
// so each loses its own kind. A study holding just the window's series offers nothing.
TEST(ZQMExportInfo, OfferedOptions)
{
    const TRQZQMExportInfo info = Example();
    // The window shows the only projection series: no projection option.
    EXPECT_EQ(ZQMOfferedExportOptions(info, 5), zqmeoPanorama | zqmeoReconstructions);
    EXPECT_EQ(ZQMOfferedExportOptions(info, 6), zqmeoPanorama | zqmeoProjections);
    TRQZQMExportInfo single;
    single.Add("s", 6, "1", false, true);
    EXPECT_EQ(ZQMOfferedExportOptions(single, 6), 0);
}

TEST(ZQMExportInfo, TheIndexOfTheProjectionSeriesIsTheGolden)
{
    // The last argument picks which series the index belongs to: that one becomes `current_series`
    // and the others plain `series` entries. The same export thus yields a different index for
    // each series written.
    const CSafePtr<CXmlTreeNode> index = ZQMBuildExportIndexXml(Params(0x07), Example(), kVTStudy, kProjections);
    ASSERT_TRUE(index.Get());
    // The text is compared literally, so element order, indentation and attribute order are all
    // part of the expectation. The missing third projection keeps an empty `file` element with
    // index 2, so later images hold their slot positions, and names appear without the folder.
    EXPECT_EQ(index->GetXml(),
              "<exported_images export_type=\"vt\">\n"
              "  <vt_study_guid>dddddddd-0000-4000-8000-000000000004</vt_study_guid>\n"
              "  <series modality=\"panorama\" single_image=\"1\">\n"
              "    <file index=\"0\">P_Pan01.png</file>\n"
              "  </series>\n"
              "  <current_series modality=\"VT_projection\" single_image=\"0\">\n"
              "    <file index=\"0\">P_ProjSrsImg01.png</file>\n"
              "    <file index=\"1\">P_ProjSrsImg02.png</file>\n"
              "    <file index=\"2\"/>\n"
              "    <file index=\"3\">P_ProjSrsImg04.png</file>\n"
              "  </current_series>\n"
              "  <series modality=\"VT_reconstruction\" single_image=\"0\">\n"
              "    <file index=\"0\">P_RecoSrs01.png</file>\n"
              "  </series>\n"
              "</exported_images>");
    // Without options the index names the window's series alone.
    const CSafePtr<CXmlTreeNode> own = ZQMBuildExportIndexXml(Params(0), Example(), kVTStudy, kProjections);
    // Called this way, the reader returns an empty string for the missing slot, so the list has
    // four entries although three files are written.
    EXPECT_EQ(GetExportedEntryFiles(*own->GetChild("current_series"), false),
              (std::vector<std::string>{"P_01.png", "P_02.png", "", "P_04.png"}));
    EXPECT_FALSE(own->GetChild("series").Get());
}

TEST(ZQMExportInfo, ProgressWithoutFiles)
{
    // A total of 0 must give 0 and not reach a division. One of eight is 12.5 percent and rounds
    // up to 13.
    EXPECT_EQ(ZQMExportProgressPercent(0, 0), 0);
    EXPECT_EQ(ZQMExportProgressPercent(1, 8), 13);
    EXPECT_EQ(ZQMExportProgressPercent(3, 3), 100);
}

// Writes the files as an export would and lets the real folder database find them. The link
// between the files is purely the index and the record copies stored inside each image.
TEST(ZQMExportInfo, TheFolderDatabaseReadsTheExportBack)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vtexport_XXXXXX").string();
    // `mkdtemp` replaces the X characters in place, so it needs a writable buffer and cannot take
    // a temporary string.
    const std::string folder = mkdtemp(pattern.data());
    CSafePtr<CPatient> patient = dbsample::MakePatient("Eva", "Nord", "P-7", "1980-01-01", "female");
    CSafePtr<CStudy> study = dbsample::MakeStudy(patient, "2024-06-10", "VT");

    // The records of the three exported series.
    struct Exported {
        std::string Guid;
        TRQImageType Modality;
    };
    // The order must match the items of `Example()`, because the loop below uses the same index
    // for both lists.
    const std::vector<Exported> series = {
        {kPanorama, rqitPanorama}, {kProjections, rqitProjection}, {kReconstruction, rqitReconstruction}};
    const TRQZQMExportInfo info = Example();
    TRQExportParams params = Params(0x07, folder + "/");
    params.Extension = ".d32";
    std::size_t written = 0;
    for (std::size_t s = 0; s < series.size(); ++s) {
        CSafePtr<CImageSeries> record(new CImageSeries(CGuid(series[s].Guid)));
        // `SetInfoValue` needs an info tree to write to, so a root node is created if the new
        // series has none.
        if (!record->GetInfo().Get()) {
            record->GetInfo() = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image_series"));
        }
        // Ties the series record to the study whose record is stored next to it in each image.
        record->SetInfoValue("study_guid", study->GetGuid().GetString());
        const CSafePtr<CXmlTreeNode> index = ZQMBuildExportIndexXml(params, info, kVTStudy, series[s].Guid);
        std::vector<std::string> names;
        // Yields names for the files to be written, without an entry for the missing slot. The
        // projection series gives three names for its four slots.
        ZQMBuildExportFileNames(params, info.GetItems()[s], names, false);
        for (std::size_t k = 0; k < names.size(); ++k) {
            // The seed differs for each file, for example 12 for the third projection and 20 for
            // the reconstruction, so the images are not copies of one another.
            CSafePtr<CImage> image = dbsample::MakeIntraoralImage(24, 16, static_cast<unsigned>(10 * s + k));
            tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
            SetImageModality(xml, series[s].Modality);
            SetImageDateTime(xml, "2024-06-10", "09:45:00", "");
            EnsureImageGuid(xml);
            tXmlTreeNodePtr copy(new CXmlTreeNode());
            // Each image gets its own tree parsed from the index text. Records are added to that
            // tree next, and a shared tree would collect them again for each further image of the
            // series.
            copy->ParseXml(index->GetXml());
            xml->AppendNode(copy);
            tXmlTreeNodePtr current = copy->GetChild("current_series");
            AddExportedRecordCopy(current, record->GetXml());
            AddExportedRecordCopy(current, study->GetXml());
            AddExportedRecordCopy(current, patient->GetXml());
            image->SetInfo(xml);
            SaveD32Image(names[k].c_str(), image.Get(), nullptr);
            ASSERT_TRUE(std::filesystem::exists(names[k]));
            ++written;
        }
    }
    // One panorama, three projections and one reconstruction.
    EXPECT_EQ(written, 5u);

    auto database = std::make_unique<TRQLiteDatabase>();
    database->SetDatabaseFolder(folder);
    database->SetFileMask("*.*");
    database->SetRecursive(false);
    database->StartInit();
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    // The loading needs this thread to process the calls queued for the main thread, so the loop
    // pumps them and sleeps only when none was waiting. The deadline turns a stuck load into a
    // test failure instead of an endless wait.
    while (!database->IsInitialized() && std::chrono::steady_clock::now() < end) {
        if (GetMainThreadInvoker().ProcessPending() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_TRUE(database->IsInitialized());
    const auto& studies = database->GetRoot()->GetVTStudies();
    // All five files name the same VT study GUID, so they must merge into one study rather than
    // one per file or per series.
    ASSERT_EQ(studies.size(), 1u);
    EXPECT_EQ(studies.front()->GetSeriesList().size(), 3u);
    std::filesystem::remove_all(folder);
}

}  // namespace zqm_export_info_test
