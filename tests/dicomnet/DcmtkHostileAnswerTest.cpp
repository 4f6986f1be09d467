// Every data set a peer sends to the program as a client, from a hostile
// peer of the test's own on loopback (HostileAnswerPeer.h): nested 20,000
// deep (360 KB), the DICOM library's network read ended the process on the
// job's thread. Each front end refuses such an answer with its cause, and
// its next request to the same peer works. An answer of 80,000 items
// converts in one walk of its lists, Cancel ends a long conversion, and a
// query keeps at most kMaxDcmFindAnswers answers, stopping the peer with a
// C-CANCEL.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcistrmb.h"
#include "dcmtk/dcmdata/dcuid.h"

#include "dicomnet/DcmPageSetup.h"
#include "dicomnet/DcmPrint.h"
#include "dicomnet/DcmQR.h"
#include "dicomnet/DcmStorageCommitment.h"
#include "dicomnet/DcmWorklistControl.h"
#include "dicomnet/DcmtkNet.h"
#include "dicomnet/DcmtkPeerDataSet.h"
#include "dicomnet/DcmtkPrintControl.h"
#include "HostileAnswerPeer.h"
#include "PeerProcess.h"
#include "TestCommitmentListener.h"
#include "support/dicom/CraftedDicom.h"

namespace dcmtk_hostile_answer_test {

namespace {

constexpr int kHostileDepth = 20000;
const std::string kDeepCause = "the data set's sequences nest more than 32 deep";

template <typename Predicate>
bool WaitFor(Predicate predicate, int seconds = 120)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return predicate();
}

// Nested 20,000 deep, with items of defined or undefined length.
std::string DeepAnswer(bool definedLength)
{
    return peertest::HostileDataSet(dicomtest::CraftedNestedSequences(kHostileDepth, definedLength));
}

class HostileAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = peertest::FreePort();
        runner = std::make_unique<peertest::THostilePeerRunner>(port, "HOSTILE");
        ASSERT_TRUE(runner->ok);
        config.AETitle = "QLTEST";
        config.TimeoutSeconds = 120;
        config.QueryRetrieveNode = {"HOSTILE", "127.0.0.1", port};
        config.PrintNode = {"HOSTILE", "127.0.0.1", port};
    }
    peertest::THostileAnswerPeer& Peer() { return runner->peer; }

    TDcmNetStatus FindStudy(std::vector<std::string>& answers, const std::atomic<bool>* cancelled = nullptr,
                            bool* stopped = nullptr)
    {
        DcmDataset query;
        query.putAndInsertString(DCM_QueryRetrieveLevel, "STUDY");
        query.insertEmptyElement(DCM_PatientName);
        query.insertEmptyElement(DCM_PatientID);
        return DcmtkFind(config, config.QueryRetrieveNode, UID_FINDStudyRootQueryRetrieveInformationModel, query,
                         answers, cancelled, stopped);
    }

    // Prints one small page through the print front end: its error ("" when printed).
    std::string Print()
    {
        auto* control = new TDcmtkPrintControl([this] { return config; });
        TDcmPrint print{std::unique_ptr<IDcmPrintControl>(control)};
        TDcmPageSetupInfo film;
        film.FilmSizeID = "8INX10IN";
        print.SetPageSetup(film);
        TDcmBitmapPtr bitmap(new TDcmBitmap);
        bitmap->Bitmap = new TDcmBitmapPixels(16, 8);
        if (!print.AddImage(bitmap))
            return "no page";
        return print.Execute() ? std::string() : "failed: " + control->GetLastError();
    }

    int port = 0;
    TDcmNetSettings config;
    std::unique_ptr<peertest::THostilePeerRunner> runner;
};

