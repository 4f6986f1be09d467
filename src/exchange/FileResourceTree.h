#pragma once
// The places the import dialog browses, as a tree under one Desktop: My
// Computer with the mounted volumes ("drives": a drive's directory is its
// mount point), My Network Places with the servers and shares of the
// mounted network file systems, folders and the files that pass the current
// filter. The handler keeps the current place, a history of location
// addresses, the filters, and the caches of file pictures and type names.
// Everything the system answers comes through a platform port, so the tree
// is plain and testable; the Qt adapters fill the location box and the list.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRQFileResourceHandler;

enum TRQFileResourceKind : int {
    frkDesktop = 0,
    frkMyComputer = 1,
    frkMyNetwork = 2,
    frkDrive = 3,
    frkEntireNetwork = 4,
    frkNearComputers = 5,
    frkNetwork = 6,
    frkWorkgroup = 7,
    frkComputer = 8,
    frkSharedFolder = 9,
    frkFolder = 10,
    frkFile = 11,
};

enum TRQFileColumnSet : int { fcsFiles = 0, fcsDrives = 1, fcsNetwork = 2 };

// Drive types as the tree shows them.
enum : int { rqdtUnknown = 0, rqdtNoRoot = 1, rqdtRemovable = 2, rqdtFixed = 3, rqdtRemote = 4, rqdtCDRom = 5, rqdtRamDisk = 6 };

// What the system answers.
struct TRQMountedVolume {
    std::string MountPoint;  // with a trailing "/"
    std::string FileSystem;
    std::string Source;      // device or "server:/export", "//server/share"
    int DriveType = rqdtFixed;
    std::string Label;
};

struct TRQFolderEntry {
    std::string Name;
    bool Directory = false;
    bool Hidden = false;
    double Modified = 0;  // date-time in days
    std::int64_t Size = 0;
};

// One mounted network share: server and share names and the mount point.
struct TRQNetworkShare {
    std::string Provider;  // the file system ("cifs", "nfs" ...)
    std::string Server;
    std::string Share;
    std::string MountPoint;  // with a trailing "/"
};

class IRQFileResourcePlatform {
public:
    virtual ~IRQFileResourcePlatform() = default;
    virtual std::vector<TRQMountedVolume> ListVolumes() = 0;
    // The entries of a folder ("." and ".." left out); empty when unreadable.
    virtual std::vector<TRQFolderEntry> ListFolder(const std::string& folder) = 0;
    virtual bool DiskSpace(const std::string& folder, std::int64_t& total, std::int64_t& free) = 0;
    virtual std::vector<TRQNetworkShare> ListShares() = 0;
    // The type description of a lower-case extension with its dot; "" when
    // the system has none.
    virtual std::string FileTypeDescription(const std::string& extension) = 0;
    // Adds the picture of a file to the image lists; its index, -1 for none.
    virtual int AddFileIcon(const std::string& path) = 0;
};

// Fixed picture indexes of the image lists.
enum : int {
    rqfiDesktop = 2,
    rqfiMyComputer = 3,
    rqfiMyNetwork = 4,
    rqfiRemovable = 5,
    rqfiLocalDisk = 6,
    rqfiCompactDisc = 7,
    rqfiNetworkDrive = 8,
    rqfiEntireNetwork = 9,
    rqfiProvider = 10,
    rqfiWorkgroup = 11,
    rqfiComputer = 12,
    rqfiShare = 13,
    rqfiFolder = 14,
    rqfiOpenFolder = 15,
};

// "1.5 GB", "12.3 MB", "1000 KB": three significant digits at most.
std::string FormatDriveSize(std::int64_t bytes);
// Bytes / 1024 without remainder, at least 1, followed by "KB".
std::string FormatFileSize(std::int64_t bytes);

class TRQFileFilter {
public:
    explicit TRQFileFilter(const std::string& text);
    bool Matches(const std::string& fileName) const;
    std::string Description;
    std::vector<std::string> Extensions;
};

// One line of a listing: the resource, its caption and sub-items.
class TRQFileResource;
struct TRQFileListItem {
    TRQFileResource* Resource = nullptr;
    std::string Caption;
    std::vector<std::string> SubItems;
    int ImageIndex = -1;
};

class TRQFileResource {
public:
    TRQFileResource(TRQFileResourceHandler* handler, TRQFileResource* parent) : Handler(handler), Parent(parent) {}
    virtual ~TRQFileResource() = default;
    TRQFileResource(const TRQFileResource&) = delete;
    TRQFileResource& operator=(const TRQFileResource&) = delete;

