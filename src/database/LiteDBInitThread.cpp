#include "database/LiteDBInitThread.h"

#include <cmath>
#include <mutex>

#include "coretal/FolderListing.h"
#include "database/ExportedImages.h"
#include "database/RecordXml.h"
#include "image/Guid.h"
#include "image/ImageD32.h"
#include "image/ImageDib.h"
#include "image/ImageFormatContainer.h"
#include "image/dicom/ImageDcm.h"
#include "settings/MainThreadInvoker.h"

std::string TRQLiteDBFile::GetFileName() const
{
    if (!Path.empty() && Path.back() != '/') {
        return Path + "/" + Name;
    }
    return Path + Name;
}

std::string TRQLiteGuidMapper::GetMappedGuid(char kind, const std::string& guid)
{
    if (guid.empty()) {
        return std::string();
    }
    const std::string key = std::string(1, kind) + LowerTextAscii(guid);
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

signed char LiteFormatOfExtension(const std::string& extension)
{
    static const struct {
        const char* ext;
        signed char code;
    } table[] = {{".d32", 1}, {".d12", 1}, {".jp2", 2}, {".j2k", 2}, {".jpg", 3}, {".jpeg", 3}, {".png", 4},
                 {".mng", 5}, {".tif", 7}, {".tiff", 7}, {".bmp", 8}, {".dcm", 9}};
    for (const auto& entry : table) {
        if (SameTextNoCase(extension, entry.ext)) {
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

void TRQLiteDBInitThread::Resume()
{
    if (Worker.joinable() || Done) {
        return;
    }
    Running = true;
    Worker = std::thread([this] { Execute(); });
}

void TRQLiteDBInitThread::WaitFor()
{
    if (!Worker.joinable()) {
        return;
    }
    Invoker->WaitServing([this] { return Done.load(); });
    Worker.join();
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

void TRQLiteDBInitThread::Execute()
{
    Running = true;
    try {
        Root = std::make_unique<TRQLiteDBRoot>();
        TRQLiteDBFileVector files;
        if (ListFiles(files) && ReadFileInfos(files)) {
            BuildTree(files);
        }
    } catch (...) {
        // The owner still gets the tree built so far and one end notice.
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
    EnsureLiteScanFormats();
    const std::string masks = Mask.empty() ? std::string("*.*") : Mask;
    const std::vector<std::string> paths = ListFolderFiles(Folder, masks, Recursive);
    CImageFormatContainer container;
    for (const std::string& path : paths) {
        if (Terminated) {
            break;
        }
        const std::size_t slash = path.find_last_of('/');
        TRQLiteDBFile file;
        file.Path = path.substr(0, slash + 1);
        file.Name = path.substr(slash + 1);
        const std::size_t dot = file.Name.find_last_of('.');
        if (dot == std::string::npos) {
            file.Format = 0;
        } else {
            const std::string extension = file.Name.substr(dot);
            file.Format = LiteFormatOfExtension(extension);
            // Only formats the image container can read are listed.
            if (file.Format == 0 || !container.FindLoadFormatByExt(file.Name.c_str())) {
                continue;
            }
        }
        files.push_back(std::move(file));
    }
    return !files.empty();
}

bool TRQLiteDBInitThread::ReadFileInfos(TRQLiteDBFileVector& files)
{
    bool result = false;
    const std::size_t count = files.size();
    for (std::size_t i = 0; i < count && !Terminated; ++i) {
        TRQLiteDBFile& file = files[i];
        std::string text;
        try {
            if (file.Format != 0) {
                CImageFormatContainer container;
                text = container.LoadInfo(file.GetFileName().c_str(), false);
            } else {
                text = LoadDicomInfo(file.GetFileName().c_str());
                file.Format = kLiteFormatDicom;
            }
        } catch (...) {
            file.Valid = false;
        }
        if (file.Valid) {
            file.Xml = tXmlTreeNodePtr(new CXmlTreeNode());
            if (!file.Xml->ParseXml(text, false) || file.Xml->GetName() != "image") {
                file.Xml = tXmlTreeNodePtr(new CXmlTreeNode("image"));
            }
            ClassifyFile(file);
            result = true;
        }
        const int progress =
            static_cast<int>(std::floor(100.0 * static_cast<double>(i + 1) / static_cast<double>(count) + 0.5));
        // The percentage is handed over without waiting for the main thread,
        // and only when it changes: a large folder costs at most 100 hand-offs.
        if (progress != Progress || i == 0) {
            Progress = progress;
            std::weak_ptr<bool> alive = Alive;
            Invoker->Post([this, alive, progress] {
                if (auto flag = alive.lock(); flag && *flag && OnProgress) {
                    OnProgress(this, progress);
                }
            });
        }
    }
    return result;
}

void TRQLiteDBInitThread::ClassifyFile(TRQLiteDBFile& file)
{
    if (file.Format == kLiteFormatDicom) {
        file.Kind = 1;
        return;
    }
    file.Kind = 0;
    TRQExportType type = rqetNone;
    GetExportType(file.Xml, type);
    switch (type) {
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