// Each refused or damaged answer fails the query with its cause and leaves
// no row; the next query to the same peer is answered. 32 levels are read.
TEST_F(HostileAnswers, TheQueryFrontEndRefusesADeepAnswerWithItsCauseAndTheNextQueryIsAnswered)
{
    using namespace dicomtest;
    TDcmtkQRControl control([this] { return config; });
    const struct {
        const char* name;
        std::string answer;
        std::string details;
    } cases[] = {
        {"20,000 deep, undefined lengths", DeepAnswer(false), "C-FIND: an answer was refused: " + kDeepCause},
        {"20,000 deep, defined lengths", DeepAnswer(true), "C-FIND: an answer was refused: " + kDeepCause},
        {"33 deep", peertest::HostileDataSet(CraftedNestedSequences(33, false)),
         "C-FIND: an answer was refused: " + kDeepCause},
        {"a length past the end", peertest::HostileDataSet(CraftedElement(0x0008, 0x1030, "LO", "AB", 4000)),
         "C-FIND: an answer was refused: a length in the data set runs past its end"},
        {"no attributes", peertest::kEmptyAnswer, "C-FIND: an answer was refused: it holds no attributes"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        Peer().SetAnswer(entry.answer);
        std::vector<TDcmQRStudy> studies;
        std::string details;
        EXPECT_FALSE(control.FindStudies("", "", studies, details));
        EXPECT_EQ(details, entry.details);
        EXPECT_TRUE(studies.empty());

        Peer().SetAnswer("");
        ASSERT_TRUE(control.FindStudies("", "", studies, details)) << details;
        ASSERT_EQ(studies.size(), 1u);
        EXPECT_EQ(studies[0].PatientName, "HOSTILE^ANSWER");
        EXPECT_EQ(studies[0].PatientId, "GOOD");
    }
    Peer().SetAnswer(peertest::HostileDataSet(CraftedNestedSequences(32, false)));
    std::vector<TDcmQRStudy> studies;
    std::string details;
    ASSERT_TRUE(control.FindStudies("", "", studies, details)) << details;
    ASSERT_EQ(studies.size(), 1u);
    EXPECT_EQ(studies[0].PatientName, "HOSTILE^ANSWER");
}

TEST_F(HostileAnswers, TheWorklistFrontEndRefusesADeepAnswerWithItsCauseAndTheNextQueryIsAnswered)
{
    TDcmtkWorklistControl control([this] { return config; }, [this] { return config.QueryRetrieveNode; });
    Peer().SetAnswer(DeepAnswer(false));
    std::vector<TDcmWorklistEntry> entries;
    std::string details;
    EXPECT_FALSE(control.Query(entries, details));
    EXPECT_EQ(details, "C-FIND: an answer was refused: " + kDeepCause);
    EXPECT_TRUE(entries.empty());

    Peer().SetAnswer("");
    ASSERT_TRUE(control.Query(entries, details)) << details;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].PatientId, "GOOD");
}

TEST_F(HostileAnswers, TheRetrieveFrontEndRefusesADeepResponseWithItsCauseAndTheNextRetrieveWorks)
{
    TDcmtkQRControl control([this] { return config; });
    Peer().SetAnswer(DeepAnswer(true));
    int completed = -1;
    std::string details;
    EXPECT_FALSE(control.RetrieveStudy("1.2.826.0.1.3680043.2.1125.77", completed, details));
    EXPECT_EQ(details, "C-MOVE: a response was refused: " + kDeepCause);

    Peer().SetAnswer("");
    EXPECT_TRUE(control.RetrieveStudy("1.2.826.0.1.3680043.2.1125.77", completed, details)) << details;
    EXPECT_EQ(completed, 0);
}

TEST_F(HostileAnswers, ThePrintFrontEndRefusesADeepFilmBoxAnswerWithItsCauseAndTheNextJobPrints)
{
    Peer().SetAnswer(DeepAnswer(false));
    EXPECT_EQ(Print(), "failed: Film box: an answer was refused: " + kDeepCause);

    Peer().SetAnswer("");
    EXPECT_EQ(Print(), "");
}

TDcmCommitSeries CommitSeries(const std::string& uid, const TDcmNetNode& node)
{
    TDcmCommitSeries series;
    series.SeriesInstanceUid = uid;
    series.TransactionUid = uid + ".99";
    series.Node = node;
    series.Instances = {{UID_SecondaryCaptureImageStorage, uid + ".1"}};
    return series;
}

