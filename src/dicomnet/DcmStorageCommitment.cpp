/*
 * Asks an archive to confirm that it has stored a series and reports the series for deletion once
 * every instance is confirmed. CommitSeries enters the series with the cleaner thread and queues
 * it as XML for the message thread, which sends an N-ACTION on an association of its own for that
 * request. The report comes back on that association or through the port listener, and both ways
 * end in the message thread's report queue. The cleaner takes reports from there, matches them by
 * transaction UID and calls OnDeleteSeries after a delay. The listener and the cleaner both refer
 * to the message thread, so it must outlive them.
 */
#include "dicomnet/DcmStorageCommitment.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmnet/scp.h"
#include "dcmtk/dcmnet/scu.h"

#include "coretal/XmlTreeNode.h"
#include "dicomnet/DcmListenSocket.h"
#include "dicomnet/DcmtkNet.h"
#include "dicomnet/DcmtkCommandCheck.h"
#include "dicomnet/DcmtkPeerDataSet.h"
#include "image/dicom/DicomLibraryCall.h"

// ---- Records as XML texts ----

std::string TDcmCommitSeries::ToXml() const
{
    // This text is what AddRequest queues and what the message thread turns back with FromXml, so
    // each name written here must be changed there as well. The instances become child nodes in
    // their order.
    CXmlTreeNode root("commit_series");
    root.AttributeValueRef("series") = SeriesInstanceUid;
    root.AttributeValueRef("transaction") = TransactionUid;
    root.AttributeValueRef("title") = Node.Title;
    root.AttributeValueRef("host") = Node.Host;
    root.SetAttributeInt("port", Node.Port);
    for (const auto& instance : Instances) {
        tXmlTreeNodePtr child(new CXmlTreeNode("instance"));
        child->AttributeValueRef("class") = instance.SopClassUid;
        child->AttributeValueRef("uid") = instance.SopInstanceUid;
        root.AddChildNode(child);
    }
    return root.GetXml();
}

// Returns false and leaves the series as it was when the text does not parse or has another root
// name. Attributes are not checked one by one, so a true result says only that the text had the
// right form.
bool TDcmCommitSeries::FromXml(const std::string& xml, TDcmCommitSeries& series)
{
    CXmlTreeNode root;
    if (!root.ParseXml(xml) || root.GetName() != "commit_series")
        return false;
    // Starts from an empty record, since the instances below are appended and a reused object
    // would otherwise keep its old ones.
    series = TDcmCommitSeries();
    series.SeriesInstanceUid = root.AttributeValue("series");
    series.TransactionUid = root.AttributeValue("transaction");
    series.Node.Title = root.AttributeValue("title");
    series.Node.Host = root.AttributeValue("host");
    // A port text of "104" gives 104; a text without leading digits gives 0.
    series.Node.Port = std::atoi(root.AttributeValue("port").c_str());
    if (const tXmlTreeNodeList* children = root.GetChildren())
        for (const auto& child : *children)
            if (child.Get() && child->GetName() == "instance")
                series.Instances.push_back({child->AttributeValue("class"), child->AttributeValue("uid")});
    return true;
}

// Committed and failed instances share one flat list of children and are told apart by the node
// name alone: two committed and one failed instance give three children. FromXml sorts them back
// into the two lists.
std::string TDcmCommitReport::ToXml() const
{
    CXmlTreeNode root("commit_report");
    root.AttributeValueRef("transaction") = TransactionUid;
    for (const auto& uid : Committed) {
        tXmlTreeNodePtr child(new CXmlTreeNode("committed"));
        child->AttributeValueRef("uid") = uid;
        root.AddChildNode(child);
    }
    for (const auto& uid : Failed) {
        tXmlTreeNodePtr child(new CXmlTreeNode("failed"));
        child->AttributeValueRef("uid") = uid;
        root.AddChildNode(child);
    }
    return root.GetXml();
}

bool TDcmCommitReport::FromXml(const std::string& xml, TDcmCommitReport& report)
{
    CXmlTreeNode root;
    if (!root.ParseXml(xml) || root.GetName() != "commit_report")
        return false;
    // Reset only after the root was accepted, so a rejected text leaves the caller's report
    // unchanged.
    report = TDcmCommitReport();
    report.TransactionUid = root.AttributeValue("transaction");
    if (const tXmlTreeNodeList* children = root.GetChildren())
        for (const auto& child : *children) {
            // Empty child pointers are passed over, and so are nodes of other names, which lets a
            // text carry more nodes without being rejected.
            if (!child.Get())
                continue;
            if (child->GetName() == "committed")
                report.Committed.push_back(child->AttributeValue("uid"));
            else if (child->GetName() == "failed")
                report.Failed.push_back(child->AttributeValue("uid"));
        }
    return true;
}

