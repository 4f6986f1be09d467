/*
 * Keeps the rules for ten image formats in tables indexed by code and learns at run time which of
 * them can be written. A registered factory supplies the image-format table; Initialize takes its
 * save filter text, looks up each format's first extension there, and keeps the result as a bit
 * set and an array of filter positions. Those two members are the only state, so the table may go
 * away afterwards. Dialog filters, position lookups and savability checks then work from the
 * constant tables and that state. Code 0 means all files and code 6 joins PNG with MNG, so both
 * are treated specially in many loops.
 */
#include "settings/FileFormatManager.h"

#include "settings/AppInfo.h"
#include "settings/FileNameOperations.h"
#include "settings/ValueConversions.h"

#include <mutex>

namespace {

// Guards g_factory, which one thread may replace while another is creating a table.
std::mutex g_factoryMutex;
TRQImageFormatTableFactory g_factory;

const char* const kNames[10] = {
    "All files",
    nullptr,  // the native format's name comes from the application information
    "JPEG 2000 file format",
    "JPEG - JFIF Compliant",
    "Portable Network Graphics",
    "Multiple-image Network Graphics",
    "Portable Network Graphics",
    "Tagged Image File Format",
    "Bitmap files",
    "DICOM Image File Format",
};

// Indexed by code, with ";" between extensions. The first extension of an entry matters most: it
// is the one searched for in the save filter and the default one for new names. The empty entry of
// code 0 is what turns into "*" or "*.*".
const char* const kExtensions[10] = {"", "d32;d12", "jp2;j2k", "jpg;jpeg", "png", "mng", "png;mng", "tif;tiff", "bmp", "dcm"};

bool IsGrey(const TRQImageFormatDescriptor& d)
{
    return d.ImageType == 1 && d.SamplesPerPixel == 1;
}

bool IsColour(const TRQImageFormatDescriptor& d)
{
    return d.ImageType == 2 && d.SamplesPerPixel == 3;
}

}  // namespace

void SetImageFormatTableFactory(TRQImageFormatTableFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_factory = std::move(factory);
}

std::unique_ptr<IRQImageFormatTable> CreateImageFormatTable()
{
    TRQImageFormatTableFactory factory;
    {
        // Only the copy is made under the lock. The factory runs after the lock is released, so a
        // factory that itself calls SetImageFormatTableFactory does not block on the mutex.
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        factory = g_factory;
    }
    return factory ? factory() : nullptr;
}

TRQFileFormatManager::TRQFileFormatManager()
{
    Initialize();
}

TRQFileFormatManager::TRQFileFormatManager(IRQImageFormatTable* table)
{
    Initialize(table);
}

// A factory that throws counts the same as no factory: the table stays null and nothing becomes
// available.
void TRQFileFormatManager::Initialize()
{
    std::unique_ptr<IRQImageFormatTable> table;
    try {
        table = CreateImageFormatTable();
    } catch (...) {
    }
    // The table is destroyed when this method returns, so the overload must not keep the pointer.
    Initialize(table.get());
}

void TRQFileFormatManager::Initialize(IRQImageFormatTable* table)
{
    std::string filter;
    try {
        if (table != nullptr) {
            filter = table->GetSaveFilter(false);
        }
    } catch (...) {
        filter.clear();
    }
    // Resetting first lets Initialize be called again; a format that the new table lacks would
    // otherwise stay marked as available.
    Available = 0;
    for (int& index : FilterIndex) {
        index = -1;
    }
    if (filter.empty()) {
        return;
    }
    for (TRQFileFormat code = 1; code <= 9; ++code) {
        // Code 6 has the same first extension as code 4, so a search would merely find the PNG
        // pair again. Its availability is derived after the loop.
        if (code == 6) {
            continue;
        }
        // The index is the zero-based pair position in the table's own filter. With
        // "PNG|*.png|TIFF|*.tif;*.tiff", code 4 gets 0 and code 7 gets 1, while the others keep
        // -1.
        int index = FindFilterPairByExtension(filter, "." + GetFirstExtension(code), false);
        if (index >= 0) {
            Available |= FormatBit(code);
            FilterIndex[code] = index;
        }
    }
    // The joint entry needs both writers. FilterIndex[6] stays -1 because no single pair of the
    // table stands for it.
    if (FormatInSet(Available, 4) && FormatInSet(Available, 5)) {
        Available |= FormatBit(6);
    }
}