// A deep reply to the commitment request fails that request; a deep report
// on the request's association is answered with a processing failure that
// names the cause; the next request's report commits.
TEST_F(HostileAnswers, ADeepCommitmentReplyOrReportOnTheRequestsAssociationIsRefusedWithItsCause)
{
    TDcmStorageCommitment commitment([this] { return config; });
    commitment.SetDeleteDelay(std::chrono::milliseconds(0));
    commitment.SetEnabled(true);
    commitment.SetSecondSwitch(true);
    std::mutex lock;
    std::vector<std::string> deleted;
    commitment.OnDeleteSeries = [&](const std::string& uid) {
        std::lock_guard<std::mutex> guard(lock);
        deleted.push_back(uid);
    };
    std::atomic<int> done{0};
    std::atomic<int> reportsHere{0};
    const TDcmNetNode node{"HOSTILE", "127.0.0.1", port};
    std::atomic<int> sentCount{0};
    commitment.GetMessageThread()->OnRequestDone = [&](const TDcmCommitSeries&, bool sent, bool here) {
        sentCount += sent ? 1 : 0;
        reportsHere += here ? 1 : 0;
        ++done;
    };
    // The response to the request carries a deep action reply: the request
    // fails (not sent), nothing is reported.
    Peer().SetActionReply(DeepAnswer(true));
    ASSERT_TRUE(commitment.CommitSeries(CommitSeries("1.2.826.0.1.3680043.2.1125.78.0", node)));
    ASSERT_TRUE(WaitFor([&] { return done.load() == 1; }));
    EXPECT_EQ(sentCount.load(), 0);
    EXPECT_EQ(reportsHere.load(), 0);
    Peer().SetActionReply("");

    Peer().SetAnswer(DeepAnswer(false));
    ASSERT_TRUE(commitment.CommitSeries(CommitSeries("1.2.826.0.1.3680043.2.1125.78.1", node)));
    ASSERT_TRUE(WaitFor([&] { return done.load() == 2; }));
    EXPECT_EQ(sentCount.load(), 1);
    EXPECT_EQ(reportsHere.load(), 0);
    EXPECT_EQ(Peer().ReportStatus(), STATUS_N_ProcessingFailure);
    EXPECT_EQ(Peer().ReportComment(), kDeepCause.substr(0, 64));

    Peer().SetAnswer("");
    ASSERT_TRUE(commitment.CommitSeries(CommitSeries("1.2.826.0.1.3680043.2.1125.78.2", node)));
    ASSERT_TRUE(WaitFor([&] { return done.load() == 3; }));
    EXPECT_EQ(sentCount.load(), 2);
    EXPECT_EQ(reportsHere.load(), 1);
    EXPECT_EQ(Peer().ReportStatus(), STATUS_Success);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        return !deleted.empty();
    }));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(deleted, std::vector<std::string>{"1.2.826.0.1.3680043.2.1125.78.2"});
}

