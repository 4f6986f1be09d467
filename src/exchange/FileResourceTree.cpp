/*
 * Keeps a tree of places, from a desktop root through drives, mounted network shares and folders
 * to files, and presents it as indented rows and as a list of the current place's contents. The
 * handler owns the root and tracks one current resource. Navigation stores the old location as
 * text, marks the new resource current, reads its children, then prunes branches that no longer
 * lead to it. Resources are freed and rebuilt along the way, so history is replayed through
 * FindByPath instead of holding pointers. The Linux platform at the end supplies volumes, shares,
 * folder entries and disk space.
 */
#include "exchange/FileResourceTree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "settings/DateTimeConv.h"
#include "settings/Translator.h"

namespace {

std::string LowerResourceName(std::string text)
{
    // Folds byte by byte, not character by character; the unsigned char parameter keeps
    // std::tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// An empty path becomes "/", and a path that already ends in a slash is unchanged, so applying
// this twice does no harm.
std::string WithSlash(const std::string& path) { return !path.empty() && path.back() == '/' ? path : path + "/"; }

// Keeps the dot and takes the last one, so "a.tar.gz" gives ".gz" and a name without a dot gives
// an empty string. Pass a bare name: a dot in a folder name would be found too.
std::string Extension(const std::string& name)
{
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Cuts at the first separator and drops it: "srv/data/x" with "/" gives "srv" and "data/x".
// Without a separator the whole text becomes the name and the rest is empty. The outputs must not
// alias the path, which is read again after name is assigned.
void SplitAt(const std::string& path, const std::string& separator, std::string& name, std::string& rest)
{
    const std::size_t at = path.find(separator);
    if (at == std::string::npos) {
        name = path;
        rest.clear();
    } else {
        name = path.substr(0, at);
        rest = path.substr(at + separator.size());
    }
}

}  // namespace

// ---------------------------------------------------------------- texts

std::string FormatDriveSize(std::int64_t bytes)
{
    // The unit changes at 1000 although the divisor is 1024, which keeps the number at three
    // digits or fewer before the point. 1000 KB is therefore shown as 0.98 MB. GB is the last
    // unit, so larger volumes just get a bigger number.
    double x = static_cast<double>(bytes) / 1024.0;
    std::string unit = " KB";
    if (x >= 1000) {
        x /= 1024;
        unit = " MB";
    }
    if (x >= 1000) {
        x /= 1024;
        unit = " GB";
    }
    char general[64];
    std::snprintf(general, sizeof general, "%.15g", x);
    const char* dot = std::strchr(general, '.');
    // The position of the point equals the number of digits before it; -1 means the value printed
    // as a whole number.
    const int d = dot ? static_cast<int>(dot - general) : -1;
    char text[64];
    // Three or more leading digits, or no fraction at all, are rounded to a whole number. This
    // branch must not strip zeros, or 500 would become 5.
    if (d < 0 || d >= 3) {
        std::snprintf(text, sizeof text, "%.0f", std::floor(x + 0.5));
    } else {
        // Up to 3 - d decimals, trailing zeros dropped (the "#" of the pattern).
        const double scale = std::pow(10.0, 3 - d);
        // For 1572864 bytes, x is 1.5 MB and d is 1, so the scale is 100 and the text "1.50",
        // which is trimmed to "1.5 MB" below.
        const double rounded = std::floor(x * scale + 0.5) / scale;
        std::snprintf(text, sizeof text, "%.*f", 3 - d, rounded);
        std::string t = text;
        // At least one decimal was printed, so the loop stops at the point before it can reach
        // zeros of the whole part: "0.00" becomes "0." and then "0".
        while (!t.empty() && t.back() == '0') {
            t.pop_back();
        }
        if (!t.empty() && t.back() == '.') {
            t.pop_back();
        }
        return t + unit;
    }
    return text + unit;
}

// Whole kilobytes, rounded down but never below one: 0 bytes and 2047 bytes both give "1KB".
std::string FormatFileSize(std::int64_t bytes) { return std::to_string(std::max<std::int64_t>(bytes / 1024, 1)) + "KB"; }

// ---------------------------------------------------------------- filter

TRQFileFilter::TRQFileFilter(const std::string& text)
{
    // The form is "description|*.ext;*.ext". Without a bar the description stays as it was and the
    // whole text is read as patterns.
    std::string rest = text;
    const std::size_t bar = text.find('|');
    if (bar != std::string::npos) {
        Description = text.substr(0, bar);
        rest = text.substr(bar + 1);
    }
    std::size_t semicolon;
    while ((semicolon = rest.find(';')) != std::string::npos) {
        const std::string piece = rest.substr(0, semicolon);
        // The first character of a pattern, normally "*", is dropped, so "*.txt" is stored as
        // ".txt" and "*.*" as ".*". An empty piece between two semicolons is kept as an empty
        // extension, which matches names without a dot.
        Extensions.push_back(piece.empty() ? piece : piece.substr(1));
        rest = rest.substr(semicolon + 1);
    }
    if (!rest.empty()) {
        // The last pattern has no semicolon after it, so the loop leaves it over. A trailing
        // semicolon leaves nothing here and adds no entry.
        Extensions.push_back(rest.substr(1));
    }
}

bool TRQFileFilter::Matches(const std::string& fileName) const
{
    const std::string extension = LowerResourceName(Extension(fileName));
    for (const std::string& e : Extensions) {
        // ".*" accepts names without a dot too. Other patterns must equal the whole last
        // extension, ignoring case, so ".gz" matches "a.tar.gz" but ".tar.gz" does not.
        if (e == ".*" || LowerResourceName(e) == extension) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- the classes

namespace {

class TDrive;

// A leaf of the tree. PopulateFolder fills the public fields after construction; the type name and
// image index come from the handler's per-extension caches, so the getters do no work of their
// own.
class TFile : public TRQFileResource {
public:
    using TRQFileResource::TRQFileResource;
    TRQFileResourceKind GetKind() const override { return frkFile; }
    std::string GetTypeName() const override { return TypeName; }
    int GetImageIndex() const override { return ImageIndex; }
    int GetRowCount() const override { return 1; }
    std::string GetDisplayName() const override { return Name; }
    std::int64_t GetSize() const override { return Size; }
    std::string GetSizeText() const override { return FormatFileSize(Size); }
    double GetModified() const override { return Modified; }
    std::string GetFileName() const override { return Name; }
    std::string GetDirectory() const override { return Directory; }
    TRQFileResource* GetRowResource(int row, int*, int) override { return row == 0 ? this : nullptr; }
    bool FillList(std::vector<TRQFileListItem>&, TRQFileColumnSet&) override { return false; }
    std::string Name, Directory, TypeName;
    double Modified = 0;
    std::int64_t Size = 0;
    int ImageIndex = -1;
};

// A folder below a drive, a share or another folder. Directory is the parent's full path with its
// trailing slash, and the row methods use the one-way scheme of the base class, in which at most
// one child is shown.
class TFolder : public TRQFileResource {
public:
    using TRQFileResource::TRQFileResource;
    TRQFileResourceKind GetKind() const override { return frkFolder; }
    std::string GetTypeName() const override { return Translate("File Folder"); }
    int GetImageIndex() const override { return Current ? rqfiOpenFolder : rqfiFolder; }
    int GetRowCount() const override { return OneWayRowCount(); }
    std::string GetDisplayName() const override { return Name; }
    double GetModified() const override { return Modified; }
    std::string GetFileName() const override { return Name; }
    std::string GetDirectory() const override { return Directory; }
    // The trailing slash is the separator that FindByParts splits at when a stored location is
    // resolved again.
    std::string GetLocation() const override { return Parent->GetLocation() + Name + "/"; }
    bool AddChild(std::unique_ptr<TRQFileResource> child) override
    {
        Children.push_back(std::move(child));
        return true;
    }
    bool Populate() override { return PopulateFolder(); }
    int GetCurrentRow() const override { return OneWayCurrentRow(); }
    bool Prune() override { return OneWayPrune(); }
    TRQFileResource* FindByPath(const std::string& path) override { return FindByParts(path); }
    TRQFileResource* GetRowResource(int row, int* indent, int level) override
    {
        return OneWayRowResource(row, indent, level);
    }
    // The index counts files as well, but a file gives nullptr, so OpenChild never makes a file
    // current. FillList reads Children directly and still lists the files.
    TRQFileResource* GetChild(int index) override
    {
        TRQFileResource* child = TRQFileResource::GetChild(index);
        return child && child->GetKind() == frkFolder ? child : nullptr;
    }
    std::string Name, Directory;
    double Modified = 0;
};

// A mounted volume. MountPoint has to end in a slash: the location, the full path and the prefix
// test in TMyComputer::FindByPath build on it.
class TDrive : public TRQFileResource {
public:
    using TRQFileResource::TRQFileResource;
    TRQFileResourceKind GetKind() const override { return frkDrive; }
    std::string GetTypeName() const override
    {
        switch (Volume.DriveType) {
        case rqdtRemovable: return Translate("Removable storage");
        case rqdtFixed:
        case rqdtRamDisk: return Translate("Local Disk");
        case rqdtRemote: return Translate("Network Drive");
        case rqdtCDRom: return Translate("Compact Disc");
        default: return std::string();
        }
    }
    int GetImageIndex() const override
    {
        switch (Volume.DriveType) {
        case rqdtRemovable: return rqfiRemovable;
        case rqdtFixed:
        case rqdtRamDisk: return rqfiLocalDisk;
        case rqdtRemote: return rqfiNetworkDrive;
        case rqdtCDRom: return rqfiCompactDisc;
        default: return -1;
        }
    }
    int GetRowCount() const override { return OneWayRowCount(); }
    std::string GetDisplayName() const override
    {
        std::string point = Volume.MountPoint;
        // The root "/" is left alone, since trimming it would leave an empty pair of brackets.
        if (point.size() > 1 && point.back() == '/') {
            point.pop_back();
        }
        return (Volume.Label.empty() ? GetTypeName() : Volume.Label) + " (" + point + ")";
    }
    std::int64_t GetSize() const override { return Space(true); }
    std::int64_t GetFreeSpace() const override { return Space(false); }
    std::string GetSizeText() const override
    {
        return Volume.DriveType == rqdtRemovable ? std::string() : FormatDriveSize(GetSize());
    }
    std::string GetFreeSpaceText() const override
    {
        if (Volume.DriveType == rqdtRemovable) {
            return std::string();
        }
        const std::int64_t free = GetFreeSpace();
        // FormatDriveSize would turn zero into "0 KB", hence the separate text. A failed space
        // query also arrives here as zero.
        return free == 0 ? Translate("0 bytes") : FormatDriveSize(free);
    }
    std::string GetDirectory() const override { return Volume.MountPoint; }
    std::string GetLocation() const override { return Parent->GetLocation() + Volume.MountPoint; }
    bool AddChild(std::unique_ptr<TRQFileResource> child) override
    {
        Children.push_back(std::move(child));
        return true;
    }
    bool Populate() override { return PopulateFolder(); }
    int GetCurrentRow() const override { return OneWayCurrentRow(); }
    bool Prune() override { return OneWayPrune(); }
    TRQFileResource* FindByPath(const std::string& path) override { return FindByParts(path); }
    TRQFileResource* GetRowResource(int row, int* indent, int level) override
    {
        return OneWayRowResource(row, indent, level);
    }
    TRQFileResource* GetChild(int index) override
    {
        TRQFileResource* child = TRQFileResource::GetChild(index);
        return child && child->GetKind() == frkFolder ? child : nullptr;
    }
    std::int64_t Space(bool total) const
    {
        if (Volume.DriveType == rqdtRemovable) {
            return 0;  // no medium is touched
        }
        std::int64_t all = 0, free = 0;
        // A volume that cannot be queried reports zero for both total and free space instead of
        // failing the listing.
        if (!Handler->Platform.DiskSpace(Volume.MountPoint, all, free)) {
            return 0;
        }
        return total ? all : free;
    }
    TRQMountedVolume Volume;
};

// The network places: providers, workgroups, servers and shares, made of
// the mounted network shares.
class TNetContainer : public TRQFileResource {
public:
    TNetContainer(TRQFileResourceHandler* handler, TRQFileResource* parent, TRQFileResourceKind kind, std::string name,
                  std::string comment)
        : TRQFileResource(handler, parent), Kind(kind), Name(std::move(name)), Comment(std::move(comment))
    {
    }
    TRQFileResourceKind GetKind() const override { return Kind; }
    std::string GetTypeName() const override { return GetDisplayName(); }
    int GetImageIndex() const override
    {
        switch (Kind) {
        case frkEntireNetwork: return rqfiEntireNetwork;
        case frkNearComputers: return rqfiWorkgroup;
        case frkNetwork: return rqfiProvider;
        case frkWorkgroup: return rqfiWorkgroup;
        case frkComputer: return rqfiComputer;
        default: return rqfiShare;
        }
    }
    int GetRowCount() const override { return OneWayRowCount(); }
    std::string GetDisplayName() const override
    {
        if (Kind == frkEntireNetwork) {
            return Translate("Entire Network");
        }
        if (Kind == frkNearComputers) {
            return Translate("Computers Near Me");
        }
        return Name;
    }
    std::string GetComment() const override
    {
        return Kind == frkNearComputers ? Translate("Displays computers in your workgroup") : Comment;
    }
    // A share's path is its mount point.
    std::string GetFileName() const override
    {
        if (Kind != frkSharedFolder) {
            return std::string();
        }
        // MountPoint must be non-empty and end in a slash, which pop_back removes. "/mnt/nas/"
        // gives the name "nas" here and the directory "/mnt/" in GetDirectory; GetFullPath joins
        // them again.
        std::string point = MountPoint;
        point.pop_back();
        return point.substr(point.find_last_of('/') + 1);
    }
    std::string GetDirectory() const override
    {
        if (Kind != frkSharedFolder) {
            return std::string();
        }
        std::string point = MountPoint;
        point.pop_back();
        return point.substr(0, point.find_last_of('/') + 1);
    }
    std::string GetLocation() const override
    {
        // These texts must stay in step with FindByPath. A share can read
        // "Desktop::MyNetwork::EntireNetwork::cifs::Mounted shares:://nas/media/": "::" ends the
        // upper levels, "//" introduces the server and "/" ends the parts after it.
        const std::string parent = Parent->GetLocation();
        switch (Kind) {
        case frkEntireNetwork: return parent + "EntireNetwork::";
        case frkNearComputers: return parent + "NearComputers::";
        case frkComputer: return parent + "//" + Name + "/";
        case frkSharedFolder: return parent + Name + "/";
        default: return parent + Name + "::";
        }
    }
    bool Populate() override
    {
        if (Kind == frkSharedFolder) {
            return PopulateFolder();
        }
        // Frees the whole subtree, so nothing below this container may be the current resource or
        // still be in use when this runs.
        ClearChildren();
        // Several shares can belong to one provider or server. The set lets the first of them
        // create the child; insert sits last in each condition so that it runs only once the kind
        // and the other tests have matched.
        std::set<std::string> seen;
        for (const TRQNetworkShare& share : Handler->Platform.ListShares()) {
            std::unique_ptr<TNetContainer> child;
            if (Kind == frkEntireNetwork && seen.insert(share.Provider).second) {
                child = std::make_unique<TNetContainer>(Handler, this, frkNetwork, share.Provider, "");
            } else if (Kind == frkNetwork && share.Provider == Name && seen.insert("mounted").second) {
                // A provider gets a single workgroup as soon as one of its shares turns up. The
                // fixed key "mounted" blocks a second one.
                child = std::make_unique<TNetContainer>(Handler, this, frkWorkgroup, Translate("Mounted shares"), "");
            } else if ((Kind == frkNearComputers || (Kind == frkWorkgroup && share.Provider == ProviderOf())) &&
                       seen.insert(LowerResourceName(share.Server)).second) {
                // Server names are compared without case, so "NAS" and "nas" become one computer,
                // spelled as in the first share.
                child = std::make_unique<TNetContainer>(Handler, this, frkComputer, share.Server, "");
            } else if (Kind == frkComputer && LowerResourceName(share.Server) == LowerResourceName(Name) &&
                       (Parent->GetKind() == frkNearComputers || share.Provider == ProviderOf()) &&
                       seen.insert(share.Share).second) {
                // The mount point is passed twice: as the comment shown in the list, and below as
                // the path the share is read from.
                child = std::make_unique<TNetContainer>(Handler, this, frkSharedFolder, share.Share, share.MountPoint);
                child->MountPoint = share.MountPoint;
            }
            if (child) {
                Children.push_back(std::move(child));
            }
        }
        return true;
    }
    bool AddChild(std::unique_ptr<TRQFileResource> child) override
    {
        // Only a share holds real files and folders. The levels above it are filled by Populate,
        // which pushes to Children directly.
        if (Kind != frkSharedFolder) {
            return false;
        }
        Children.push_back(std::move(child));
        return true;
    }
    int GetCurrentRow() const override { return OneWayCurrentRow(); }
    bool Prune() override { return OneWayPrune(); }
    TRQFileResource* GetRowResource(int row, int* indent, int level) override
    {
        return OneWayRowResource(row, indent, level);
    }
    bool FillList(std::vector<TRQFileListItem>& items, TRQFileColumnSet& columns) override
    {
        // The base version creates the items; the column set and the sub-items are then replaced
        // to suit this level.
        TRQFileResource::FillList(items, columns);
        columns = Kind == frkSharedFolder ? fcsFiles : fcsNetwork;
        for (TRQFileListItem& item : items) {
            item.SubItems = Kind == frkSharedFolder ? std::vector<std::string>{item.Resource->GetSizeText(),
                                                                              item.Resource->GetTypeName(), ""}
                                                    : std::vector<std::string>{item.Resource->GetComment()};
        }
        return true;
    }
    TRQFileResource* FindByPath(const std::string& path) override
    {
        if (path.empty()) {
            return this;
        }
        // From a computer downwards the path is ordinary "/"-separated parts: the first is the
        // share, the rest are folders on it.
        if (Kind == frkComputer || Kind == frkSharedFolder) {
            return FindByParts(path);
        }
        if (Kind == frkWorkgroup || Kind == frkNearComputers) {
            if (!StartsWith(path, "//")) {
                return nullptr;
            }
            // Children are read afresh before the lookup. This frees existing ones, which is why
            // the handler moves the current resource to the desktop before it resolves a path.
            Populate();
            std::string server, rest;
            SplitAt(path.substr(2), "/", server, rest);
            TRQFileResource* child = FindChild(server);
            return child ? child->FindByPath(rest) : nullptr;
        }
        // Entire Network and a provider.
        Populate();
        // A bare "//server/share" path names no provider, so the branches are searched one after
        // another and the first hit wins.
        if (StartsWith(path, "//")) {
            for (auto& child : Children) {
                if (TRQFileResource* found = child->FindByPath(path)) {
                    return found;
                }
                // Drops what the failed search created below this child. The child itself stays in
                // the list, so the loop over Children remains valid.
                child->Prune();
            }
            return nullptr;
        }
        std::string name, rest;
        // "cifs::Mounted shares:://nas/media/" yields "cifs" here, and the provider then yields
        // "Mounted shares". The workgroup gets the remaining "//nas/media/".
        SplitAt(path, "::", name, rest);
        TRQFileResource* child = FindChild(name);
        return child ? child->FindByPath(rest) : nullptr;
    }
    // Climbs to the enclosing provider and returns its name. Below the near-computers node there
    // is no provider, so the result is empty; Populate checks the parent's kind first for that
    // reason. The cast holds because frkNetwork is reported by TNetContainer alone.
    std::string ProviderOf() const
    {
        const TRQFileResource* r = this;
        while (r && r->GetKind() != frkNetwork) {
            r = r->Parent;
        }
        return r ? static_cast<const TNetContainer*>(r)->Name : std::string();
    }

    TRQFileResourceKind Kind;
    // MountPoint is set for shares only and stays empty on the other kinds.
    std::string Name, Comment, MountPoint;
};

// Holds its two branches in separate pointers and not in Children, so the inherited methods that
// walk Children would find nothing here. The row, child, list, prune and clear methods are
// therefore overridden, and either branch may be missing after a prune.
class TMyNetwork : public TRQFileResource {
public:
    using TRQFileResource::TRQFileResource;
    TRQFileResourceKind GetKind() const override { return frkMyNetwork; }
    std::string GetTypeName() const override { return Translate("System Folder"); }
    int GetImageIndex() const override { return rqfiMyNetwork; }
    std::string GetDisplayName() const override { return Translate("My Network Places"); }
    std::string GetLocation() const override { return Parent->GetLocation() + "MyNetwork::"; }
    TRQFileResource* Entire() const { return EntirePtr.get(); }
    TRQFileResource* Near() const { return NearPtr.get(); }
    int GetRowCount() const override
    {
        // While this node is current its branches appear in the file list, not as rows.
        // GetRowResource checks against this count, so both must agree on when branches are
        // visible.
        if (Current) {
            return 1;
        }
        return 1 + (Entire() ? Entire()->GetRowCount() : 0) + (Near() ? Near()->GetRowCount() : 0);
    }
    int GetCurrentRow() const override
    {
        if (Current) {
            return 0;
        }
        if (Entire()) {
            if (const int r = Entire()->GetCurrentRow(); r >= 0) {
                return r + 1;
            }
        }
        if (Near()) {
            if (const int r = Near()->GetCurrentRow(); r >= 0) {
                // Skips this node's own row and the rows of the first branch. If that has 3 rows
                // and the current resource is row 1 of the second, the result is 1 + 1 + 3 = 5.
                return r + 1 + (Entire() ? Entire()->GetRowCount() : 0);
            }
        }
        return -1;
    }
    TRQFileResource* GetRowResource(int row, int* indent, int level) override
    {
        if (row < 0 || row >= GetRowCount()) {
            return nullptr;
        }
        if (row == 0) {
            if (indent) {
                *indent = level * 10;
            }
            return this;
        }
        int rest = row - 1;
        if (Entire() && rest < Entire()->GetRowCount()) {
            return Entire()->GetRowResource(rest, indent, level + 1);
        }
        // Reached when the row lies beyond the first branch; taking off its rows makes the rest
        // relative to the second one.
        rest -= Entire() ? Entire()->GetRowCount() : 0;
        return Near() ? Near()->GetRowResource(rest, indent, level + 1) : nullptr;
    }
    bool Populate() override
    {
        // Both branches are replaced together, so pointers into either become invalid.
        ClearChildren();
        EntirePtr = std::make_unique<TNetContainer>(Handler, this, frkEntireNetwork, "", "");
        NearPtr = std::make_unique<TNetContainer>(Handler, this, frkNearComputers, "", "");
        return true;
    }
    void ClearChildren() override
    {
        EntirePtr.reset();
        NearPtr.reset();
    }
    int IndexOfChild(const TRQFileResource* child) const override
    {
        return child && child == Entire() ? 0 : child && child == Near() ? 1 : -1;
    }
    TRQFileResource* GetChild(int index) override { return index == 0 ? Entire() : index == 1 ? Near() : nullptr; }
    bool Prune() override
    {
        if (Current) {
            return false;
        }
        // A first branch that survives does not end the method, so the second is pruned in the
        // same pass. The result is true only when both are gone.
        if (EntirePtr && EntirePtr->Prune()) {
            EntirePtr.reset();
        }
        if (NearPtr) {
            if (!NearPtr->Prune()) {
                return false;
            }
            NearPtr.reset();
        }
        return !EntirePtr && !NearPtr;
    }
    TRQFileResource* FindByPath(const std::string& path) override
    {
        if (StartsWith(path, "//")) {
            Populate();
            // A bare server path is looked up through the providers, not through the
            // near-computers branch.
            return Entire()->FindByPath(path);
        }
        if (path.empty()) {
            return this;
        }
        if (StartsWith(path, "EntireNetwork::")) {
            Populate();
            // 15 is the length of "EntireNetwork::", and "NearComputers::" happens to be just as
            // long.
            return Entire()->FindByPath(path.substr(15));
        }
        if (StartsWith(path, "NearComputers::")) {
            Populate();
            return Near()->FindByPath(path.substr(15));
        }
        return nullptr;
    }
    bool FillList(std::vector<TRQFileListItem>& items, TRQFileColumnSet& columns) override
    {
        items.clear();
        columns = fcsNetwork;
        for (TRQFileResource* child : {Entire(), Near()}) {
            if (child) {
                items.push_back({child, child->GetDisplayName(), {child->GetComment()}, child->GetImageIndex()});
            }
        }
        return true;
    }

private:
    std::unique_ptr<TRQFileResource> EntirePtr;
    std::unique_ptr<TRQFileResource> NearPtr;
};

class TMyComputer : public TRQFileResource {
public:
    // Drives are read once, at construction. Populate returns false and does not refresh them, so
    // a volume mounted later does not appear in this tree.
    TMyComputer(TRQFileResourceHandler* handler, TRQFileResource* parent) : TRQFileResource(handler, parent)
    {
        // This runs while the handler's own constructor is still initialising its members.
        // Platform therefore has to be declared before Desktop in the handler class.
        for (const TRQMountedVolume& volume : handler->Platform.ListVolumes()) {
            auto drive = std::make_unique<TDrive>(handler, this);
            drive->Volume = volume;
            // Enforces the trailing slash that TDrive relies on, whatever the platform delivered.
            drive->Volume.MountPoint = WithSlash(volume.MountPoint);
            Children.push_back(std::move(drive));
        }
    }
    TRQFileResourceKind GetKind() const override { return frkMyComputer; }
    std::string GetTypeName() const override { return Translate("System Folder"); }
    int GetImageIndex() const override { return rqfiMyComputer; }
    std::string GetDisplayName() const override { return Translate("My Computer"); }
    std::string GetLocation() const override { return Parent->GetLocation() + "MyComputer::"; }
    bool Populate() override { return false; }
    void ClearChildren() override { Children.clear(); }
    // Drives are visible at all times, even while this node is current, unlike the children of
    // folders and network nodes.
    int GetRowCount() const override
    {
        int rows = 1;
        for (const auto& drive : Children) {
            rows += drive->GetRowCount();
        }
        return rows;
    }
    int GetCurrentRow() const override
    {
        if (Current) {
            return 0;
        }
        int before = 0;
        for (const auto& drive : Children) {
            if (const int r = drive->GetCurrentRow(); r >= 0) {
                // One for this node plus the rows of earlier drives. With two one-row drives
                // before it, a current folder directly below the third drive gives 1 + 1 + 2 = 4.
                return r + 1 + before;
            }
            before += drive->GetRowCount();
        }
        return -1;
    }
    TRQFileResource* GetRowResource(int row, int* indent, int level) override
    {
        if (row < 0 || row >= GetRowCount()) {
            return nullptr;
        }
        if (row == 0) {
            if (indent) {
                *indent = level * 10;
            }
            return this;
        }
        int rest = row - 1;
        for (const auto& drive : Children) {
            if (rest < drive->GetRowCount()) {
                return drive->GetRowResource(rest, indent, level + 1);
            }
            // Keeps the rest relative to the first row of the next drive.
            rest -= drive->GetRowCount();
        }
        return nullptr;
    }
    bool Prune() override
    {
        for (const auto& drive : Children) {
            // The result is ignored on purpose: an emptied drive must stay, as it would not be
            // listed again.
            drive->Prune();
        }
        return true;
    }
    // The drive of the longest mount point that holds the path.
    TRQFileResource* FindByPath(const std::string& path) override
    {
        if (path.empty()) {
            return this;
        }
        if (!StartsWith(path, "/") || StartsWith(path, "//")) {
            return nullptr;
        }
        // The added slash lets "/home" match the mount point "/home/", while "/homework" does not.
        const std::string full = WithSlash(path);
        TDrive* best = nullptr;
        for (const auto& child : Children) {
            // The cast relies on the constructor being the one place that adds children here, all
            // of them TDrive.
            auto* drive = static_cast<TDrive*>(child.get());
            if (StartsWith(full, drive->Volume.MountPoint) &&
                (!best || drive->Volume.MountPoint.size() > best->Volume.MountPoint.size())) {
                best = drive;
            }
        }
        // With mounts "/" and "/home/", the path "/home/docs" picks the latter and passes "docs"
        // on. "/home" is shorter than the mount point, so the drive itself is returned.
        return best ? best->FindByPath(path.size() > best->Volume.MountPoint.size()
                                           ? path.substr(best->Volume.MountPoint.size())
                                           : std::string())
                    : nullptr;
    }
    bool FillList(std::vector<TRQFileListItem>& items, TRQFileColumnSet& columns) override
    {
        TRQFileResource::FillList(items, columns);
        columns = fcsDrives;
        for (TRQFileListItem& item : items) {
            item.SubItems = {item.Resource->GetTypeName(), item.Resource->GetSizeText(),
                             item.Resource->GetFreeSpaceText()};
        }
        return true;
    }
};

}  // namespace

// The root, with two fixed children that are created once and kept for the handler's lifetime. Its
// Prune and ClearChildren work inside them but do not remove them, which lets Computer and Network
// index Children without a check.
class TRQFileResource_Desktop : public TRQFileResource {
public:
    explicit TRQFileResource_Desktop(TRQFileResourceHandler* handler) : TRQFileResource(handler, nullptr)
    {
        // The handler starts with the desktop as its current resource, so the flag must match from
        // the start.
        Current = true;
        // The order matters: Computer and Network read slots 0 and 1, and the rows follow the same
        // order.
        Children.push_back(std::make_unique<TMyComputer>(handler, this));
        Children.push_back(std::make_unique<TMyNetwork>(handler, this));
    }
    TRQFileResourceKind GetKind() const override { return frkDesktop; }
    std::string GetTypeName() const override { return Translate("Desktop"); }
    int GetImageIndex() const override { return rqfiDesktop; }
    std::string GetDisplayName() const override { return Translate("Desktop"); }
    std::string GetLocation() const override { return "Desktop::"; }
    bool Populate() override { return false; }
    void ClearChildren() override
    {
        for (auto& child : Children) {
            child->ClearChildren();
        }
    }
    TRQFileResource* Computer() const { return Children[0].get(); }
    TRQFileResource* Network() const { return Children[1].get(); }
    int GetRowCount() const override { return 1 + Computer()->GetRowCount() + Network()->GetRowCount(); }
    int GetCurrentRow() const override
    {
        if (Current) {
            return 0;
        }
        if (const int r = Computer()->GetCurrentRow(); r >= 0) {
            return r + 1;
        }
        if (const int r = Network()->GetCurrentRow(); r >= 0) {
            // The computer rows come first. If they number 4 and the network node itself is
            // current, the result is 0 + 4 + 1 = 5.
            return r + Computer()->GetRowCount() + 1;
        }
        return -1;
    }
    TRQFileResource* GetRowResource(int row, int* indent, int level) override
    {
        if (row < 0 || row >= GetRowCount()) {
            return nullptr;
        }
        if (row == 0) {
            if (indent) {
                *indent = level * 10;
            }
            return this;
        }
        if (row - 1 < Computer()->GetRowCount()) {
            return Computer()->GetRowResource(row - 1, indent, level + 1);
        }
        return Network()->GetRowResource(row - 1 - Computer()->GetRowCount(), indent, level + 1);
    }
    bool Prune() override
    {
        // Both calls are made before the results are combined; a direct && would skip the network
        // branch when the first returned false.
        const bool a = Computer()->Prune();
        const bool b = Network()->Prune();
        return a && b;
    }
    TRQFileResource* FindByPath(const std::string& path) override
    {
        // "//" has to be tested before "/", since a server path starts with both. What remains is
        // a stored location beginning with "Desktop::".
        if (StartsWith(path, "//")) {
            return Network()->FindByPath(path);
        }
        if (StartsWith(path, "/")) {
            return Computer()->FindByPath(path);
        }
        if (StartsWith(path, "Desktop::")) {
            const std::string rest = path.substr(9);
            if (rest.empty()) {
                return this;
            }
            if (StartsWith(rest, "MyComputer::")) {
                return Computer()->FindByPath(rest.substr(12));
            }
            if (StartsWith(rest, "MyNetwork::")) {
                return Network()->FindByPath(rest.substr(11));
            }
        }
        return nullptr;
    }
    bool FillList(std::vector<TRQFileListItem>& items, TRQFileColumnSet& columns) override
    {
        TRQFileResource::FillList(items, columns);
        columns = fcsFiles;
        return true;
    }
};

// ---------------------------------------------------------------- base

bool TRQFileResource::AddChild(std::unique_ptr<TRQFileResource>) { return false; }
bool TRQFileResource::Populate() { return false; }

// Compares addresses and returns -1 for a resource that is not a direct child.
int TRQFileResource::IndexOfChild(const TRQFileResource* child) const
{
    for (std::size_t i = 0; i < Children.size(); ++i) {
        if (Children[i].get() == child) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TRQFileResource* TRQFileResource::GetRowResource(int row, int* indent, int level)
{
    if (row != 0) {
        return nullptr;
    }
    if (indent) {
        *indent = level * 10;
    }
    return this;
}

// An index outside the range, negative ones included, gives nullptr. Overrides narrow this to
// children that can be opened.
TRQFileResource* TRQFileResource::GetChild(int index)
{
    return index >= 0 && index < static_cast<int>(Children.size()) ? Children[static_cast<std::size_t>(index)].get()
                                                                    : nullptr;
}

// Items point at the children without owning them and are dead once this resource is populated
// again. They are in Children order, which is the order GetChild counts in.
bool TRQFileResource::FillList(std::vector<TRQFileListItem>& items, TRQFileColumnSet& columns)
{
    items.clear();
    columns = fcsFiles;
    for (const auto& child : Children) {
        TRQFileListItem item;
        item.Resource = child.get();
        item.Caption = child->GetDisplayName();
        item.ImageIndex = child->GetImageIndex();
        const double modified = child->GetModified();
        // These match columns 1 to 3 of the plain file set in CompareFileListItems; a change of
        // order has to be made in both places.
        item.SubItems = {child->GetSizeText(), child->GetTypeName(),
                         modified > 0 ? DateTimeToDisplayText(modified) : std::string()};
        items.push_back(item);
    }
    return true;
}

// Folders, drives and shares end in "/", files do not: "docs" in "/home/" gives "/home/docs/",
// while "a.txt" there gives "/home/a.txt". Children use the folder form directly as their
// Directory.
std::string TRQFileResource::GetFullPath() const
{
    std::string directory = GetDirectory();
    if (directory.empty() || directory.back() != '/') {
        directory += '/';
    }
    std::string path = directory + GetFileName();
    if (GetKind() != frkFile && (path.empty() || path.back() != '/')) {
        path += '/';
    }
    return path;
}

// Searches direct children by display name, ignoring case, and returns the first match. The path
// lookups rely on the display name being the text that GetLocation wrote.
TRQFileResource* TRQFileResource::FindChild(const std::string& name) const
{
    for (const auto& child : Children) {
        if (LowerResourceName(child->GetDisplayName()) == LowerResourceName(name)) {
            return child.get();
        }
    }
    return nullptr;
}

// The current resource hides its children, which are shown in the file list. Otherwise the first
// child alone is counted: pruning has removed the branches that do not lead to the current
// resource. Rows read before a prune could thus show the wrong branch.
int TRQFileResource::OneWayRowCount() const
{
    if (Current || Children.empty()) {
        return 1;
    }
    return 1 + Children.front()->GetRowCount();
}

int TRQFileResource::OneWayCurrentRow() const
{
    if (Current) {
        return 0;
    }
    if (Children.empty()) {
        return -1;
    }
    const int r = Children.front()->GetCurrentRow();
    // Each level on the way adds one for its own row, and -1 passes through unchanged when the
    // current resource is not below here.
    return r >= 0 ? r + 1 : -1;
}

// The indent grows by 10 per level, so a folder two levels below a node at level 1 gets 30. A null
// indent pointer is allowed.
TRQFileResource* TRQFileResource::OneWayRowResource(int row, int* indent, int level)
{
    if (row < 0 || row >= GetRowCount()) {
        return nullptr;
    }
    if (row == 0) {
        if (indent) {
            *indent = level * 10;
        }
        return this;
    }
    return Children.empty() ? nullptr : Children.front()->GetRowResource(row - 1, indent, level + 1);
}

// Returns true when the caller may delete this node: it is not current and nothing below it
// survived. The current resource returns false before its children are touched, so its file list
// stays intact.
bool TRQFileResource::OneWayPrune()
{
    if (Current) {
        return false;
    }
    // Counts down so that erasing an entry does not shift those still to be visited.
    for (std::size_t i = Children.size(); i-- > 0;) {
        if (Children[i]->Prune()) {
            Children.erase(Children.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return Children.empty();
}

// Resolves one part per level: "docs/work/" finds "docs" and hands it "work/", and an empty rest
// ends the search at the node reached. Entries that PopulateFolder leaves out, such as hidden
// folders, cannot be found this way.
TRQFileResource* TRQFileResource::FindByParts(const std::string& path)
{
    if (path.empty()) {
        return this;
    }
    Populate();
    std::string name, rest;
    SplitAt(path, "/", name, rest);
    TRQFileResource* child = FindChild(name);
    // A file cannot become the current place, so a path that leads to one counts as not found.
    if (!child || child->GetKind() == frkFile) {
        return nullptr;
    }
    return child->FindByPath(rest);
}

bool TRQFileResource::PopulateFolder()
{
    const TRQFileResourceKind kind = GetKind();
    // Only these kinds stand for a real directory that can be listed.
    if (kind != frkDrive && kind != frkSharedFolder && kind != frkFolder) {
        return false;
    }
    // Frees the old children first. Folders the platform cannot read simply end up empty, and the
    // method still returns true.
    ClearChildren();
    const std::string full = GetFullPath();
    // Without a valid filter the folder shows subfolders but no files.
    const TRQFileFilter* filter = Handler->GetCurrentFilter();
    for (const TRQFolderEntry& entry : Handler->Platform.ListFolder(full)) {
        // Hidden: a leading "." (or what the platform marks).
        if (entry.Name.empty() || entry.Name[0] == '.' || entry.Hidden) {
            continue;
        }
        if (entry.Directory) {
            auto folder = std::make_unique<TFolder>(Handler, this);
            folder->Name = entry.Name;
            folder->Directory = full;
            folder->Modified = entry.Modified;
            AddChild(std::move(folder));
        } else if (filter && filter->Matches(entry.Name)) {
            auto file = std::make_unique<TFile>(Handler, this);
            file->Name = entry.Name;
            file->Directory = full;
            file->Size = entry.Size;
            file->Modified = entry.Modified;
            file->TypeName = Handler->GetFileTypeName(Extension(entry.Name));
            // Name and Directory must already be set, because GetFullPath is made from them.
            file->ImageIndex = Handler->GetFileImageIndex(file->GetFullPath());
            AddChild(std::move(file));
        }
    }
    return true;
}

// ---------------------------------------------------------------- handler

TRQFileResourceHandler::TRQFileResourceHandler(IRQFileResourcePlatform& platform)
    : Platform(platform), Desktop(std::make_unique<TRQFileResource_Desktop>(this)), CurrentResource(Desktop.get())
{
}

TRQFileResourceHandler::~TRQFileResourceHandler() = default;

TRQFileFilter& TRQFileResourceHandler::AddFilter(const std::string& text)
{
    Filters.emplace_back(text);
    // The first filter becomes the chosen one. Nothing is read again here, unlike in
    // SetFilterIndex.
    if (FilterIndex == -1) {
        FilterIndex = 0;
    }
    return Filters.back();
}

void TRQFileResourceHandler::SetFilterIndex(int index)
{
    if (index == FilterIndex) {
        return;
    }
    // An index outside the list is accepted; GetCurrentFilter then returns nullptr and files
    // disappear from the listing.
    FilterIndex = index;
    // Only the current place holds a visible file list, so it alone is read again. This frees its
    // children, and with them the items filled from them.
    CurrentResource->Populate();
}

const TRQFileFilter* TRQFileResourceHandler::GetCurrentFilter() const
{
    return FilterIndex >= 0 && FilterIndex < static_cast<int>(Filters.size())
               ? &Filters[static_cast<std::size_t>(FilterIndex)]
               : nullptr;
}

// Leaves history and pruning to the callers. They must prune after this call and not before it,
// since the target would be freed while it is not yet marked.
void TRQFileResourceHandler::MoveCurrent(TRQFileResource* resource)
{
    // The old resource is unmarked before Populate runs, because moving to its parent makes
    // Populate delete it.
    CurrentResource->SetCurrent(false);
    CurrentResource = resource;
    CurrentResource->SetCurrent(true);
    CurrentResource->Populate();
}

void TRQFileResourceHandler::Prune() { Desktop->Prune(); }

bool TRQFileResourceHandler::NavigateToPath(const std::string& path)
{
    // Recorded as text, because the resource itself may be gone by the time GoBack needs it. The
    // entry is added even if the path turns out not to exist.
    History.push_back(CurrentResource->GetLocation());
    CurrentResource->SetCurrent(false);
    // The desktop survives the rebuilding that FindByPath causes. With the old resource still
    // current, Populate could free it and leave CurrentResource dangling. If the lookup fails, the
    // desktop simply stays current.
    CurrentResource = Desktop.get();
    CurrentResource->SetCurrent(true);
    TRQFileResource* found = Desktop->FindByPath(path);
    if (found) {
        MoveCurrent(found);
    }
    Prune();
    return found != nullptr;
}

void TRQFileResourceHandler::SelectLocation(int row)
{
    // Checked against the whole tree: row 0 is the desktop, and rows count down through computer
    // and network.
    if (row < 0 || row >= Desktop->GetRowCount()) {
        return;
    }
    if (TRQFileResource* resource = Desktop->GetRowResource(row, nullptr, 0)) {
        History.push_back(CurrentResource->GetLocation());
        MoveCurrent(resource);
    }
    Prune();
}

void TRQFileResourceHandler::OpenChild(int index)
{
    if (TRQFileResource* child = CurrentResource->GetChild(index)) {
        History.push_back(CurrentResource->GetLocation());
        // Once the child is current, the prune below removes its siblings, which leaves the single
        // child that the one-way row methods expect.
        MoveCurrent(child);
    }
    Prune();
}

bool TRQFileResourceHandler::GoUp()
{
    // The desktop is the one resource without a parent, so going up ends there.
    if (!CurrentResource->Parent) {
        return false;
    }
    // The location has to be read before the move, which can delete the resource it belongs to.
    History.push_back(CurrentResource->GetLocation());
    MoveCurrent(CurrentResource->Parent);
    Prune();
    return true;
}

bool TRQFileResourceHandler::GoBack()
{
    CurrentResource->SetCurrent(false);
    CurrentResource = Desktop.get();
    CurrentResource->SetCurrent(true);
    TRQFileResource* found = nullptr;
    if (!History.empty()) {
        // The entry is copied and then removed even if its place no longer exists, so repeated
        // calls keep moving further back. With an empty history the desktop becomes current and
        // the result is false.
        const std::string location = History.back();
        found = Desktop->FindByPath(location);
        History.pop_back();
    }
    if (found) {
        MoveCurrent(found);
    }
    Prune();
    return found != nullptr;
}

int TRQFileResourceHandler::GetRowCount() const { return Desktop->GetRowCount(); }
int TRQFileResourceHandler::GetCurrentRow() const { return Desktop->GetCurrentRow(); }

TRQFileResource* TRQFileResourceHandler::GetRowResource(int row, int& indent)
{
    indent = 0;
    return Desktop->GetRowResource(row, &indent, 0);
}

bool TRQFileResourceHandler::FillFileList(std::vector<TRQFileListItem>& items, TRQFileColumnSet& columns)
{
    return CurrentResource->FillList(items, columns);
}

int TRQFileResourceHandler::GetFileImageIndex(const std::string& path)
{
    // Cutting at the last slash keeps a dot in a folder name out: "/a.b/readme" has an empty
    // extension. A path without a slash is used whole, as npos + 1 wraps to 0.
    const std::string extension = LowerResourceName(Extension(path.substr(path.find_last_of('/') + 1)));
    for (std::size_t i = 0; i < IconExtensions.size(); ++i) {
        if (IconExtensions[i] == extension) {
            return IconIndexes[i];
        }
    }
    const int index = Platform.AddFileIcon(path);
    // The first file of an extension decides the icon for all later ones. A negative result is not
    // stored, so the platform is asked again next time. The two lists are parallel and must grow
    // together.
    if (index >= 0) {
        IconExtensions.push_back(extension);
        IconIndexes.push_back(index);
    }
    return index;
}

std::string TRQFileResourceHandler::GetFileTypeName(const std::string& extension)
{
    const std::string lower = LowerResourceName(extension);
    for (std::size_t i = 0; i < TypeExtensions.size(); ++i) {
        if (TypeExtensions[i] == lower) {
            return TypeNames[i];
        }
    }
    std::string name = Platform.FileTypeDescription(lower);
    if (name.empty()) {
        // Without a description from the platform, ".txt" becomes "TXT File", with the last word
        // translated.
        std::string letters = lower.empty() ? lower : lower.substr(1);
        std::transform(letters.begin(), letters.end(), letters.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        name = letters + " " + Translate("File");
    }
    // The fallback is stored as well, so a platform that learns a description later is not asked
    // again for this extension.
    TypeExtensions.push_back(lower);
    TypeNames.push_back(name);
    return name;
}

// Returns -1, 0 or 1. The meaning of a column depends on the set, in the order in which the
// matching FillList puts its sub-items. Text is compared without case.
int CompareFileListItems(const TRQFileResource& a, const TRQFileResource& b, TRQFileColumnSet columns, int column)
{
    auto text = [](const std::string& x, const std::string& y) {
        const std::string lx = LowerResourceName(x), ly = LowerResourceName(y);
        return lx < ly ? -1 : lx > ly ? 1 : 0;
    };
    auto number = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
    if (columns == fcsDrives) {
        switch (column) {
        // Drives sort by mount point, not by the label shown in the first column.
        case 0: return text(a.GetDirectory(), b.GetDirectory());
        case 1: return text(a.GetTypeName(), b.GetTypeName());
        case 2: return number(a.GetSize(), b.GetSize());
        default: return number(a.GetFreeSpace(), b.GetFreeSpace());
        }
    }
    if (columns == fcsNetwork) {
        return column == 0 ? text(a.GetDisplayName(), b.GetDisplayName()) : text(a.GetComment(), b.GetComment());
    }
    switch (column) {
    case 0: {
        const bool fa = a.GetKind() == frkFile, fb = b.GetKind() == frkFile;
        if (fa != fb) {
            // Folders come before files, whatever their names; the names decide only within the
            // same group.
            return fa ? 1 : -1;
        }
        return text(a.GetDisplayName(), b.GetDisplayName());
    }
    case 1: return number(a.GetSize(), b.GetSize());
    case 2: return text(a.GetTypeName(), b.GetTypeName());
    default: return number(a.GetModified(), b.GetModified());
    }
}

// ---------------------------------------------------------------- Linux back end

namespace {

// mountinfo escapes blanks and the like as \ooo.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape is a backslash and three octal digits: "My\040Disk" becomes "My Disk". The
        // length test makes sure all three characters exist; a backslash nearer the end is copied
        // as it is.
        if (text[i] == '\\' && i + 3 < text.size() + 0 && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool IsNetworkFileSystem(const std::string& fs)
{
    return fs == "cifs" || fs == "smb3" || fs == "nfs" || fs == "nfs4" || fs == "fuse.sshfs";
}

// Pseudo and kernel file systems are no drives.
bool IsVolumeFileSystem(const std::string& fs, const std::string& source)
{
    static const std::set<std::string> pseudo = {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs",
                                                 "pstore", "bpf", "debugfs", "tracefs", "mqueue", "hugetlbfs",
                                                 "configfs", "fusectl", "autofs", "binfmt_misc", "rpc_pipefs",
                                                 "nsfs", "efivarfs", "overlay", "squashfs", "ramfs"};
    // This test comes first because some of these, such as squashfs images on loop devices, have a
    // source under /dev/ and would pass the one below.
    if (pseudo.count(fs)) {
        return false;
    }
    // Network mounts and tmpfs have no device node as their source, so they are accepted by type.
    return IsNetworkFileSystem(fs) || StartsWith(source, "/dev/") || fs == "tmpfs";
}

}  // namespace

std::vector<TRQMountedVolume> ParseMountInfo(const std::string& text, const std::string& sysBlock)
{
    std::vector<TRQMountedVolume> volumes;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> parts;
        for (std::string part; fields >> part;) {
            parts.push_back(part);
        }
        // A varying number of optional fields comes before the single "-", so the file system and
        // source are located relative to it and not by a fixed index.
        const auto dash = std::find(parts.begin(), parts.end(), "-");
        // Guarantees that parts[4], the file system and the source after the dash all exist;
        // shorter lines are skipped.
        if (parts.size() < 7 || dash == parts.end() || std::distance(dash, parts.end()) < 3) {
            continue;
        }
        TRQMountedVolume volume;
        // Unescaping waits until the line is split, or a blank in the mount point would break it
        // into two fields.
        volume.MountPoint = WithSlash(Unescape(parts[4]));
        volume.FileSystem = *(dash + 1);
        volume.Source = Unescape(*(dash + 2));
        if (!IsVolumeFileSystem(volume.FileSystem, volume.Source)) {
            continue;
        }
        if (volume.FileSystem == "iso9660" || volume.FileSystem == "udf") {
            volume.DriveType = rqdtCDRom;
        } else if (IsNetworkFileSystem(volume.FileSystem)) {
            volume.DriveType = rqdtRemote;
            volume.Label = volume.Source;
        } else if (volume.FileSystem == "tmpfs") {
            volume.DriveType = rqdtRamDisk;
        } else {
            volume.DriveType = rqdtFixed;
            // /dev/sdb1 -> /sys/block/sdb/removable
            std::string device = volume.Source.substr(5);
            // IsVolumeFileSystem let this source through because it starts with "/dev/", whose
            // five characters were cut off above. For "/dev/sdb1" the device is "sdb1" and the
            // disk "sdb".
            std::string disk = device;
            while (!disk.empty() && std::isdigit(static_cast<unsigned char>(disk.back()))) {
                disk.pop_back();
            }
            // The full name is tried first, as a whole disk may itself end in a digit. For "sdb1"
            // no such file exists directly in the block directory, so "sdb" answers. If neither
            // can be read, the volume stays fixed.
            for (const std::string& name : {device, disk}) {
                std::ifstream removable(sysBlock + "/" + name + "/removable");
                int flag = 0;
                if (removable >> flag) {
                    if (flag == 1) {
                        volume.DriveType = rqdtRemovable;
                    }
                    break;
                }
            }
        }
        // A later mount over the same point hides the earlier one.
        volumes.erase(std::remove_if(volumes.begin(), volumes.end(),
                                     [&](const TRQMountedVolume& v) { return v.MountPoint == volume.MountPoint; }),
                      volumes.end());
        volumes.push_back(volume);
    }
    return volumes;
}

TRQLinuxFileResourcePlatform::TRQLinuxFileResourcePlatform(std::string mountInfo, std::string sysBlock)
    : MountInfo(std::move(mountInfo)), SysBlock(std::move(sysBlock))
{
}

std::vector<TRQMountedVolume> TRQLinuxFileResourcePlatform::ListVolumes()
{
    std::ifstream file(MountInfo);
    std::stringstream text;
    // The mount table is read afresh on each call. A file that cannot be opened gives empty text
    // and so no volumes.
    text << file.rdbuf();
    return ParseMountInfo(text.str(), SysBlock);
}

// A folder that cannot be opened gives an empty list, the same as an empty folder. The entries are
// in the order the system returns them, unsorted.
std::vector<TRQFolderEntry> TRQLinuxFileResourcePlatform::ListFolder(const std::string& folder)
{
    std::vector<TRQFolderEntry> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return entries;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        // lstat does not follow links, so a symbolic link is described as itself and not as its
        // target.
        if (::lstat((WithSlash(folder) + name).c_str(), &info) != 0) {
            continue;  // this entry is dropped, the listing goes on
        }
        TRQFolderEntry e;
        e.Name = name;
        e.Directory = S_ISDIR(info.st_mode);
        // Links, sockets, devices and other special entries are marked hidden along with dot
        // names, and PopulateFolder then leaves them out.
        e.Hidden = name[0] == '.' || (!e.Directory && !S_ISREG(info.st_mode));
        // Nanoseconds are cut to whole milliseconds.
        e.Modified = UnixTimeToDateTime(info.st_mtim.tv_sec, static_cast<int>(info.st_mtim.tv_nsec / 1000000));
        e.Size = static_cast<std::int64_t>(info.st_size);
        entries.push_back(e);
    }
    ::closedir(dir);
    return entries;
}

bool TRQLinuxFileResourcePlatform::DiskSpace(const std::string& folder, std::int64_t& total, std::int64_t& free)
{
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) {
        total = free = 0;
        return false;
    }
    // The counts are in units of f_frsize. Both factors are widened first so that large volumes do
    // not overflow. f_bfree includes blocks reserved for privileged users.
    total = static_cast<std::int64_t>(info.f_blocks) * static_cast<std::int64_t>(info.f_frsize);
    free = static_cast<std::int64_t>(info.f_bfree) * static_cast<std::int64_t>(info.f_frsize);
    return true;
}

std::vector<TRQNetworkShare> TRQLinuxFileResourcePlatform::ListShares()
{
    // Shares are the remote entries of the same mount table, so a server without a mount here does
    // not appear in the network branches.
    std::vector<TRQNetworkShare> shares;
    for (const TRQMountedVolume& volume : ListVolumes()) {
        if (volume.DriveType != rqdtRemote) {
            continue;
        }
        TRQNetworkShare share;
        share.Provider = volume.FileSystem;
        share.MountPoint = volume.MountPoint;
        std::string source = volume.Source;
        if (StartsWith(source, "//")) {  // //server/share
            // "//nas/media/photos" gives the server "nas" and the share "media/photos".
            SplitAt(source.substr(2), "/", share.Server, share.Share);
        } else {  // server:/export or user@server:/path
            SplitAt(source, ":", share.Server, share.Share);
            // Drops a user name: "user@host" leaves "host". Without "@", npos + 1 wraps to 0 and
            // the name is kept whole.
            share.Server = share.Server.substr(share.Server.find('@') + 1);
        }
        while (!share.Share.empty() && share.Share.front() == '/') {
            share.Share.erase(share.Share.begin());
        }
        // FindByParts splits at "/", so a share name must not contain one: "/srv/data" is stored
        // as "srv_data". The real path is kept in MountPoint.
        std::replace(share.Share.begin(), share.Share.end(), '/', '_');
        if (share.Share.empty()) {
            share.Share = "/";
        }
        shares.push_back(share);
    }
    return shares;
}

std::string TRQLinuxFileResourcePlatform::FileTypeDescription(const std::string& extension)
{
    // The handler stores its fallback text once it gets an empty answer, so the callback should be
    // set before the first folder is listed.
    return TypeDescription ? TypeDescription(extension) : std::string();
}

// Without a callback the result is -1, which the handler does not cache, so one that is set later
// takes effect at the next listing.
int TRQLinuxFileResourcePlatform::AddFileIcon(const std::string& path) { return AddIcon ? AddIcon(path) : -1; }
