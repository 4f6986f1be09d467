/*
 * Receives DICOM objects through a local storage SCP, passes its notifications to subscribed
 * listeners, and runs study queries and moves against the configured node. SCP callbacks enter
 * Notify, which copies the listener list and calls the copies; a front end subscribes with its own
 * address as key and turns messages into its message event. Execute renews that subscription
 * before it calls the control. NotifyLock spans a whole notification, while Lock guards the SCP
 * pointer and the list; where both are held, NotifyLock comes first.
 */
#include "dicomnet/DcmQR.h"

#include <algorithm>
#include <thread>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "dcmtk/dcmdata/dcdatset.h"

#include "coretal/XmlTreeNode.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomnet/DcmNetTask.h"
#include "image/dicom/DicomTransferSyntaxName.h"

TDcmStorageScpService::TDcmStorageScpService(std::function<TDcmNetSettings()> config) : Config(std::move(config)) {}

TDcmStorageScpService::~TDcmStorageScpService() { Stop(); }

bool TDcmStorageScpService::Apply(std::string& details)
{
    // The old SCP goes first, so new settings can listen on the same port. A port of 0 or less
    // then returns true with nothing running.
    Stop();
    const TDcmNetSettings config = Config ? Config() : TDcmNetSettings();
    if (config.StorageScpPort <= 0)
        return true;
    auto scp = std::make_unique<TDcmtkStorageScp>(config);
    // The callbacks hold this, which is why the destructor stops the SCP before the members go.
    scp->OnReceived = [this](const TDcmtkStorageScp::TReceived& received) {
        Notify("Image received: " + received.SopInstanceUid + " from " + received.CallingTitle + " in " +
                   TransferSyntaxDisplayName(received.TransferSyntax),
               false);
    };
    scp->OnError = [this](const std::string& message, const std::string& text) { Notify(message + " " + text, true); };
    scp->OnLog = [this](const std::string& message) { Notify(message, false); };
    if (!scp->Start(details))
        return false;
    std::lock_guard<std::mutex> lock(Lock);
    Scp = std::move(scp);
    return true;
}

void TDcmStorageScpService::Stop()
{
    // The pointer is taken out under Lock but stopped outside it: a callback arriving meanwhile
    // needs Lock in Notify and would otherwise be held up until the stop returned.
    std::unique_ptr<TDcmtkStorageScp> scp;
    {
        std::lock_guard<std::mutex> lock(Lock);
        scp = std::move(Scp);
    }
    if (scp)
        scp->Stop();
}

bool TDcmStorageScpService::IsRunning() const
{
    std::lock_guard<std::mutex> lock(Lock);
    return Scp && Scp->IsRunning();
}

bool TDcmStorageScpService::Subscribe(void* owner, TListener listener)
{
    // Asked before Lock is taken, because IsRunning locks the same non-recursive mutex.
    if (!IsRunning())
        return false;
    std::lock_guard<std::mutex> lock(Lock);
    for (auto& entry : Listeners)
        if (entry.first == owner) {
            // One entry per owner: a second subscription replaces the listener, so repeated
            // Execute calls do not double the messages.
            entry.second = std::move(listener);
            return true;
        }
    Listeners.emplace_back(owner, std::move(listener));
    return true;
}

bool TDcmStorageScpService::Unsubscribe(void* owner)
{
    // The listener goes whether the SCP runs or not: its owner may be gone
    // by the time the SCP is started again.
    const bool running = IsRunning();
    {
        std::lock_guard<std::mutex> lock(Lock);
        Listeners.erase(std::remove_if(Listeners.begin(), Listeners.end(),
                                       [owner](const auto& entry) { return entry.first == owner; }),
                        Listeners.end());
    }
    // A notification that took the listener before it went ends before its
    // owner may go (a listener that unsubscribes itself does not wait for
    // its own call).
    if (NotifyingThread.load() != std::this_thread::get_id()) {
        // Taking NotifyLock and dropping it at once is the whole wait, as Notify holds it through
        // its calls. Lock is already released here; keeping it would deadlock with a Notify that
        // holds NotifyLock and wants Lock.
        std::lock_guard<std::mutex> waitForCall(NotifyLock);
    }
    return running;
}

std::size_t TDcmStorageScpService::GetSubscriberCount() const
{
    std::lock_guard<std::mutex> lock(Lock);
    return Listeners.size();
}

void TDcmStorageScpService::Notify(const std::string& message, bool isError)
{
    // One notification at a time, so that Unsubscribe can wait for it.
    std::lock_guard<std::mutex> notifying(NotifyLock);
    NotifyingThread = std::this_thread::get_id();
    // Listeners are called from a copy with Lock free, so one may subscribe or unsubscribe from
    // inside its call.
    std::vector<TListener> listeners;
    {
        std::lock_guard<std::mutex> lock(Lock);
        for (const auto& entry : Listeners)
            listeners.push_back(entry.second);
    }
    for (const auto& listener : listeners)
        listener(message, isError);
    NotifyingThread = std::thread::id();
}

TDcmQR::TDcmQR(std::unique_ptr<IDcmQRControl> control, TDcmStorageScpService* scp)
    : Control(std::move(control)), Scp(scp)
{
}

TDcmQR::~TDcmQR()
{
    // The listener captures this, so it must be gone, and a call in progress on another thread
    // finished, before the members are destroyed.
    UnregisterFromStorageScp();
    Results.clear();
}

