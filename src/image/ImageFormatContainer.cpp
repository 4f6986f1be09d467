/*
 * Keeps one process-wide table of image formats and dispatches loading, info reading and saving to
 * the function pointers registered in it. Handlers register first; the index they get back is the
 * handle for attaching optional info readers and for saving by index. Loading picks an entry by
 * the file's extension and then, when allowed, by its content. Saving picks by explicit index, by
 * extension, or by asking which writer accepts the image. Where several entries match, the one
 * registered first wins.
 */
#include "image/ImageFormatContainer.h"

#include "image/Image.h"
#include "image/ImageFiles.h"

#include "coretal/CheckFileAccess.h"
#include "coretal/EditionMarker.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kErrSaveUnsupported = 0x200001;
constexpr std::uint32_t kErrUnsupportedFormat = 0x200002;
constexpr std::uint32_t kErrInvalidIndex = 0x200003;

// Entries 0 to g_formatCount - 1 are in use. They are appended and never moved or removed, so
// entry pointers handed out by the finders stay valid and an index keeps its meaning.
CImageFormatContainer::tFmtEntry g_formats[CImageFormatContainer::MaxFormats];
int g_formatCount = 0;

[[noreturn]] void ThrowContainer(std::uint32_t error, const char* templ, const std::string& param)
{
    throw eImageFormatContainerExcpt(error, kImageFormatContainerModuleDesc.Id, kImageFormatContainerModuleDesc,
                                     templ, param);
}

// Text after the last '.' anywhere in the name.
std::string ExtensionAfterLastDot(const char* fileName)
{
    const char* dot = std::strrchr(fileName, '.');
    return dot ? std::string(dot + 1) : std::string();
}

// The first item is the one appended to names that lack a suitable extension: "d32;d12" gives
// "d32".
std::string FirstExtension(const char* list)
{
    const char* semicolon = std::strchr(list, ';');
    return semicolon ? std::string(list, semicolon) : std::string(list);
}

bool HasExtension(const CImageFormatContainer::tFmtEntry& entry, const std::string& ext)
{
    // The empty extension is refused here because IsExtensionInList would match it against an
    // empty item, such as the "" stored for a format registered without extensions.
    return !ext.empty() && IsExtensionInList(entry.extensions, ext.c_str(), ext.size());
}

// Builds the per-format filters and the combined pattern list in step. For "d32;d12" the patterns
// become "*.d32;*.d12"; the format adds "name (patterns)|patterns" to filters, and the same
// patterns join allPatterns for the caller's "All" entry.
void AppendFormatFilter(int index, std::string& allPatterns, std::string& filters,
                        CImageFormatContainer::tFmtInfoList& list)
{
    const auto& entry = g_formats[index];
    if (!entry.extensions || !*entry.extensions) return;
    // Rows are added only for formats that also get a filter, so both keep the same order. The
    // stored index leads back to the table, since skipped formats make row numbers and table
    // indexes differ.
    list.push_back({index, entry.extensions, entry.name, entry.params});
    std::string patterns = "*.";
    for (const char* p = entry.extensions; *p; ++p) {
        patterns += *p;
        if (*p == ';') patterns += "*.";
    }
    if (!filters.empty()) filters += "|";
    filters += std::string(entry.name ? entry.name : "") + " (" + patterns + ")|" + patterns;
    if (!allPatterns.empty()) allPatterns += ";";
    allPatterns += patterns;
}

} // namespace

// Compares whole items only: "tif" does not match "tiff", because the lengths must agree before
// letters are compared. The extension's length comes from the caller, so it needs no terminator.
bool IsExtensionInList(const char* list, const char* extension, std::size_t length)
{
    if (!list || !extension) return false;
    const char* item = list;
    while (true) {
        const char* end = std::strchr(item, ';');
        const std::size_t itemLength = end ? static_cast<std::size_t>(end - item) : std::strlen(item);
        if (itemLength == length) {
            bool same = true;
            for (std::size_t i = 0; i < length && same; ++i) {
                char a = item[i], b = extension[i];
                if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
                if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
                same = a == b;
            }
            if (same) return true;
        }
        if (!end) return false;
        item = end + 1;
    }
}

const char* NativeFormatName()
{
    return IsQuentarVariant() ? "QUENTAR File Format" : "Requant File Format";
}