// Fills the data set of the N-ACTION: the transaction UID, by which the later report is matched to
// its series, and one sequence item per instance. The data set should be fresh, because items are
// added to what it already holds.
bool BuildCommitRequest(const TDcmCommitSeries& series, DcmDataset& dataset)
{
    if (dataset.putAndInsertString(DCM_TransactionUID, series.TransactionUid.c_str()).bad())
        return false;
    for (const auto& instance : series.Instances) {
        DcmItem* item = nullptr;
        // Item number -2 makes the library append a new item on each pass; a fixed number would
        // find the same item again and overwrite the previous instance.
        if (dataset.findOrCreateSequenceItem(DCM_ReferencedSOPSequence, item, -2).bad() || !item)
            return false;
        item->putAndInsertString(DCM_ReferencedSOPClassUID, instance.SopClassUid.c_str());
        item->putAndInsertString(DCM_ReferencedSOPInstanceUID, instance.SopInstanceUid.c_str());
    }
    return true;
}

// A report without a transaction UID is refused, as nothing could match it to a series, and the
// caller's report is then left unchanged. Either sequence may be absent: its list stays empty and
// the result is still true.
bool ReadCommitReport(DcmDataset& dataset, TDcmCommitReport& report)
{
    OFString transaction;
    if (dataset.findAndGetOFString(DCM_TransactionUID, transaction).bad() || transaction.empty())
        return false;
    report = TDcmCommitReport();
    report.TransactionUid = transaction.c_str();
    // Both sequences name their instances by the same tag, so one loop reads them and only the
    // target list differs.
    for (const auto& [key, list] :
         {std::pair<DcmTagKey, std::vector<std::string>*>{DCM_ReferencedSOPSequence, &report.Committed},
          {DCM_FailedSOPSequence, &report.Failed}}) {
        DcmItem* item = nullptr;
        // The index runs until the library finds no item at it, so a sequence of two items is read
        // at 0 and 1 and ends at 2. An item without an instance UID adds nothing but does not end
        // the loop.
        for (int i = 0; dataset.findAndGetSequenceItem(key, item, i).good() && item; ++i) {
            OFString uid;
            if (item->findAndGetOFString(DCM_ReferencedSOPInstanceUID, uid).good())
                list->push_back(uid.c_str());
        }
    }
    return true;
}

// ---- Answering a commitment report ----

