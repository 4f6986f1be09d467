/*
 * Runs a worker thread that tests a list of files and writes a DICOMDIR from the accepted ones,
 * and loads existing DICOMDIR files. Start raises flags and wakes Loop, which runs Execute:
 * FilterFiles first, then CreateDicomDir on what is left, with events handed to the main thread
 * through the invoker. Lock guards the texts, the file list and the progress value, atomic flags
 * steer the run, and WakeMutex guards the wake request. On the reading side ReadDicomDirFile
 * checks the file and orders its records; the tree and record loaders build on it, and the XML
 * loader writes out the tree.
 */
#include "dicomdir/DcmDirProcessor.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <filesystem>
#include <sstream>

#include "coretal/Trace.h"
#include "dicomdir/DcmDirLinks.h"
#include "image/dicom/DicomDatasetXml.h"
#include "image/dicom/DicomLibraryCall.h"
#include "image/dicom/DicomProbe.h"
#include "settings/Translator.h"

namespace fs = std::filesystem;

TDcmDirProcessor::TDcmDirProcessor(std::shared_ptr<IRQMainThreadInvoker> invoker) : Invoker(std::move(invoker))
{
    // Started in the body, when the members Loop uses are already initialized. The thread then
    // sleeps until Start or the destructor wakes it.
    Thread = std::thread([this] { Loop(); });
}

TDcmDirProcessor::~TDcmDirProcessor()
{
    // Set before the wake, since Loop tests it as soon as it wakes and would otherwise go back to
    // waiting.
    Terminated = true;
    {
        // The flag changes under the mutex so that the worker cannot test it, find it false and
        // fall asleep just after the notification has gone by.
        std::lock_guard<std::mutex> guard(WakeMutex);
        WakeRequested = true;
    }
    Wake.notify_all();
    // The worker may be waiting for one of its events on the main thread.
    if (Invoker && Invoker->IsMainThread())
        Invoker->WaitServing([this] { return Finished.load(); });
    if (Thread.joinable())
        Thread.join();
}

void TDcmDirProcessor::SetSourceFiles(const std::string& text)
{
    std::unique_lock<std::shared_mutex> guard(Lock);
    SourceFiles = text;
}

void TDcmDirProcessor::SetDicomDirFileName(const std::string& fileName)
{
    std::unique_lock<std::shared_mutex> guard(Lock);
    DicomDirFileName = fileName;
}

bool TDcmDirProcessor::Start()
{
    // A run that is still going (also one marked unwanted by Stop) keeps the
    // thread: a new run would be lost, so it is refused.
    if (Running.load() || Terminated.load())
        return false;
    // Both flags must be set before the wake: Loop calls Execute only when Running is true, and
    // Execute sends its end events only while Idle is false.
    Idle = false;
    Running = true;
    {
        std::lock_guard<std::mutex> guard(WakeMutex);
        WakeRequested = true;
    }
    Wake.notify_all();
    return true;
}

// Marks the run as unwanted but does not cut it short: filtering and writing look at Terminated,
// not at Idle. Running stays true until Execute is through, so Start keeps refusing until then.
void TDcmDirProcessor::Stop() { Idle = true; }

std::string TDcmDirProcessor::GetErrorText() const
{
    std::shared_lock<std::shared_mutex> guard(Lock);
    return ErrorText;
}

std::string TDcmDirProcessor::GetCurrentFile() const
{
    std::shared_lock<std::shared_mutex> guard(Lock);
    return CurrentFile;
}

double TDcmDirProcessor::GetProgress() const
{
    std::shared_lock<std::shared_mutex> guard(Lock);
    return Progress;
}

std::vector<std::string> TDcmDirProcessor::GetFiles() const
{
    std::shared_lock<std::shared_mutex> guard(Lock);
    return Files;
}

void TDcmDirProcessor::Loop()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(WakeMutex);
            // The predicate covers spurious wake-ups as well as a request made before the worker
            // got here, such as a Start right after construction.
            Wake.wait(guard, [this] { return WakeRequested; });
            WakeRequested = false;
        }
        if (Terminated.load())
            break;
        if (Running.load())
            Execute();
        if (Terminated.load())
            break;
    }
    // Set before Notify, because the destructor's wait on the main thread tests Finished again
    // when it is notified.
    Finished = true;
    if (Invoker)
        Invoker->Notify();
}