// The table keeps the extensions and name pointers, not copies of the text, so those strings must
// live as long as the table is used; string literals do.
int RegisterImageFormat(const char* extensions, const char* name, tImageSaveFunc save, tImageLoadFunc load,
                        tImageCanSaveFunc canSave, tImageProbeFunc probe, tImageLoadInfoFunc loadInfo,
                        const char* params)
{
    // The table is fixed-size; a format beyond it is not registered.
    if (g_formatCount >= CImageFormatContainer::MaxFormats) return -1;
    const int index = g_formatCount++;
    auto& entry = g_formats[index];
    entry.extensions = extensions ? extensions : "";
    entry.name = name ? name : "";
    entry.save = save;
    entry.load = load;
    entry.canSave = canSave;
    entry.probe = probe;
    entry.loadInfo = loadInfo;
    // The optional readers start empty and are attached afterwards through the setters below,
    // using the returned index.
    entry.loadInfoInto = nullptr;
    entry.loadInfoRefusal = nullptr;
    entry.loadInfoOpen = nullptr;
    entry.params = params;
    // The entry whose list is exactly "d32;d12" takes its name from NativeFormatName, whatever
    // name was passed in.
    if (std::strcmp(entry.extensions, "d32;d12") == 0) entry.name = NativeFormatName();
    return index;
}

void SetImageFormatInfoReader(int index, tImageLoadInfoIntoFunc loadInfoInto)
{
    // The -1 that RegisterImageFormat returns for a full table is ignored here, so its result can
    // be passed on unchecked.
    if (index >= 0 && index < g_formatCount) g_formats[index].loadInfoInto = loadInfoInto;
}

// The byte order decides where the version number sits: "II" stores it low byte first (49 49 2A
// 00), "MM" high byte first (4D 4D 00 2A). 42 is classic TIFF, 43 BigTIFF.
bool HasTiffMark(const unsigned char* head, std::size_t size)
{
    if (!head || size < 4) return false;
    return (head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
           (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43));
}

void SetImageFormatOpenInfoReader(int index, tImageLoadInfoOpenFunc loadInfoOpen)
{
    if (index >= 0 && index < g_formatCount) g_formats[index].loadInfoOpen = loadInfoOpen;
}

void SetImageFormatRefusalReader(int index, tImageLoadInfoRefusalFunc loadInfoRefusal)
{
    if (index >= 0 && index < g_formatCount) g_formats[index].loadInfoRefusal = loadInfoRefusal;
}

int CImageFormatContainer::GetFormatCount()
{
    return g_formatCount;
}

namespace {

// The first bytes of a file, read to know its marks.
struct sFileHead {
    // 128 + 4 bytes reach just to the end of the DICOM mark; a shorter file leaves size below 132
    // and cannot match.
    unsigned char bytes[132] = {};
    std::size_t size = 0;
    bool HasDicomMark() const { return size == sizeof bytes && std::memcmp(bytes + 128, "DICM", 4) == 0; }
};

// False when the file does not open.
bool ReadFileHead(const char* fileName, sFileHead& head)
{
    std::FILE* stream = std::fopen(fileName, "rb");
    if (!stream) return false;
    // A file shorter than the buffer is no failure: size tells how many bytes were read, and the
    // rest stay zero.
    head.size = std::fread(head.bytes, 1, sizeof head.bytes, stream);
    std::fclose(stream);
    return true;
}

} // namespace

const CImageFormatContainer::tFmtEntry* CImageFormatContainer::GetFormat(int index)
{
    return index >= 0 && index < g_formatCount ? &g_formats[index] : nullptr;
}

const CImageFormatContainer::tFmtEntry* CImageFormatContainer::FindLoadFormatByExt(const char* fileName) const
{
    if (!fileName) return nullptr;
    const std::string ext = ExtensionAfterLastDot(fileName);
    // The files of a folder mostly share one extension (a folder scan looks
    // up every file's): the last one looked up on a thread is kept with its
    // entry while no format has been added since (entries are only added,
    // at the end, so an extension found stays found at its entry).
    struct tLast {
        std::string ext;
        // -1 never equals g_formatCount, so the first lookup on a thread always searches. The
        // empty ext alone would wrongly match a name without an extension.
        int count = -1;
        const tFmtEntry* entry = nullptr;
    };
    thread_local tLast last;
    // Being per thread, the kept lookup needs no lock. A miss is kept too: entry is then null and
    // remains the answer until the count changes.
    if (last.count == g_formatCount && last.ext == ext) return last.entry;
    const tFmtEntry* found = nullptr;
    // Entries without a reader are passed over, so a save-only format does not hide a later one
    // that can load the same extension.
    for (int i = 0; i < g_formatCount && !found; ++i)
        if (g_formats[i].load && HasExtension(g_formats[i], ext)) found = &g_formats[i];
    last.ext = ext;
    last.count = g_formatCount;
    last.entry = found;
    return found;
}

