/*
 * Scans a folder on a worker thread and answers queries from the record tree the scan leaves in
 * Root. StartInit starts the scan or takes over one begun by StartInitAhead; the worker's end
 * posts a tick to the main thread, where TimerTick takes the tree and calls OnInitialized. There
 * is no tree before the first tick, so code that uses Root tests it. Queries that are given a
 * record find its tree node through NodeOf, and Guarded turns their exceptions into an OnError
 * call and a false result.
 */
#include "database/RQLiteDatabase.h"

#include "coretal/WorkerPool.h"

#include <algorithm>
#include <thread>

#include <unistd.h>

#include <climits>

#include "coretal/Exceptions.h"
#include "coretal/MessageSink.h"
#include "database/LiteDatabaseRecords.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageStorage.h"
#include "settings/MainThreadInvoker.h"
#include "settings/SystemUtils.h"

namespace {

std::string WithTrailingDelimiter(const std::string& folder)
{
    // "/data" becomes "/data/". An empty folder stays empty, since a lone "/" would name the root
    // of the file system.
    if (!folder.empty() && folder.back() != '/') {
        return folder + "/";
    }
    return folder;
}

std::string ProgramFolder()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return std::string();
    }
    // readlink does not end the text with a null character, so the length has to bound the string.
    // A program at "/opt/app/viewer" gives "/opt/app/", with the delimiter kept.
    std::string path(buffer, static_cast<std::size_t>(length));
    return path.substr(0, path.find_last_of('/') + 1);
}

}  // namespace

TRQLiteDatabase::TRQLiteDatabase() : DatabaseFolder(ProgramFolder()) {}

// Alive is cleared first, so that a tick still waiting in the main thread's queue finds the flag
// down or gone and does not call into the destroyed object.
TRQLiteDatabase::~TRQLiteDatabase()
{
    *Alive = false;
    // The scan is told to stop before it is waited for; otherwise closing could last as long as
    // the rest of the scan.
    TerminateInit();
    WaitForInitThread();
    // The read ahead holds plain pointers to images of the tree, so it has to go before Root.
    ReadAhead.reset();
    Root.reset();
}

void TRQLiteDatabase::ReadAheadSeries(const std::vector<std::string>& SeriesGuids)
{
    // On one processor a read ahead only takes turns with the thread that
    // uses the images, and each pushes the other's data out of the caches:
    // the loads read their files themselves, one after another.
    if (UsableProcessorCount() < 2) {
        ReadAhead.reset();
        return;
    }
    std::vector<TRQLiteDBImage*> images;
    for (const std::string& guid : SeriesGuids) {
        TRQLiteDBSeries* node = nullptr;
        // A series the tree does not know is passed over, and the others are still read ahead.
        if (!Root || !Root->FindSeriesByGuid(guid, node) || !node) {
            continue;
        }
        for (int k = 0; k < node->GetImageCount(); ++k) {
            TRQLiteDBImage* image = node->GetImage(k);
            if (image && !image->GetFileName().empty()) {
                images.push_back(image);
            }
        }
    }
    // Asked again for the same files before any was taken (a window asks
    // for what its opener asked for before making it), the reads go on.
    if (ReadAhead && ReadAhead->IsUntakenFor(images)) {
        return;
    }
    // The old read ahead ends before a new one is made, so the two do not run side by side. It
    // also ends when the new request has no files.
    ReadAhead.reset();
    if (images.empty()) {
        return;
    }
    // A positive ReadAheadThreads is used as it is. Otherwise the shared pool's size counts, up to
    // eight: a pool of 16 gives 8 threads, a pool of 4 gives 4.
    const unsigned threads = ReadAheadThreads > 0 ? ReadAheadThreads : std::min(8u, TWorkerPool::Shared().Size());
    ReadAhead = std::make_unique<TRQLiteReadAhead>(std::move(images), threads);
}

// A change is ignored without notice once StartInit has been called. A scan started ahead leaves
// both flags down, so the folder can still change then, and StartInit notices the difference and
// scans again. The same holds for the mask and the recursion.
void TRQLiteDatabase::SetDatabaseFolder(const std::string& folder)
{
    if (folder != DatabaseFolder && !Initializing && !Initialized) {
        DatabaseFolder = WithTrailingDelimiter(folder);
    }
}

void TRQLiteDatabase::SetFileMask(const std::string& mask)
{
    if (mask != FileMask && !Initializing && !Initialized) {
        FileMask = mask;
    }
}

void TRQLiteDatabase::SetRecursive(bool recursive)
{
    if (recursive != Recursive && !Initializing && !Initialized) {
        Recursive = recursive;
    }
}