namespace {

// The response to an N-EVENT-REPORT: it names the SOP class and instance of
// the request and its event type, which archives check before they count the
// report as delivered.
T_DIMSE_Message CommitEventReportResponse(const T_DIMSE_N_EventReportRQ& request, Uint16 status)
{
    T_DIMSE_Message response;
    // The message is a plain C structure with a union inside, so fields not set below would
    // otherwise hold random bytes.
    std::memset(&response, 0, sizeof response);
    response.CommandField = DIMSE_N_EVENT_REPORT_RSP;
    T_DIMSE_N_EventReportRSP& rsp = response.msg.NEventReportRSP;
    rsp.MessageIDBeingRespondedTo = request.MessageID;
    OFStandard::strlcpy(rsp.AffectedSOPClassUID, request.AffectedSOPClassUID, sizeof rsp.AffectedSOPClassUID);
    OFStandard::strlcpy(rsp.AffectedSOPInstanceUID, request.AffectedSOPInstanceUID, sizeof rsp.AffectedSOPInstanceUID);
    rsp.EventTypeID = request.EventTypeID;
    rsp.DimseStatus = status;
    rsp.DataSetType = DIMSE_DATASET_NULL;
    // These flags tell the library which optional fields are filled in; without them the UIDs and
    // the event type set above would not be sent.
    rsp.opts = O_NEVENTREPORT_AFFECTEDSOPCLASSUID | O_NEVENTREPORT_AFFECTEDSOPINSTANCEUID | O_NEVENTREPORT_EVENTTYPEID;
    return response;
}

// Reads the report that follows the request and answers it: success when it
// is a commitment report we can read, "processing failure" otherwise, with
// the cause as its Error Comment. The report's data set is received as bytes
// and checked before the library reads it (DcmtkPeerDataSet.h); a report
// nobody awaits is refused without being read (its bytes are taken off the
// association unread). REFUSAL says why a report was not taken.
OFCondition AnswerCommitEventReport(T_ASC_Association* assoc, int timeout, const T_DIMSE_N_EventReportRQ& request,
                                    T_ASC_PresentationContextID presId, bool awaited, TDcmCommitReport& report,
                                    bool& readable, std::string& refusal)
{
    readable = false;
    refusal.clear();
    if (!assoc)
        return DIMSE_ILLEGALASSOCIATION;
    std::unique_ptr<DcmDataset> dataset;
    // Even an unwanted report has to be taken off the association, since its data set stands
    // before the next command. Only then can the refusal be answered and the association go on.
    if (!awaited) {
        refusal = "no storage commitment report is awaited";
        if (request.DataSetType != DIMSE_DATASET_NULL) {
            DIC_UL bytes = 0, pdvs = 0;
            const OFCondition cond = GuardedDicomCall(
                [&] { return DIMSE_ignoreDataSet(assoc, DIMSE_NONBLOCKING, timeout, &bytes, &pdvs); });
            if (cond.bad())
                return cond;
        }
    } else if (request.DataSetType != DIMSE_DATASET_NULL) {
        const OFCondition cond = DcmtkReceivePeerDataSet(assoc, timeout, presId, dataset);
        // Two kinds of failure part here. A failed transfer returns at once without an answer,
        // while a data set refused by the checks goes on with its text as the refusal, so that the
        // peer still gets a response.
        if (cond.bad() && !IsPeerDataSetRefusal(cond))
            return cond;
        if (cond.bad())
            refusal = cond.text();
    }
    if (refusal.empty()) {
        // The order matters: a request that announced no data set leaves the pointer null, and the
        // SOP class is compared before the report is parsed. The caller's report is therefore
        // filled only when the class is right.
        readable = dataset && std::strcmp(request.AffectedSOPClassUID, kStorageCommitmentSopClass) == 0 &&
                   ReadCommitReport(*dataset, report);
        if (!readable)
            refusal = "not a storage commitment report";
    }
    T_DIMSE_Message response = CommitEventReportResponse(request, readable ? STATUS_Success : STATUS_N_ProcessingFailure);
    DcmDataset detail;
    // Error Comment has the DICOM type LO, which holds at most 64 characters, so longer causes are
    // cut. "no storage commitment report is awaited" has 39 and goes out whole.
    if (!readable)
        detail.putAndInsertString(DCM_ErrorComment, refusal.substr(0, 64).c_str());
    // The comment travels as status detail within the command, not as a data set, which agrees
    // with the response announcing none. The result is that of sending: it can be good although
    // the report was refused, so callers must look at the readable flag too.
    return GuardedDicomCall([&] {
        return DIMSE_sendMessageUsingMemoryData(assoc, presId, &response, readable ? nullptr : &detail, nullptr,
                                                nullptr, nullptr);
    });
}

// The requesting side: DCMTK's own handling answers the report without the
// affected SOP class and instance, so the report is read and answered here.
class TCommitRequestScu : public TDcmtkCheckedScu {
public:
    // The commitment request (N-ACTION) and its response, whose action reply,
    // when the archive sends one, is checked before the library reads it
    // (and then left).
    OFCondition RequestCommitment(T_ASC_PresentationContextID presId, DcmDataset& request, int dataTimeout,
                                  Uint16& status)
    {
        // A value other than success until a response has been read, so an early return cannot be
        // taken for an accepted request.
        status = 0xFFFF;
        T_ASC_Association* assoc = DcmtkAssociationOf(*this);
        if (!assoc)
            return DIMSE_ILLEGALASSOCIATION;
        T_DIMSE_Message message;
        std::memset(&message, 0, sizeof message);
        message.CommandField = DIMSE_N_ACTION_RQ;
        T_DIMSE_N_ActionRQ& action = message.msg.NActionRQ;
        // The ID is taken from the association's counter and compared with the response below, so
        // it has to be new for each message.
        action.MessageID = assoc->nextMsgID++;
        OFStandard::strlcpy(action.RequestedSOPClassUID, kStorageCommitmentSopClass, sizeof action.RequestedSOPClassUID);
        OFStandard::strlcpy(action.RequestedSOPInstanceUID, kStorageCommitmentSopInstance,
                            sizeof action.RequestedSOPInstanceUID);
        action.ActionTypeID = 1;
        action.DataSetType = DIMSE_DATASET_PRESENT;
        OFCondition cond = GuardedDicomCall([&] { return sendDIMSEMessage(presId, &message, &request); });
        if (cond.bad())
            return cond;
        T_ASC_PresentationContextID responseId = 0;
        T_DIMSE_Message response;
        std::memset(&response, 0, sizeof response);
        cond = GuardedDicomCall([&] { return receiveDIMSECommand(&responseId, &response, nullptr); });
        if (cond.bad())
            return Explained(cond);
        // Only the answer to this very request counts. Another command, or a response with a
        // different message ID, ends the exchange with an error.
        if (response.CommandField != DIMSE_N_ACTION_RSP ||
            response.msg.NActionRSP.MessageIDBeingRespondedTo != action.MessageID)
            return DIMSE_BADCOMMANDTYPE;
        // The reply is not used, but it must be read off the association: a report that follows
        // could not be received while these bytes are still in front of it.
        if (response.msg.NActionRSP.DataSetType != DIMSE_DATASET_NULL) {
            std::unique_ptr<DcmDataset> reply;
            cond = DcmtkReceivePeerDataSet(assoc, dataTimeout, responseId, reply);
            if (cond.bad())
                return cond;
        }
        // Set last, after the reply was received, so the status is valid only together with
        // EC_Normal.
        status = response.msg.NActionRSP.DimseStatus;
        return EC_Normal;
    }
    // Waits up to timeout seconds for a report; DIMSE_NODATAAVAILABLE when
    // none came. REFUSAL says why a report that came was not taken.
    OFCondition ReceiveReport(TDcmCommitReport& report, bool& readable, Uint32 timeout, int dataTimeout,
                              std::string& refusal)
    {
        // Two time-outs are at work: the first limits the wait for a command to arrive, the second
        // the transfer of its data set. A good result with readable false means that a report came
        // and was answered as refused.
        readable = false;
        refusal.clear();
        T_ASC_PresentationContextID presId = 0;
        T_DIMSE_Message message;
        std::memset(&message, 0, sizeof message);
        OFCondition cond =
            GuardedDicomCall([&] { return receiveDIMSECommand(&presId, &message, nullptr, nullptr, timeout); });
        if (cond.bad())
            return Explained(cond);
        if (message.CommandField != DIMSE_N_EVENT_REPORT_RQ)
            return DIMSE_BADCOMMANDTYPE;
        // The report counts as awaited here without asking the cleaner, because the caller waits
        // on this association only after its own request was accepted.
        return AnswerCommitEventReport(DcmtkAssociationOf(*this), dataTimeout, message.msg.NEventReportRQ, presId,
                                       true, report, readable, refusal);
    }
};

}  // namespace