const CImageFormatContainer::tFmtEntry* CImageFormatContainer::FindSaveFormatByExt(const char* fileName) const
{
    if (!fileName) return nullptr;
    const std::string ext = ExtensionAfterLastDot(fileName);
    for (int i = 0; i < g_formatCount; ++i)
        if (g_formats[i].save && HasExtension(g_formats[i], ext)) return &g_formats[i];
    return nullptr;
}

const CImageFormatContainer::tFmtEntry* CImageFormatContainer::FindLoadFormatByProbe(const char* fileName) const
{
    if (!fileName) return nullptr;
    // A file that does not open is named with the reason before a probe
    // meets it (a probe's own failure names no file).
    sFileHead head;
    // If CheckFileAccess finds no reason to throw, the probes still run; head is then empty, so
    // neither mark below can match.
    if (!ReadFileHead(fileName, head)) CheckFileAccess(fileName, kFileAccessRead);
    for (int i = 0; i < g_formatCount; ++i)
        if (g_formats[i].load && g_formats[i].probe && g_formats[i].probe(fileName)) return &g_formats[i];
    // The DICOM probe takes only files that read to their end, the TIFF
    // probe only files whose first directory reads. A file that carries the
    // DICOM mark (the 128-byte preamble and "DICM") or the TIFF mark and
    // fails the probe is a damaged file of that format, which its handler
    // names as such.
    if (head.HasDicomMark()) return FindLoadFormatByExt("probed.dcm");
    if (HasTiffMark(head.bytes, head.size)) return FindLoadFormatByExt("probed.tif");
    return nullptr;
}

// A caller can look for further writers by passing the index of the last match plus one. A
// negative start counts as 0, and a start past the end gives null.
const CImageFormatContainer::tFmtEntry* CImageFormatContainer::FindSaveFormatForImage(CImage* image,
                                                                                     int startIndex) const
{
    for (int i = startIndex < 0 ? 0 : startIndex; i < g_formatCount; ++i)
        if (g_formats[i].save && g_formats[i].canSave && g_formats[i].canSave(image)) return &g_formats[i];
    return nullptr;
}

CSafePtr<CImage> CImageFormatContainer::Load(const char* fileName, bool allowProbe)
{
    if (!fileName) return CSafePtr<CImage>();
    // The extension decides before the content: a file with a registered extension goes to that
    // handler without being probed.
    const tFmtEntry* entry = FindLoadFormatByExt(fileName);
    if (!entry && allowProbe) entry = FindLoadFormatByProbe(fileName);
    if (!entry) ThrowContainer(kErrUnsupportedFormat, "Image file %1% is unsupported format.", fileName);
    return entry->load(fileName);
}

std::string CImageFormatContainer::LoadInfo(const char* fileName, bool allowProbe)
{
    if (!fileName) return std::string();
    const tFmtEntry* entry = FindLoadFormatByExt(fileName);
    if (!entry && allowProbe) entry = FindLoadFormatByProbe(fileName);
    if (!entry || !entry->loadInfo) ThrowContainer(kErrUnsupportedFormat, "Image file %1% is unsupported format.", fileName);
    return entry->loadInfo(fileName);
}

void CImageFormatContainer::LoadInfo(const char* fileName, bool allowProbe, std::string& text, bool listedRegular,
                                     std::string* refusal)
{
    if (!fileName) {
        text.clear();
        return;
    }
    const tFmtEntry* entry = FindLoadFormatByExt(fileName);
    if (!entry && allowProbe) entry = FindLoadFormatByProbe(fileName);
    // The plain loadInfo is required even when another reader would do the work, so an entry with
    // only the optional readers counts as unsupported.
    if (!entry || !entry->loadInfo) ThrowContainer(kErrUnsupportedFormat, "Image file %1% is unsupported format.", fileName);
    if (refusal) refusal->clear();
    // A refusal reader goes first when the caller wants a refusal; it is not given listedRegular.
    // Next comes the reader that fills text in place, then the plain one. With either of those,
    // refusal stays empty from the clear above.
    if (refusal && entry->loadInfoRefusal) text = entry->loadInfoRefusal(fileName, *refusal);
    else if (entry->loadInfoInto) entry->loadInfoInto(fileName, text, listedRegular);
    else text = entry->loadInfo(fileName);
}