int TRQLiteDatabase::GetPatientCount() const { return Initialized && Root ? Root->GetPatientCount() : 0; }

// The settings are copied into the worker and both handlers are set before Resume, because the
// scan runs from there on. StartInit later compares these copies with the current settings.
void TRQLiteDatabase::MakeInitThread()
{
    if (EndingThread) {
        // The previous scan's freeing goes before the next scan.
        EndingThread->WaitFor();
        EndingThread.reset();
    }
    InitThread = std::make_unique<TRQLiteDBInitThread>();
    InitThread->Folder = DatabaseFolder;
    InitThread->Mask = FileMask;
    InitThread->Recursive = Recursive;
    InitThread->OnProgress = [this](TRQLiteDBInitThread*, int percent) {
        // While the scan runs ahead nobody has asked for it yet, so only the latest percentage is
        // kept, and below only the fact that it ended. StartInit passes both on.
        if (Ahead) {
            AheadProgress = percent;
            return;
        }
        if (OnProgress) {
            OnProgress(this, percent);
        }
    };
    InitThread->OnFinished = [this](TRQLiteDBInitThread*) {
        if (Ahead) {
            AheadFinished = true;
            return;
        }
        ArmTimerTick();
    };
    InitThread->Resume();
}

void TRQLiteDatabase::ArmTimerTick()
{
    // Runs while the worker waits in its hand-off: only arm the tick, which
    // takes the tree once the worker has left.
    TimerEnabled = true;
    // The posted call may run after this object is gone, so it holds only a weak reference to the
    // flag and tests it before touching a member. TimerEnabled is tested as well, so a tick that
    // has already been handled does not run twice.
    std::weak_ptr<bool> alive = Alive;
    GetMainThreadInvoker().Post([this, alive] {
        if (auto flag = alive.lock(); flag && *flag && TimerEnabled) {
            TimerTick();
        }
    });
}

// Begins the scan before it is asked for, without calling any event handler. Initializing stays
// false, so the settings remain open to change. A failure to start is not reported.
void TRQLiteDatabase::StartInitAhead()
{
    if (InitThread || Initializing || Initialized) {
        return;
    }
    Ahead = true;
    AheadProgress = -1;
    AheadFinished = false;
    try {
        MakeInitThread();
    } catch (...) {
        // StartInit tries again.
        InitThread.reset();
        Ahead = false;
    }
}

// Takes over a scan started ahead with the same settings, replaces one whose settings differ, or
// starts a new one. False means only that a scan asked for earlier is still under way. After a
// finished scan InitThread is empty, so another call scans again.
bool TRQLiteDatabase::StartInit()
{
    if (InitThread && Ahead &&
        (InitThread->Folder != DatabaseFolder || InitThread->Mask != FileMask || InitThread->Recursive != Recursive)) {
        // Started ahead for what is no longer asked for.
        InitThread->Terminate();
        InitThread->WaitFor();
        InitThread.reset();
        Ahead = false;
        AheadProgress = -1;
        AheadFinished = false;
    }
    if (InitThread && !Ahead) {
        return false;
    }
    Initializing = true;
    if (InitThread) {
        // From here on the handlers set in MakeInitThread pass reports on instead of keeping them.
        Ahead = false;
    } else {
        MakeInitThread();
    }
    if (OnInitStart) {
        OnInitStart(this);
    }
    // What the scan reported before, in its order: its progress, then its end.
    if (AheadProgress >= 0) {
        // The kept percentage is cleared before the handler runs, so it is not reported a second
        // time. The value -1 stands for no report, which is why 0 still counts as one.
        const int percent = AheadProgress;
        AheadProgress = -1;
        if (OnProgress) {
            OnProgress(this, percent);
        }
    }
    if (AheadFinished) {
        AheadFinished = false;
        ArmTimerTick();
    }
    return true;
}

// Ends the initialisation in the thread the tick was posted to. The flags are set before
// OnInitialized is called, so that its handler can already use the database: GetPatientCount, for
// one, answers 0 until Initialized is set.
void TRQLiteDatabase::TimerTick()
{
    TimerEnabled = false;
    if (InitThread) {
        // The tree is taken as soon as it is there: the scan's thread then
        // frees what it read while the program goes on (WaitForInitThread
        // waits for it).
        InitThread->WaitForTree();
        InitThread->TakeRoot(Root);
        // The problems are fetched before the move, which leaves InitThread empty. That in turn
        // lets StartInit begin another scan while the old worker is still freeing its data.
        ScanProblems = InitThread->GetProblems();
        EndingThread = std::move(InitThread);
    }
    Initializing = false;
    Initialized = true;
    if (OnInitialized) {
        OnInitialized(this);
    }
}