// On the listening commitment port, which takes any calling title: a report
// while none is awaited is refused unread, a deep one that is awaited is
// refused with its cause, and a good one then commits the series.
TEST(HostileCommitmentPort, AReportNobodyAwaitsAndADeepReportAreRefusedAndTheListenerServesOn)
{
    TDcmNetSettings config;
    config.AETitle = "QLTEST";
    config.TimeoutSeconds = 120;
    config.CommitmentPort = peertest::FreePort();
    peertest::TestCommitmentListener listener(config);
    std::string details;
    ASSERT_TRUE(listener.Start(details)) << details;
    const TDcmCommitSeries series = CommitSeries("1.2.826.0.1.3680043.2.1125.79.1", {"ARCHIVE", "127.0.0.1", 1});
    using namespace dicomtest;
    const std::string report =
        CraftedElement(0x0008, 0x1195, "UI", CraftedUid(series.TransactionUid)) +
        CraftedElement(0x0008, 0x1199, "SQ",
                       CraftedLe16(0xFFFE) + CraftedLe16(0xE000) + CraftedLe32(0xFFFFFFFFu) +
                           CraftedElement(0x0008, 0x1150, "UI", CraftedUid(series.Instances[0].SopClassUid)) +
                           CraftedElement(0x0008, 0x1155, "UI", CraftedUid(series.Instances[0].SopInstanceUid)) +
                           CraftedLe16(0xFFFE) + CraftedLe16(0xE00D) + CraftedLe32(0),
                       0xFFFFFFFFu) +
        CraftedLe16(0xFFFE) + CraftedLe16(0xE0DD) + CraftedLe32(0);

    std::string comment;
    EXPECT_EQ(peertest::SendRawReport(config.CommitmentPort, "QLTEST", report, comment), STATUS_N_ProcessingFailure);
    EXPECT_EQ(comment, "no storage commitment report is awaited");
    // Refused unread: even a deep one costs nothing while none is awaited.
    EXPECT_EQ(peertest::SendRawReport(config.CommitmentPort, "QLTEST", DeepAnswer(false), comment),
              STATUS_N_ProcessingFailure);
    EXPECT_EQ(comment, "no storage commitment report is awaited");

    listener.commitment.GetCleanerThread()->AddSeries(series);
    EXPECT_EQ(peertest::SendRawReport(config.CommitmentPort, "QLTEST", DeepAnswer(true), comment),
              STATUS_N_ProcessingFailure);
    EXPECT_EQ(comment, kDeepCause.substr(0, 64));
    EXPECT_TRUE(listener.Deleted().empty());

    EXPECT_EQ(peertest::SendRawReport(config.CommitmentPort, "QLTEST", report, comment), STATUS_Success);
    ASSERT_TRUE(WaitFor([&] { return !listener.Deleted().empty(); }));
    EXPECT_EQ(listener.Deleted(), std::vector<std::string>{series.SeriesInstanceUid});
}

// A command set nested 20,000 deep (640 KB), sent by a peer as the response
// to a request of every front end: the DICOM library's command read ended the
// process. Each front end refuses it with its cause before the library reads
// it, the association is aborted, and the next request works.
const std::string kCommandCause =
    "a command was refused: the command set holds an element outside group 0000, (0040,A730)";

std::string DeepCommand() { return peertest::HostileCommandTail(kHostileDepth); }

TEST_F(HostileAnswers, EveryQueryFrontEndRefusesADeepCommandWithItsCauseAndTheNextRequestWorks)
{
    TDcmtkQRControl control([this] { return config; });
    TDcmtkWorklistControl worklist([this] { return config; }, [this] { return config.QueryRetrieveNode; });
    std::string details;

    Peer().SetCommandTail(DeepCommand());
    std::vector<TDcmQRStudy> studies;
    EXPECT_FALSE(control.FindStudies("", "", studies, details));
    EXPECT_EQ(details, "C-FIND: " + kCommandCause);
    EXPECT_TRUE(studies.empty());
    std::vector<TDcmWorklistEntry> entries;
    EXPECT_FALSE(worklist.Query(entries, details));
    EXPECT_EQ(details, "C-FIND: " + kCommandCause);
    EXPECT_TRUE(entries.empty());
    int completed = -1;
    EXPECT_FALSE(control.RetrieveStudy("1.2.826.0.1.3680043.2.1125.77", completed, details));
    EXPECT_EQ(details, "C-MOVE: " + kCommandCause);

    Peer().SetCommandTail("");
    ASSERT_TRUE(control.FindStudies("", "", studies, details)) << details;
    ASSERT_EQ(studies.size(), 1u);
    EXPECT_EQ(studies[0].PatientId, "GOOD");
    ASSERT_TRUE(worklist.Query(entries, details)) << details;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].PatientId, "GOOD");
    EXPECT_TRUE(control.RetrieveStudy("1.2.826.0.1.3680043.2.1125.77", completed, details)) << details;
    EXPECT_EQ(completed, 0);
}

TEST_F(HostileAnswers, ThePrintFrontEndRefusesADeepCommandWithItsCauseAndTheNextJobPrints)
{
    Peer().SetCommandTail(DeepCommand());
    EXPECT_EQ(Print(), "failed: Film session: " + kCommandCause);

    Peer().SetCommandTail("");
    EXPECT_EQ(Print(), "");
}

