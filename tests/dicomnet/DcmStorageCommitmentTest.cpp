/*
 * Runs storage commitment over loopback and checks when a series reaches the delete event. In the
 * networked path CommitSeries leads to an N-ACTION at a peer SCP, whose N-EVENT-REPORT returns on
 * the same association or on a new one to the commitment port; OnDeleteSeries follows once the
 * series' instances are reported. Other tests skip the request and hand the series straight to the
 * cleaner thread. Reports and series are matched by the UIDs that Series derives, so a test's
 * report has to use the same suffixes. Callbacks and peers work on threads of their own, so
 * results are collected under locks or in atomics and polled with WaitFor.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcsequen.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/dimse.h"
#include "dcmtk/dcmnet/scp.h"
#include "dcmtk/dcmnet/scu.h"

#include "dicomnet/DcmStorageCommitment.h"
#include "PeerProcess.h"
#include "TestCommitmentListener.h"
#include "TestScpListen.h"
#include "support/dicom/CraftedDicom.h"

namespace dcm_storage_commitment_test {

namespace {

// Calls the predicate on the caller's thread about every 10 ms, so a predicate that reads data
// shared with other threads has to take the lock itself.
template <typename Predicate>
bool WaitFor(Predicate predicate, int seconds = 20)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look after the deadline: a condition that came true during the final sleep still
    // counts, and a wait of 0 seconds still checks once.
    return predicate();
}

TDcmCommitSeries Series(const std::string& uid, const TDcmNetNode& node)
{
    TDcmCommitSeries series;
    series.SeriesInstanceUid = uid;
    series.TransactionUid = uid + ".99";
    series.Node = node;
    series.Instances = {{UID_SecondaryCaptureImageStorage, uid + ".1"}, {UID_SecondaryCaptureImageStorage, uid + ".2"}};
    return series;
}

// The commitment peer: records N-ACTION requests and answers with an
// N-EVENT-REPORT on the same association or, later, on our commitment port.
class RecordingCommitmentScp : public DcmSCP {
public:
    // This and OurPort have no lock: PeerRunner sets them before the accepting thread starts, and
    // they are only read after that.
    bool ReplyOnSameAssociation = true;
    int OurPort = 0;
    // Guards Transactions, which the accepting thread appends to while the test may read it.
    std::mutex Lock;
    std::vector<std::string> Transactions;
    // Looked at only when a wait for a connection times out or an association ends, so
    // acceptAssociations returns at one of these points and not in the middle of an exchange.
    std::atomic<bool> Stop{false};

protected:
    OFBool stopAfterConnectionTimeout() override { return Stop.load(); }
    OFBool stopAfterCurrentAssociation() override { return Stop.load(); }
    OFCondition handleIncomingCommand(T_DIMSE_Message* message, const DcmPresentationContextInfo& info) override
    {
        if (message->CommandField != DIMSE_N_ACTION_RQ)
            return DcmSCP::handleIncomingCommand(message, info);
        DcmDataset* request = nullptr;
        Uint16 actionType = 0;
        // On success the request data set belongs to this handler, which deletes it once the
        // report has been built from it.
        OFCondition cond =
            receiveACTIONRequest(message->msg.NActionRQ, info.presentationContextID, request, actionType);
        if (cond.bad() || !request)
            return cond;
        OFString transaction;
        request->findAndGetOFString(DCM_TransactionUID, transaction);
        {
            std::lock_guard<std::mutex> lock(Lock);
            Transactions.push_back(transaction.c_str());
        }
        // The N-ACTION is answered before any report goes out, because the requester first waits
        // for this response on the association.
        cond = sendACTIONResponse(info.presentationContextID, message->msg.NActionRQ.MessageID,
                                  kStorageCommitmentSopClass, kStorageCommitmentSopInstance, 0);
        DcmDataset report;
        report.putAndInsertString(DCM_TransactionUID, transaction.c_str());
        DcmItem* item = nullptr;
        // The lookup fails for an index past the last item, which ends the loop: with two
        // instances, 0 and 1 are copied and 2 stops it.
        for (int i = 0; request->findAndGetSequenceItem(DCM_ReferencedSOPSequence, item, i).good(); ++i) {
            OFString cls, uid;
            item->findAndGetOFString(DCM_ReferencedSOPClassUID, cls);
            item->findAndGetOFString(DCM_ReferencedSOPInstanceUID, uid);
            DcmItem* out = nullptr;
            // Item number -2 appends a new item; a fixed index would overwrite the same item in
            // each pass.
            report.findOrCreateSequenceItem(DCM_ReferencedSOPSequence, out, -2);
            out->putAndInsertString(DCM_ReferencedSOPClassUID, cls.c_str());
            out->putAndInsertString(DCM_ReferencedSOPInstanceUID, uid.c_str());
        }
        delete request;
        if (ReplyOnSameAssociation) {
            Uint16 status = 0;
            // The two numbers are the message ID and the event type ID. The DcmSCU call of the
            // same name further down takes only the event type, as it numbers its messages itself.
            return sendEVENTREPORTRequest(info.presentationContextID, kStorageCommitmentSopInstance, 1, 1, &report,
                                          status);
        }
        // Later, on a new association to the requester's commitment port.
        auto copy = std::make_shared<DcmDataset>(report);
        // The detached thread can outlive this call and even this object, so it captures the
        // shared copy of the report and a plain port number, never `this` or the report on the
        // stack.
        const int port = OurPort;
        // The pause runs in the new thread, so the handler returns at once and the first
        // association can go on to its end before the report arrives.
        std::thread([copy, port] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            DcmSCU scu;
            scu.setAETitle("COMMITPEER");
            scu.setPeerHostName("127.0.0.1");
            scu.setPeerPort(static_cast<Uint16>(port));
            scu.setPeerAETitle("QLTEST");
            OFList<OFString> syntaxes;
            syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
            // The side that opens an association is SCU by default. The reporter is the provider
            // of the commitment service, so it has to propose the SCP role to send an
            // N-EVENT-REPORT.
            scu.addPresentationContext(kStorageCommitmentSopClass, syntaxes, ASC_SC_ROLE_SCP);
            if (scu.initNetwork().good() && scu.negotiateAssociation().good()) {
                Uint16 status = 0;
                scu.sendEVENTREPORTRequest(scu.findAnyPresentationContextID(kStorageCommitmentSopClass, ""),
                                           kStorageCommitmentSopInstance, 1, copy.get(), status);
                scu.releaseAssociation();
            }
        }).detach();
        return cond;
    }
};

// Owns a peer and its accepting thread for the length of a scope. The constructor configures the
// peer, then listens, then starts the thread; if listening fails, ok stays false and no thread
// exists, so a test checks ok first.
struct PeerRunner {
    explicit PeerRunner(bool same, int ourPort)
    {
        port = peertest::FreePort();
        scp.ReplyOnSameAssociation = same;
        scp.OurPort = ourPort;
        ok = peertest::ListenAsTestPeer(scp, port, "COMMITPEER", kStorageCommitmentSopClass);
        if (ok)
            thread = std::thread([this] { scp.acceptAssociations(); });
    }
    ~PeerRunner()
    {
        // Has to come before the join: without it acceptAssociations would keep serving and the
        // join would not return.
        scp.Stop = true;
        if (thread.joinable())
            thread.join();
    }
    RecordingCommitmentScp scp;
    std::thread thread;
    int port = 0;
    bool ok = false;
};

// The cleaner is active only while both switches are on: the first alone leaves it idle, the
// second wakes it, and turning the first off again stops it although the second is still on.
TEST(StorageCommitment, SwitchesActivateTheCleanerOnlyWithTheSecondSwitch)
{
    TDcmStorageCommitment commitment([] { return TDcmNetSettings(); });
    commitment.SetEnabled(true);
    EXPECT_FALSE(commitment.GetCleanerThread()->IsActive());
    commitment.SetSecondSwitch(true);
    EXPECT_TRUE(commitment.GetCleanerThread()->IsActive());
    commitment.SetEnabled(true);  // unchanged: nothing happens
    EXPECT_TRUE(commitment.GetCleanerThread()->IsActive());
    commitment.SetEnabled(false);
    EXPECT_FALSE(commitment.GetCleanerThread()->IsActive());
    EXPECT_FALSE(commitment.CommitSeries(Series("1.2.3", {})));  // disabled: nothing queued
    EXPECT_TRUE(commitment.StopThreads());
    // After StopThreads the cleaner can no longer be reached, so a caller must not keep using a
    // pointer it fetched earlier.
    EXPECT_EQ(commitment.GetCleanerThread(), nullptr);
}

TEST(StorageCommitment, StopWaitsForAWorkingThreadToClearItsRunningFlag)
{
    struct Busy : TDcmCommitmentWorker {
        std::atomic<int> loops{0};
        // The thread has to end while this derived object is whole: Execute uses loops, which is
        // gone by the time the base destructor runs. In this test it is the second Stop, after the
        // explicit one.
        ~Busy() override { Stop(); }
        void Execute() override
        {
            while (!StopFlag.load()) {
                ++loops;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // Keeps the thread busy for 60 ms after it has seen the stop flag. A Stop that only
            // set the flag would return within that time, and IsRunning would still be true.
            std::this_thread::sleep_for(std::chrono::milliseconds(60));  // still working after the request
        }
    } worker;
    worker.Start();
    // Ensures that Execute is inside its loop, so that Stop meets a working thread and not one
    // still starting.
    ASSERT_TRUE(WaitFor([&] { return worker.loops.load() > 2; }));
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
}

// The parameter says where the peer reports: true on the association of the request, false on a
// new one to the commitment port.
class CommitmentPeer : public ::testing::TestWithParam<bool> {};

TEST_P(CommitmentPeer, CommittedSeriesReachTheDeleteEventAfterTheDelay)
{
    const bool sameAssociation = GetParam();
    TDcmNetSettings config;
    config.AETitle = "QLTEST";
    config.TimeoutSeconds = sameAssociation ? 5 : 1;
    config.CommitmentPort = peertest::FreePort();
    PeerRunner peer(sameAssociation, config.CommitmentPort);
    ASSERT_TRUE(peer.ok);
    TDcmStorageCommitment commitment([config] { return config; });
    std::string details;
    // The listener has to be up before the series is committed, since in the false case the report
    // arrives at this port.
    ASSERT_TRUE(commitment.StartListener(details)) << details;
    std::mutex lock;
    std::vector<std::string> deleted;
    std::vector<bool> sameFlags;
    commitment.OnDeleteSeries = [&](const std::string& uid) {
        std::lock_guard<std::mutex> guard(lock);
        deleted.push_back(uid);
    };
    commitment.GetMessageThread()->OnRequestDone = [&](const TDcmCommitSeries&, bool sent, bool same) {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_TRUE(sent);
        sameFlags.push_back(same);
    };
    commitment.SetDeleteDelay(std::chrono::milliseconds(100));
    commitment.SetEnabled(true);
    commitment.SetSecondSwitch(true);
    const TDcmNetNode node{"COMMITPEER", "127.0.0.1", peer.port};
    ASSERT_TRUE(commitment.CommitSeries(Series("1.2.826.0.1.3680043.2.1125.15.1", node)));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        // Waits for both callbacks, because the test relies on no order between the delete event
        // and the end of the request.
        return !deleted.empty() && !sameFlags.empty();
    }));
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(deleted, std::vector<std::string>{"1.2.826.0.1.3680043.2.1125.15.1"});
        ASSERT_EQ(sameFlags.size(), 1u);
        EXPECT_EQ(sameFlags[0], sameAssociation);
    }
    std::lock_guard<std::mutex> guard(peer.scp.Lock);
    // A single entry shows that the request reached the peer once, under the transaction UID
    // derived from the series.
    EXPECT_EQ(peer.scp.Transactions, std::vector<std::string>{"1.2.826.0.1.3680043.2.1125.15.1.99"});
}

INSTANTIATE_TEST_SUITE_P(ReplyPaths, CommitmentPeer, ::testing::Values(true, false));

TEST(StorageCommitment, AnIncompleteReportDeletesNothing)
{
    TDcmStorageCommitment commitment([] { return TDcmNetSettings(); });
    std::atomic<int> deleted{0};
    commitment.OnDeleteSeries = [&](const std::string&) { ++deleted; };
    commitment.SetEnabled(true);
    commitment.SetSecondSwitch(true);
    TDcmCommitSeries series = Series("1.2.9", {"NOBODY", "127.0.0.1", 1});
    // Registers the series without CommitSeries, so no request is sent to the node and the reports
    // below are the only input.
    commitment.GetCleanerThread()->AddSeries(series);
    TDcmCommitReport report;
    report.TransactionUid = series.TransactionUid;
    report.Committed = {"1.2.9.1"};
    commitment.GetMessageThread()->AddReport(report.ToXml());
    // That nothing happens cannot be polled for, so the test gives a wrong deletion a fixed 200 ms
    // to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(deleted.load(), 0);
    EXPECT_EQ(commitment.GetCleanerThread()->SeriesCount(), 1u);
    // Replaces the list, so the second report names only instance .2. The deletion that follows
    // shows that confirmations add up over the reports of one transaction: .1 from the first and
    // .2 from this one.
    report.Committed = {"1.2.9.2"};
    commitment.GetMessageThread()->AddReport(report.ToXml());
    EXPECT_TRUE(WaitFor([&] { return deleted.load() == 1; }));
}

// A C-ECHO request's command set (implicit VR little endian) followed by a
// directory record sequence the DICOM library throws on while it reads it.
std::string EchoCommandTheLibraryThrowsOn()
{
    using namespace dicomtest;
    const std::string body = CraftedImplicitElement(0x0000, 0x0002, CraftedUid(UID_VerificationSOPClass)) +
                             CraftedImplicitElement(0x0000, 0x0100, CraftedLe16(0x0030)) +
                             CraftedImplicitElement(0x0000, 0x0110, CraftedLe16(1)) +
                             CraftedImplicitElement(0x0000, 0x0800, CraftedLe16(0x0101));
    // The leading group length counts only the four elements of body; the record sequence comes
    // after the bytes it covers.
    return CraftedImplicitElement(0x0000, 0x0000, CraftedLe32(static_cast<std::uint32_t>(body.size()))) + body +
           CraftedRecordSequenceTheLibraryThrowsOn(true);
}

// Sends the command bytes over an association of its own (Verification) to
// the port: the condition of the wait for an answer.
OFCondition SendRawCommand(int port, const std::string& called, std::string bytes)
{
    T_ASC_Network* network = nullptr;
    if (ASC_initializeNetwork(NET_REQUESTOR, 0, 30, &network).bad())
        return EC_IllegalCall;
    // Stays the result if no association comes about, so a failed setup cannot pass for the peer
    // abort the test expects.
    OFCondition result = EC_IllegalCall;
    T_ASC_Parameters* params = nullptr;
    T_ASC_Association* assoc = nullptr;
    if (ASC_createAssociationParameters(&params, ASC_DEFAULTMAXPDU).good()) {
        ASC_setAPTitles(params, "COMMITPEER", called.c_str(), nullptr);
        ASC_setPresentationAddresses(params, "localhost", ("127.0.0.1:" + std::to_string(port)).c_str());
        const char* syntaxes[] = {UID_LittleEndianImplicitTransferSyntax};
        ASC_addPresentationContext(params, 1, UID_VerificationSOPClass, syntaxes, 1);
        if (ASC_requestAssociation(network, params, &assoc).good()) {
            DUL_PDV pdv{};
            pdv.fragmentLength = static_cast<unsigned long>(bytes.size());
            pdv.presentationContextID = ASC_findAcceptedPresentationContextID(assoc, UID_VerificationSOPClass);
            pdv.pdvType = DUL_COMMANDPDV;
            pdv.lastPDV = OFTrue;
            // The PDV points into bytes, which was taken by value and so is writable and outlives
            // the write.
            pdv.data = bytes.data();
            DUL_PDVLIST list{};
            list.count = 1;
            list.pdv = &pdv;
            result = DUL_WritePDVs(&assoc->DULassociation, &list);
            if (result.good()) {
                T_DIMSE_Message answer{};
                T_ASC_PresentationContextID answerId = 0;
                // Waits at most 120 s, so a listener that neither answers nor aborts gives a
                // time-out condition and not a hanging test.
                result = DIMSE_receiveCommand(assoc, DIMSE_NONBLOCKING, 120, &answerId, &answer, nullptr);
            }
            ASC_abortAssociation(assoc);
        }
        // An association owns its parameters, so just one of the two is destroyed. The pointer
        // decides and not the result of the request, because a failed request can leave an
        // association behind.
        if (assoc)
            ASC_destroyAssociation(&assoc);
        else
            ASC_destroyAssociationParameters(&params);
    }
    ASC_dropNetwork(&network);
    return result;
}

// Sends the report to our commitment port as the archive does, on an
// association of its own; the condition of the exchange.
OFCondition SendReport(int port, DcmDataset& report)
{
    DcmSCU scu;
    scu.setAETitle("COMMITPEER");
    scu.setPeerHostName("127.0.0.1");
    scu.setPeerPort(static_cast<Uint16>(port));
    scu.setPeerAETitle("QLTEST");
    // Together with the time-out this bounds the wait for the response; in blocking mode a silent
    // listener would hold the test forever.
    scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    scu.setDIMSETimeout(120);
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    scu.addPresentationContext(kStorageCommitmentSopClass, syntaxes, ASC_SC_ROLE_SCP);
    OFCondition cond = scu.initNetwork();
    if (cond.good())
        cond = scu.negotiateAssociation();
    if (cond.bad())
        return cond;
    Uint16 status = 0;
    cond = scu.sendEVENTREPORTRequest(scu.findAnyPresentationContextID(kStorageCommitmentSopClass, ""),
                                      kStorageCommitmentSopInstance, 1, &report, status);
    // An orderly release needs a peer that still takes part, so after a failed exchange the
    // association is aborted instead.
    if (cond.good())
        scu.releaseAssociation();
    else
        scu.abortAssociation();
    return cond;
}

// What the archive sends that the DICOM library throws on while it reads it
// (a directory record whose type is too long for the library's own check),
// in a command or in a report, ends that association: the listener goes on,
// and the next report commits the series.
TEST(StorageCommitment, WhatTheLibraryThrowsOnEndsItsAssociationAndTheListenerServesOn)
{
    TDcmNetSettings config;
    config.AETitle = "QLTEST";
    config.TimeoutSeconds = 120;
    config.CommitmentPort = peertest::FreePort();
    peertest::TestCommitmentListener listener(config);
    std::string details;
    ASSERT_TRUE(listener.Start(details)) << details;
    TDcmStorageCommitment& commitment = listener.commitment;
    const TDcmCommitSeries series = Series("1.2.826.0.1.3680043.2.1125.92.9.10", {"COMMITPEER", "127.0.0.1", 1});
    // Put straight into the cleaner: no request goes out, and the node's port 1 is not needed.
    commitment.GetCleanerThread()->AddSeries(series);

    const OFCondition command = SendRawCommand(config.CommitmentPort, "QLTEST", EchoCommandTheLibraryThrowsOn());
    // Expects precisely the peer's abort; a time-out or a failed connection would also be bad
    // conditions, but would not show that the listener ended the association.
    EXPECT_TRUE(command == DUL_PEERABORTEDASSOCIATION) << command.text();

    DcmDataset report;
    report.putAndInsertString(DCM_TransactionUID, series.TransactionUid.c_str());
    for (const auto& instance : series.Instances) {
        DcmItem* item = nullptr;
        report.findOrCreateSequenceItem(DCM_ReferencedSOPSequence, item, -2);
        item->putAndInsertString(DCM_ReferencedSOPClassUID, instance.SopClassUid.c_str());
        item->putAndInsertString(DCM_ReferencedSOPInstanceUID, instance.SopInstanceUid.c_str());
    }
    // Copied before the bad record is added, so report itself stays intact for the second sending.
    DcmDataset damaged(report);
    auto* records = new DcmSequenceOfItems(DCM_DirectoryRecordSequence);
    auto* record = new DcmItem();
    record->putAndInsertString(DCM_DirectoryRecordType, std::string(34, 'A').c_str());
    // Each insert hands the heap object to its parent, so damaged frees both the sequence and the
    // record; deleting them here would free them twice.
    records->insert(record);
    damaged.insert(records);
    EXPECT_TRUE(SendReport(config.CommitmentPort, damaged).bad());
    // The damaged report named both instances of the series, so an empty list shows that nothing
    // was taken from it before the failure.
    EXPECT_TRUE(listener.Deleted().empty());

    // Uses the same port with no restart in between: success here shows that the listener outlived
    // both broken associations, and that the series was still waiting for its report.
    const OFCondition sent = SendReport(config.CommitmentPort, report);
    EXPECT_TRUE(sent.good()) << sent.text();
    ASSERT_TRUE(WaitFor([&] { return !listener.Deleted().empty(); }, 120))
        << "the series was not committed after the good report";
    EXPECT_EQ(listener.Deleted(), std::vector<std::string>{series.SeriesInstanceUid});
}

}  // namespace

}  // namespace dcm_storage_commitment_test