// ---- Worker ----

TDcmCommitmentWorker::~TDcmCommitmentWorker() = default;

// Does nothing while the thread object is joinable, which includes a thread that has already run
// out; a restart needs Stop first. Running is set before the thread exists, so that a Stop right
// after Start waits for it.
void TDcmCommitmentWorker::Start()
{
    if (Thread.joinable())
        return;
    StopFlag = false;
    Running = true;
    Thread = std::thread([this] {
        // An exception that left the thread function would end the whole process. Here it ends
        // only this worker, and Running is still cleared so that Stop can return.
        try {
            Execute();
        } catch (...) {
        }
        Running = false;
    });
}

// Returns once Execute has returned, which can take as long as the network call or callback in
// hand. It must not be called from the worker's own thread, for example within a callback: Running
// would stay true and the loop would not end.
void TDcmCommitmentWorker::Stop()
{
    StopFlag = true;
    while (Running.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Thread.joinable())
        Thread.join();
}

// Sleeps in slices of at most 20 ms so that a stop is noticed soon: Wait(50) sleeps 20, 20 and 10
// ms. Returns false when the worker is to stop.
bool TDcmCommitmentWorker::Wait(int ms)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (StopFlag.load())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(20, ms - waited)));
    }
    return !StopFlag.load();
}

// ---- Message thread ----

TDcmStorageCommitmentMsgThread::TDcmStorageCommitmentMsgThread(std::function<TDcmNetSettings()> config)
    : Config(std::move(config))
{
}

// Stopped here and not left to the base class, because Execute runs on this class's queues and
// lock, which are gone by the time the base destructor runs.
TDcmStorageCommitmentMsgThread::~TDcmStorageCommitmentMsgThread() { Stop(); }

void TDcmStorageCommitmentMsgThread::AddRequest(const std::string& seriesXml)
{
    std::lock_guard<std::mutex> lock(Lock);
    Requests.push_back(seriesXml);
}

// Called from the message thread itself and from the listener's thread, hence the lock. The report
// stays queued until the cleaner takes it.
void TDcmStorageCommitmentMsgThread::AddReport(const std::string& reportXml)
{
    std::lock_guard<std::mutex> lock(Lock);
    Reports.push_back(reportXml);
}

bool TDcmStorageCommitmentMsgThread::TakeReport(std::string& reportXml)
{
    std::lock_guard<std::mutex> lock(Lock);
    if (Reports.empty())
        return false;
    reportXml = Reports.front();
    Reports.pop_front();
    return true;
}

