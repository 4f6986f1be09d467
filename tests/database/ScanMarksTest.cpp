// Every value the folder scan's record builders write into the records it
// makes is read back through the accessor the rest of the program reads it
// with: a value written in another form than its reader looks for (an
// attribute child where the reader wants an element) is never seen.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "database/FMSeries.h"
#include "database/LiteRecordBuilders.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"

namespace {

const char* const kMarksPatientGuid = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
const char* const kMarksStudyGuid = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const char* const kMarksSeriesGuid = "1b2c3d4e-5f6a-4b7c-8d9e-0f1a2b3c4d5e";
const char* const kMarksFmsGuid = "2c3d4e5f-6a7b-4c8d-9e0f-1a2b3c4d5e6f";

// An exported image carrying its patient, study and series blocks; the series
// block only when asked for (a file without one gets a series of its own).
TRQLiteDBFile MarksExportedFile(bool withSeries)
{
    TRQLiteDBFile file;
    file.Name = "image.png";
    file.Xml = tXmlTreeNodePtr(new CXmlTreeNode());
    const std::string series =
        withSeries ? std::string("<image_series><Attribute name=\"guid\">") + kMarksSeriesGuid + "</Attribute></image_series>"
                   : std::string();
    EXPECT_TRUE(file.Xml->ParseXml(std::string("<image><exported_images export_type=\"single\"><current_series>"
                                               "<patient><Attribute name=\"guid\">") +
                                       kMarksPatientGuid +
                                       "</Attribute><Attribute name=\"last_name\">Lind</Attribute></patient>"
                                       "<study><Attribute name=\"guid\">" +
                                       kMarksStudyGuid + "</Attribute></study>" + series +
                                       "</current_series></exported_images></image>",
                                   false));
    SetImageDateTime(file.Xml, "2021-03-04", "10:11:12", "acquisition");
    return file;
}

CSafePtr<CImageSeries> MarksScanSeries(bool withSeries)
{
    TRQLiteDBFile file = MarksExportedFile(withSeries);
    CSafePtr<CImageSeries> series;
    EXPECT_TRUE(ReadSeries(file, kMarksStudyGuid, rqitIntra, series));
    return series;
}

CSafePtr<CFMSeries> MarksScanFms()
{
    tXmlTreeNodePtr node(new CXmlTreeNode());
    EXPECT_TRUE(node->ParseXml(std::string("<full_mouth_series><Attribute name=\"guid\">") + kMarksFmsGuid +
                                   "</Attribute></full_mouth_series>",
                               false));
    CSafePtr<CFMSeries> fms;
    EXPECT_TRUE(MakeFMS(kMarksStudyGuid, fms, node));
    return fms;
}

std::string MarksSeriesDate(const CSafePtr<CImageSeries>& series)
{
    std::string date, time, kind;
    GetSeriesDateTime(series->GetInfo(), date, time, kind);
    return date + " " + time;
}

struct TScanMark {
    const char* what;
    // Builds the record and reads the value back through its reader.
    std::function<std::string()> read;
    // The value expected; empty: any text that is not empty.
    std::string expected;
};

const TScanMark kScanMarks[] = {
    {"patient: identity", [] {
         TRQLiteDBFile file = MarksExportedFile(false);
         CSafePtr<CPatient> patient;
         EXPECT_TRUE(ReadPatient(file, patient));
         return patient->GetGuid().GetString();
     }, kMarksPatientGuid},
    {"study: identity and patient", [] {
         TRQLiteDBFile file = MarksExportedFile(false);
         CSafePtr<CStudy> study;
         EXPECT_TRUE(ReadStudy(file, CGuid(std::string(kMarksPatientGuid)), study));
         return study->GetGuid().GetString() + " " + study->GetValue("patient_guid");
     }, std::string(kMarksStudyGuid) + " " + kMarksPatientGuid},
    {"study: instance UID", [] {
         TRQLiteDBFile file = MarksExportedFile(false);
         CSafePtr<CStudy> study;
         EXPECT_TRUE(ReadStudy(file, CGuid(std::string(kMarksPatientGuid)), study));
         return study->GetValue("DICOM_instance_uid");
     }, ""},
    {"carried series: study", [] { return GetSeriesStudyGuid(MarksScanSeries(true)->GetInfo()); }, kMarksStudyGuid},
    {"carried series: DICOM UID", [] { return GetSeriesDicomUid(MarksScanSeries(true)->GetInfo()); }, ""},
    {"carried series: modality",
     [] { return std::to_string(int(GetSeriesModality(MarksScanSeries(true)->GetInfo()))); },
     std::to_string(int(rqitIntra))},
    {"carried series: closing accepted",
     [] { return std::to_string(int(IsSeriesClosingAccepted(MarksScanSeries(true)->GetInfo()))); }, "1"},
    {"own series: study", [] { return GetSeriesStudyGuid(MarksScanSeries(false)->GetInfo()); }, kMarksStudyGuid},
    {"own series: DICOM UID", [] { return GetSeriesDicomUid(MarksScanSeries(false)->GetInfo()); }, ""},
    {"own series: date of the image", [] { return MarksSeriesDate(MarksScanSeries(false)); }, "2021-03-04 10:11:12"},
    {"own series: closing accepted",
     [] { return std::to_string(int(IsSeriesClosingAccepted(MarksScanSeries(false)->GetInfo()))); }, "1"},
    {"full-mouth series: identity", [] { return MarksScanFms()->GetGuid().GetString(); }, kMarksFmsGuid},
    {"full-mouth series: study", [] { return MarksScanFms()->GetValue("study_guid"); }, kMarksStudyGuid},
    {"full-mouth series: date and time given when missing", [] {
         const CSafePtr<CFMSeries> fms = MarksScanFms();
         return std::to_string(int(!fms->GetValue("date").empty() && !fms->GetValue("time").empty()));
     }, "1"},
    {"full-mouth series: closing accepted",
     [] { return std::to_string(int(IsFmsClosingAccepted(MarksScanFms()->GetXmlNode()))); }, "1"},
};

TEST(ScanMarks, EachValueTheBuildersWriteIsReadBackByItsReader)
{
    for (const TScanMark& mark : kScanMarks) {
        const std::string value = mark.read();
        if (mark.expected.empty()) {
            EXPECT_FALSE(value.empty()) << mark.what;
        } else {
            EXPECT_EQ(value, mark.expected) << mark.what;
        }
    }
}

// The mark stands where the full-mouth form and the temporary-data strip
// look for it: stripping the record's temporary data clears it.
TEST(ScanMarks, FullMouthClosingMarkGoesWithTheTemporaryData)
{
    const CSafePtr<CFMSeries> fms = MarksScanFms();
    ASSERT_TRUE(IsFmsClosingAccepted(fms->GetXmlNode()));
    RemoveSeriesTempData(fms->GetXmlNode());
    EXPECT_FALSE(IsFmsClosingAccepted(fms->GetXmlNode()));
    EXPECT_EQ(fms->GetXmlNode()->GetXml().find("closing_accepted"), std::string::npos) << fms->GetXmlNode()->GetXml();
}

}  // namespace
