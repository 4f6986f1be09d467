/*
 * Follows worklist items on their way into patient and study records. An item starts as data set
 * XML, travels as a DICOM stream from an IDcmWorklistControl, and TDcmWorklist turns it back into
 * a patient and a study, which it offers to the owner through its callbacks. Most tests use a fake
 * control and an in-memory Owner, so selection, prompts and updates can be counted. One test puts
 * the DCMTK control and a running wlmscpfs in place of the fake, and the last checks the stream
 * conversion alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcuid.h"

#include "database/Patient.h"
#include "database/Study.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomnet/DcmWorklist.h"
#include "dicomnet/DcmWorklistControl.h"
#include "dicomnet/DcmtkNet.h"
#include "PeerProcess.h"

namespace fs = std::filesystem;

namespace {

// Builds one item with fixed birth date, sex, accession number and requested procedure. The
// arguments are pasted in without XML escaping, so they must not contain characters such as & or
// <.
std::string ItemXml(const std::string& patientId, const std::string& name, const std::string& studyUid,
                    const std::string& studyDescription, const std::string& stepDescription,
                    const std::string& studyDate = "")
{
    std::string xml = "<dicom_item>"
                      "<dicom_tag group=\"0x0010\" element=\"0x0010\" vr=\"PN\">" +
                      name +
                      "</dicom_tag>"
                      "<dicom_tag group=\"0x0010\" element=\"0x0020\" vr=\"LO\">" +
                      patientId +
                      "</dicom_tag>"
                      "<dicom_tag group=\"0x0010\" element=\"0x0030\" vr=\"DA\">19800102</dicom_tag>"
                      "<dicom_tag group=\"0x0010\" element=\"0x0040\" vr=\"CS\">F</dicom_tag>"
                      "<dicom_tag group=\"0x0020\" element=\"0x000D\" vr=\"UI\">" +
                      studyUid +
                      "</dicom_tag>"
                      "<dicom_tag group=\"0x0008\" element=\"0x0050\" vr=\"SH\">ACC1</dicom_tag>"
                      "<dicom_tag group=\"0x0032\" element=\"0x1060\" vr=\"LO\">Requested pano</dicom_tag>";
    // An empty study description or date leaves the tag out altogether, while an empty step
    // description below still writes its tag without content.
    if (!studyDescription.empty())
        xml += "<dicom_tag group=\"0x0008\" element=\"0x1030\" vr=\"LO\">" + studyDescription + "</dicom_tag>";
    if (!studyDate.empty())
        xml += "<dicom_tag group=\"0x0008\" element=\"0x0020\" vr=\"DA\">" + studyDate + "</dicom_tag>";
    // The scheduled step carries its own date and time, 20250102 and 093000, from which a study
    // without a date is completed.
    xml += "<dicom_sequence group=\"0x0040\" element=\"0x0100\" vr=\"SQ\"><dicom_item>"
           "<dicom_tag group=\"0x0008\" element=\"0x0060\" vr=\"CS\">PX</dicom_tag>"
           "<dicom_tag group=\"0x0040\" element=\"0x0002\" vr=\"DA\">20250102</dicom_tag>"
           "<dicom_tag group=\"0x0040\" element=\"0x0003\" vr=\"TM\">093000</dicom_tag>"
           "<dicom_tag group=\"0x0040\" element=\"0x0007\" vr=\"LO\">" +
           stepDescription +
           "</dicom_tag>"
           "</dicom_item></dicom_sequence></dicom_item>";
    return xml;
}

// Current indexes Items and Uids alike, so both lists must run in parallel and hold an entry for
// any index that gets selected. Selected holds the chosen indices and Pos is the place reached in
// it.
class FakeWorklistControl : public IDcmWorklistControl {
public:
    std::vector<std::string> Items;
    std::vector<std::string> Uids;
    int Current = 0;
    std::vector<int> Selected;
    std::size_t Pos = 0;
    bool Use = true;
    bool BadStream = false;
    std::vector<std::pair<std::string, int>> Statuses;
    int Requeries = 0;

    int GetCount() override { return static_cast<int>(Items.size()); }
    void SelectWorklistItem(int index) override { Current = index; }
    std::string GetStudyInstanceUID() override { return Uids[static_cast<std::size_t>(Current)]; }
    void RequeryWorklist() override { ++Requeries; }
    bool IsUseWorklistData() override { return Use; }
    bool GetDicomStream(std::vector<std::uint8_t>& stream) override
    {
        // Reports success with bytes that are no data set, so the failure comes up when the stream
        // is parsed and not when it is fetched.
        if (BadStream) {
            stream = {1, 2, 3};
            return true;
        }
        return DcmStreamFromXml(Items[static_cast<std::size_t>(Current)], stream);
    }
    int NextSelectedItem() override
    {
        // Moves on from the first selected entry, which is taken as current already; Selected[0]
        // therefore has to equal Current when a run starts. With {0, 1} the first call selects
        // item 1 and returns 1, the second returns 0. Writing Pos + 1 on the left keeps an empty
        // list from wrapping an unsigned subtraction.
        if (Pos + 1 >= Selected.size())
            return 0;
        Current = Selected[++Pos];
        return 1;
    }
    // Stored with the UID of the current item, which shows whether the right item was selected
    // before the status was set.
    void SetStatus(int code) override { Statuses.emplace_back(Uids[static_cast<std::size_t>(Current)], code); }
};

// A record store of the owner: patients by patient ID, studies by UID.
struct Owner {
    std::vector<CSafePtr<CPatient>> patients;
    std::vector<CSafePtr<CStudy>> studies;
    int asked = 0;
    bool answer = true;
    int updatedPatients = 0;
    int updatedStudies = 0;

    // The handlers capture this, so the Owner must stay alive and in place while the worklist can
    // still call them.
    void Bind(TDcmWorklist& worklist)
    {
        worklist.OnFindPatient = [this](TDcmWorklist*, CSafePtr<CPatient>& patient, const CSafePtr<CPatient>& wanted,
                                        bool& found) {
            // Without a match neither patient nor found is written, so the values passed in by the
            // caller stand and mean that the patient is new.
            for (auto& p : patients)
                if (p->GetPatientId() == wanted->GetPatientId()) {
                    patient = p;
                    found = true;
                }
        };
        worklist.OnNewPatient = [this](TDcmWorklist*, const CSafePtr<CPatient>& patient, bool& accept) {
            patients.push_back(patient);
            accept = true;
        };
        // The answer is fixed per test, and asked counts how often the question came up.
        worklist.OnAskUpdate = [this](TDcmWorklist*, bool& update) {
            ++asked;
            update = answer;
        };
        worklist.OnPatientUpdated = [this](TDcmWorklist*, const CSafePtr<CPatient>&, bool&) { ++updatedPatients; };
        worklist.OnFindStudy = [this](TDcmWorklist*, CSafePtr<CStudy>& study, const CSafePtr<CPatient>&,
                                      const CSafePtr<CStudy>& wanted, bool& found) {
            // Studies are matched by instance UID alone; the patient passed along is ignored.
            for (auto& s : studies)
                if (s->GetValue("DICOM_instance_uid") == wanted->GetValue("DICOM_instance_uid")) {
                    study = s;
                    found = true;
                }
        };
        worklist.OnNewStudy = [this](TDcmWorklist*, const CSafePtr<CStudy>& study, const CSafePtr<CPatient>&,
                                     bool& accept) {
            studies.push_back(study);
            accept = true;
        };
        worklist.OnStudyUpdated = [this](TDcmWorklist*, const CSafePtr<CStudy>&, const CSafePtr<CPatient>&, bool&) {
            ++updatedStudies;
        };
    }
};

// Asks for the children by rising index until one is missing. A study without a worklist_items
// node counts as 0.
int WorklistItemCount(const CSafePtr<CStudy>& study)
{
    tXmlTreeNodePtr items = study->GetXmlNode().GetChild("worklist_items");
    int count = 0;
    while (items.Get() && items->GetChild("worklist_item", count).Get())
        ++count;
    return count;
}

TEST(DcmWorklist, StudyDescriptionAndDateAreCompletedOnlyWhereEmpty)
{
    EnsureDefaultDcmDictionaryLoaded();
    TDcmWorklist worklist(nullptr);
    worklist.DescriptionFromStepDescription = true;
    // The item has no study description and no study date, so both have to be completed from the
    // scheduled step.
    auto study = worklist.StudyFromItem(ItemXml("P1", "DOE^ANN", "1.2.3.4", "", "Step pano"));
    EXPECT_EQ(study->GetValue("short_description"), "Step pano");
    EXPECT_EQ(study->GetValue("creator"), "worklist");
    EXPECT_EQ(WorklistItemCount(study), 1);
    TDcmXmlInfo data;
    std::string xml;
    // The date is checked in the DICOM data generated from the study, so completion has to survive
    // the way through the record.
    ASSERT_TRUE(GetDefaultDcmDataUtils()->GetStudyDicomData(study.Get(), xml));
    data.SetXml(xml);
    EXPECT_EQ(data.GetTagValue({0x0008, 0x0020}), "20250102");  // from the scheduled step
    EXPECT_EQ(data.GetTagValue({0x0008, 0x0030}), "093000");
    // Without the switch the description stays empty; a study date is kept.
    worklist.DescriptionFromStepDescription = false;
    // The item's own date 20200101 has to win over the step date 20250102.
    study = worklist.StudyFromItem(ItemXml("P1", "DOE^ANN", "1.2.3.4", "", "Step pano", "20200101"));
    EXPECT_EQ(study->GetValue("short_description"), "");
    ASSERT_TRUE(GetDefaultDcmDataUtils()->GetStudyDicomData(study.Get(), xml));
    data.SetXml(xml);
    EXPECT_EQ(data.GetTagValue({0x0008, 0x0020}), "20200101");
    // The requested procedure when the step has none.
    worklist.DescriptionFromRequestedProcedure = true;
    // DescriptionFromStepDescription is still false from above, so the text can come from the
    // requested procedure switch alone.
    study = worklist.StudyFromItem(ItemXml("P1", "DOE^ANN", "1.2.3.4", "", ""));
    EXPECT_EQ(study->GetValue("short_description"), "Requested pano");
}

TEST(DcmWorklist, TwoItemsOfOneNewPatientCreateItOnceAndAskNothing)
{
    EnsureDefaultDcmDictionaryLoaded();
    // The worklist takes ownership; the raw pointer stays usable for checks as long as the
    // worklist lives.
    auto* control = new FakeWorklistControl;
    control->Items = {ItemXml("P9", "NEW^ONE", "1.2.9.1", "A", "s"), ItemXml("P9", "NEW^ONE", "1.2.9.2", "B", "s")};
    control->Uids = {"1.2.9.1", "1.2.9.2"};
    control->Selected = {0, 1};
    TDcmWorklist worklist{std::unique_ptr<IDcmWorklistControl>(control)};
    Owner owner;
    owner.Bind(worklist);
    int confirmed = 0;
    // Counts the confirmations; both items name patient P9, so the second one meets a patient that
    // is already settled.
    worklist.OnConfirmPatient = [&](TDcmWorklist*, bool& accept, const CSafePtr<CPatient>&) {
        ++confirmed;
        accept = true;
    };
    worklist.RequeryOnShow = true;
    ASSERT_TRUE(worklist.Execute());
    // The query runs once per Execute, however many items are selected.
    EXPECT_EQ(control->Requeries, 1);
    ASSERT_EQ(owner.patients.size(), 1u);
    EXPECT_EQ(owner.patients[0]->GetPatientId(), "P9");
    EXPECT_EQ(owner.studies.size(), 2u);
    // The second item does find an existing patient, but one created in this same run, and that
    // must not raise the update question.
    EXPECT_EQ(owner.asked, 0);
    EXPECT_EQ(owner.updatedPatients, 1);  // the second item updated the patient created by the first
    EXPECT_EQ(confirmed, 1);              // only the first item is confirmed
}

// A worklist item comes from another system: its patient is the one its
// Patient ID names, whatever its Other Patient IDs hold, and a name written
// in component groups fills the fields from its alphabetic group.
TEST(DcmWorklist, ThePatientOfAnItemIsItsPatientIdWithOneNameGroup)
{
    EnsureDefaultDcmDictionaryLoaded();
    // The equals sign separates the component groups of a person name, and just the first,
    // Yamada^Tarou, may fill the fields.
    std::string item = ItemXml("W-1", "Yamada^Tarou=\u5C71\u7530^\u592A\u90CE=\u3084\u307E\u3060^\u305F\u308D\u3046",
                               "1.2.7.1", "", "s");
    // Placed in front of the first tag of the item. The doubled backslash is a single one in the
    // text, which DICOM uses between values, so the tag holds two other IDs, HIS-42 and OLD-7.
    item.insert(item.find("<dicom_tag"),
                "<dicom_tag group=\"0x0010\" element=\"0x1000\" vr=\"LO\">HIS-42\\OLD-7</dicom_tag>");
    TDcmWorklist worklist{std::unique_ptr<IDcmWorklistControl>(new FakeWorklistControl)};
    const CSafePtr<CPatient> patient = worklist.PatientFromItem(item);
    ASSERT_TRUE(patient.Get());
    EXPECT_EQ(patient->GetPatientId(), "W-1");
    EXPECT_EQ(patient->GetValue("DICOM_patient_id"), "W-1");
    EXPECT_EQ(patient->GetValue("social_security"), "");
    EXPECT_EQ(patient->GetLastName(), "Yamada");
    EXPECT_EQ(patient->GetFirstName(), "Tarou");
    // Splitting the whole text at ^ without regard to the groups would give a third part from the
    // second and third group, and it would land here.
    EXPECT_EQ(patient->GetValue("middle_initials"), "");
}

TEST(DcmWorklist, OneQuestionPerRunAndDeclinedUpdatesStillAttachTheItem)
{
    EnsureDefaultDcmDictionaryLoaded();
    auto* control = new FakeWorklistControl;
    control->Items = {ItemXml("P1", "OLD^ONE", "1.2.1.1", "", "s"), ItemXml("P2", "OLD^TWO", "1.2.1.2", "", "s")};
    control->Uids = {"1.2.1.1", "1.2.1.2"};
    control->Selected = {0, 1};
    TDcmWorklist worklist{std::unique_ptr<IDcmWorklistControl>(control)};
    Owner owner;
    owner.Bind(worklist);
    owner.answer = false;
    // Both patients and studies exist already.
    for (const auto& item : control->Items) {
        owner.patients.push_back(worklist.PatientFromItem(item));
        auto study = worklist.StudyFromItem(item);
        // StudyFromItem has attached the item already. Removing the node brings the count to 0, so
        // a count of 1 after Execute proves that the run attached it.
        study->GetXmlNode().RemoveNode(study->GetXmlNode().GetChild("worklist_items"));
        owner.studies.push_back(study);
    }
    // Makes the stored patient differ from the item, whose first name ONE would fill the gap if
    // the update were carried out.
    owner.patients[0]->SetValue("first_name", "");
    ASSERT_TRUE(worklist.Execute());
    // Two patients and two studies exist already, yet one answer has to cover the whole run.
    EXPECT_EQ(owner.asked, 1);
    EXPECT_EQ(owner.updatedPatients, 0);
    // The study handler is called for both items in spite of the refusal, because attaching the
    // item changes the study.
    EXPECT_EQ(owner.updatedStudies, 2);
    EXPECT_EQ(owner.patients[0]->GetValue("first_name"), "");  // kept unchanged
    EXPECT_EQ(WorklistItemCount(owner.studies[0]), 1);
    EXPECT_EQ(WorklistItemCount(owner.studies[1]), 1);
    // The same item twice leaves one worklist_item.
    control->Selected = {0};
    control->Pos = 0;
    control->Current = 0;
    ASSERT_TRUE(worklist.Execute());
    EXPECT_EQ(WorklistItemCount(owner.studies[0]), 1);
}

TEST(DcmWorklist, StatusCodesAndUnreadableStreams)
{
    // The comparison ignores case, stored and verified share code 2, and a status without a
    // worklist code gives -1.
    EXPECT_EQ(WorklistStatusOfStudyStatus("Waiting"), 0);
    EXPECT_EQ(WorklistStatusOfStudyStatus("captured"), 1);
    EXPECT_EQ(WorklistStatusOfStudyStatus("stored"), 2);
    EXPECT_EQ(WorklistStatusOfStudyStatus("VERIFIED"), 2);
    EXPECT_EQ(WorklistStatusOfStudyStatus("read"), -1);
    auto* control = new FakeWorklistControl;
    control->Items = {ItemXml("P1", "A^B", "1.2.5.1", "", "s"), ItemXml("P1", "A^B", "1.2.5.2", "", "s")};
    control->Uids = {"1.2.5.1", "1.2.5.2"};
    TDcmWorklist worklist{std::unique_ptr<IDcmWorklistControl>(control)};
    CSafePtr<CStudy> study(new CStudy());
    study->SetValue("DICOM_instance_uid", "1.2.5.2");
    study->SetValue("status", "verified");
    // The study is found by its UID at index 1 although index 0 is current, and verified is passed
    // on as 2.
    EXPECT_TRUE(worklist.SetStudyStatus(study));
    ASSERT_EQ(control->Statuses.size(), 1u);
    EXPECT_EQ(control->Statuses[0], (std::pair<std::string, int>{"1.2.5.2", 2}));
    // This status has no code, so the call fails even though the UID is known.
    study->SetValue("status", "other");
    EXPECT_FALSE(worklist.SetStudyStatus(study));
    study->SetValue("status", "waiting");
    // Now the status is valid but no item carries the UID, which is the other way to fail.
    study->SetValue("DICOM_instance_uid", "9.9");
    EXPECT_FALSE(worklist.SetStudyStatus(study));
    // A stream that does not read stops the run with the error and touches no record.
    control->BadStream = true;
    control->Selected = {0};
    std::vector<TRQErrorMessage> errors;
    // Just the message part is copied, since the error object is passed in by reference for the
    // duration of the handler.
    worklist.OnError = [&](TDcmWorklist*, TRQError& e) { errors.push_back(e.ErrorMessage); };
    Owner owner;
    owner.Bind(worklist);
    EXPECT_FALSE(worklist.Execute());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Message, "Cannot open worklist item. DICOM stream could not be read.");
    EXPECT_EQ(errors[0].Function, "TFormWorklistDialog::GetItemXml");
    EXPECT_TRUE(owner.patients.empty());
}

// wlmscpfs over a generated worklist: the answers go through Execute into
// patient and study records.
TEST(DcmWorklistPeer, WorklistItemsFromWlmscpfsBecomeRecords)
{
    const std::string tool = peertest::FindTool("wlmscpfs");
    if (tool.empty())
        GTEST_SKIP() << "wlmscpfs is not installed (Debian package dcmtk)";
    EnsureDefaultDcmDictionaryLoaded();
    peertest::TempFolder folder;
    const fs::path base = fs::path(folder.Path) / "worklists";
    fs::create_directories(base / "WLPEER");
    // wlmscpfs serves a called AE title from the subfolder of that name and expects a lockfile in
    // it.
    std::ofstream(base / "WLPEER" / "lockfile") << "";
    auto write = [&](const std::string& file, const std::string& id, const std::string& name, const std::string& uid,
                     const std::string& date) {
        DcmFileFormat wl;
        DcmDataset* d = wl.getDataset();
        // By default wlmscpfs leaves out worklist files that lack required attributes, so the set
        // is written in full, with empty values where there is nothing to say.
        d->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
        d->putAndInsertString(DCM_PatientName, name.c_str());
        d->putAndInsertString(DCM_PatientID, id.c_str());
        d->putAndInsertString(DCM_PatientBirthDate, "19700101");
        d->putAndInsertString(DCM_PatientSex, "M");
        d->putAndInsertString(DCM_StudyInstanceUID, uid.c_str());
        d->putAndInsertString(DCM_AccessionNumber, "A1");
        d->putAndInsertString(DCM_RequestedProcedureID, "RP1");
        d->putAndInsertString(DCM_RequestedProcedureDescription, "Panoramic");
        d->putAndInsertString(DCM_ReferringPhysicianName, "");
        DcmItem* step = nullptr;
        // Item number -2 appends a new item to the sequence. The data set owns it, so step is not
        // deleted here.
        d->findOrCreateSequenceItem(DCM_ScheduledProcedureStepSequence, step, -2);
        step->putAndInsertString(DCM_Modality, "PX");
        step->putAndInsertString(DCM_ScheduledStationAETitle, "QLTEST");
        step->putAndInsertString(DCM_ScheduledProcedureStepStartDate, date.c_str());
        step->putAndInsertString(DCM_ScheduledProcedureStepStartTime, "080000");
        step->putAndInsertString(DCM_ScheduledProcedureStepDescription, "Pano step");
        step->putAndInsertString(DCM_ScheduledProcedureStepID, "SPS1");
        step->putAndInsertString(DCM_ScheduledPerformingPhysicianName, "");
        // ASSERT_TRUE returns without a value on failure, so this lambda has to stay void.
        ASSERT_TRUE(wl.saveFile((base / "WLPEER" / file).c_str(), EXS_LittleEndianExplicit).good());
    };
    // The two step dates lie on either side of the fixed day 20500101 set below, so one item is
    // old and the other is still to come.
    write("a.wl", "WL-1", "WORK^LIST^ONE", "1.2.826.0.1.3680043.2.1125.11.1", "20250102");
    write("b.wl", "WL-2", "WORK^LIST^TWO", "1.2.826.0.1.3680043.2.1125.11.2", "20990101");
    const int port = peertest::FreePort();
    peertest::PeerProcess peer;
    ASSERT_TRUE(peer.Start({tool, "-dfp", base.string(), std::to_string(port)}, folder.Path));
    // The process needs time to open its port; connecting earlier could fail for that reason
    // alone.
    ASSERT_TRUE(peer.WaitForPort(port));
    TDcmNetSettings config;
    config.AETitle = "QLTEST";
    config.TimeoutSeconds = 5;
    auto* control = new TDcmtkWorklistControl([config] { return config; },
                                              [port] {
                                                  return TDcmNetNode{"WLPEER", "127.0.0.1", port};
                                              });
    // A fixed day keeps the old and future items apart whatever the real date is.
    control->Today = [] { return std::string("20500101"); };
    // An echo before the query tells a connection problem from a worklist problem.
    EXPECT_TRUE(DcmtkEcho(config, {"WLPEER", "127.0.0.1", port}, nullptr).Ok);
    TDcmWorklist worklist{std::unique_ptr<IDcmWorklistControl>(control)};
    worklist.RequeryOnShow = true;
    worklist.DescriptionFromStepDescription = true;
    // Takes the place of the user: by now the query made for RequeryOnShow has filled the list,
    // and both items are selected.
    worklist.ShowDialog = [&](TDcmWorklist*) {
        ASSERT_EQ(control->GetCount(), 2) << control->GetLastError();
        control->SetSelection({0, 1}, true);
    };
    Owner owner;
    owner.Bind(worklist);
    ASSERT_TRUE(worklist.Execute());
    ASSERT_EQ(owner.patients.size(), 2u);
    // Compared as a set because the order in which the server returns the files is not fixed.
    std::set<std::string> ids{owner.patients[0]->GetPatientId(), owner.patients[1]->GetPatientId()};
    EXPECT_EQ(ids, (std::set<std::string>{"WL-1", "WL-2"}));
    ASSERT_EQ(owner.studies.size(), 2u);
    // Both items have the same step description, so this check does not depend on the order
    // either.
    EXPECT_EQ(owner.studies[0]->GetValue("short_description"), "Pano step");
    EXPECT_EQ(owner.studies[0]->GetValue("creator"), "worklist");
    // Status kept locally per study; hiding old stored items.
    CSafePtr<CStudy> done(new CStudy());
    done->SetValue("DICOM_instance_uid", "1.2.826.0.1.3680043.2.1125.11.1");
    done->SetValue("status", "stored");
    // Marks the item of 20250102 as stored, which together with its date makes it the one item
    // that the next filter hides.
    EXPECT_TRUE(worklist.SetStudyStatus(done));
    EXPECT_EQ(control->GetStatus("1.2.826.0.1.3680043.2.1125.11.1"), 2);
    control->ItemVisibility = "HideOldStored";
    control->RequeryWorklist();
    // The item of 20990101 remains: it is neither before 20500101 nor stored.
    EXPECT_EQ(control->GetCount(), 1);
    control->ItemVisibility = "HideOld";
    // From 21000101 both dates are in the past, and HideOld does not ask for a stored status, so
    // the second item disappears as well.
    control->Today = [] { return std::string("21000101"); };
    control->RequeryWorklist();
    EXPECT_EQ(control->GetCount(), 0);
}

}  // namespace

TEST(DcmWorklist, ItemStreamsRoundTripThroughTheDataSetXmlAndGarbageIsRefused)
{
    std::vector<std::uint8_t> stream;
    ASSERT_TRUE(DcmStreamFromXml(ItemXml("P7", "ROUND^TRIP", "1.2.3.7", "", "Step in sequence"), stream));
    EXPECT_FALSE(stream.empty());
    std::string xml;
    ASSERT_TRUE(DcmStreamToXml(stream, xml));
    // Looks for the values instead of comparing the whole text, since the layout of the XML may
    // change on the way. The last two come from inside the sequence, so nested items are covered
    // too.
    for (const char* value : {"ROUND^TRIP", "P7", "1.2.3.7", "Requested pano", "Step in sequence", "093000"})
        EXPECT_NE(xml.find(value), std::string::npos) << value;

    std::string untouched = "kept";
    // An empty stream is refused, and the output string must keep its former content.
    EXPECT_FALSE(DcmStreamToXml({}, untouched));
    EXPECT_EQ(untouched, "kept");
    // Well-formed XML is not enough; the root has to be a data set.
    EXPECT_FALSE(DcmStreamFromXml("<not_a_data_set/>", stream));
}