std::string TRQFileFormatManager::GetExtensionList(TRQFileFormat code) const
{
    return code < 10 ? kExtensions[code] : "";
}

void TRQFileFormatManager::GetExtensions(TRQFileFormat code, std::vector<std::string>* list) const
{
    if (list == nullptr) {
        return;
    }
    list->clear();
    std::string extensions = GetExtensionList(code);
    // Reached for code 0 and for codes above 9, both of which have an empty extension list.
    if (extensions.empty()) {
        list->push_back("*");
        return;
    }
    SplitString(extensions, ";", list);
}

std::string TRQFileFormatManager::GetFirstExtension(TRQFileFormat code) const
{
    std::string extensions = GetExtensionList(code);
    // Without a ";" find gives npos, and substr then returns the whole text, so "png" comes back
    // unchanged.
    return extensions.substr(0, extensions.find(';'));
}

std::string TRQFileFormatManager::GetPatterns(TRQFileFormat code) const
{
    std::string extensions = GetExtensionList(code);
    if (extensions.empty()) {
        return "*.*";
    }
    std::vector<std::string> list;
    SplitString(extensions, ";", &list);
    std::string patterns;
    for (const std::string& extension : list) {
        if (!patterns.empty()) {
            patterns += ';';
        }
        // "jpg;jpeg" becomes "*.jpg;*.jpeg", the form that file-dialog filters use.
        patterns += "*." + extension;
    }
    return patterns;
}

std::string TRQFileFormatManager::GetFormatName(TRQFileFormat code, bool withPatterns) const
{
    if (code >= 10) {
        return std::string();
    }
    // kNames[1] is a null pointer and must not reach the std::string conversion, hence the
    // separate branch for code 1.
    std::string name = code == 1 ? GetRQAppInfo().GetFileFormatName() : kNames[code];
    if (withPatterns) {
        name += " (" + GetPatterns(code) + ")";
    }
    return name;
}

std::string TRQFileFormatManager::GetDefaultExtension(TRQFileFormat code) const
{
    std::string first = GetFirstExtension(code);
    return first.empty() ? std::string() : "." + first;
}

std::string TRQFileFormatManager::FilterEntry(TRQFileFormat code) const
{
    return GetFormatName(code, false) + " (" + GetPatterns(code) + ")|" + GetPatterns(code);
}

std::string TRQFileFormatManager::GetFilter(TRQFileFormatSet set) const
{
    std::string filter;
    for (TRQFileFormat code = 0; code <= 9; ++code) {
        // Available never holds bit 0, so "All files" needs its own exemption to appear when the
        // set asks for it.
        if (FormatInSet(set, code) && (code == 0 || FormatInSet(Available, code))) {
            if (!filter.empty()) {
                filter += '|';
            }
            filter += FilterEntry(code);
        }
    }
    return filter;
}

void TRQFileFormatManager::GetFilterEntries(TRQFileFormatSet set, std::vector<std::string>* list) const
{
    if (list == nullptr) {
        return;
    }
    list->clear();
    for (TRQFileFormat code = 0; code <= 9; ++code) {
        if (FormatInSet(set, code) && (code == 0 || FormatInSet(Available, code))) {
            list->push_back(FilterEntry(code));
        }
    }
}

// Turns a zero-based position among the codes of the set into a code: for the set {0, 3, 7},
// position 2 gives 7. Available is not consulted, so positions agree with GetFilter only if the
// set holds no unavailable code besides 0. On failure the code is 0, which is also a valid result,
// so check the return value.
bool TRQFileFormatManager::GetFormatAt(TRQFileFormatSet set, int position, TRQFileFormat& code) const
{
    code = 0;
    if (position < 0) {
        return false;
    }
    int count = 0;
    for (TRQFileFormat c = 0; c <= 9; ++c) {
        if (FormatInSet(set, c)) {
            if (count == position) {
                code = c;
                return true;
            }
            ++count;
        }
    }
    return false;
}

// The inverse of GetFormatAt: the position is the number of lower codes in the set, so code 7 in
// {0, 3, 7} gives 2.
bool TRQFileFormatManager::GetFormatPosition(TRQFileFormatSet set, TRQFileFormat code, int& position) const
{
    position = -1;
    if (code > 9 || !FormatInSet(set, code)) {
        return false;
    }
    position = 0;
    for (TRQFileFormat c = 0; c < code; ++c) {
        if (FormatInSet(set, c)) {
            ++position;
        }
    }
    return true;
}

