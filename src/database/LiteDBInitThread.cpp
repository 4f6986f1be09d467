#include "database/LiteDBInitThread.h"
#include "coretal/ProcessorCount.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "coretal/CheckFileAccess.h"
#include "coretal/Exceptions.h"
#include "coretal/FolderListing.h"
#include "coretal/PictureMemory.h"
#include "coretal/Trace.h"
#include "coretal/WorkerPool.h"
#include "coretal/XmlQuickScan.h"
#include "database/ExportedImages.h"
#include "database/LiteRecordBuilders.h"
#include "database/RecordXml.h"
#include "image/Guid.h"
#include "image/ImageD32.h"
#include "image/ImageDib.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageXmlText.h"
#include "image/dicom/ImageDcm.h"
#include "settings/MainThreadInvoker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const std::string& TRQLiteDBFile::NoPath()
{
    static const std::string none;
    return none;
}

const CXmlFlatBlock& TRQLiteDBFile::NoExport()
{
    static const CXmlFlatBlock none;
    return none;
}

std::string TRQLiteDBFile::GetFileName() const
{
    const std::string& path = GetPath();
    if (!path.empty() && path.back() != '/') {
        return path + "/" + Name;
    }
    return path + Name;
}

std::string TRQLiteGuidMapper::GetMappedGuid(char kind, const std::string& guid)
{
    if (guid.empty()) {
        return std::string();
    }
    std::string key = LowerTextAscii(guid);
    key.insert(key.begin(), kind);
    auto found = Index.find(key);
    if (found != Index.end()) {
        return Mappings[found->second].NewGuid;
    }
    TRQLiteGuidMapping mapping;
    mapping.Kind = kind;
    mapping.Guid = guid;
    mapping.NewGuid = CGuid(0).GetString();
    Mappings.push_back(mapping);
    Index.emplace(key, Mappings.size() - 1);
    return mapping.NewGuid;
}