// Nested in the response to the commitment request, or in the report that
// follows it on the request's association: the request is not sent, or its
// report not taken; the next request's report commits.
TEST_F(HostileAnswers, ADeepCommandOnTheCommitmentRequestsAssociationIsRefusedAndTheNextRequestCommits)
{
    TDcmStorageCommitment commitment([this] { return config; });
    commitment.SetEnabled(true);
    std::atomic<int> done{0};
    std::atomic<int> sentCount{0};
    std::atomic<int> reportsHere{0};
    commitment.GetMessageThread()->OnRequestDone = [&](const TDcmCommitSeries&, bool sent, bool here) {
        sentCount += sent ? 1 : 0;
        reportsHere += here ? 1 : 0;
        ++done;
    };
    const TDcmNetNode node{"HOSTILE", "127.0.0.1", port};
    Peer().SetCommandTail(DeepCommand());
    ASSERT_TRUE(commitment.CommitSeries(CommitSeries("1.2.826.0.1.3680043.2.1125.80.0", node)));
    ASSERT_TRUE(WaitFor([&] { return done.load() == 1; }));
    EXPECT_EQ(sentCount.load(), 0);
    EXPECT_EQ(reportsHere.load(), 0);

    Peer().ReportOnly = true;
    ASSERT_TRUE(commitment.CommitSeries(CommitSeries("1.2.826.0.1.3680043.2.1125.80.1", node)));
    ASSERT_TRUE(WaitFor([&] { return done.load() == 2; }));
    EXPECT_EQ(sentCount.load(), 1);
    EXPECT_EQ(reportsHere.load(), 0);
    // The program answered nothing: it aborted the association.
    EXPECT_EQ(Peer().ReportStatus(), -1);

    Peer().SetCommandTail("");
    ASSERT_TRUE(commitment.CommitSeries(CommitSeries("1.2.826.0.1.3680043.2.1125.80.2", node)));
    ASSERT_TRUE(WaitFor([&] { return done.load() == 3; }));
    EXPECT_EQ(sentCount.load(), 2);
    EXPECT_EQ(reportsHere.load(), 1);
    EXPECT_EQ(Peer().ReportStatus(), STATUS_Success);
}

// A caller of the commitment port whose report's command nests 20,000 deep
// is aborted with the cause kept; the listener answers the next report.
TEST(HostileCommitmentPort, ADeepCommandIsRefusedWithItsCauseAndTheListenerServesOn)
{
    TDcmNetSettings config;
    config.AETitle = "QLTEST";
    config.TimeoutSeconds = 120;
    config.CommitmentPort = peertest::FreePort();
    peertest::TestCommitmentListener listener(config);
    std::string details;
    ASSERT_TRUE(listener.Start(details)) << details;
    EXPECT_EQ(listener.commitment.LastPortRefusal(), "");

    std::string comment;
    EXPECT_EQ(peertest::SendRawReport(config.CommitmentPort, "QLTEST", peertest::HostileDataSet(""), comment,
                                      DeepCommand()),
              -1);
    ASSERT_TRUE(WaitFor([&] { return !listener.commitment.LastPortRefusal().empty(); }));
    EXPECT_EQ(listener.commitment.LastPortRefusal(), kCommandCause);

    EXPECT_EQ(peertest::SendRawReport(config.CommitmentPort, "QLTEST", peertest::HostileDataSet(""), comment),
              STATUS_N_ProcessingFailure);
    EXPECT_EQ(comment, "no storage commitment report is awaited");
}

