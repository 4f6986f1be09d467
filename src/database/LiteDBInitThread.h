#pragma once
// The folder database's scan thread: lists the folder, reads the image XML of
// every file that can hold an image (no pixels), and builds a private tree
// from it; then reports its end once on the main thread, where the owner
// takes the tree, and only after that frees what it read for the tree (the
// run ends after it). Progress is reported on the main thread after each file.
// Files are read in runs of consecutive files by the scan thread and a few
// helpers while the scan thread places the files already read into the tree.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "coretal/SafePtr.h"
#include "coretal/XmlFlatBlock.h"
#include "coretal/XmlTreeNode.h"
#include "database/FMSeries.h"
#include "database/LiteDatabaseTypes.h"

class IRQMainThreadInvoker;

struct TRQLiteDicomPrepared;

// What PrepareFile makes of a file's series on the read thread (see
// TRQLiteDBFile::Prepared): its identity, and its XML node or packed form,
// the record being made on the building thread (RemakeScanSeries). Held apart
// from the file and only while it is needed (made by the preparation, freed
// once the file's series is placed), so that the list of a large folder
// holds a pointer per file for it.
struct TRQLitePreparedSeries {
    // Starts as the empty identity, so that making it draws no random one.
    CGuid Guid = CGuid(1);
    // The series record's XML node; not kept when the record was made from
    // the flat description (TRQLiteDBFile::Export) and packed with its study
    // below: the element it was made from (taken out of the description) is
    // then kept in Block, so that placing can make the record again for
    // another study.
    tXmlTreeNodePtr Info;
    int Block = CXmlFlatBlock::kNone;
    TRQImageType Modality = rqitUnknown;
    // The series XML packed ahead as it is once the study named by the
    // export (StudyGuid) is written to it, with its modality (above) and its
    // date when that is valid (else empty); placing takes it when the series
    // lands in a study of that identity.
    std::string Packed;
    std::string StudyGuid;
    std::string Date;
};

// Owns a part of a file held apart from it (made while the file is read and
// freed once it is placed, so that the list of a large folder holds a pointer
// per file for it); a copy of the file (the tests keep the list of a scan)
// copies it.
template <class T>
class TRQLiteFilePart : public std::unique_ptr<T> {
public:
    TRQLiteFilePart() = default;
    TRQLiteFilePart(TRQLiteFilePart&&) noexcept = default;
    TRQLiteFilePart& operator=(TRQLiteFilePart&&) noexcept = default;
    TRQLiteFilePart(const TRQLiteFilePart& other) : std::unique_ptr<T>(other ? std::make_unique<T>(*other) : nullptr) {}
    TRQLiteFilePart& operator=(const TRQLiteFilePart& other)
    {
        if (this != &other) {
            this->reset(other ? new T(*other) : nullptr);
        }
        return *this;
    }
    TRQLiteFilePart& operator=(std::unique_ptr<T> made) noexcept
    {
        std::unique_ptr<T>::operator=(std::move(made));
        return *this;
    }
};
using TRQLitePreparedSeriesPtr = TRQLiteFilePart<TRQLitePreparedSeries>;
using TRQLiteExportPtr = TRQLiteFilePart<CXmlFlatBlock>;