namespace {

// The room a reading thread keeps for the next file's description (the
// descriptions of exported images take a few kilobytes).
constexpr std::size_t kKeptDescriptionRoom = 64 * 1024;

// Export descriptions of placed files whose room a reading thread keeps for
// the next files it reads (their tables take a few kilobytes, a request that
// makes the allocator sort its freed small blocks first). A block is given
// back to the thread that read it (CLiteScanRunReader::Discard), so the room
// stays in that thread's heap. Blocks come back in bursts, as the placing
// thread reaches the runs the reader read, so a reader keeps enough for a few
// runs (with fewer, a tenth of the files found none kept).
constexpr std::size_t kSpareDescriptions = 128;
thread_local std::vector<TRQLiteExportPtr> tSpareDescriptions;

// Keeps the block with its room when there is place for it, else frees it;
// the pointer is left null.
void KeepSpareDescription(TRQLiteExportPtr& block)
{
    if (block && tSpareDescriptions.size() < kSpareDescriptions) {
        block->Reset();
        tSpareDescriptions.push_back(std::move(block));
    }
    block.reset();
}

// Gives the file an empty description, with the room of a kept one when
// there is one.
void TakeSpareDescription(TRQLiteExportPtr& block)
{
    if (!tSpareDescriptions.empty()) {
        block = std::move(tSpareDescriptions.back());
        tSpareDescriptions.pop_back();
    } else {
        block = std::make_unique<CXmlFlatBlock>();
    }
}

// Frees the room the thread keeps (at the end of a scan).
void ReleaseSpareDescriptions()
{
    std::vector<TRQLiteExportPtr>().swap(tSpareDescriptions);
    // And the documents the thread's reading kept as models, with the
    // image parts and series blocks packed of their forms.
    ForgetQuickXmlFlatModels();
    ForgetPackedImagePartForms();
    ForgetPackedSeriesShapes();
}

void HashInto(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

std::size_t HashNode(const CXmlTreeNode& node)
{
    const std::hash<std::string> text;
    std::size_t seed = text(node.GetName());
    HashInto(seed, text(node.GetOwnValue()));
    HashInto(seed, (node.IsAttributeChild() ? 1u : 0u) | (node.IsCData() ? 2u : 0u) | (node.IsModified() ? 4u : 0u));
    if (const tXmlNodeAttributes* attributes = node.GetAttributes()) {
        for (const tXmlNodeAttribute& attribute : *attributes) {
            HashInto(seed, text(attribute.Name));
            HashInto(seed, text(attribute.Value));
        }
    }
    if (const tXmlTreeNodeList* children = node.GetChildren()) {
        for (const tXmlTreeNodePtr& child : *children) {
            HashInto(seed, HashNode(*child));
        }
    }
    return seed;
}

bool SameAttributes(const tXmlNodeAttributes* a, const tXmlNodeAttributes* b)
{
    const std::size_t countA = a ? a->size() : 0;
    const std::size_t countB = b ? b->size() : 0;
    if (countA != countB) {
        return false;
    }
    for (std::size_t i = 0; i < countA; ++i) {
        if ((*a)[i].Name != (*b)[i].Name || (*a)[i].Value != (*b)[i].Value) {
            return false;
        }
    }
    return true;
}

// Equal in everything the node holds, flags and the presence of the
// attribute and child lists included.
bool SameNode(const CXmlTreeNode& a, const CXmlTreeNode& b)
{
    if (a.GetName() != b.GetName() || a.GetOwnValue() != b.GetOwnValue() ||
        a.IsAttributeChild() != b.IsAttributeChild() || a.IsCData() != b.IsCData() ||
        a.IsModified() != b.IsModified() || (a.GetAttributes() == nullptr) != (b.GetAttributes() == nullptr) ||
        !SameAttributes(a.GetAttributes(), b.GetAttributes()) ||
        (a.GetChildren() == nullptr) != (b.GetChildren() == nullptr) || a.GetChildCount() != b.GetChildCount()) {
        return false;
    }
    for (std::size_t i = 0; i < a.GetChildCount(); ++i) {
        if (!SameNode(*(*a.GetChildren())[i], *(*b.GetChildren())[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool LiteFileHasDicomMark(const std::string& path)
{
    const int fd = ::open(platform::ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char head[132];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    return got == static_cast<ssize_t>(sizeof head) && std::memcmp(head + 128, "DICM", 4) == 0;
}

namespace {

// Files without extension are read as DICOM files on a guess; only one that
// carries the DICOM mark (the preamble and "DICM") is worth a report.
bool LiteScanLooksLikeDicom(const std::string& path)
{
    char head[132] = {};
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream) {
        return false;
    }
    const std::size_t got = std::fread(head, 1, sizeof head, stream);
    std::fclose(stream);
    return got == sizeof head && std::memcmp(head + 128, "DICM", 4) == 0;
}

}  // namespace

std::string LiteScanReadProblem(const TRQLiteDBFile& file, const std::string& message)
{
    const std::string path = file.GetFileName();
    errno = 0;
    if (std::FILE* stream = std::fopen(path.c_str(), "rb")) {
        std::fclose(stream);
    } else {
        const int code = errno;
        return code != 0 ? std::string(std::strerror(code)) : std::string("The file cannot be opened.");
    }
    // A file without extension is a DICOM file only on a guess.
    if (file.Format == 0 && !LiteScanLooksLikeDicom(path)) {
        return std::string();
    }
    return message.empty() ? std::string("The file holds no image that can be read.") : message;
}

void TRQLiteBlockSharer::Share(tXmlTreeNodePtr& slot)
{
    const std::size_t hash = HashNode(*slot);
    const auto range = Previous.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (SameNode(**it->second, *slot)) {
            slot = *it->second;
            break;
        }
    }
    Current.emplace(hash, &slot);
}

void TRQLiteBlockSharer::ShareBlocks(CXmlTreeNode& xml)
{
    Current.clear();
    // Children are reached through their slots: a copied pointer would give
    // every node it touched a lock of its own.
    std::size_t pos = 0;
    tXmlTreeNodeList* entries = nullptr;
    if (xml.GetChildren() && xml.FindChildBySpecifier("exported_images", 0, pos)) {
        entries = (*xml.GetChildren())[pos]->GetChildren();
    }
    if (entries) {
        for (tXmlTreeNodePtr& entry : *entries) {
            if (entry->GetName() != "current_series" || entry->IsAttributeChild()) {
                // Entries naming the other files of the export, and its other
                // blocks: read only.
                Share(entry);
            } else if (tXmlTreeNodeList* blocks = entry->GetChildren()) {
                // The file's own entry: its patient and study are read only;
                // the rest (its series record, files, links) stays its own.
                for (tXmlTreeNodePtr& block : *blocks) {
                    if (!block->IsAttributeChild() && (block->GetName() == "patient" || block->GetName() == "study")) {
                        Share(block);
                    }
                }
            }
        }
    }
    Previous.swap(Current);
}

namespace {
CSimpleTrace gScanTrace("Database", "FolderScan", false);
}

signed char LiteFormatOfExtension(const std::string& extension)
{
    // The extensions are those of the image container's format table, so
    // that the scan lists every file the table loads; the code is the one of
    // the format that loads it, known by its first extension.
    static const struct {
        const char* firstExt;
        signed char code;
    } codes[] = {{"d32", 1}, {"jp2", 2}, {"jpg", 3}, {"png", 4}, {"mng", 5}, {"tif", 7}, {"bmp", 8}, {"dcm", 9}};
    if (extension.size() < 2 || extension[0] != '.') {
        return 0;
    }
    CImageFormatContainer container;
    const CImageFormatContainer::tFmtEntry* format = container.FindLoadFormatByExt(("x" + extension).c_str());
    if (!format || !format->extensions) {
        return 0;
    }
    const std::string extensions = format->extensions;
    const std::string first = extensions.substr(0, extensions.find(';'));
    for (const auto& entry : codes) {
        if (SameTextNoCase(first, entry.firstExt)) {
            return entry.code;
        }
    }
    return 0;
}

void EnsureLiteScanFormats()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CImageFormatContainer container;
        if (!container.FindLoadFormatByExt("x.d32")) {
            RegisterD32Format(true, true);
        }
        if (!container.FindLoadFormatByExt("x.bmp")) {
            RegisterBmpFormat(true, true);
        }
        if (!container.FindLoadFormatByExt("x.dcm")) {
            RegisterDicomFormat(true, true);
        }
    });
}

TRQLiteDBInitThread::TRQLiteDBInitThread() : Invoker(GetMainThreadInvokerPtr()) {}

TRQLiteDBInitThread::~TRQLiteDBInitThread()
{
    Terminate();
    WaitFor();
    *Alive = false;
}

namespace {

// The threads that run scans; more than a few scans at once are not to be
// expected, so a scan practically never waits for a thread.
TWorkerPool& ScanThreads()
{
    static TWorkerPool* pool = new TWorkerPool(64);  // never ends: its threads wait forever
    return *pool;
}

}  // namespace

void TRQLiteDBInitThread::Resume()
{
    if (RunEnd || Done) {
        return;
    }
    Running = true;
    auto end = std::make_shared<TRunEnd>();
    RunEnd = end;
    try {
        ScanThreads().Submit([this, end] {
            Execute();
            std::lock_guard<std::mutex> guard(end->Lock);
            end->Left = true;
            end->Ended.notify_all();
        });
    } catch (...) {
        RunEnd.reset();
        Running = false;
        throw;
    }
}

void TRQLiteDBInitThread::WaitFor()
{
    if (!RunEnd) {
        return;
    }
    Invoker->WaitServing([this] { return Done.load(); });
    std::unique_lock<std::mutex> guard(RunEnd->Lock);
    RunEnd->Ended.wait(guard, [this] { return RunEnd->Left; });
    guard.unlock();
    RunEnd.reset();
}

void TRQLiteDBInitThread::WaitForTree()
{
    if (!RunEnd) {
        return;
    }
    Invoker->WaitServing([this] { return Done.load(); });
}

bool TRQLiteDBInitThread::TakeRoot(std::unique_ptr<TRQLiteDBRoot>& root)
{
    if (!Running && Root) {
        root = std::move(Root);
        return true;
    }
    root.reset();
    return false;
}

void TRQLiteDBInitThread::Synchronize(const std::function<void()>& call)
{
    if (Invoker->IsMainThread()) {
        call();
    } else {
        Invoker->Invoke(call);
    }
}

namespace {

// About what one exported image's records take in the tree, beside the
// packed texts its readers made (a little less: room readied and not used
// stays resident).
constexpr std::size_t kLiteTreeBytesPerFile = 1536;

// The fewest files after whose build the heaps' free pages are given back.
constexpr std::size_t kReleaseAfterFiles = 1024;

}  // namespace

// The room this scan thread's heap has readied for a tree (Execute).
static thread_local std::size_t tPreparedTreeRoom = 0;

void TRQLiteDBInitThread::Execute()
{
    std::size_t& prepared = tPreparedTreeRoom;
    Running = true;
    std::size_t listed = 0;
    // Declared out here: the list is freed after the tree has been handed
    // over.
    TRQLiteDBFileVector files;
    // Makes the heap's readied room present while the tree is built; joined
    // before the heaps' free pages are given back below (nothing in between
    // lets an exception out).
    std::thread heapPages;
    try {
        Root = std::make_unique<TRQLiteDBRoot>();
        if (ListFiles(files)) {
            listed = files.size();
            // The scan threads are kept: a thread's heap is readied for
            // the largest tree it has been asked to build since its free
            // pages were last given back (below). The records the tree
            // keeps are made by this thread; the packed texts of its images
            // and series come from the readers' heaps, made to their sizes.
            const std::size_t bytes = files.size() * kLiteTreeBytesPerFile;
            if (bytes > prepared) {
                heapPages = PrepareThreadHeap(bytes);
                prepared = bytes;
            }
            ReadAndBuild(files, [this] { HandOver(); });
        }
    } catch (...) {
        // The owner still gets the tree built so far and one end notice.
    }
    HandOver();
    // What is left of the scan goes only now, while the owner already has
    // the tree: the file list and everything read only to build the tree.
    // Their pages go back to the system instead of staying resident beside
    // the tree for the program's life. Only after the build of a folder of
    // many files: giving every heap's free pages back also gives back those
    // the program keeps for its next pictures (KeepFreedPictureMemory),
    // which the next opening of images (a series window: tens of
    // megabytes) then takes fresh from the system, a fault per page, while
    // a small folder's build leaves a few megabytes at most. The run ends
    // (WaitFor) after this.
    TRQLiteDBFileVector().swap(files);
    if (heapPages.joinable())
        heapPages.join();
    if (listed >= kReleaseAfterFiles) {
        ReleaseFreedHeapMemory();
        // The readied room went with the free pages: the next large scan
        // readies it again.
        prepared = 0;
    }
}

void TRQLiteDBInitThread::HandOver()
{
    if (Done) {
        return;
    }
    Running = false;
    try {
        Synchronize([this] {
            if (OnFinished) {
                OnFinished(this);
            }
        });
    } catch (...) {
    }
    Done = true;
    Invoker->Notify();
}

bool TRQLiteDBInitThread::ListFiles(TRQLiteDBFileVector& files)
{
    files.clear();
    ListedKeyHashes.clear();
    ListedKeyHashesFiles = nullptr;
    EnsureLiteScanFormats();
    const std::string masks = Mask.empty() ? std::string("*.*") : Mask;
    std::vector<TFolderListingFailure> failures;
    // The entries of a large folder are looked at on as many threads as read
    // a large folder's files (the listing takes fewer for a small one).
    // A regular file's size and time come with the read of the file (the
    // fstat of the open file), not from the listing.
    // The paths come relative to the folder (mostly a file's name alone, a
    // text without room of its own): the full paths of 200,000 files were
    // as many texts made on the listing's threads and freed on this one
    // alone, some 45 ms before the reading began.
    std::vector<TListedFile> paths = ListFolderFileStamps(Folder, masks, Recursive, failures,
                                                          GetReadThreadCount(std::numeric_limits<std::size_t>::max()),
                                                          false, true);
    const std::string prefix = ListingPrefix(Folder);
    Problems.clear();
    MissingExportFiles.clear();
    MissingExportFileSet.clear();
    auto withoutSlash = [](std::string path) {
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        return path;
    };
    for (const TFolderListingFailure& failure : failures) {
        // The start folder itself is the owner's to report (missing, no
        // folder, denied): only what lies below it is listed here.
        if (withoutSlash(failure.Path) == withoutSlash(Folder)) {
            continue;
        }
        Problems.push_back({failure.Path, std::strerror(failure.Error)});
    }
    // The listed files become the scan's files in blocks, on as many threads
    // as will read them (a large folder's paths lie all over the heap): each
    // path's format first, from its extension (files of a format the image
    // container cannot read are left out), then, the places of the kept
    // files known from the blocks' counts, the files themselves, in the
    // order listed.
    constexpr std::size_t kBlock = 256;
    constexpr signed char kLeftOut = -1;
    const std::size_t count = paths.size();
    const std::size_t blocks = (count + kBlock - 1) / kBlock;
    // A thread pays for itself past a few hundred files.
    const unsigned threads =
        static_cast<unsigned>(std::min<std::size_t>(GetReadThreadCount(count), std::max<std::size_t>(blocks / 2, 1)));
    auto inBlocks = [&](const std::function<void(std::size_t)>& work) {
        RunInBlocks(
            count, kBlock, threads, [&](std::size_t first, std::size_t) { work(first / kBlock); },
            [this] { return Terminated.load(); });
    };
    std::vector<signed char> formats(count);
    std::vector<std::size_t> kept(blocks, 0);
    inBlocks([&](std::size_t block) {
        // The files of a folder mostly share one extension: the format of
        // the last extension looked up is kept (the lookup goes through the
        // format table with a few texts made every time).
        std::string lastExtension;
        signed char lastFormat = 0;
        bool looked = false;
        const std::size_t end = std::min(count, (block + 1) * kBlock);
        for (std::size_t i = block * kBlock; i < end; ++i) {
            const std::string& path = paths[i].Path;
            const std::size_t slash = path.find_last_of('/');
            const std::size_t dot = path.find_last_of('.');
            signed char format = 0;
            const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
            if (hasExtension) {
                const std::string_view extension = std::string_view(path).substr(dot);
                if (!looked || extension != lastExtension) {
                    lastExtension.assign(extension);
                    lastFormat = LiteFormatOfExtension(lastExtension);
                    looked = true;
                }
                format = lastFormat;
            }
            // Only formats the image container can read are listed, and
            // DICOM files whatever their extension says (one maker's
            // "exam.MRDC.12", another's ".img"): a file of an extension no
            // format claims is looked at for the DICOM mark, one read of its
            // first 132 bytes; files of the formats' extensions are not.
            if (hasExtension && format == 0) {
                format = LiteFileHasDicomMark(prefix + path) ? kLiteFormatDicom : kLeftOut;
            }
            formats[i] = format;
            kept[block] += formats[i] == kLeftOut ? 0 : 1;
        }
    });
    if (Terminated) {
        return false;
    }
    std::vector<std::size_t> firstPlace(blocks, 0);
    std::size_t keptCount = 0;
    for (std::size_t block = 0; block < blocks; ++block) {
        firstPlace[block] = keptCount;
        keptCount += kept[block];
    }
    files.reserve(keptCount);
    ListedKeyHashes.assign(keptCount, 0);
    // The entries are written right below: their pages are taken in one go,
    // on as many threads as will read the files.
    MakePagesPresent(files.data(), files.capacity() * sizeof(TRQLiteDBFile), GetReadThreadCount(count));
    files.resize(keptCount);
    inBlocks([&](std::size_t block) {
        std::size_t place = firstPlace[block];
        const std::size_t end = std::min(count, (block + 1) * kBlock);
        // The files of a folder stand together in the list: a block's files
        // of one folder share a text of it (made in the block, so that no
        // other thread counts its owners).
        std::shared_ptr<const std::string> folder;
        for (std::size_t i = block * kBlock; i < end; ++i) {
            if (formats[i] == kLeftOut) {
                continue;
            }
            const TListedFile& listed = paths[i];
            const std::string& path = listed.Path;
            const std::size_t slash = path.find_last_of('/');
            const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
            TRQLiteDBFile& file = files[place++];
            file.Format = formats[i];
            file.Name.assign(path, nameAt, std::string::npos);
            // The folder: the listed one, and the sub-folder the path names.
            const std::string_view below(path.data(), nameAt);
            if (!folder || folder->size() != prefix.size() + below.size() ||
                std::string_view(*folder).substr(prefix.size()) != below) {
                std::string text;
                text.reserve(prefix.size() + below.size());
                text.append(prefix).append(below);
                folder = std::make_shared<const std::string>(std::move(text));
            }
            file.Folder = folder;
            file.ListedSize = listed.Size;
            file.ListedModifiedNs = listed.ModifiedNs;
        }
        // The file lookup's hashes while the entries are at hand (hashed
        // later, on the scan thread alone, 200,000 cold entries took it
        // 11-20 ms).
        TRQLiteFileLookup::HashKeys(files, firstPlace[block], place, ListedKeyHashes.data());
    });
    if (Terminated) {
        files.clear();
        ListedKeyHashes.clear();
        return false;
    }
    ListedKeyHashesFiles = files.data();
    return !files.empty();
}

void TRQLiteDBInitThread::ReadFileInfo(TRQLiteDBFile& file)
{
    ReadFileInfo(file, true);
}

namespace {

std::int64_t StampTime(const struct stat& st)
{
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
}

// The file opened for its description's read, by name in its open folder
// where there is one, and its stamp from the open file; closed at the end.
struct TLiteOpenFile {
    int Fd = -1;
    ~TLiteOpenFile()
    {
        if (Fd >= 0) {
            ::close(Fd);
        }
    }
};

}  // namespace

CLiteFolderHandle::~CLiteFolderHandle()
{
    Close();
}

int CLiteFolderHandle::Open(const std::string& path)
{
    if (Fd >= 0 && path == Path) {
        return Fd;
    }
    Close();
    Path = path;
    const std::string native = platform::ToNativePath(path);
    Fd = ::open(native.empty() ? "." : native.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return Fd;
}

void CLiteFolderHandle::Close()
{
    if (Fd >= 0) {
        ::close(Fd);
    }
    Fd = -1;
}

void TRQLiteDBInitThread::ReadFileInfo(TRQLiteDBFile& file, bool compact, bool flatExport, CXmlFlatBlock* imagePart,
                                       CLiteFolderHandle* folder, bool dicomForPreparing)
{
    if (imagePart) {
        imagePart->Reset();
    }
    file.ExportBlock.reset();
    file.ExportPlaces = TRQLiteDBFile::TExportPlaces();
    // The file's description, read into room the thread keeps from file to
    // file (the parse copies what it keeps); room beyond a large
    // description's is given back once it is parsed.
    thread_local std::string text;
    struct TKeptRoom {
        std::string& Text;
        ~TKeptRoom()
        {
            if (Text.capacity() > kKeptDescriptionRoom) {
                std::string().swap(Text);
            }
        }
    } keptRoom{text};
    text.clear();
    // A DICOM file read as nodes (dicomForPreparing).
    bool dicomRead = false;
    // The file ends within its image description.
    bool descriptionCut = false;
    tXmlTreeNodePtr dicomXml;
    try {
        // The file's whole name (GetFileName), made in room the thread keeps.
        thread_local std::string fileName;
        const std::string& path = file.GetPath();
        fileName.assign(path);
        if (!path.empty() && path.back() != '/') {
            fileName += '/';
        }
        fileName += file.Name;
        // The file by its name in its folder, open for the whole run of a
        // reader (the folder's path is not walked again for each file).
        const int folderFd = folder ? folder->Open(path) : -1;
        // What the file is as it is read: its size and time, against which
        // the picture is checked before it is shown.
        auto stampFrom = [&file](const struct stat& st) {
            file.ListedSize = static_cast<std::int64_t>(st.st_size);
            file.ListedModifiedNs = StampTime(st);
        };
        CImageFormatContainer container;
        const CImageFormatContainer::tFmtEntry* entry =
            file.Format != 0 && file.Format != kLiteFormatDicom ? container.FindLoadFormatByExt(file.Name.c_str())
                                                                 : nullptr;
        TLiteOpenFile opened;
        bool readOpen = false;
        if (entry && entry->loadInfoOpen && !entry->loadInfoRefusal) {
            // The file comes from the folder's listing, which lists regular
            // files (and links to them) only; it is opened once, and its
            // description read from the open file. One that does not open
            // is read by name below, which says why.
            opened.Fd = folderFd >= 0 ? ::openat(folderFd, file.Name.c_str(), O_RDONLY | O_CLOEXEC)
                                      : ::open(platform::ToNativePath(fileName).c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st;
            if (opened.Fd >= 0 && ::fstat(opened.Fd, &st) == 0) {
                stampFrom(st);
                entry->loadInfoOpen(opened.Fd, S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1,
                                    fileName.c_str(), text);
                readOpen = true;
            }
        } else {
            // Formats read by name: the stamp from a look at the file
            // (following a link, as the read does).
            struct stat st;
            if (folderFd >= 0 ? ::fstatat(folderFd, file.Name.c_str(), &st, 0) == 0
                              : ::stat(platform::ToNativePath(fileName).c_str(), &st) == 0) {
                stampFrom(st);
            }
        }
        // Format 1 (d32, d12): the description behind the pixels may be cut
        // off by the end of the file (a copy broken off).
        const bool d32 = file.Format == 1;
        if (readOpen) {
            // Read from the open file.
        } else if (file.Format != 0 && file.Format != kLiteFormatDicom) {
            // The reader tells from the header it reads whether it decodes
            // the picture's form: one it refuses is listed with its data,
            // and the scan says why no one can open it.
            std::string refusal;
            container.LoadInfo(fileName.c_str(), false, text, true, &refusal);
            if (!refusal.empty())
                file.Problem = refusal + (refusal.back() == '.' ? " " : ". ") +
                               "The image is listed, but cannot be shown.";
        } else {
            sDicomFileContent content;
            if (dicomForPreparing) {
                // Read as nodes, without the text, and without what the
                // preparation does not read.
                dicomXml = LoadDicomScanXml(fileName.c_str(), content);
                dicomRead = true;
            } else {
                text = LoadDicomInfo(fileName.c_str(), content);
            }
            file.Format = kLiteFormatDicom;
            // Only DICOM files with pixel data are images: reports, plans,
            // waveforms, presentation states, key object notes and DICOMDIRs
            // are passed over.
            if (!content.pixelData || content.directory) {
                file.Valid = false;
                ++SkippedDicomFiles;
                // An object of an image class without its pixel data is a
                // file cut short: named, as its opening names it.
                if (!content.cutShort.empty()) {
                    file.Problem = content.cutShort;
                    const std::size_t at = file.Problem.find("%1%");
                    if (at != std::string::npos)
                        file.Problem.replace(at, 3, fileName);
                }
            } else if (!content.refusal.empty()) {
                file.Problem = content.refusal;
                const std::size_t at = file.Problem.find("%1%");
                if (at != std::string::npos)
                    file.Problem.replace(at, 3, fileName);
                file.Problem += " The image is listed, but cannot be shown.";
            } else if (!content.undecodable.empty()) {
                // Listed with its data, but no one can open its picture: the
                // scan says so rather than leave it to every open.
                file.Problem = "Its pixel data are compressed as " + content.undecodable +
                               ", which this program cannot decode: the image is listed, but cannot be shown.";
            }
        }
        if (d32 && D32InfoWasCut()) {
            descriptionCut = true;
        }
    } catch (const eExcptAny& e) {
        file.Valid = false;
        file.Problem = LiteScanReadProblem(file, e.GetMessage());
    } catch (const std::exception& e) {
        file.Valid = false;
        file.Problem = LiteScanReadProblem(file, e.what());
    } catch (...) {
        file.Valid = false;
        file.Problem = LiteScanReadProblem(file, std::string());
    }
    if (!file.Valid) {
        return;
    }
    if (descriptionCut) {
        const char* cut =
            "The image description in the file is cut off by the end of the file; the image is listed with the data "
            "that remain.";
        file.Problem = file.Problem.empty() ? std::string(cut) : file.Problem + " " + cut;
    }
    try {
        static const std::string exportBlock("exported_images");
        const bool flat = flatExport && file.Format != kLiteFormatDicom;
        if (flat) {
            TakeSpareDescription(file.ExportBlock);
        }
        // The common case: a description of the plain form whose image part
        // is read flat as well, without nodes (the preparation packs it as
        // it is, or makes its nodes); the document element is the image's.
        // Only a description of the size whose room the thread keeps: the
        // part's room is kept for the next file too.
        if (flat && imagePart && !compact && text.size() <= kKeptDescriptionRoom &&
            ParseXmlFlatKeepingBlock(text, exportBlock, *imagePart, *file.ExportBlock)) {
            const int root = imagePart->GetRoot();
            if (imagePart->GetName(root) == "image" && !imagePart->IsAttributeChild(root)) {
                file.Xml = tXmlTreeNodePtr(new CXmlTreeNode("image"));
                if (file.Export().IsEmpty()) {
                    KeepSpareDescription(file.ExportBlock);
                }
                ClassifyFile(file);
                return;
            }
            // Read again as nodes below (the damaged description's steps).
            imagePart->Reset();
            file.ExportBlock->Reset();
        }
        // The nodes are made only for a description read as nodes: one read
        // flat has its image node made above.
        bool parsed = false;
        if (dicomRead) {
            parsed = dicomXml.Get() != nullptr;
            file.Xml = parsed ? std::move(dicomXml) : tXmlTreeNodePtr(new CXmlTreeNode());
        } else {
            file.Xml = tXmlTreeNodePtr(new CXmlTreeNode());
            parsed = flat ? ParseXmlKeepingBlock(*file.Xml, text, false, exportBlock, *file.ExportBlock)
                          : file.Xml->ParseXml(text, false);
        }
        if (flat && file.Export().IsEmpty()) {
            // No description kept flat: the room goes back at once.
            KeepSpareDescription(file.ExportBlock);
        }
        if (!parsed || file.Xml->GetName() != "image") {
            file.ExportBlock.reset();
            file.Xml = tXmlTreeNodePtr(new CXmlTreeNode("image"));
            // The picture is still placed, but without its patient, type and
            // dates; an empty description is an older file without one. A
            // file of another program may hold its own text where this
            // program keeps its image XML (a TIFF's image description, a
            // JPEG 2000 XML box): that text is foreign, not damaged. The
            // descriptions of native and DICOM files are always the
            // program's own.
            const bool own = file.Format == kLiteFormatDicom || file.Format == kLiteFormatNative || IsImageXmlText(text);
            if (!descriptionCut && (dicomRead || (own && text.find_first_not_of(" \t\r\n") != std::string::npos))) {
                const char* damaged = "The image description in the file is damaged; the image is shown without its data.";
                file.Problem = file.Problem.empty() ? std::string(damaged) : file.Problem + " " + damaged;
            }
        }
        ClassifyFile(file);
        if (compact) {
            CompactChildLists(*file.Xml);
        }
    } catch (...) {
        file.Xml.Reset();
        file.ExportBlock.reset();
        file.Valid = false;
    }
}

unsigned TRQLiteDBInitThread::GetReadThreadCount(std::size_t fileCount) const
{
    // A handful of files is not worth the threads. A few dozen are (a series
    // of multi-frame images whose per-frame groups describe hundreds of
    // frames takes tens of milliseconds a file), read in short runs.
    if (fileCount < 8) {
        return 1;
    }
    if (ReadThreads > 0) {
        return ReadThreads;
    }
    const unsigned cores = UsableProcessorCount();
    return std::clamp(cores, 1u, 4u);
}

namespace {

// Reads the listed files in runs of consecutive files: the scan thread and
// helpers each take the next run, read its files one after another and, when
// asked to, share the export blocks of each file with the previous file of
// the run (the files of an export stand together in the list). A run is
// handed over whole, once its reader no longer points into its files. The scan thread
// waits for the file it needs next by reading the next unread runs itself; readers
// stay at most a window ahead of the files it needs, which bounds the XML
// held before it is placed.
class CLiteScanRunReader {
public:
    static constexpr std::size_t kRun = 32;
    // Some 2,000 files: helpers held up for a while (other programs taking
    // the processors) still leave the scan thread runs read ahead to place,
    // and wait for the window to move less often. With a quarter of that,
    // reading and placing 200,000 files on a busy machine took 1.7-3.3 s
    // against 1.5-1.7 s, for the same memory after the scan.
    static constexpr std::size_t kWindow = 64 * kRun;
    // What the readers hold before it is placed stays resident in their
    // heaps after the scan (freed memory is kept for the next pictures): a
    // folder of fewer than 16,384 files has a window of 512, so that its
    // readers, running ahead on a busy machine, do not keep a large part of
    // what its tree takes (at 10,000 images the full window left 2.6-2.7 KB
    // an image beside a busy machine where the tree takes 2, this one
    // 2.3-2.5). A larger folder keeps the full window: with a smaller one,
    // it took 5-10 % longer beside a busy machine.
    static constexpr std::size_t kLeastWindow = 16 * kRun;
    static std::size_t WindowFor(std::size_t files) { return files < 8 * kWindow ? kLeastWindow : kWindow; }
    // A folder of few files, each much work (multi-frame images whose
    // per-frame groups describe hundreds of frames), is read in shorter runs,
    // so that every reader gets some: 48 such files made two runs of 32
    // files, read by two readers while the others had none. Eight runs a
    // reader at the least, down to runs of one file.
    static std::size_t RunFor(std::size_t files, unsigned threads)
    {
        return threads <= 1 ? kRun : std::clamp<std::size_t>(files / (std::size_t{threads} * 8), 1, kRun);
    }

    // Starts threads - 1 helpers; the calling thread is the last reader.
    // `shareBlocks` shares the export blocks of consecutive files of a run.
    CLiteScanRunReader(TRQLiteDBFileVector& files, unsigned threads,
                       std::function<void(TRQLiteDBFile&, CLiteFolderHandle&)> read,
                       bool shareBlocks, const std::atomic<bool>& terminated)
        : Files(files), Read(std::move(read)), ShareBlocks(shareBlocks), Terminated(terminated),
          Run(RunFor(files.size(), threads)), Window(WindowFor(files.size())),
          RunCount((files.size() + Run - 1) / Run),
          Done(new std::atomic<bool>[RunCount]),
          RunReader(RunCount, 0), Bins(std::max(1u, threads)), Folders(std::max(1u, threads))
    {
        for (std::size_t r = 0; r < RunCount; ++r) {
            Done[r].store(false);
        }
        try {
            for (unsigned t = 1; t < threads && t < RunCount; ++t) {
                Helpers.emplace_back([this, t] { Help(t); });
            }
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~CLiteScanRunReader() { Stop(); }
    CLiteScanRunReader(const CLiteScanRunReader&) = delete;
    CLiteScanRunReader& operator=(const CLiteScanRunReader&) = delete;

    // Waits until the file has been read, reading runs meanwhile; false when
    // the scan was cancelled first.
    bool Await(std::size_t index)
    {
        const std::size_t run = index / Run;
        std::size_t needed = Needed.load();
        while (index > needed && !Needed.compare_exchange_weak(needed, index)) {
        }
        if (index > needed && index / Run != needed / Run) {
            // The window moved: readers that wait for it may go on.
            {
                std::lock_guard<std::mutex> guard(Lock);
            }
            Moved.notify_all();
        }
        // While the run is not read, this thread reads the next unread run
        // instead of waiting: placing has caught up with the readers, so
        // the time a run takes here is time it would otherwise wait (and
        // helpers held up by other programs leave it runs to read). Placing
        // that falls behind finds its runs read and reads none, so this
        // thread's share of the reading follows what placing leaves it.
        while (!Done[run].load()) {
            if (Terminated || Stopping || Failed) {
                return false;
            }
            std::size_t claimed = 0;
            if (Claim(claimed)) {
                ReadRun(claimed, 0);
                continue;
            }
            std::unique_lock<std::mutex> guard(Lock);
            // With a time-out, so that a cancel is seen even when no reader
            // is left to signal it.
            Arrived.wait_for(guard, std::chrono::milliseconds(50),
                             [&] { return Done[run].load() || Terminated || Stopping || Failed; });
        }
        return !Terminated;
    }

    // Stops the helpers after the runs they are reading and waits for them;
    // what is left to free is freed on the calling thread.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> guard(Lock);
            Stopping = true;
        }
        Moved.notify_all();
        for (std::thread& helper : Helpers) {
            helper.join();
        }
        Helpers.clear();
        for (std::size_t reader = 0; reader < Bins.size(); ++reader) {
            FreeDiscarded(reader);
        }
    }

    // Every run has been read and the scan goes on: no reader writes to the
    // files any more (Finish then hands them to the release call).
    bool IsWhollyRead() const
    {
        if (Terminated || Stopping || Failed) {
            return false;
        }
        for (std::size_t r = 0; r < RunCount; ++r) {
            if (!Done[r].load()) {
                return false;
            }
        }
        return true;
    }

    // Once every run has been read and placed: each reader hands the files
    // of the runs it read to `release` (the calling thread those it read
    // itself) and the call returns when all are done. What a reader made
    // for a file is so freed on that reader's own heap, the readers side by
    // side, instead of by the calling thread one file after another when
    // the list goes (a block freed on another thread than the one that
    // allocated it locks that thread's allocator arena). Does nothing when
    // the scan stopped before every run was read.
    void Finish(const std::function<void(TRQLiteDBFile&)>& release)
    {
        if (!IsWhollyRead()) {
            return;
        }
        {
            std::lock_guard<std::mutex> guard(Lock);
            Release = &release;
        }
        Moved.notify_all();
        ReleaseRuns(0, release);
        // Every helper either releases its part or leaves (cancelled): its
        // part then goes with the list.
        std::unique_lock<std::mutex> guard(Lock);
        Arrived.wait(guard, [&] { return Released + Left >= Helpers.size(); });
        Release = nullptr;
    }

    // Takes a node of the file's XML that nothing reads any more. It is
    // freed by the thread that read the file, between its runs (the calling
    // thread frees what it read at once): a node freed on another thread than
    // the one that allocated it locks that thread's allocator arena against
    // it. Nodes shared with files still being placed are freed through their
    // ring like any copy (the files of a run share blocks among themselves only,
    // so they were read by the same thread).
    void Discard(tXmlTreeNodePtr& node, std::size_t fileIndex)
    {
        const std::size_t run = fileIndex / Run;
        const unsigned reader = run < RunCount ? RunReader[run] : 0;
        if (reader == 0) {
            node.Reset();
            return;
        }
        TBin& bin = Bins[reader];
        std::lock_guard<std::mutex> guard(bin.Lock);
        bin.Nodes.push_back(std::move(node));
    }

    // The same for a text a reader made (left empty).
    void Discard(std::string& text, std::size_t fileIndex)
    {
        const std::size_t run = fileIndex / Run;
        const unsigned reader = run < RunCount ? RunReader[run] : 0;
        if (reader == 0) {
            std::string().swap(text);
            return;
        }
        TBin& bin = Bins[reader];
        std::lock_guard<std::mutex> guard(bin.Lock);
        bin.Texts.emplace_back();
        bin.Texts.back().swap(text);
    }

    // The same for what a reader prepared of a file's series, whole (its
    // XML node and texts with it; left null).
    void Discard(TRQLitePreparedSeriesPtr& series, std::size_t fileIndex)
    {
        const std::size_t run = fileIndex / Run;
        const unsigned reader = run < RunCount ? RunReader[run] : 0;
        if (reader == 0) {
            series.reset();
            return;
        }
        TBin& bin = Bins[reader];
        std::lock_guard<std::mutex> guard(bin.Lock);
        bin.Series.push_back(std::move(series));
    }

    // The same for a placed file's flat export description (left null).
    void Discard(TRQLiteExportPtr& block, std::size_t fileIndex)
    {
        const std::size_t run = fileIndex / Run;
        const unsigned reader = run < RunCount ? RunReader[run] : 0;
        if (reader == 0) {
            KeepSpareDescription(block);
            return;
        }
        TBin& bin = Bins[reader];
        std::lock_guard<std::mutex> guard(bin.Lock);
        bin.Blocks.push_back(std::move(block));
    }

private:
    // Takes the next run when it lies within the window.
    bool Claim(std::size_t& run)
    {
        std::size_t next = NextRun.load();
        while (next < RunCount && next * Run < Needed.load() + Window) {
            if (NextRun.compare_exchange_weak(next, next + 1)) {
                run = next;
                return true;
            }
        }
        return false;
    }

    void ReadRun(std::size_t run, unsigned reader)
    {
        // Read before the run is handed over (Done), so the placing thread
        // sees it.
        RunReader[run] = reader;
        TRQLiteBlockSharer sharer;
        // The files mostly lie in one folder, which the reader keeps open
        // from run to run (opened and closed for each run, it was two more
        // calls to the system every 32 files).
        CLiteFolderHandle& folder = Folders[reader].Handle;
        const std::size_t end = std::min(Files.size(), (run + 1) * Run);
        for (std::size_t i = run * Run; i < end; ++i) {
            if (Terminated) {
                return;  // the run is never handed over; the scan stops
            }
            TRQLiteDBFile& file = Files[i];
            Read(file, folder);
            if (ShareBlocks && file.Valid && file.Xml.Get()) {
                sharer.ShareBlocks(*file.Xml);
            }
        }
        Done[run].store(true);
        {
            std::lock_guard<std::mutex> guard(Lock);
        }
        Arrived.notify_all();
    }

    // Hands the files of the runs the reader read to the release call.
    void ReleaseRuns(unsigned reader, const std::function<void(TRQLiteDBFile&)>& release)
    {
        for (std::size_t run = 0; run < RunCount; ++run) {
            if (RunReader[run] != reader) {
                continue;
            }
            const std::size_t end = std::min(Files.size(), (run + 1) * Run);
            for (std::size_t i = run * Run; i < end; ++i) {
                release(Files[i]);
            }
        }
    }

    // Frees the nodes the reader read and the placing thread discarded.
    void FreeDiscarded(std::size_t reader)
    {
        TBin& bin = Bins[reader];
        {
            std::lock_guard<std::mutex> guard(bin.Lock);
            bin.Spare.swap(bin.Nodes);
            bin.SpareBlocks.swap(bin.Blocks);
            bin.SpareTexts.swap(bin.Texts);
            bin.SpareSeries.swap(bin.Series);
        }
        // The lists keep their room for the next swap; the descriptions'
        // room is kept for the next files the reader reads.
        bin.Spare.clear();
        for (TRQLiteExportPtr& block : bin.SpareBlocks) {
            KeepSpareDescription(block);
        }
        bin.SpareBlocks.clear();
        bin.SpareTexts.clear();
        bin.SpareSeries.clear();
    }

    void Help(unsigned reader)
    {
        bool released = false;
        HelpUntilStopped(reader, released);
        if (!released) {
            {
                std::lock_guard<std::mutex> guard(Lock);
                ++Left;
            }
            Arrived.notify_all();
        }
    }

    // `released` is set once the helper has released its part of the files.
    void HelpUntilStopped(unsigned reader, bool& released)
    {
        try {
            for (;;) {
                FreeDiscarded(reader);
                if (const auto* release = Release.load(); !released && release) {
                    // Every run is read (Finish is called after the last
                    // one was placed): the reader's part of the files goes.
                    ReleaseRuns(reader, *release);
                    {
                        std::lock_guard<std::mutex> guard(Lock);
                        released = true;
                        ++Released;
                    }
                    Arrived.notify_all();
                    continue;
                }
                std::size_t run = 0;
                if (Claim(run)) {
                    ReadRun(run, reader);
                    continue;
                }
                std::unique_lock<std::mutex> guard(Lock);
                if (Stopping || Terminated) {
                    return;
                }
                if (NextRun.load() >= RunCount) {
                    // Every run is read: the helper frees what the placing
                    // leaves until the scan thread is done.
                    Moved.wait_for(guard, std::chrono::milliseconds(2),
                                   [&] { return Stopping || Terminated || (Release && !released); });
                    continue;
                }
                Moved.wait_for(guard, std::chrono::milliseconds(50), [&] {
                    const std::size_t next = NextRun.load();
                    return Stopping || Terminated || next >= RunCount || next * Run < Needed.load() + Window;
                });
            }
        } catch (...) {
            // ReadFileInfo keeps its failures to the file; anything else
            // (out of memory) leaves a run unread: the scan ends there.
            {
                std::lock_guard<std::mutex> guard(Lock);
                Failed = true;
            }
            Arrived.notify_all();
        }
    }

    TRQLiteDBFileVector& Files;
    std::function<void(TRQLiteDBFile&, CLiteFolderHandle&)> Read;
    const bool ShareBlocks;
    const std::atomic<bool>& Terminated;
    const std::size_t Run;  // files a run
    const std::size_t Window;
    const std::size_t RunCount;
    std::unique_ptr<std::atomic<bool>[]> Done;
    std::atomic<std::size_t> NextRun{0};
    std::atomic<std::size_t> Needed{0};
    std::atomic<bool> Stopping{false};
    std::atomic<bool> Failed{false};
    // Set by Finish while the readers release their part of the files, and
    // how many helpers are done with it.
    std::atomic<const std::function<void(TRQLiteDBFile&)>*> Release{nullptr};
    std::size_t Released = 0;
    // Helpers that have left without releasing their part (under Lock).
    std::size_t Left = 0;
    std::mutex Lock;
    std::condition_variable Arrived;
    std::condition_variable Moved;
    std::vector<std::thread> Helpers;
    // Which reader read each run (0 the calling thread, helpers from 1).
    std::vector<unsigned> RunReader;
    // What the placing thread discarded, per reader; Spare is the reader's
    // own list, swapped in to be freed.
    struct TBin {
        std::mutex Lock;
        std::vector<tXmlTreeNodePtr> Nodes;
        std::vector<tXmlTreeNodePtr> Spare;
        std::vector<TRQLiteExportPtr> Blocks;
        std::vector<TRQLiteExportPtr> SpareBlocks;
        std::vector<std::string> Texts;
        std::vector<std::string> SpareTexts;
        std::vector<TRQLitePreparedSeriesPtr> Series;
        std::vector<TRQLitePreparedSeriesPtr> SpareSeries;
    };
    std::vector<TBin> Bins;
    // The folder each reader reads in, used by that reader alone, each in
    // lines of its own (not beside a bin the placing thread writes to).
    struct alignas(64) TReaderFolder {
        CLiteFolderHandle Handle;
    };
    std::vector<TReaderFolder> Folders;
};

}  // namespace

namespace {

// Frees what reading and preparing a file made that placing it leaves
// behind (the file's name, format, flags and problem stay).
void ReleaseReadParts(TRQLiteDBFile& file)
{
    file.Xml.Reset();
    file.ExportBlock.reset();
    file.PreparedSeries.reset();
    file.PreparedDicom.reset();
    std::string().swap(file.PreparedImage.Data);
}

}  // namespace

void TRQLiteDBInitThread::ReportProgress(std::size_t taken, std::size_t count)
{
    const int progress =
        static_cast<int>(std::floor(100.0 * static_cast<double>(taken) / static_cast<double>(count) + 0.5));
    // The percentage is handed over without waiting for the main thread, and
    // only when it changes: a large folder costs at most 100 hand-offs.
    if (progress != Progress || taken == 1) {
        Progress = progress;
        std::weak_ptr<bool> alive = Alive;
        Invoker->Post([this, alive, progress] {
            if (auto flag = alive.lock(); flag && *flag && OnProgress) {
                OnProgress(this, progress);
            }
        });
    }
}

void TRQLiteDBInitThread::NoteMissingExportFile(const std::string& path)
{
    if (MissingExportFileSet.insert(path).second) {
        MissingExportFiles.push_back(path);
    }
}

void TRQLiteDBInitThread::CollectFileProblems(const TRQLiteDBFileVector& files)
{
    for (const TRQLiteDBFile& file : files) {
        if (!file.Problem.empty()) {
            Problems.push_back({file.GetFileName(), file.Problem});
        }
    }
    for (const std::string& path : MissingExportFiles) {
        Problems.push_back({path, "The export's index names this file, but the folder does not hold it (it may have "
                                  "been renamed, moved or deleted): its image is missing."});
    }
    MissingExportFiles.clear();
    MissingExportFileSet.clear();
    if (gScanTrace.IsEnabled())
        gScanTrace << Folder << ": " << static_cast<unsigned long>(SkippedDicomFiles.load())
                   << " DICOM files without pixel data or DICOMDIRs passed over\n";
}

bool TRQLiteDBInitThread::ReadFileInfos(TRQLiteDBFileVector& files)
{
    SkippedDicomFiles = 0;
    bool result = false;
    const std::size_t count = files.size();
    {
        // The window bounds what is held before it is placed, so sharing
        // blocks saves no memory worth its time here; with helpers it still
        // pays, as the scan thread then frees a shared block once per export
        // instead of once per file.
        const unsigned threads = GetReadThreadCount(count);
        CLiteScanRunReader reader(
            files, threads,
            [this](TRQLiteDBFile& file, CLiteFolderHandle& folder) { ReadFileInfo(file, true, false, nullptr, &folder); },
            true, Terminated);
        for (std::size_t i = 0; i < count && reader.Await(i); ++i) {
            result = result || files[i].Valid;
            ReportProgress(i + 1, count);
        }
    }
    CollectFileProblems(files);
    return result;
}

void TRQLiteDBInitThread::ReadAndBuild(TRQLiteDBFileVector& files)
{
    ReadAndBuild(files, std::function<void()>());
}

void TRQLiteDBInitThread::ReadAndBuild(TRQLiteDBFileVector& files, const std::function<void()>& built)
{
    SkippedDicomFiles = 0;
    const std::size_t count = files.size();
    // The room this thread kept for descriptions goes with the scan (the
    // thread is kept for the next one), however the scan ends.
    struct TSpareRelease {
        ~TSpareRelease() { ReleaseSpareDescriptions(); }
    } spareRelease;
    bool collected = false;
    {
        // The window bounds what is held before it is placed, so sharing
        // blocks saves no memory worth its time here; with helpers it still
        // pays, as the scan thread then frees a shared block once per export
        // instead of once per file.
        const unsigned threads = GetReadThreadCount(count);
        CLiteScanRunReader reader(
            files, threads,
            [this](TRQLiteDBFile& file, CLiteFolderHandle& folder) {
                // The lists are compacted once, after the preparation has
                // written to them (PrepareFile compacts what it prepared): the
                // reader's lists still have room for its writes.
                thread_local CXmlFlatBlock imagePart;
                const std::string problem = file.Problem;
                ReadFileInfo(file, false, true, &imagePart, &folder, true);
                PrepareFile(file, &imagePart);
                if (file.Kind == 1 && !file.Prepared && file.Valid && file.Xml.Get()) {
                    // Placing does the preparation's work itself on a DICOM
                    // file it failed on: from the whole data set.
                    file.Problem = problem;
                    ReadFileInfo(file, false, true, &imagePart, &folder, false);
                }
                if (!file.Prepared && file.Valid && file.Xml.Get()) {
                    CompactChildLists(*file.Xml);
                }
            },
            threads > 1, Terminated);
        // What placing is done with goes back to the reader that made it: a
        // helper frees it between its runs, and keeps a description's room
        // for the next files it reads; the scan's own thread, reading alone
        // too, frees it at once and keeps the descriptions' room (a new block
        // for every file was four allocations and as many frees).
        const auto discard = [&reader](tXmlTreeNodePtr& node, std::size_t fileIndex) {
            reader.Discard(node, fileIndex);
        };
        const auto discardDescription = [&reader](TRQLiteExportPtr& block, std::size_t fileIndex) {
            reader.Discard(block, fileIndex);
        };
        const auto discardText = [&reader](std::string& text, std::size_t fileIndex) {
            reader.Discard(text, fileIndex);
        };
        const auto discardSeries = [&reader](TRQLitePreparedSeriesPtr& series, std::size_t fileIndex) {
            reader.Discard(series, fileIndex);
        };
        BuildTree(
            files, [&reader](std::size_t index) { return reader.Await(index); },
            [this, count](std::size_t index) { ReportProgress(index + 1, count); }, discard, discardDescription,
            discardText, discardSeries);
        if (reader.IsWhollyRead()) {
            // No reader writes to the files any more: the problems are taken
            // now, and with them the tree is complete, before the readers
            // free what they made.
            CollectFileProblems(files);
            collected = true;
            if (built) {
                built();
            }
        }
        // What the readers made for the placed files and the tree does not
        // hold: only the files' names and problems are read after this.
        reader.Finish([](TRQLiteDBFile& file) { ReleaseReadParts(file); });
    }
    if (!collected) {
        // A scan that stopped early: its readers are done now.
        CollectFileProblems(files);
    }
}

void TRQLiteDBInitThread::ClassifyFile(TRQLiteDBFile& file)
{
    if (file.Format == kLiteFormatDicom) {
        file.Kind = 1;
        return;
    }
    file.Kind = 0;
    switch (GetFileExportType(file)) {
    case rqetFMS:
        file.Kind = 2;
        break;
    case rqetVT:
        file.Kind = 3;
        break;
    case rqetPatient:
        file.Kind = 4;
        break;
    default:
        break;
    }
}