void TRQLiteDatabase::TerminateInit()
{
    if (InitThread) {
        // This neither waits for the worker nor drops it; WaitForInitThread does both.
        InitThread->Terminate();
    }
}

// Waits for a worker that is still scanning and for one that is only freeing its data. A tree not
// yet taken is dropped with its worker, since only TimerTick moves a tree into Root.
void TRQLiteDatabase::WaitForInitThread()
{
    if (InitThread) {
        InitThread->WaitFor();
        InitThread.reset();
    }
    if (EndingThread) {
        EndingThread->WaitFor();
        EndingThread.reset();
    }
    Initializing = false;
}

void TRQLiteDatabase::DoError(TRQError& error)
{
    // Without a handler the error goes no further, and the caller sees just the false result.
    if (OnError) {
        OnError(this, error);
    }
}

void TRQLiteDatabase::Refuse(const char* operation)
{
    ShowUserMessage(eUserMessageKind::Error,
                    std::string("This function has not been implemented yet: ") + "TRQLiteDatabase::" + operation);
}

// Runs the work and returns its answer. A false result can therefore mean that the work said no or
// that it threw; only the second reaches OnError. The operation name goes into the error, so each
// caller passes its own.
template <class TWork>
bool TRQLiteDatabase::Guarded(const char* operation, TWork work)
{
    const char* component = "TRQLiteDatabase";
    try {
        return work();
    } catch (const eExcptAnyWithDescStack& e) {
        TRQError error(e, 2, component, operation, "", false);
        DoError(error);
    } catch (const std::exception& e) {
        TRQError error(e, 2, component, operation, "", false);
        DoError(error);
    } catch (...) {
        TRQError error("Unknown exception.", 2, component, operation, "", false);
        DoError(error);
    }
    return false;
}

namespace {

// A served operation given a record this database did not make reports it.
template <class TNode>
TNode* Require(TNode* node)
{
    // The exception is meant for Guarded, so Require belongs inside the work given to it.
    if (!node) {
        throw eExcptAny("The record was not made by this database.");
    }
    return node;
}

}  // namespace

TRQLiteDBPatient* TRQLiteDatabase::NodeOf(const CSafePtr<CPatient>& patient) const
{
    // The cast gives null for an empty pointer and for a record of another class alike, so null
    // means that the record has no node in this tree. Callers pass the result to Require.
    auto* record = dynamic_cast<CRQLiteDBPatient*>(patient.Get());
    return record ? record->GetNode() : nullptr;
}

TRQLiteDBStudy* TRQLiteDatabase::NodeOf(const CSafePtr<CStudy>& study) const
{
    auto* record = dynamic_cast<CRQLiteDBStudy*>(study.Get());
    return record ? record->GetNode() : nullptr;
}

TRQProgressEvent TRQLiteDatabase::GetOnProgress() { return OnProgress; }
void TRQLiteDatabase::SetOnProgress(TRQProgressEvent Handler) { OnProgress = std::move(Handler); }
TRQNotifyEvent TRQLiteDatabase::GetOnBusyStart() { return OnBusyStart; }
void TRQLiteDatabase::SetOnBusyStart(TRQNotifyEvent Handler) { OnBusyStart = std::move(Handler); }
TRQNotifyEvent TRQLiteDatabase::GetOnBusyEnd() { return OnBusyEnd; }
void TRQLiteDatabase::SetOnBusyEnd(TRQNotifyEvent Handler) { OnBusyEnd = std::move(Handler); }
TRQErrorEvent TRQLiteDatabase::GetOnError() { return OnError; }
void TRQLiteDatabase::SetOnError(TRQErrorEvent Handler) { OnError = std::move(Handler); }

bool TRQLiteDatabase::GetDatabaseFolder(std::string& Folder)
{
    Folder = DatabaseFolder;
    return true;
}

bool TRQLiteDatabase::GetDatabaseFreeSpace(std::int64_t& MegaBytes)
{
    std::uint32_t freeForCaller = 0, total = 0, totalFree = 0;
    if (!GetDiskSpace(DatabaseFolder, freeForCaller, total, totalFree)) {
        // Cleared on failure, so the caller does not go on with an older figure.
        MegaBytes = 0;
        return false;
    }
    // This is the total free space, not the figure for the caller, which can be smaller.
    MegaBytes = static_cast<std::int64_t>(totalFree);
    return true;
}