bool TRQFileFormatManager::FindFormatByExtension(const std::string& extension, TRQFileFormat& code) const
{
    std::string text = LowerText(extension);
    if (!text.empty() && text[0] == '.') {
        text.erase(0, 1);
    }
    for (TRQFileFormat c = 1; c <= 9; ++c) {
        // Skipping the joint entry makes "png" and "mng" resolve to their own codes 4 and 5.
        if (c == 6) {
            continue;
        }
        std::vector<std::string> list;
        GetExtensions(c, &list);
        for (const std::string& item : list) {
            if (SameTextIgnoringCase(item, text)) {
                code = c;
                return true;
            }
        }
    }
    code = 0;
    return false;
}

void TRQFileFormatManager::GetAllExtensions(std::vector<std::string>* list) const
{
    if (list == nullptr) {
        return;
    }
    list->clear();
    for (TRQFileFormat c = 1; c <= 9; ++c) {
        // The extensions of code 6 are already contributed by codes 4 and 5; including it would
        // list them twice.
        if (c == 6) {
            continue;
        }
        std::vector<std::string> extensions;
        GetExtensions(c, &extensions);
        list->insert(list->end(), extensions.begin(), extensions.end());
    }
}

bool TRQFileFormatManager::GetFormatIndex(TRQFileFormat code, int& index) const
{
    index = (code == 0 || code == 6 || code > 9) ? -1 : FilterIndex[code];
    return index >= 0;
}

// Judges the image alone, whether or not a writer is available. Codes 4, 5, 6 and 9 set no
// condition on the frame count; the others require exactly one frame.
bool TRQFileFormatManager::CanSave(const TRQImageFormatDescriptor& d, TRQFileFormat code) const
{
    bool greyOrColour = IsGrey(d) || IsColour(d);
    switch (code) {
    case 1: return d.ImageType == 1 && d.SamplesPerPixel == 1 && d.BytesPerPixel == 2 && d.Frames == 1;
    case 2: return greyOrColour && d.Frames == 1;
    case 3: return d.Bits <= 12 && greyOrColour && d.Frames == 1;
    case 4:
    case 5:
    case 6: return greyOrColour;
    case 7: return greyOrColour && d.Frames == 1;
    case 8: return d.Bits <= 8 && greyOrColour && d.Frames == 1 && !d.ExcludeBitmap;
    case 9: {
        // The zero test also protects the division below. A colour image with 3 samples in 6 bytes
        // gives 2 bytes per sample and passes; one with 12 bytes gives 4 and fails.
        if ((d.ImageType != 1 && d.ImageType != 2) || d.SamplesPerPixel == 0) {
            return false;
        }
        int bytesPerSample = d.BytesPerPixel / d.SamplesPerPixel;
        return bytesPerSample == 1 || bytesPerSample == 2;
    }
    default: return false;
    }
}

TRQFileFormatSet TRQFileFormatManager::GetSavableFormats(const TRQImageFormatDescriptor& descriptor) const
{
    TRQFileFormatSet set = 0;
    for (TRQFileFormat code = 0; code <= 9; ++code) {
        if (CanSave(descriptor, code)) {
            set |= FormatBit(code);
        }
    }
    return set;
}

// A code stays in the result only if it is available and can hold every image. With an empty
// vector the inner loop never runs, so all codes from 0 to 9 are returned.
TRQFileFormatSet TRQFileFormatManager::GetCommonSavableFormats(const TRQImageFormatDescriptorVector& descriptors) const
{
    TRQFileFormatSet set = 0;
    for (TRQFileFormat code = 0; code <= 9; ++code) {
        bool all = true;
        for (const TRQImageFormatDescriptor& descriptor : descriptors) {
            if (!FormatInSet(Available, code) || !CanSave(descriptor, code)) {
                all = false;
                break;
            }
        }
        if (all) {
            set |= FormatBit(code);
        }
    }
    return set;
}

void TRQFileFormatManager::RestrictToAvailable(TRQFileFormatSet& set) const
{
    // This also drops code 0, since Available never contains its bit.
    set &= Available;
}