    virtual TRQFileResourceKind GetKind() const = 0;
    virtual std::string GetTypeName() const = 0;
    virtual int GetImageIndex() const = 0;
    virtual int GetRowCount() const = 0;
    virtual std::string GetDisplayName() const = 0;
    virtual std::int64_t GetSize() const { return 0; }
    virtual std::string GetSizeText() const { return std::string(); }
    virtual std::int64_t GetFreeSpace() const { return 0; }
    virtual std::string GetFreeSpaceText() const { return std::string(); }
    virtual double GetModified() const { return 0; }
    virtual std::string GetComment() const { return std::string(); }
    virtual std::string GetFileName() const { return std::string(); }
    virtual std::string GetDirectory() const { return std::string(); }
    bool IsCurrent() const { return Current; }
    void SetCurrent(bool current) { Current = current; }
    virtual std::string GetLocation() const { return std::string(); }
    virtual bool AddChild(std::unique_ptr<TRQFileResource> child);
    // Frees and rebuilds the children; true when it ran.
    virtual bool Populate();
    virtual int IndexOfChild(const TRQFileResource* child) const;
    virtual int GetCurrentRow() const { return -1; }
    virtual void ClearChildren() { Children.clear(); }
    // Frees what does not lead to the current resource; true when this
    // resource itself may go.
    virtual bool Prune() { return true; }
    virtual TRQFileResource* FindByPath(const std::string& path) { (void)path; return nullptr; }
    virtual TRQFileResource* GetRowResource(int row, int* indent = nullptr, int level = 0);
    virtual TRQFileResource* GetChild(int index);
    // The listing of this resource and its column set; false when it has none.
    virtual bool FillList(std::vector<TRQFileListItem>& items, TRQFileColumnSet& columns);

    std::string GetFullPath() const;
    int IndexInParent() const { return Parent ? Parent->IndexOfChild(this) : -1; }
    TRQFileResource* FindChild(const std::string& name) const;

    TRQFileResourceHandler* Handler;
    TRQFileResource* Parent;
    bool Current = false;
    std::vector<std::unique_ptr<TRQFileResource>> Children;

protected:
    // The one-way rows: this resource, then the way through its first child.
    int OneWayRowCount() const;
    int OneWayCurrentRow() const;
    TRQFileResource* OneWayRowResource(int row, int* indent, int level);
    bool OneWayPrune();
    // Resolves a "/"-separated rest through the children.
    TRQFileResource* FindByParts(const std::string& path);
    // The folder enumeration of drives, shares and folders.
    bool PopulateFolder();
};

class TRQFileResource_Desktop;

class TRQFileResourceHandler {
public:
    explicit TRQFileResourceHandler(IRQFileResourcePlatform& platform);
    ~TRQFileResourceHandler();

    TRQFileFilter& AddFilter(const std::string& text);
    void SetFilterIndex(int index);
    int GetFilterIndex() const { return FilterIndex; }
    const TRQFileFilter* GetCurrentFilter() const;

    bool NavigateToPath(const std::string& path);
    void SelectLocation(int row);
    void OpenChild(int index);
    bool GoUp();
    bool GoBack();
    void ClearHistory() { History.clear(); }
    bool CanGoBack() const { return !History.empty(); }
    bool CanGoUp() const { return CurrentResource->Parent != nullptr; }
    std::string GetCurrentPath() const { return CurrentResource->GetFullPath(); }
    int GetRowCount() const;
    int GetCurrentRow() const;
    // The resource of a location-box row and its indent in pixels.
    TRQFileResource* GetRowResource(int row, int& indent);
    bool FillFileList(std::vector<TRQFileListItem>& items, TRQFileColumnSet& columns);

    int GetFileImageIndex(const std::string& path);
    std::string GetFileTypeName(const std::string& extension);

    TRQFileResource_Desktop& GetDesktop() { return *Desktop; }
    TRQFileResource* GetCurrentResource() const { return CurrentResource; }
    const std::vector<std::string>& GetHistory() const { return History; }

    IRQFileResourcePlatform& Platform;
    static constexpr int FirstFileImageIndex = 16;

private:
    void MoveCurrent(TRQFileResource* resource);
    void Prune();

    std::unique_ptr<TRQFileResource_Desktop> Desktop;
    TRQFileResource* CurrentResource;
    std::vector<TRQFileFilter> Filters;
    int FilterIndex = -1;
    std::vector<std::string> History;
    std::vector<std::string> IconExtensions;
    std::vector<int> IconIndexes;
    std::vector<std::string> TypeExtensions;
    std::vector<std::string> TypeNames;
};

// Compares two list items of a column set for the list's order (negative,
// 0, positive), ascending.
int CompareFileListItems(const TRQFileResource& a, const TRQFileResource& b, TRQFileColumnSet columns, int column);

// The real system: volumes from a mountinfo file, removable devices from
// /sys/block, sizes through statvfs, folders listed with lstat (links are
// shown as what they are, never followed into another place).
class TRQLinuxFileResourcePlatform : public IRQFileResourcePlatform {
public:
    explicit TRQLinuxFileResourcePlatform(std::string mountInfo = "/proc/self/mountinfo",
                                          std::string sysBlock = "/sys/block");
    std::vector<TRQMountedVolume> ListVolumes() override;
    std::vector<TRQFolderEntry> ListFolder(const std::string& folder) override;
    bool DiskSpace(const std::string& folder, std::int64_t& total, std::int64_t& free) override;
    std::vector<TRQNetworkShare> ListShares() override;
    std::string FileTypeDescription(const std::string& extension) override;
    int AddFileIcon(const std::string& path) override;
    // Set by the Qt side: the type comment of the MIME database and the
    // icon provider's picture added to the image lists.
    std::function<std::string(const std::string& extension)> TypeDescription;
    std::function<int(const std::string& path)> AddIcon;

private:
    std::string MountInfo;
    std::string SysBlock;
};

// Parses mountinfo lines into volumes (the drive type from the file system
// and the removable flag of the device's block entry).
std::vector<TRQMountedVolume> ParseMountInfo(const std::string& text, const std::string& sysBlock);