// One listed file of a scan.
struct TRQLiteDBFile {
    // The folder, ending with "/", shared by the files listed in it (a large
    // folder lists hundreds of thousands of files, whose list the scan holds
    // until the tree is built); null for none.
    std::shared_ptr<const std::string> Folder;
    std::string Name;
    signed char Format = 0;
    bool Valid = true;
    bool Used = false;
    char Kind = 0;  // 0 single, 1 DICOM, 2 full-mouth series, 3 VT study, 4 patient export
    // Set by PrepareFile on the read thread: the image XML already carries
    // what placing it writes into its own part (file format, image GUID, no
    // saved orientation), and the series record its export carries for it
    // is made, still without its study (PreparedSeries).
    bool Prepared = false;
    // The modality the image XML names once prepared (GetImageModality):
    // placing writes it only after reading it, so the building thread reads
    // it here instead of in the XML the read thread made.
    TRQImageType PreparedImageModality = rqitUnknown;
    // Also made by PrepareFile when the image XML holds no export blocks: the
    // image XML as the image node keeps it (PreparedImage) and whether it
    // is single frame. Placing takes them unless it writes to the XML itself
    // (a missing modality taken from the series, export blocks expanded into
    // it: ExpandExportBlock clears the mark, so that while it is set the XML
    // holds no export block).
    bool HasPreparedText = false;
    tXmlTreeNodePtr Xml;
    // The export description ("exported_images") when the scan reads it flat:
    // Xml then holds the image's own part alone. The description is only
    // read (its series block, patient and study are copied into records), and
    // the image record never holds it. Null when there is none (an empty
    // block stands for none too); Export() reads it.
    TRQLiteExportPtr ExportBlock;
    // Why the file could not be read, or could be read only in part (its
    // image description); empty when it was read whole.
    std::string Problem;
    // What the file was when its description was read: its size (-1:
    // unknown) and the time of its last modification, against which a
    // picture is checked before it is shown.
    std::int64_t ListedSize = -1;
    std::int64_t ListedModifiedNs = 0;
    // Where the entries of the flat export description that placing reads
    // stand, and which of the children placing looks up the file's own
    // entry ("current_series") holds, noted on the read thread once the file
    // is prepared (NoteExportPlaces). Placing then does not walk the
    // description, which another processor wrote (a cache miss at every
    // step), to find them, nor the entry's children for one it has none of.
    // They hold while Known is set and the description is there: from the
    // preparation on it is only read, and only its series block is taken
    // out and put back.
    struct TExportPlaces {
        bool Known = false;
        bool ThumbFile = true;
        bool VtStudyLinks = true;
        bool FullMouthSeries = true;
        bool TempImages = true;
        int CurrentSeries = CXmlFlatBlock::kNone;
        int Patient = CXmlFlatBlock::kNone;
        int Study = CXmlFlatBlock::kNone;
    };
    TExportPlaces ExportPlaces;
    // The file's series as prepared (null when the file was not prepared, or
    // once its series has been placed or dropped).
    TRQLitePreparedSeriesPtr PreparedSeries;
    TRQLiteImageXml PreparedImage;
    // A DICOM file's patient and study records, made on the read thread
    // with the rest (PrepareLiteDicomFile), and what its image node keeps of
    // the data set layers taken out of its XML.
    std::shared_ptr<TRQLiteDicomPrepared> PreparedDicom;

    // The folder's path (empty when there is none).
    const std::string& GetPath() const { return Folder ? *Folder : NoPath(); }
    void SetPath(std::string path) { Folder = std::make_shared<const std::string>(std::move(path)); }
    std::string GetFileName() const;
    // The flat export description, empty when there is none.
    const CXmlFlatBlock& Export() const { return ExportBlock ? *ExportBlock : NoExport(); }

private:
    static const std::string& NoPath();
    static const CXmlFlatBlock& NoExport();
};
using TRQLiteDBFileVector = std::vector<TRQLiteDBFile>;

// A file or folder of a scan that could not be read, or only in part, and why.
struct TRQLiteScanProblem {
    std::string Path;
    std::string Reason;
};
using TRQLiteScanProblemVector = std::vector<TRQLiteScanProblem>;

struct TRQLiteGuidMapping {
    char Kind = 0;
    std::string Guid;
    std::string NewGuid;
};

// Gives GUIDs found in files new GUIDs that stay the same during one scan,
// whatever the letter case of the found text.
class TRQLiteGuidMapper {
public:
    std::string GetMappedGuid(char kind, const std::string& guid);
    std::size_t GetCount() const { return Mappings.size(); }

private:
    std::vector<TRQLiteGuidMapping> Mappings;
    std::unordered_map<std::string, std::size_t> Index;
};

// Every file of an export carries the same patient, study and entries of the
// export index. The scan only reads these blocks, so a block equal to one of
// the previous file's is shared with it instead of being held once per file.
class TRQLiteBlockSharer {
public:
    // Shares the blocks of the file's XML with the previous file's. The child
    // lists of both must stay in place until the next call.
    void ShareBlocks(CXmlTreeNode& xml);

private:
    void Share(tXmlTreeNodePtr& slot);

    std::unordered_multimap<std::size_t, const tXmlTreeNodePtr*> Previous;
    std::unordered_multimap<std::size_t, const tXmlTreeNodePtr*> Current;
};

// Why the file's description could not be read: the system's reason when it
// cannot be opened, else the reader's message. Empty for a file without
// extension that is not marked as DICOM (read on a guess only).
std::string LiteScanReadProblem(const TRQLiteDBFile& file, const std::string& message);

// Whether the file is a DICOM Part 10 file by its mark ("DICM" after the
// 128-byte preamble), from one read of its first 132 bytes; false for a file
// that does not open or is shorter.
bool LiteFileHasDicomMark(const std::string& path);