void TDcmDirProcessor::Execute()
{
    std::string source;
    std::string dicomDir;
    {
        // The inputs are copied under the lock, so a setter called during the run affects the next
        // run only. The former run's error text and file list are cleared in the same step.
        std::unique_lock<std::shared_mutex> guard(Lock);
        ErrorText.clear();
        Files.clear();
        source = SourceFiles;
        dicomDir = DicomDirFileName;
    }
    std::vector<std::string> files;
    FilterFiles(source, files);
    if (!Idle.load() && !Terminated.load() && OnFilterEnd && Invoker)
        Invoker->Invoke([this] {
            if (OnFilterEnd)
                OnFilterEnd(this);
        });
    // One path per line, the form in which the source list came in. The list may be empty, and the
    // create stage is still called with it.
    std::string list;
    for (const std::string& file : files)
        list += file + "\n";
    std::string errors;
    CreateDicomDir(dicomDir, list, errors);
    {
        std::unique_lock<std::shared_mutex> guard(Lock);
        ErrorText = errors;
    }
    // The run's work is over: a new run may start from the end event on.
    const bool wanted = !Idle.load() && !Terminated.load();
    // Follows the reading of wanted, which would be false for every run if Idle were raised first.
    Idle = true;
    Running = false;
    if (wanted && OnCreateEnd && Invoker)
        Invoker->Invoke([this] {
            if (OnCreateEnd)
                OnCreateEnd(this);
        });
}

void TDcmDirProcessor::SetCurrent(const std::string& fileName, double progress)
{
    std::unique_lock<std::shared_mutex> guard(Lock);
    CurrentFile = fileName;
    Progress = progress;
}

// Must be called without Lock held: the event reads the file name and the progress through getters
// that take Lock themselves, and a shared_mutex cannot be taken again by its owner.
void TDcmDirProcessor::NotifyProgress()
{
    if (!OnProgress || !Invoker || Terminated.load())
        return;
    Invoker->Invoke([this] {
        if (OnProgress)
            OnProgress(this, GetCurrentFile(), Filtering.load(), GetProgress());
    });
}

bool TDcmDirProcessor::FilterFiles(const std::string& fileListText, std::vector<std::string>& files)
{
    try {
        Filtering = true;
        std::vector<std::string> lines;
        std::istringstream in(fileListText);
        std::string line;
        while (std::getline(in, line)) {
            // getline splits at the line feed only, so text with Windows line ends leaves a
            // carriage return that would become part of the path.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        const std::size_t n = lines.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (Terminated.load()) {
                // Lines from i on have not been probed and are dropped; the accepted ones before
                // them stay in the result.
                lines.resize(i);
                break;
            }
            // Filtering fills the first half of the progress range: with 4 lines, the third (i =
            // 2) reports 0.5 * 2 / 4 = 0.25.
            SetCurrent(lines[i], n ? 0.5 * static_cast<double>(i) / static_cast<double>(n) : 0.0);
            NotifyProgress();
            // A rejected line is emptied, not erased, so that i and n stay valid for the rest of
            // the loop; the pass below collects what is left.
            if (lines[i].empty() || !ProbeDicomFile(lines[i].c_str(), ImagesOnly.load()))
                lines[i].clear();
        }
        files.clear();
        for (const std::string& kept : lines)
            if (!kept.empty())
                files.push_back(kept);
        // Taken only to publish the result, after the probing, so that getters are not held up
        // while files are read and progress events can take Lock.
        std::unique_lock<std::shared_mutex> guard(Lock);
        Files = files;
        return !files.empty();
    } catch (...) {
        return false;
    }
}

void TDcmDirProcessor::CreateDicomDir(const std::string& dicomDirFileName, const std::string& fileListText,
                                      std::string& errorText)
{
    Filtering = false;
    // Writing fills the second half of the range: i = 1 of n = 4 reports 0.5 + 0.5 * 1 / 4 =
    // 0.625. The answer false tells the writer to stop because the processor is being destroyed.
    // With n = 0 the division uses 1.
    auto progress = [this](const std::string& fileName, std::size_t i, std::size_t n) {
        if (Terminated.load())
            return false;
        SetCurrent(fileName, 0.5 + 0.5 * static_cast<double>(i) / static_cast<double>(n ? n : 1));
        NotifyProgress();
        return true;
    };
    CreateDicomDirFile(dicomDirFileName, fileListText, errorText, progress,
                       Counters ? *Counters : DefaultDcmDirIdCounters());
}

// ---- Reading ----