void CImageFormatContainer::Save(const char* fileName, const CSafePtr<CImage>& image, const char* params,
                                 int index, bool addExtension)
{
    if (!image.Get()) return;
    Save(fileName, image.Get(), params, index, addExtension);
}

void CImageFormatContainer::Save(const char* fileName, CImage* image, const char* params, int index,
                                 bool addExtension)
{
    if (!fileName || !image) return;
    // -1 asks for the format to be chosen below; other values must lie inside the table.
    if (index != -1 && (index < 0 || index >= g_formatCount))
        ThrowContainer(kErrInvalidIndex, "Application error. Invalid fmt index were provided for save.",
              std::to_string(index));
    std::string target = fileName;
    const tFmtEntry* entry = nullptr;
    // With an index, the name is extended only on request. A name with an extension must match a
    // writer; the image is not consulted as a fallback. Without one, the first writer that accepts
    // the image is taken and its first extension is appended.
    if (index != -1) {
        entry = &g_formats[index];
        if (addExtension) target = AddFormatExt(fileName, index);
    } else if (!GetFileExtension(target).empty()) {
        entry = FindSaveFormatByExt(fileName);
    } else {
        entry = FindSaveFormatForImage(image, 0);
        if (entry) target += "." + FirstExtension(entry->extensions);
    }
    // A format registered without a writer cannot save.
    if (!entry || !entry->save)
        ThrowContainer(kErrSaveUnsupported, "Saving image to format %1% is not supported.", GetFileExtension(target));

    bool readOnly = false;
    const bool exists = IsFileReadOnly(target, readOnly);
    // The attribute is lifted so that the writer can replace the file, and put back on both ways
    // out. A new target has nothing to restore.
    if (exists && readOnly) SetFileReadOnly(target, false);
    try {
        entry->save(target.c_str(), image, params);
    } catch (...) {
        // The attribute lifted for the save comes back also when the save fails.
        if (exists && readOnly) SetFileReadOnly(target, true);
        // Rethrown unchanged, so the caller sees the writer's own error.
        throw;
    }
    if (exists && readOnly) SetFileReadOnly(target, true);
}

// A name whose extension the format already lists is returned as is; otherwise the first extension
// is appended, not substituted: for "d32;d12", "a.txt" becomes "a.txt.d32". Index -1 leaves the
// name unchanged.
std::string CImageFormatContainer::AddFormatExt(const char* fileName, int index)
{
    std::string text = fileName ? fileName : "";
    if (index != -1 && (index < 0 || index >= g_formatCount))
        ThrowContainer(kErrInvalidIndex, "Application error. Invalid fmt index were provided for AddFormatExt.",
              std::to_string(index));
    if (index == -1) return text;
    const auto& entry = g_formats[index];
    if (HasExtension(entry, GetFileExtension(text))) return text;
    return text + "." + FirstExtension(entry.extensions);
}

std::string CImageFormatContainer::GetLoadFilter()
{
    tFmtInfoList list;
    return GetLoadFilter(list);
}

std::string CImageFormatContainer::GetLoadFilter(tFmtInfoList& list)
{
    // Cleared first, so a reused list holds only this call's rows.
    list.clear();
    std::string allPatterns, filters;
    for (int i = 0; i < g_formatCount; ++i)
        if (g_formats[i].load) AppendFormatFilter(i, allPatterns, filters, list);
    // With no patterns the result is empty rather than an "All ()" entry that matches nothing.
    if (allPatterns.empty()) return std::string();
    // For a single format N with "d32;d12" this gives "All (*.d32;*.d12)|*.d32;*.d12|N
    // (*.d32;*.d12)|*.d32;*.d12".
    return "All (" + allPatterns + ")|" + allPatterns + "|" + filters;
}

std::string CImageFormatContainer::GetSaveFilter(bool withAll)
{
    tFmtInfoList list;
    return GetSaveFilter(withAll, list);
}

std::string CImageFormatContainer::GetSaveFilter(bool withAll, tFmtInfoList& list)
{
    list.clear();
    std::string allPatterns, filters;
    for (int i = 0; i < g_formatCount; ++i)
        if (g_formats[i].save) AppendFormatFilter(i, allPatterns, filters, list);
    if (allPatterns.empty()) return std::string();
    // Without the "All" entry, filters and rows of list line up one to one. With it, each format's
    // filter stands one place further on than its row, because "All" has no row.
    if (!withAll) return filters;
    return "All (" + allPatterns + ")|" + allPatterns + "|" + filters;
}