// Counts only what still waits: the request being sent has already left the queue.
std::size_t TDcmStorageCommitmentMsgThread::PendingRequests() const
{
    std::lock_guard<std::mutex> lock(Lock);
    return Requests.size();
}

// Handles one request at a time, each on a new association. A request is taken out before it is
// tried and is not put back on failure; OnRequestDone tells the outcome.
void TDcmStorageCommitmentMsgThread::Execute()
{
    while (!StopFlag.load()) {
        std::string text;
        {
            // The lock covers only the removal from the queue, so callers of AddRequest do not
            // wait for the network.
            std::lock_guard<std::mutex> lock(Lock);
            if (!Requests.empty()) {
                text = Requests.front();
                Requests.pop_front();
            }
        }
        if (text.empty()) {
            Wait(20);
            continue;
        }
        TDcmCommitSeries series;
        // A text that cannot be read back is dropped without a call of OnRequestDone, since there
        // is no series to name.
        if (!TDcmCommitSeries::FromXml(text, series))
            continue;
        // The settings are asked for anew with each request, so changes take effect from the next
        // one on.
        const TDcmNetSettings config = Config ? Config() : TDcmNetSettings();
        TCommitRequestScu scu;
        scu.setAETitle(config.AETitle.c_str());
        scu.setPeerHostName(series.Node.Host.c_str());
        scu.setPeerPort(static_cast<Uint16>(series.Node.Port));
        scu.setPeerAETitle(series.Node.Title.c_str());
        scu.setACSETimeout(static_cast<Uint32>(config.TimeoutSeconds));
        scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
        scu.setDIMSETimeout(static_cast<Uint32>(config.TimeoutSeconds));
        scu.setConnectionTimeout(config.TimeoutSeconds);
        OFList<OFString> syntaxes;
        syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
        syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
        scu.addPresentationContext(kStorageCommitmentSopClass, syntaxes);
        bool sent = false;
        bool reportHere = false;
        if (scu.initNetwork().good() && scu.negotiateAssociation().good()) {
            const T_ASC_PresentationContextID id = scu.findAnyPresentationContextID(kStorageCommitmentSopClass, "");
            DcmDataset request;
            Uint16 status = 0xFFFF;
            if (id != 0 && BuildCommitRequest(series, request) &&
                scu.RequestCommitment(id, request, config.TimeoutSeconds, status).good() && status == 0) {
                sent = true;
                // The report may follow on this association: wait in one-second
                // slices up to the time-out, leaving at once when stopped.
                for (int waited = 0; waited < config.TimeoutSeconds && !StopFlag.load(); ++waited) {
                    TDcmCommitReport parsed;
                    bool readable = false;
                    std::string refusal;
                    const OFCondition cond = scu.ReceiveReport(parsed, readable, 1, config.TimeoutSeconds, refusal);
                    if (cond.good()) {
                        // An unreadable report also ends the wait, after having been answered with
                        // a failure. The request then counts as sent, with no report received
                        // here.
                        if (readable) {
                            AddReport(parsed.ToXml());
                            reportHere = true;
                        }
                        break;
                    }
                    if (cond != DIMSE_NODATAAVAILABLE)
                        break;  // released, aborted or malformed: the report may come on the commitment port
                }
            }
            if (scu.isConnected())
                scu.releaseAssociation();
        }
        // Called on this worker's thread after the association was released, also when no
        // connection came about. The report flag can be true only if the request was sent, and the
        // report is then already in the queue.
        if (OnRequestDone)
            OnRequestDone(series, sent, reportHere);
    }
}

// ---- Cleaner thread ----

TDcmStorageCommitmentCleanerThread::TDcmStorageCommitmentCleanerThread(TDcmStorageCommitmentMsgThread& messages)
    : Messages(messages)
{
}

TDcmStorageCommitmentCleanerThread::~TDcmStorageCommitmentCleanerThread() { Stop(); }

// Switches only the deletion. While inactive the cleaner still reads reports and marks series
// complete, so those whose delay has passed are deleted on the first pass after switching on.
void TDcmStorageCommitmentCleanerThread::SetActive(bool value)
{
    std::unique_lock<std::shared_mutex> lock(Sync);
    Active = value;
}

bool TDcmStorageCommitmentCleanerThread::IsActive() const
{
    std::shared_lock<std::shared_mutex> lock(Sync);
    return Active;
}

void TDcmStorageCommitmentCleanerThread::AddSeries(const TDcmCommitSeries& series)
{
    std::lock_guard<std::mutex> lock(ListLock);
    Entries.push_back({series, {}, false, {}, false});
}