// 80,000 empty items (640 KB; the old walk from each list's start took a
// minute): every item reaches the answer, as the conversion of the data set
// the library reads of the same bytes gives it. (Its time against the
// library's read stands in bench/dicomnet.)
TEST_F(HostileAnswers, AnAnswerOfEightyThousandItemsConvertsWhole)
{
    constexpr std::size_t kItems = 80000;
    const std::string bytes = peertest::HostileDataSet(dicomtest::CraftedSequenceOfEmptyItems(kItems));
    Peer().SetAnswer(bytes);
    std::vector<std::string> answers;
    const TDcmNetStatus status = FindStudy(answers);
    ASSERT_TRUE(status.Ok) << status.Details;
    ASSERT_EQ(answers.size(), 1u);
    std::size_t items = 0;
    for (std::size_t at = answers[0].find("<dicom_item"); at != std::string::npos;
         at = answers[0].find("<dicom_item", at + 1))
        ++items;
    EXPECT_EQ(items, kItems + 1);  // the answer's own item and the sequence's

    DcmDataset dataset;
    ASSERT_TRUE(DcmtkReadPeerDataSet(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                     EXS_LittleEndianExplicit, dataset)
                    .good());
    std::string xml;
    DcmItemToXml(dataset, true, nullptr, xml);
    EXPECT_EQ(xml, answers[0]);
}

// An answer of a million items (16 MB, the most a data set may hold): Cancel
// while it converts ends the query at once, and nothing is kept.
TEST_F(HostileAnswers, CancelEndsTheConversionOfALongAnswer)
{
    Peer().SetAnswer(peertest::HostileDataSet(dicomtest::CraftedSequenceOfEmptyItems(999000)));
    Peer().HoldFinal(true);
    std::atomic<bool> cancelled{false};
    std::thread cancel([&] {
        WaitFor([&] { return Peer().AnswersSent(); });
        cancelled = true;
    });
    std::vector<std::string> answers;
    const TDcmNetStatus status = FindStudy(answers, &cancelled);
    cancel.join();
    EXPECT_FALSE(status.Ok);
    EXPECT_EQ(status.Details, "cancelled");
    EXPECT_TRUE(answers.empty());

    // A set flag ends a conversion before its first element.
    DcmDataset dataset;
    dataset.putAndInsertString(DCM_PatientName, "ONE");
    std::string xml = "left";
    EXPECT_FALSE(DcmItemToXml(dataset, true, &cancelled, xml));
    EXPECT_EQ(xml, "");
}

// Past kMaxDcmFindAnswers answers the query is stopped with a C-CANCEL and
// keeps the answers so far; the front end tells so.
TEST_F(HostileAnswers, AQueryKeepsAtMostTheBoundOfAnswersAndCancelsThePeer)
{
    Peer().SetAnswer(peertest::HostileDataSet(""), kMaxDcmFindAnswers + 50);
    Peer().AwaitCancel(true);
    std::vector<std::string> answers;
    bool stopped = false;
    TDcmNetStatus status = FindStudy(answers, nullptr, &stopped);
    ASSERT_TRUE(status.Ok) << status.Details;
    EXPECT_TRUE(stopped);
    EXPECT_EQ(answers.size(), kMaxDcmFindAnswers);
    EXPECT_TRUE(WaitFor([&] { return Peer().CancelReceived(); }));

    TDcmtkQRControl control([this] { return config; });
    std::vector<TDcmQRStudy> studies;
    std::string details;
    stopped = false;
    ASSERT_TRUE(control.FindStudies("", "", studies, details, &stopped)) << details;
    EXPECT_TRUE(stopped);
    EXPECT_EQ(studies.size(), kMaxDcmFindAnswers);

    // The worklist's query keeps as many, its details saying so.
    TDcmtkWorklistControl worklist([this] { return config; }, [this] { return config.QueryRetrieveNode; });
    std::vector<TDcmWorklistEntry> entries;
    ASSERT_TRUE(worklist.Query(entries, details)) << details;
    EXPECT_EQ(entries.size(), kMaxDcmFindAnswers);
    EXPECT_EQ(details, "The query was stopped after 10000 answers; the others were not kept.");

    // As many as the bound are all kept, and the query was not stopped.
    Peer().AwaitCancel(false);
    Peer().SetAnswer(peertest::HostileDataSet(""), kMaxDcmFindAnswers);
    status = FindStudy(answers, nullptr, &stopped);
    ASSERT_TRUE(status.Ok) << status.Details;
    EXPECT_FALSE(stopped);
    EXPECT_EQ(answers.size(), kMaxDcmFindAnswers);
    EXPECT_FALSE(Peer().CancelReceived());
}

}  // namespace

}  // namespace dcmtk_hostile_answer_test