// Format code of the folder database for an extension with its dot (1 d32/d12,
// 2 JPEG 2000, 3 JPEG, 4 PNG, 5 MNG, 7 TIFF, 8 BMP, 9 DICOM) after the format of
// the image container's table that loads it; 0 when no registered format does.
signed char LiteFormatOfExtension(const std::string& extension);
// Registers the formats of the image container that the scan reads (once).
void EnsureLiteScanFormats();

// A folder of the scanned files, open (for looking up names in it, not for
// reading) while a reader reads files that lie in it: they are opened by
// name in it instead of by their whole paths. Closed when another folder is
// asked for and at its end.
class CLiteFolderHandle {
public:
    CLiteFolderHandle() = default;
    CLiteFolderHandle(const CLiteFolderHandle&) = delete;
    CLiteFolderHandle& operator=(const CLiteFolderHandle&) = delete;
    ~CLiteFolderHandle();
    // The descriptor of the folder (-1 when it cannot be opened).
    int Open(const std::string& path);

private:
    void Close();
    std::string Path;
    int Fd = -1;
};

class TRQLiteDBInitThread {
public:
    TRQLiteDBInitThread();
    TRQLiteDBInitThread(const TRQLiteDBInitThread&) = delete;
    TRQLiteDBInitThread& operator=(const TRQLiteDBInitThread&) = delete;
    // Stops and waits for a running scan; frees an untaken tree.
    ~TRQLiteDBInitThread();

    std::string Folder;
    std::string Mask;
    bool Recursive = false;
    std::function<void(TRQLiteDBInitThread* sender, int progress)> OnProgress;
    std::function<void(TRQLiteDBInitThread* sender)> OnFinished;
    // How many threads read files at once, the scan thread included; 0 picks
    // it from the processor count.
    unsigned ReadThreads = 0;

    // Starts the run on a scan thread (once). The scan threads are kept for
    // the process's life and run the next scans: a thread's heap keeps the
    // room that the trees it built took, for the next tree.
    void Resume();
    void Terminate() { Terminated = true; }
    bool IsTerminated() const { return Terminated; }
    bool IsRunning() const { return Running; }
    int GetProgress() const { return Progress; }
    // DICOM files of the last run that are no images (no pixel data, or a
    // DICOMDIR) and were passed over.
    std::size_t GetSkippedDicomFileCount() const { return SkippedDicomFiles; }
    // What the last run could not read (folders, files) or read only in part
    // (an image description that does not parse), in listing order. Read it
    // once the run has ended.
    const TRQLiteScanProblemVector& GetProblems() const { return Problems; }
    // A file that an export's index names and the folder does not hold
    // (renamed, moved or deleted): reported with the problems (tree
    // builder only).
    void NoteMissingExportFile(const std::string& path);
    // Waits for the run to end; on the main thread it keeps serving the
    // main-thread invoker meanwhile.
    void WaitFor();
    // Waits, the same way, only until the tree and the problems are there
    // (the end notice has been given): the run then still frees what it
    // read and gives the freed pages back to the system before it ends.
    void WaitForTree();
    // Hands the tree over once it is there (see WaitForTree).
    bool TakeRoot(std::unique_ptr<TRQLiteDBRoot>& root);