namespace {

// The conversion to a tree takes a plain function as its progress step, which can carry no state.
// The callback and its count therefore live in these globals, and the mutex admits one tree load
// at a time.
std::mutex g_LoadMutex;
std::function<void(double)>* g_LoadProgress = nullptr;
double g_LoadCount = 0;

CSimpleTrace gLinkTrace("DicomDir", "Links", false);

void TraceDicomDirLinks(const std::string& fileName, const std::string& fault)
{
    if (gLinkTrace.IsEnabled())
        gLinkTrace << fileName << ": links not followed, records read in stored order (" << fault << ")\n";
}

// Whether any directory record has an in-use flag that is 0 or not a
// readable number: such a file needs the pass that removes inactive records.
bool MayHaveInactiveRecords(DcmDataset& dataset)
{
    DcmSequenceOfItems* records = nullptr;
    // Without a record sequence there is nothing to remove, so the answer is false.
    if (dataset.findAndGetSequence(DCM_DirectoryRecordSequence, records).bad() || !records)
        return false;
    // One walk over the records (access by number would walk the list from
    // its start for every record).
    for (DcmObject* object = records->nextInContainer(nullptr); object; object = records->nextInContainer(object)) {
        auto* record = dynamic_cast<DcmItem*>(object);
        DcmElement* flag = nullptr;
        // A record that has no in-use flag does not call for the removal pass.
        if (!record || record->findAndGetElement(DCM_RecordInUseFlag, flag).bad() || !flag)
            continue;
        Uint16 value = 0;
        // A flag with no value or several values counts as unreadable. A single nonzero number,
        // for example 65535, means the record is in use and the walk goes on.
        if (flag->getVM() != 1 || flag->getUint16(value).bad() || value == 0)
            return true;
    }
    return false;
}

void LoadProgressStep()
{
    // The pointer is null outside a load, and the callback it points to is empty when the caller
    // passed none. The count goes up before the call, so the first step reports 1.
    if (g_LoadProgress && *g_LoadProgress)
        (*g_LoadProgress)(++g_LoadCount);
}

}  // namespace

namespace {

// Reads the file and puts its records in document order; errorText as
// LoadDicomDirXml gives it.
std::unique_ptr<DcmFileFormat> ReadDicomDirFile(const std::string& fileName, std::string& errorText)
{
    if (!dcmDataDict.isDictionaryLoaded()) {
        errorText = Translate("Error: data dictionary is not loaded");
        return nullptr;
    }
    std::error_code ec;
    if (!fs::is_regular_file(fileName, ec)) {
        errorText = Translate("File doesn't exists:") + " " + fileName;
        return nullptr;
    }
    // A DICOMDIR is a small index; a huge file is refused before it is read.
    if (fs::file_size(fileName, ec) > kMaxDicomDirFileSize || ec) {
        errorText = Translate("Error when reading file:") + " " + fileName;
        return nullptr;
    }
    auto file = std::make_unique<DcmFileFormat>();
    // Long values can stay on disk until they are asked for. Loading everything right after the
    // parse brings a damaged or short file to light here, under the one check below, and not at
    // some later access.
    OFCondition cond = LoadCheckedDicomFile(*file, fileName);
    if (cond.good())
        cond = GuardedDicomCall([&] { return file->loadAllDataIntoMemory(); });
    if (cond.bad()) {
        errorText = Translate("Error when reading file:") + " " + fileName + " (" +
                    Translate("the file is damaged or ends early:") + " " + cond.text() + ")";
        return nullptr;
    }
    // A file cut between two elements reads without error: it is known by
    // its missing record sequence, or by records it names past its end.
    DcmDataset& dataset = *file->getDataset();
    DcmSequenceOfItems* records = nullptr;
    if (dataset.findAndGetSequence(DCM_DirectoryRecordSequence, records).bad() || !records) {
        errorText = Translate("Error when reading file:") + " " + fileName + " (" +
                    Translate("the file holds no directory records: it is damaged or ends early") + ")";
        return nullptr;
    }
    const std::uintmax_t size = fs::file_size(fileName, ec);
    for (const DcmTagKey& tag : {DCM_OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity,
                                 DCM_OffsetOfTheLastDirectoryRecordOfTheRootDirectoryEntity}) {
        Uint32 offset = 0;
        // Offsets count from 0, so in a file of 1000 bytes the last valid one is 999 and 1000 is
        // refused already. An offset of 0 passes, and the test is skipped when the size could not
        // be read.
        if (!ec && dataset.findAndGetUint32(tag, offset).good() && offset >= size) {
            errorText = Translate("Error when reading file:") + " " + fileName + " (" +
                        Translate("the file ends before the directory records it names: it is truncated") + ")";
            return nullptr;
        }
    }
    // Records stored out of document order are put in it by their links;
    // where the links are unusable the stored order stands.
    std::string linkFault;
    if (!OrderDirectoryRecordsByLinks(*file->getDataset(), fs::file_size(fileName, ec), &linkFault))
        TraceDicomDirLinks(fileName, linkFault);
    return file;
}

// Calls progress once per sequence item at every depth, in the order (and
// as often) as the conversion into the data set tree does.
void StepPerSequenceItem(DcmItem& item, const std::function<void(double)>& progress, double& count)
{
    for (DcmObject* object = item.nextInContainer(nullptr); object; object = item.nextInContainer(object)) {
        if (object->ident() != EVR_SQ || object->getTag() == DCM_PixelData)
            continue;
        auto* sequence = static_cast<DcmSequenceOfItems*>(object);
        for (DcmObject* child = sequence->nextInContainer(nullptr); child; child = sequence->nextInContainer(child)) {
            // An exception from the callback is swallowed, so a failing progress display does not
            // make the load fail.
            try {
                progress(++count);
            } catch (...) {
            }
            // The count is passed by reference and runs on through the levels: for two records,
            // the first holding one nested item, the steps are 1 for the first record, 2 for the
            // nested item and 3 for the second record.
            StepPerSequenceItem(*static_cast<DcmItem*>(child), progress, count);
        }
    }
}

}  // namespace