bool TRQLiteDatabase::GetPatientList(std::list<CSafePtr<CPatient>>& Patients, bool& Flag,
                                     TRQPatientSearchCriteria Criteria)
{
    Flag = false;
    Patients.clear();
    // These texts get an asterisk at their end: "Lee" becomes "Lee*". One that already has an
    // asterisk anywhere, such as "*ee", is left as typed, and an empty one stays empty instead of
    // turning into a lone "*". Criteria is a copy, so the caller's texts do not change.
    for (int index : {0, 1, 2, 5, 6, 10}) {
        std::string& text = Criteria.Texts[index];
        if (!text.empty() && text.find('*') == std::string::npos) {
            text += '*';
        }
    }
    // Without a tree the search succeeds with an empty list, so true does not mean that the scan
    // is done.
    return Root ? Root->SearchPatients(Patients, Criteria.Texts) : true;
}

bool TRQLiteDatabase::GetPatientList(std::list<CSafePtr<CPatient>>& Patients)
{
    Patients.clear();
    const std::string criteria[14];
    return Root ? Root->SearchPatients(Patients, criteria) : true;
}

bool TRQLiteDatabase::PatientHasImages(CSafePtr<CPatient> Arg0)
{
    return Guarded("PatientHasImages", [&] {
        TRQLiteDBPatient* node = Require(NodeOf(Arg0));
        // Only the counts in the tree are asked; no image is opened.
        return node->GetSeriesCount() > 0 || node->GetFMSCount() > 0;
    });
}

bool TRQLiteDatabase::GetSeriesByGuid(std::string SeriesGuid, CSafePtr<CImageSeries>& Arg1)
{
    // Emptied first, so a GUID that is not found does not leave the caller with the series of an
    // earlier call. The result tells whether a record was made, not just whether a node was found.
    Arg1.Reset();
    TRQLiteDBSeries* node = nullptr;
    if (Root && Root->FindSeriesByGuid(SeriesGuid, node)) {
        node->CreateRecord(Arg1);
    }
    return Arg1.Get() != nullptr;
}

bool TRQLiteDatabase::GetSeries(std::list<CSafePtr<CImageSeries>>& Arg0, CSafePtr<CPatient> Arg1, bool)
{
    // Cleared outside the guarded work, so the list loses its old entries even when the patient is
    // refused. The other list queries do the same.
    Arg0.clear();
    return Guarded("GetSeries", [&] {
        TRQLiteDBPatient* node = NodeOf(Arg1);
        return Require(node)->GetSeries(Arg0);
    });
}

bool TRQLiteDatabase::GetSeries(std::string ImageType, std::list<CSafePtr<CImageSeries>>& Arg1,
                                CSafePtr<CPatient> Arg2)
{
    Arg1.clear();
    return Guarded("GetSeries", [&] {
        TRQLiteDBPatient* node = NodeOf(Arg2);
        return Require(node)->GetSeriesOfModality(TextToImageType(ImageType), Arg1);
    });
}

bool TRQLiteDatabase::GetSeries(std::list<CSafePtr<CImageSeries>>& Arg0, CSafePtr<CStudy> Arg1, bool, bool)
{
    Arg0.clear();
    return Guarded("GetSeries", [&] {
        TRQLiteDBStudy* node = NodeOf(Arg1);
        return Require(node)->GetSeries(Arg0);
    });
}

bool TRQLiteDatabase::ReleaseImages(CSafePtr<CImageSeries> Arg0)
{
    return Guarded("ReleaseImages", [&] {
        auto* series = dynamic_cast<CRQLiteDBSeries*>(Arg0.Get());
        if (!series) {
            // A series of another kind gives a plain false here, without the error report that
            // Require would cause.
            return false;
        }
        series->ReleaseImages();
        return true;
    });
}

bool TRQLiteDatabase::GetFMS(std::list<CSafePtr<CFMSeries>>& Arg0, CSafePtr<CPatient> Arg1)
{
    Arg0.clear();
    return Guarded("GetFMS", [&] {
        TRQLiteDBPatient* node = NodeOf(Arg1);
        return Require(node)->GetFMS(Arg0);
    });
}

bool TRQLiteDatabase::GetStudies(std::list<CSafePtr<CStudy>>& Arg0, CSafePtr<CPatient> Arg1)
{
    Arg0.clear();
    return Guarded("GetStudies", [&] {
        TRQLiteDBPatient* node = NodeOf(Arg1);
        return Require(node)->GetStudies(Arg0);
    });
}