std::size_t TDcmStorageCommitmentCleanerThread::SeriesCount() const
{
    std::lock_guard<std::mutex> lock(ListLock);
    return Entries.size();
}

// The listener asks this to decide whether to read a report at all. Complete series that only wait
// for their delay do not count.
bool TDcmStorageCommitmentCleanerThread::AwaitsReport() const
{
    std::lock_guard<std::mutex> lock(ListLock);
    return std::any_of(Entries.begin(), Entries.end(), [](const TEntry& entry) { return !entry.Complete; });
}

// Each pass first works through all waiting reports, then deletes what is due, so a report that
// has arrived is counted before the deletion step of the same pass.
void TDcmStorageCommitmentCleanerThread::Execute()
{
    while (!StopFlag.load()) {
        std::string text;
        while (Messages.TakeReport(text)) {
            TDcmCommitReport report;
            if (!TDcmCommitReport::FromXml(text, report))
                continue;
            std::lock_guard<std::mutex> lock(ListLock);
            for (auto& entry : Entries) {
                // The transaction UID is the only link between report and series. A report that
                // matches no entry has no effect and is not kept for later.
                if (entry.Series.TransactionUid != report.TransactionUid)
                    continue;
                // Confirmations add up over several reports of one transaction: with three
                // instances, a report naming two leaves the series open and a later one naming the
                // third completes it.
                entry.Committed.insert(report.Committed.begin(), report.Committed.end());
                // A failure sticks: once an instance was reported failed, the entry cannot become
                // complete through later reports, and so its series is not deleted.
                entry.Failed = entry.Failed || !report.Failed.empty();
                const bool all = std::all_of(
                    entry.Series.Instances.begin(), entry.Series.Instances.end(),
                    [&](const TDcmCommitInstance& i) { return entry.Committed.count(i.SopInstanceUid) > 0; });
                // The last condition keeps the first completion time when a report is repeated;
                // otherwise each repetition would put the deletion off again.
                if (all && !entry.Failed && !entry.Complete) {
                    entry.Complete = true;
                    entry.CompleteAt = std::chrono::steady_clock::now() + Delay;
                }
            }
        }
        if (IsActive()) {
            // The due series are collected and erased under the lock, but the callbacks run after
            // it is released. A callback may therefore use AddSeries or SeriesCount without a
            // deadlock, and each erased entry is announced once.
            std::vector<std::string> due;
            {
                std::lock_guard<std::mutex> lock(ListLock);
                const auto now = std::chrono::steady_clock::now();
                for (auto it = Entries.begin(); it != Entries.end();) {
                    if (it->Complete && it->CompleteAt <= now) {
                        due.push_back(it->Series.SeriesInstanceUid);
                        it = Entries.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            for (const auto& uid : due)
                if (OnDeleteSeries)
                    OnDeleteSeries(uid);
        }
        Wait(20);
    }
}

// ---- Commitment port listener ----

namespace {
// The SCP side of the commitment port: it runs on the listener's thread, answers event reports and
// passes the readable ones to the message thread.
class TCommitmentListenerScp : public DcmSCP {
public:
    // The settings are copied, so later changes do not reach a running listener. The stop flag and
    // the message thread are only referred to and must outlive this object.
    TCommitmentListenerScp(const TDcmNetSettings& config, std::atomic<bool>& stop,
                           TDcmStorageCommitmentMsgThread& messages, std::function<bool()> awaited)
        : Config(config), StopFlag(stop), Messages(messages), Awaited(std::move(awaited))
    {
    }
    ~TCommitmentListenerScp() override
    {
        // Closes the socket only if no network has taken it over; after the hand-over the member
        // is -1.
        if (Listening >= 0)
            ::close(Listening);
    }
    // The socket bound to the configured address that the network takes
    // over before its first accept (the toolkit's own listens everywhere).
    void ListenOn(int socket) { Listening = socket; }

protected:
    OFCondition waitForAssociationRQ(T_ASC_Network* network) override
    {
        // Runs before every association, but the socket is handed over just once. Setting the
        // member to -1 passes the ownership to the network and prevents a second close.
        if (Listening >= 0) {
            AdoptDcmListeningSocket(network, Listening);
            Listening = -1;
        }
        // Every association of the port reads through the command checks.
        if (!Layer) {
            const OFCondition cond = DcmtkCheckCommands(network, Layer);
            if (cond.bad())
                return cond;
        }
        return DcmSCP::waitForAssociationRQ(network);
    }
    // The peer must call exactly the configured title; the comparison is case-sensitive and trims
    // nothing here.
    OFBool checkCalledAETitleAccepted(const OFString& calledAE) override
    {
        return calledAE == OFString(Config.AETitle.c_str());
    }
    // Asked each time the wait for a connection times out, which StartListener sets to one second.
    // This is what lets an idle listener notice the stop flag.
    OFBool stopAfterConnectionTimeout() override { return StopFlag.load(); }
    OFBool stopAfterCurrentAssociation() override { return StopFlag.load(); }
    // A message of the peer that the library throws on ends the association
    // (aborted), not the listener.
    void handleAssociation() override
    {
        const OFCondition cond = GuardedDicomCall([this] {
            DcmSCP::handleAssociation();
            return OFCondition(EC_Normal);
        });
        if (cond.bad())
            abortAssociation();
        // The text is kept until another association ends with a fault, so a later clean one does
        // not erase it. The lock is needed because LastRefusal is called from other threads.
        const std::shared_ptr<const std::string> fault = Layer ? Layer->LastFault() : nullptr;
        if (fault && !fault->empty()) {
            std::lock_guard<std::mutex> lock(RefusalLock);
            Refusal = "a command was refused: " + *fault;
        }
    }
    OFCondition handleIncomingCommand(T_DIMSE_Message* message, const DcmPresentationContextInfo& info) override
    {
        if (message->CommandField == DIMSE_N_EVENT_REPORT_RQ) {
            TDcmCommitReport report;
            bool readable = false;
            std::string refusal;
            // A time-out of zero or less in the settings is replaced by 30 seconds for receiving
            // the data set.
            const int timeout = Config.TimeoutSeconds > 0 ? Config.TimeoutSeconds : 30;
            const OFCondition cond =
                AnswerCommitEventReport(DcmtkAssociationOf(*this), timeout, message->msg.NEventReportRQ,
                                        info.presentationContextID, Awaited && Awaited(), report, readable, refusal);
            // Queued even when sending the answer failed, since the archive's statement was read
            // all the same. The failure is still returned to the library.
            if (readable)
                Messages.AddReport(report.ToXml());
            return cond;
        }
        // Other commands, such as the C-ECHO of the verification context, are left to the
        // library's own handling.
        return DcmSCP::handleIncomingCommand(message, info);
    }

private:
    TDcmNetSettings Config;
    std::atomic<bool>& StopFlag;
    TDcmStorageCommitmentMsgThread& Messages;
    std::function<bool()> Awaited;
    int Listening = -1;
    TDcmtkCheckedLayer* Layer = nullptr;  // the network's

public:
    // Why the last association that ended on a refused command was ended
    // ("" while none was).
    std::string LastRefusal() const
    {
        std::lock_guard<std::mutex> lock(RefusalLock);
        return Refusal;
    }

private:
    mutable std::mutex RefusalLock;
    std::string Refusal;
};
}  // namespace

// Holds everything one running listener needs. The SCP refers to the stop flag and the thread uses
// the SCP, so the flag is declared before both.
struct TDcmStorageCommitment::TListener {
    std::atomic<bool> Stop{false};
    std::unique_ptr<TCommitmentListenerScp> Scp;
    std::thread Thread;
    ~TListener()
    {
        // Setting the flag first makes the accept loop end, and the join then holds back the
        // destruction of the SCP until the thread has left it. Without a started thread there is
        // nothing to wait for.
        Stop = true;
        if (Thread.joinable())
            Thread.join();
    }
};

// The message thread is given the member Config, not the parameter, which has been moved from by
// then. The cleaner takes a reference to the message thread, so the class must declare the three
// members in this order.
TDcmStorageCommitment::TDcmStorageCommitment(std::function<TDcmNetSettings()> config)
    : Config(std::move(config)), MsgThread(std::make_unique<TDcmStorageCommitmentMsgThread>(Config)),
      Cleaner(std::make_unique<TDcmStorageCommitmentCleanerThread>(*MsgThread))
{
    DcmtkQuiet();
    MsgThread->Start();
    Cleaner->Start();
    Cleaner->OnDeleteSeries = [this](const std::string& uid) {
        if (OnDeleteSeries)
            OnDeleteSeries(uid);
    };
}

TDcmStorageCommitment::~TDcmStorageCommitment()
{
    // The listener feeds the message thread: it goes first.
    Auxiliary.reset();
    StopThreads();
}

// Opens the port and starts the accepting thread. On failure it returns false with the reason in
// details, and a listener already held stays in place, as the new one is stored only at the end.
bool TDcmStorageCommitment::StartListener(std::string& details)
{
    const TDcmNetSettings config = Config ? Config() : TDcmNetSettings();
    if (config.CommitmentPort <= 0 || !MsgThread) {
        details = "no commitment port configured";
        return false;
    }
    auto listener = std::make_unique<TListener>();
    // A report is awaited while a series waits for its commitment.
    TDcmStorageCommitmentCleanerThread* cleaner = Cleaner.get();
    // The cleaner is captured as a plain pointer and asked on the listener's thread for each
    // report, so the listener has to end before the cleaner is destroyed.
    listener->Scp = std::make_unique<TCommitmentListenerScp>(
        config, listener->Stop, *MsgThread, [cleaner] { return cleaner && cleaner->AwaitsReport(); });
    // Only the configured address listens; the toolkit's network is made on
    // a port of the kernel's choosing and gives it up for this socket.
    const int socket = OpenDcmListeningSocket(config.StorageScpAddress, config.CommitmentPort, SOMAXCONN, details);
    if (socket < 0)
        return false;
    // From here the SCP owns the socket, so the error return further down needs no close of its
    // own.
    listener->Scp->ListenOn(socket);
    DcmSCPConfig& cfg = listener->Scp->getConfig();
    cfg.setPort(0);
    cfg.setAETitle(config.AETitle.c_str());
    cfg.setRespondWithCalledAETitle(OFFalse);
    cfg.setConnectionBlockingMode(DUL_NOBLOCK);
    cfg.setConnectionTimeout(1);
    cfg.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    cfg.setDIMSETimeout(static_cast<Uint32>(config.TimeoutSeconds));
    cfg.setACSETimeout(static_cast<Uint32>(config.TimeoutSeconds));
    cfg.setHostLookupEnabled(OFFalse);
    OFList<OFString> syntaxes;
    syntaxes.push_back(UID_LittleEndianExplicitTransferSyntax);
    syntaxes.push_back(UID_LittleEndianImplicitTransferSyntax);
    // The archive opens this association as the commitment SCP: we take the SCU role.
    cfg.addPresentationContext(kStorageCommitmentSopClass, syntaxes, ASC_SC_ROLE_SCU);
    // Lets a peer test the port with a C-ECHO.
    cfg.addPresentationContext(UID_VerificationSOPClass, syntaxes);
    const OFCondition cond = listener->Scp->openListenPort();
    if (cond.bad()) {
        details = std::string("listen: ") + cond.text();
        return false;
    }
    // The thread gets the plain pointer because the owning one is moved into the member next; the
    // object itself stays where it is.
    TCommitmentListenerScp* scp = listener->Scp.get();
    listener->Thread = std::thread([scp] { scp->acceptAssociations(); });
    Auxiliary = std::move(listener);
    return true;
}

// Empty when no listener runs as well as when no command was refused.
std::string TDcmStorageCommitment::LastPortRefusal() const
{
    return Auxiliary && Auxiliary->Scp ? Auxiliary->Scp->LastRefusal() : std::string();
}

// Deletion needs both switches: the cleaner is active only while this one and Enabled are true,
// whichever was set last.
void TDcmStorageCommitment::SetSecondSwitch(bool value)
{
    SecondSwitch = value;
    if (Cleaner)
        Cleaner->SetActive(Enabled && SecondSwitch);
}

// Switching off makes CommitSeries refuse new series and halts deletion. Requests already queued
// are still sent, and their reports are still counted.
void TDcmStorageCommitment::SetEnabled(bool value)
{
    if (value == Enabled)
        return;
    Enabled = value;
    if (Cleaner)
        Cleaner->SetActive(Enabled && SecondSwitch);
}

// The delay is added at the moment a series completes, so series already complete keep the time
// they were given.
void TDcmStorageCommitment::SetDeleteDelay(std::chrono::milliseconds delay)
{
    if (Cleaner)
        Cleaner->Delay = delay;
}

// A true result means that the series was queued, not that the archive has accepted it. A series
// without instances is refused: with nothing to confirm, any report of its transaction would count
// as complete.
bool TDcmStorageCommitment::CommitSeries(const TDcmCommitSeries& series)
{
    if (!Enabled || !MsgThread || !Cleaner || series.Instances.empty())
        return false;
    // Entered before the request is queued, because a fast report would otherwise find no entry
    // and be lost, or be refused by the listener as not awaited.
    Cleaner->AddSeries(series);
    MsgThread->AddRequest(series.ToXml());
    return true;
}

// Both threads are stopped before either object that the other needs is destroyed: the cleaner
// reads from the message thread, so that one is stopped first but freed last. A second call finds
// both pointers empty and returns true; CommitSeries returns false from then on.
bool TDcmStorageCommitment::StopThreads()
{
    if (MsgThread) {
        MsgThread->Stop();
    }
    if (Cleaner) {
        Cleaner->Stop();
        Cleaner.reset();
    }
    MsgThread.reset();
    return !MsgThread && !Cleaner;
}