bool LoadDicomDirTree(const std::string& fileName, CSafePtr<CXmlTreeNode>& tree, std::string& errorText,
                      const std::function<void(double)>& progress, bool* mayHaveInactiveRecords)
{
    // Starts with the cautious answer: if the load fails before the flags are examined, the caller
    // is told that inactive records may exist.
    if (mayHaveInactiveRecords)
        *mayHaveInactiveRecords = true;
    std::lock_guard<std::mutex> guard(g_LoadMutex);
    std::function<void(double)> callback = progress;
    g_LoadProgress = &callback;
    g_LoadCount = 0;
    // Declared after the lock guard and the callback, so it is destroyed before them: the global
    // pointer is cleared while the mutex is still held and before the callback it points to is
    // gone.
    struct TClear {
        ~TClear() { g_LoadProgress = nullptr; }
    } clear;
    tree = CSafePtr<CXmlTreeNode>();
    try {
        std::unique_ptr<DcmFileFormat> file = ReadDicomDirFile(fileName, errorText);
        if (!file)
            return false;
        // A conversion that fails but leaves a tree keeps that tree. Only when there is none does
        // an empty root take its place, so that a successful load hands out a tree that can be
        // used.
        if (!DatasetToDicomXmlTree(file->getDataset(), &LoadProgressStep, tree) && !tree.IsValid())
            tree = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("dicom_item"));
        if (mayHaveInactiveRecords)
            *mayHaveInactiveRecords = MayHaveInactiveRecords(*file->getDataset());
        return true;
    } catch (...) {
        tree = CSafePtr<CXmlTreeNode>();
        // A message that was set before the exception is more exact than this general one and is
        // kept.
        if (errorText.empty())
            errorText = Translate("Error when reading file:") + " " + fileName;
        return false;
    }
}

bool LoadDicomDirRecords(const std::string& fileName, TDicomDirRecordsPtr& records, std::string& errorText,
                         const std::function<void(double)>& progress, bool* mayHaveInactiveRecords)
{
    if (mayHaveInactiveRecords)
        *mayHaveInactiveRecords = true;
    records.reset();
    try {
        std::unique_ptr<DcmFileFormat> file = ReadDicomDirFile(fileName, errorText);
        if (!file)
            return false;
        // No tree is built on this path, so the steps come from a walk of their own. The count is
        // local, which is why this loader does without g_LoadMutex.
        if (progress) {
            double count = 0;
            StepPerSequenceItem(*file->getDataset(), progress, count);
        }
        if (mayHaveInactiveRecords)
            *mayHaveInactiveRecords = MayHaveInactiveRecords(*file->getDataset());
        // Must come last: the move hands the file over to the records object, and the lines above
        // still read from it.
        records = std::make_shared<const TDicomDirRecords>(std::move(file));
        return true;
    } catch (...) {
        records.reset();
        if (errorText.empty())
            errorText = Translate("Error when reading file:") + " " + fileName;
        return false;
    }
}

bool LoadDicomDirXml(const std::string& fileName, std::string& xml, std::string& errorText,
                     const std::function<void(double)>& progress, bool* mayHaveInactiveRecords)
{
    CSafePtr<CXmlTreeNode> tree;
    xml.clear();
    if (!LoadDicomDirTree(fileName, tree, errorText, progress, mayHaveInactiveRecords))
        return false;
    try {
        xml = tree->GetXml();
        return true;
    } catch (...) {
        // Writing the text can fail although the tree was loaded; a partial text is not handed
        // out.
        xml.clear();
        errorText = Translate("Error when reading file:") + " " + fileName;
        return false;
    }
}