    // The steps of a run; public so that tests can drive them on one thread.
    void Execute();
    bool ListFiles(TRQLiteDBFileVector& files);
    // Reads every listed file (on the read threads) without building.
    bool ReadFileInfos(TRQLiteDBFileVector& files);
    // Reads, parses and classifies one file; touches nothing but the file.
    void ReadFileInfo(TRQLiteDBFile& file);
    // The same, leaving the child lists of the XML uncompacted when `compact`
    // is false (the caller writes to them and compacts them afterwards), and
    // keeping the export description flat in the file's Export when
    // `flatExport` is set (files that are no DICOM files).
    // With `imagePart` (flatExport only), a description of the plain form is
    // read flat whole: its image part into `imagePart`, no nodes made, and
    // the file's XML an empty image node until PrepareFile packs the part
    // or makes its nodes.
    // The file's size and time (ListedSize, ListedModifiedNs) are those of
    // the file as it is read. `folder` (where given) opens the file's folder,
    // in which the file is then opened by name.
    // `dicomForPreparing`: a DICOM file is read for PrepareFile only
    // (LoadDicomScanXml): its data set layer lacks what the preparation does
    // not read, so a file it is not prepared from is to be read again
    // without it.
    void ReadFileInfo(TRQLiteDBFile& file, bool compact, bool flatExport = false,
                      CXmlFlatBlock* imagePart = nullptr, CLiteFolderHandle* folder = nullptr,
                      bool dicomForPreparing = false);
    void ClassifyFile(TRQLiteDBFile& file);
    // The part of placing a read file that needs nothing from the tree, done
    // ahead on the read thread; touches nothing but the file.
    // `imagePart`: what ReadFileInfo read flat of the file, if anything; the
    // file's XML gets its nodes unless the part is packed as it is. Left
    // empty.
    void PrepareFile(TRQLiteDBFile& file, CXmlFlatBlock* imagePart = nullptr);
    void BuildTree(TRQLiteDBFileVector& files);
    // Builds while the files are still being read: `ready` waits until a file
    // has been read and answers false when the scan stops; `taken` hears of
    // every file in list order as it comes to be placed; `discard` (when
    // given) takes the blocks of a file's XML that the tree does not keep,
    // with the file's index, for another thread to free, and
    // `discardDescription` a placed file's flat export description, and
    // `discardText` an image XML text a read thread made for a placed file
    // that its image node does not take, and `discardSeries` what a
    // read thread prepared of a file's series once it is placed.
    void BuildTree(TRQLiteDBFileVector& files, const std::function<bool(std::size_t)>& ready,
                   const std::function<void(std::size_t)>& taken,
                   const std::function<void(tXmlTreeNodePtr&, std::size_t)>& discard =
                       std::function<void(tXmlTreeNodePtr&, std::size_t)>(),
                   const std::function<void(TRQLiteExportPtr&, std::size_t)>& discardDescription =
                       std::function<void(TRQLiteExportPtr&, std::size_t)>(),
                   const std::function<void(std::string&, std::size_t)>& discardText =
                       std::function<void(std::string&, std::size_t)>(),
                   const std::function<void(TRQLitePreparedSeriesPtr&, std::size_t)>& discardSeries =
                       std::function<void(TRQLitePreparedSeriesPtr&, std::size_t)>());
    // Reads the files and builds the tree from them at once (the run's own
    // read and build step).
    void ReadAndBuild(TRQLiteDBFileVector& files);
    // The same; `built` is called once the tree and the problems are
    // complete, before the readers free what they made for the files (not
    // when the scan stopped early).
    void ReadAndBuild(TRQLiteDBFileVector& files, const std::function<void()>& built);
    TRQLiteGuidMapper& GetGuidMapper() { return GuidMapper; }
    TRQLiteDBRoot* GetRoot() { return Root.get(); }
    void SetRoot(std::unique_ptr<TRQLiteDBRoot> root) { Root = std::move(root); }

    // How many threads read a scan of that many files, the scan thread
    // included.
    unsigned GetReadThreadCount(std::size_t fileCount) const;

private:
    // Gives the end notice on the main thread, once a run.
    void HandOver();
    void Synchronize(const std::function<void()>& call);
    void ReportProgress(std::size_t taken, std::size_t count);
    void CollectFileProblems(const TRQLiteDBFileVector& files);

    std::shared_ptr<IRQMainThreadInvoker> Invoker;
    // Tells progress calls still queued for the main thread whether the
    // thread object exists.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
    std::atomic<bool> Terminated{false};
    std::atomic<bool> Running{false};
    std::atomic<bool> Done{false};
    std::atomic<int> Progress{0};
    std::atomic<std::size_t> SkippedDicomFiles{0};
    TRQLiteGuidMapper GuidMapper;
    std::unique_ptr<TRQLiteDBRoot> Root;
    TRQLiteScanProblemVector Problems;
    std::vector<std::string> MissingExportFiles;
    // The same paths, for telling a path noted before in one lookup.
    std::unordered_set<std::string> MissingExportFileSet;
    // The hashes of the listed files' keys for the file lookup of the tree's
    // build (TRQLiteFileLookup::HashKeys), made by ListFiles while it writes
    // the entries, and the entries they were made for: taken by the next
    // BuildTree of that very list (the same entries, as many of them).
    std::vector<std::uint64_t> ListedKeyHashes;
    const TRQLiteDBFile* ListedKeyHashesFiles = nullptr;
    // Tells WaitFor when the scan thread has left the run (set after
    // Execute, which is the last that touches the object).
    struct TRunEnd {
        std::mutex Lock;
        std::condition_variable Ended;
        bool Left = false;
    };
    std::shared_ptr<TRunEnd> RunEnd;
};