bool TDcmQR::RegisterWithStorageScp()
{
    if (!Scp)
        return false;
    return Scp->Subscribe(this, [this](const std::string& message, bool isError) {
        if ((isError || ShowAllStoreScpMessages) && OnMessage)
            OnMessage(this, message, isError ? 0x000000FFu : 0x00000000u);
    });
}

bool TDcmQR::UnregisterFromStorageScp() { return Scp ? Scp->Unsubscribe(this) : false; }

bool TDcmQR::Execute(const std::string& text1, const std::string& text2)
{
    // The result is ignored: the control is called without a running SCP too, and a service
    // started since the last call is picked up here.
    RegisterWithStorageScp();
    ClearResults();
    if (!Control)
        return false;
    Busy = true;
    bool result = false;
    try {
        // One filled text is enough for Member2: an empty first text with "DOE" as the second goes
        // there, two empty texts go to Member1. A return of 1 is success; an exception counts as
        // failure, and Busy is reset either way.
        if (!text1.empty() || !text2.empty())
            result = Control->Member2(text1, text2) == 1;
        else
            result = Control->Member1() == 1;
    } catch (...) {
        result = false;
    }
    Busy = false;
    return result;
}

TDcmtkQRControl::TDcmtkQRControl(std::function<TDcmNetSettings()> config) : Config(std::move(config)) {}

bool TDcmtkQRControl::FindStudies(const std::string& patientId, const std::string& patientName,
                                  std::vector<TDcmQRStudy>& studies, std::string& details, bool* stoppedAtBound)
{
    studies.clear();
    if (stoppedAtBound)
        *stoppedAtBound = false;
    // The task captures copies of these shared pointers, so a query that runs on after a cancel
    // writes to storage that is still alive.
    auto stopped = std::make_shared<bool>(false);
    const TDcmNetSettings config = Config();
    auto answers = std::make_shared<std::vector<std::string>>();
    auto error = std::make_shared<std::string>();
    const auto outcome = TDcmNetTask::Execute(
        "Query", [config, patientId, patientName, answers, error, stopped](const std::atomic<bool>& cancelled) {
            DcmDataset query;
            query.putAndInsertString(DCM_QueryRetrieveLevel, "STUDY");
            query.putAndInsertString(DCM_PatientID, patientId.c_str());
            query.putAndInsertString(DCM_PatientName, patientName.c_str());
            // C-FIND answers carry the attributes the query names, so the query must cover what
            // the rows below read.
            query.putAndInsertString(DCM_StudyInstanceUID, "");
            query.putAndInsertString(DCM_StudyDate, "");
            query.putAndInsertString(DCM_StudyDescription, "");
            const TDcmNetStatus status =
                DcmtkFind(config, config.QueryRetrieveNode, UID_FINDStudyRootQueryRetrieveInformationModel, query,
                          *answers, &cancelled, stopped.get());
            *error = status.Details;
            return status.Ok;
        });
    // A cancelled query still writes its answers: they are left to it.
    details = outcome == TDcmNetTask::eOutcome::Cancelled ? std::string() : *error;
    if (outcome != TDcmNetTask::eOutcome::Succeeded)
        return false;
    // An answer is a row only when its data set XML reads back whole.
    for (const std::string& xml : *answers) {
        tXmlTreeNodePtr root(new CXmlTreeNode);
        if (!root->ParseXml(xml)) {
            // One unreadable answer fails the whole query: with three answers and the second
            // broken, the list comes back empty, not one row long.
            studies.clear();
            details = "C-FIND: an answer could not be read";
            return false;
        }
        TDcmXmlInfo data(root);
        studies.push_back({data.GetTagValue({0x0020, 0x000D}), data.GetTagValue({0x0010, 0x0020}),
                           data.GetTagValue({0x0010, 0x0010}), data.GetTagValue({0x0008, 0x0020}),
                           data.GetTagValue({0x0008, 0x1030})});
    }
    if (stoppedAtBound)
        *stoppedAtBound = *stopped;
    return true;
}

bool TDcmtkQRControl::RetrieveStudy(const std::string& studyInstanceUid, int& completed, std::string& details)
{
    const TDcmNetSettings config = Config();
    auto count = std::make_shared<int>(0);
    auto error = std::make_shared<std::string>();
    const auto outcome = TDcmNetTask::Execute(
        "Retrieve", [config, studyInstanceUid, count, error](const std::atomic<bool>& cancelled) {
            DcmDataset query;
            query.putAndInsertString(DCM_QueryRetrieveLevel, "STUDY");
            query.putAndInsertString(DCM_StudyInstanceUID, studyInstanceUid.c_str());
            // Our own title is the move destination, so the objects travel over separate
            // associations; this call brings back just the count and the status.
            const TDcmNetStatus status =
                DcmtkMove(config, config.QueryRetrieveNode, UID_MOVEStudyRootQueryRetrieveInformationModel,
                          config.AETitle, query, *count, &cancelled);
            *error = status.Details;
            return status.Ok;
        });
    // A cancelled move still counts and writes: its outputs are left to it.
    if (outcome == TDcmNetTask::eOutcome::Cancelled) {
        completed = 0;
        details.clear();
        return false;
    }
    // Copied on failure as well, so a move that broke off still reports its count.
    completed = *count;
    details = *error;
    return outcome == TDcmNetTask::eOutcome::Succeeded;
}