bool TRQLiteDatabase::RefreshStudies(std::list<CSafePtr<CStudy>> Arg0)
{
    bool result = true;
    for (const CSafePtr<CStudy>& study : Arg0) {
        // RefreshStudy stands on the left of && so that it runs for each study even after one has
        // failed. Results of true, false, true make three calls and return false.
        result = RefreshStudy(study) && result;
    }
    return result;
}

// Derives the study's status from its images. No series gives "waiting", one image not stored
// gives "captured", all stored gives "stored", and all stored and committed gives "verified". Two
// stored images with commitment 2 and 0 thus give "stored".
bool TRQLiteDatabase::UpdateStudyStatus(CSafePtr<CStudy> Arg0)
{
    return Guarded("UpdateStudyStatus", [&] {
        std::list<CSafePtr<CImageSeries>> list;
        if (!GetSeries(list, Arg0, true, true)) {
            return false;
        }
        Require(NodeOf(Arg0));
        const std::string old = Arg0->GetValue("status");
        std::string status = "waiting";
        if (!list.empty()) {
            bool allStored = true;
            bool allVerified = true;
            // The first image that is not stored settles the status as "captured", so both loops
            // stop there. allVerified may then be incomplete, but it is not looked at in that
            // case.
            for (auto series = list.begin(); series != list.end() && allStored; ++series) {
                const unsigned count = (*series)->GetImageCount();
                for (unsigned i = 0; i < count && allStored; ++i) {
                    CSafePtr<CXmlTreeNode> info;
                    try {
                        info = (*series)->GetImageInfo(i);
                    } catch (...) {
                        // An image whose information cannot be read is left out of the judgement
                        // and does not make the whole update fail. Images without information or
                        // marked as non-existing are passed over in the same way.
                        continue;
                    }
                    if (!info.Get() || IsNonExistingImage(info)) {
                        continue;
                    }
                    if (GetStoreStatus(info) != 1) {
                        allStored = false;
                    }
                    if (GetCommitmentStatus(info) != 2) {
                        allVerified = false;
                    }
                }
            }
            status = !allStored ? "captured" : (allVerified ? "verified" : "stored");
        }
        // The value is written only when it differs, so an unchanged study is left untouched.
        if (status != old) {
            Arg0->SetValue("status", status);
        }
        return true;
    });
}

bool TRQLiteDatabase::GetVTStudy(std::string VTStudyGuid, CSafePtr<CVTStudy>& Arg1)
{
    Arg1.Reset();
    TRQLiteDBVTStudy* node = nullptr;
    if (Root && Root->FindOrAddVTStudy(VTStudyGuid, false, node)) {
        node->CreateRecord(Arg1);
    }
    return Arg1.Get() != nullptr;
}

bool TRQLiteDatabase::GetVTStudyGuidsForSeries(std::string SeriesGuid, std::vector<CGuid>& Arg1)
{
    Arg1.clear();
    std::vector<TRQLiteDBVTStudy*> studies;
    if (Root) {
        Root->GetVTStudiesOfSeries(SeriesGuid, studies);
    }
    for (TRQLiteDBVTStudy* study : studies) {
        Arg1.push_back(CGuid(study->GetGuid()));
    }
    // False covers both a series without such studies and a missing tree.
    return !Arg1.empty();
}

bool TRQLiteDatabase::GetVTStudyGuidsForSeries(std::string SeriesGuid, std::vector<std::string>* Guids)
{
    // A null target is refused before anything is looked up. Otherwise the target is cleared and
    // stays empty when the other overload finds nothing.
    if (Guids == nullptr) {
        return false;
    }
    Guids->clear();
    std::vector<CGuid> guids;
    const bool result = GetVTStudyGuidsForSeries(SeriesGuid, guids);
    if (result) {
        for (const CGuid& guid : guids) {
            Guids->push_back(guid.GetString());
        }
    }
    return result;
}

// Builds a fixed document without asking the tree, so it works before any scan and always
// succeeds. The minimum counts are 0 and the maximum counts 100.
bool TRQLiteDatabase::GetSeriesRecoValidation(CSafePtr<CXmlTreeNode>& Validation)
{
    Validation = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("series_reco_validation"));
    for (const char* size : {"5", "7", "9", "11"}) {
        // The attribute travels inside the name text, as in min_image_count series_size="5", so
        // the four entries differ only by their size.
        Validation->AddChildWithValue(std::string("min_image_count series_size=\"") + size + "\"", "0");
    }
    Validation->AddChildWithValue("proj_fiducial_min_count", "0");
    Validation->AddChildWithValue("proj_fiducial_max_count", "100");
    Validation->AddChildWithValue("pan_fiducial_min_count", "0");
    Validation->AddChildWithValue("pan_fiducial_max_count", "100");
    return true;
}
