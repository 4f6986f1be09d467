/*
 * Keeps a tree of patients, studies, series, full-mouth series and images, finds its nodes by
 * identity, and reads image files for it on demand. Lists of unique_ptr own the nodes, while the
 * hash maps beside them and the VT studies hold plain pointers to those same nodes. Callers are
 * handed records made by CreateRecord, which point back into the tree, so the tree has to outlive
 * them. A load takes the picture from a finished read ahead or from the file, refuses a file that
 * changed since it was listed, and then puts the node's own XML over the file's. Mutexes guard the
 * read ahead futures, the table of flipped images, the thumbnails and the packing of series
 * information. Adding to and searching the lists and maps takes no lock, so the two must not
 * overlap.
 */
#include "database/LiteDatabaseTypes.h"

#include "metadata/VTImageInfo.h"
#include "coretal/SameBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <vector>
#include <future>
#include <mutex>

#include "coretal/Exceptions.h"
#include "coretal/FolderListing.h"
#include "coretal/ProcessorCount.h"
#include "coretal/WorkerPool.h"
#include "database/LiteDatabaseRecords.h"
#include "database/LiteRecordBuilders.h"
#include "database/PatientFunctions.h"
#include "database/RecordXml.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomconv/DcmDataUtils.h"
#include "image/ImageD32.h"
#include "image/ImageDamage.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageResample.h"
#include "processing/DisplayGrey.h"
#include "image/dicom/ImageDcm.h"
#include "metadata/ImageInfo.h"
#include "metadata/ImageOverlays.h"
#include "metadata/SeriesInfo.h"
#include "settings/DateTimeConv.h"
#include "settings/Translator.h"

namespace {

// Index key of a text compared without letter case. A text made for the key
// alone (an identity's text form) is lowered in place instead of copied.
std::string Key(std::string&& text)
{
    std::string key = std::move(text);
    LowerAsciiInPlace(key.data(), key.size());
    return key;
}
std::string Key(const std::string& text) { return LowerTextAscii(text); }

bool HasUpperAscii(const std::string& text) { return HasAsciiCapital(text.data(), text.size()); }

// The entry of the text's key; a text without capitals is its own key (the
// identities the scan looks up mostly are), and is looked up without a copy.
template <class TNode>
typename std::unordered_map<std::string, TNode*>::const_iterator
FindKey(const std::unordered_map<std::string, TNode*>& index, const std::string& text)
{
    // Works only because each key was lowered when it was entered: "AB-1" is looked up as "ab-1",
    // and "ab-1" goes to the map directly. A node indexed under a key with capitals could never be
    // found here.
    return HasUpperAscii(text) ? index.find(Key(text)) : index.find(text);
}

template <class TNode>
void IndexFirst(std::unordered_map<std::string, TNode*>& index, const std::string& key, TNode* node)
{
    // A later node with the same key changes nothing in the map: it stays in its owner's list and
    // is counted and listed there, but a lookup of that key keeps giving the earlier node.
    index.try_emplace(key, node);  // keeps the first node of a key
}

template <class TNode>
void IndexFirst(std::unordered_map<std::string, TNode*>& index, std::string&& key, TNode* node)
{
    index.try_emplace(std::move(key), node);  // keeps the first node of a key
}

CSafePtr<CImage> BlackThumbnail()
{
    // The last resort of both GetThumbnail methods, so that they have a picture to clone even when
    // there is no thumbnail file and no readable image: 100 by 100, 8 bits, three bytes a pixel.
    CSafePtr<CImage> image(new CImage(100, 100, 8, 3, CImage::TypeColour));
    image->Fill(0);
    return image;
}

CSafePtr<CImage> LoadThumbFile(const std::string& path)
{
    if (path.empty()) {
        return CSafePtr<CImage>();
    }
    // A missing or damaged thumbnail file is no error. The empty pointer sends the caller on to
    // its next source, so no exception may leave this function.
    try {
        CImageFormatContainer container;
        return container.Load(path.c_str(), false);
    } catch (...) {
        return CSafePtr<CImage>();
    }
}

// A copy of at most 200 pixels on the longer side, turned to display
// orientation; empty when the source has a side that would come out 0. A
// grey picture of more than 8 bits is drawn as the display shows it.
CSafePtr<CImage> ReduceToThumbnail(const CSafePtr<CImage>& source)
{
    // The height is the divisor below, so a height of 0 has to be turned away first. A width of 0
    // gets through here and is caught by the check of the computed sides.
    if (!source.Get() || source->height == 0) {
        return CSafePtr<CImage>();
    }
    const double aspect = static_cast<double>(source->width) / static_cast<double>(source->height);
    int width = 200;
    int height = 200;
    // The longer side becomes 200 and the other is cut down to a whole number: 1000 by 500 has
    // aspect 2 and gives 200 by 100, 500 by 1000 gives 100 by 200. A strip of 1000 by 4 has aspect
    // 250, its height comes out as 0.8 and so as 0, and the function gives nothing.
    if (aspect > 1) {
        height = static_cast<int>(200 / aspect);
    } else {
        width = static_cast<int>(200 * aspect);
    }
    if (width <= 0 || height <= 0) {
        return CSafePtr<CImage>();
    }
    CSafePtr<CImage> thumb(new CImage(static_cast<unsigned>(width), static_cast<unsigned>(height), 8, 0, source->type));
    thumb->Fill(128);
    // Orientations run from 0 to 7; a value outside that range is replaced by 5 before the image
    // is turned. The single frame copied below follows the same rule, so both images start from
    // the same orientation.
    thumb->orientation = source->orientation >= 8 ? 5 : source->orientation;
    CSafePtr<CImage> frameSource = source;
    // A stack is shown by its middle frame, copied into an image of its own so that the resampling
    // sees one frame only: 5 frames give index 2, and 2 frames give index 1.
    if (source->frameCount >= 2) {
        CSafePtr<CImage> single(new CImage(source->width, source->height, source->bits, source->bytesPerPixel,
                                           source->type));
        single->orientation = source->orientation >= 8 ? 5 : source->orientation;
        single->WriteFramePixels(0, source->GetFrameBuffer(source->frameCount / 2), source->width * source->height,
                                 0);
        frameSource = single;
    }
    // The vector has to live until the resampling is done, as only a pointer to its bytes is
    // passed on. An empty one is passed as null, so that no pointer to converted bytes goes along.
    const std::vector<unsigned char> shown = DisplayGreyBytes(frameSource);
    ResampleImageToFit(frameSource.Get(), shown.empty() ? nullptr : shown.data(), thumb.Get());
    int orientation = 7;
    // The variable is set to 7 again on failure because the call may have written to it before it
    // gave up.
    if (!GetImageOrientation(source->info, orientation)) {
        orientation = 7;
    }
    // The pixels are turned first, then flipped, and the label is set last to 5 whatever the XML
    // asked for. For the fallback 7 this is just the label of its vertical flip, 7 ^ 2 = 5.
    // Setting the label before the flip would leave it open to what the flip does with it.
    thumb->SetOrientation(static_cast<unsigned>(orientation));
    thumb->FlipVertical();
    thumb->orientation = 5;
    return thumb;
}

}  // namespace

// Builds the exception and leaves the throw to the caller. Only the word before the reason is
// translated here, so the reason has to arrive in the form the user should read.
eExcptAnyWithDescStack MakeImageLoadError(const std::string& fileName, const std::string& reason)
{
    // Oldest first: the file and the reason (the details), then the message.
    eExcptAnyWithDescStack error(0, 0, sModuleDesc{}, "File: %1%",
                                 fileName + "\n" + Translate("Reason:") + " " + reason);
    error.AddDescription(0, 0, sModuleDesc{}, CParamStr("Image file could not be loaded."));
    return error;
}

// ---- image ----

bool LiteXmlIsSingleFrame(const tXmlTreeNodePtr& xml)
{
    return LiteXmlIsSingleFrame(xml, xml.Get() ? GetImageModality(xml) : rqitUnknown);
}

// Only a reconstruction can be other than single. The count stops at 2, so an XML with hundreds of
// frame entries costs two lookups: none or one "frame_image_xml" gives true, two or more give
// false.
bool LiteXmlIsSingleFrame(const tXmlTreeNodePtr& xml, TRQImageType modality)
{
    if (!xml.Get() || modality != rqitReconstruction) {
        return true;
    }
    tXmlTreeNodePtr frames = xml->GetChild("frame_image_xmls");
    if (!frames.Get()) {
        return true;
    }
    int count = 0;
    while (count < 2 && frames->GetChild("frame_image_xml", count).Get()) {
        ++count;
    }
    return count < 2;
}

// Without a folder the name carries the whole path. The other constructors share one folder string
// among the images of a folder and keep just the name in each node.
TRQLiteDBImage::TRQLiteDBImage(const std::string& fileName, const tXmlTreeNodePtr& xml, signed char format)
    : TRQLiteDBImage(std::shared_ptr<const std::string>(), fileName, xml, format)
{
}

TRQLiteImageXml MakeLiteImageXml(const tXmlTreeNodePtr& xml)
{
    return MakeLiteImageXml(xml, xml.Get() ? GetImageModality(xml) : rqitUnknown);
}

// Data holds either the packed form or the XML text, and Packed tells which. The two must travel
// together, since GetKeptXml picks its reader by that flag alone. A null XML leaves Data empty and
// counts as single-frame.
TRQLiteImageXml MakeLiteImageXml(const tXmlTreeNodePtr& xml, TRQImageType modality)
{
    TRQLiteImageXml result;
    result.SingleFrame = LiteXmlIsSingleFrame(xml, modality);
    if (!xml.Get()) {
        return result;
    }
    // Packed straight from the nodes when they are known to read back from
    // their text as they stand (flags aside, which the packing sets as the
    // reader would); else the text, which every copy is read from.
    result.Packed = xml->PackAsRead(result.Data);
    if (!result.Packed) {
        result.Data = xml->GetXml();
    }
    return result;
}

TRQLiteDBImage::TRQLiteDBImage(const std::shared_ptr<const std::string>& folder, const std::string& name,
                               const tXmlTreeNodePtr& xml, signed char format)
    : Folder(folder), Name(name), Format(format), HasXml(xml.Get() != nullptr)
{
    TRQLiteImageXml made = MakeLiteImageXml(xml);
    XmlData = std::move(made.Data);
    // The string stays for the life of the node and there is one for each image, so spare capacity
    // left from building it would be held for the whole tree.
    XmlData.shrink_to_fit();
    XmlPacked = made.Packed;
    SingleFrame = made.SingleFrame;
}

// Sets HasXml without looking, because the prepared data carries no sign of a null XML. The caller
// may pass only data made from a real XML; for an image without one, the constructor taking the
// XML pointer is the right one.
TRQLiteDBImage::TRQLiteDBImage(const std::shared_ptr<const std::string>& folder, const std::string& name,
                               TRQLiteImageXml&& prepared, signed char format)
    : XmlData(std::move(prepared.Data)), XmlPacked(prepared.Packed), Folder(folder), Name(name), Format(format), HasXml(true),
      SingleFrame(prepared.SingleFrame)
{
}

namespace {
// A node's address picks one of 64 shared mutexes, which spares every image node a mutex of its
// own. Two nodes can land on the same one, so a thread must never hold the locks of two nodes at
// once, nor keep one while it waits for a read.
std::mutex& AheadLockOf(const TRQLiteDBImage* node)
{
    static std::mutex locks[64];
    return locks[std::hash<const void*>()(node) % 64];
}
}  // namespace

// Gives a tree that the caller may change freely. For a lean node, whose DICOM layers were left in
// the file, they are read back in; if that fails the tree comes back without them and no error is
// raised. Use GetFullXml where missing layers must not go unnoticed.
tXmlTreeNodePtr TRQLiteDBImage::GetXml() const
{
    tXmlTreeNodePtr copy = GetKeptXml();
    if (Lean && HasXml) {
        // A file that is no longer the one read gives none of its data set.
        std::string reason;
        RestoreDicomLayers(*copy, reason);
    }
    return copy;
}

// The strict form of GetXml: a lean node whose layers cannot be restored throws the image load
// error with the reason. LoadImage uses it, so an image never goes out with only part of its
// information.
tXmlTreeNodePtr TRQLiteDBImage::GetFullXml() const
{
    tXmlTreeNodePtr copy = GetKeptXml();
    std::string reason;
    if (Lean && HasXml && !RestoreDicomLayers(*copy, reason)) {
        throw MakeImageLoadError(GetFileName(), reason);
    }
    return copy;
}

// Never gives null, which the callers rely on when they dereference the result at once: a node
// without XML yields an empty tree node. It builds from the kept data alone and does not touch the
// file.
tXmlTreeNodePtr TRQLiteDBImage::GetKeptXml() const
{
    if (HasXml && XmlPacked) {
        if (tXmlTreeNodePtr copy = CXmlTreeNode::Unpack(XmlData); copy.Get()) {
            return copy;
        }
    }
    tXmlTreeNodePtr copy(new CXmlTreeNode());
    if (HasXml) {
        copy->ParseXml(XmlData, false);
    }
    return copy;
}

// Differs from GetXml only for a node without XML, where it gives null instead of an empty tree.
// Each call still builds a tree of its own.
tXmlTreeNodePtr TRQLiteDBImage::GetSharedXml() const { return HasXml ? GetXml() : tXmlTreeNodePtr(); }

namespace {

// The loader reads ahead of native files go through (SetLiteTurnedReadAhead).
std::mutex& TurnedLoaderLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const TRQLiteTurnedLoader>& TurnedLoaderSlot()
{
    static std::shared_ptr<const TRQLiteTurnedLoader> loader;
    return loader;
}

// Hands out a copy of the pointer, not a reference to the slot, so a loader that is replaced while
// a read uses it stays alive until that read is done. The lock is held for the copy only, not
// during the read.
std::shared_ptr<const TRQLiteTurnedLoader> TurnedLoader()
{
    std::lock_guard<std::mutex> lock(TurnedLoaderLock());
    return TurnedLoaderSlot();
}

// The images a read ahead gave with their rows flipped, until a load takes
// them: the orientation the plain load gives each and what its load made.
// An image is entered when its read ends (any entry of its address then is
// of an image gone), and looked up only for an image taken from a read
// ahead; one dropped untaken leaves with its read.
struct TTurnedEntry {
    unsigned FileOrientation = 0;
    std::shared_ptr<TRQLiteTurnedState> State;
};

std::mutex& TurnedLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<const CImage*, TTurnedEntry>& TurnedImages()
{
    static std::unordered_map<const CImage*, TTurnedEntry> images;
    return images;
}

// Memory of a freed image can be given to a new one at the same address. Were the old entry still
// there, LoadImage would take a plainly read image for a flipped one and turn it upside down.
void ForgetTurned(const CImage* image)
{
    std::lock_guard<std::mutex> lock(TurnedLock());
    if (!TurnedImages().empty())
        TurnedImages().erase(image);
}

// Finds and removes the entry under one lock, so just one caller can get it. Whoever gets it has
// to deal with the flipped rows, as nothing else remembers them afterwards.
bool TakeTurned(const CImage* image, TTurnedEntry& entry)
{
    std::lock_guard<std::mutex> lock(TurnedLock());
    auto it = TurnedImages().find(image);
    if (it == TurnedImages().end())
        return false;
    entry = std::move(it->second);
    TurnedImages().erase(it);
    return true;
}

// Forgets the image of a read that was not taken.
void ForgetTurnedRead(const std::shared_future<CSafePtr<CImage>>& read)
{
    // Looks with a wait of zero, because get() on a read still running would hold up the caller
    // until the whole file is read.
    if (!read.valid() || read.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    try {
        if (const CImage* image = read.get().Get())
            ForgetTurned(image);
    } catch (...) {
        // A read given up holds no image.
    }
}

// The rows flipped back: what the plain load gave (its modified flag clear,
// the information's flags as the load left them).
void UnflipTurned(CImage& image, unsigned fileOrientation)
{
    image.FlipVertical();
    image.orientation = fileOrientation;
    image.modified = false;
}

// Whether CImage::SetInfo leaves the pixels of an image of that orientation
// as they are for this XML (its saved orientation none, or that one).
bool XmlKeepsOrientation(const tXmlTreeNodePtr& xml, unsigned orientation)
{
    // True means that the XML asks for no turning. For an image of orientation 7, a saved 7, a
    // missing value (the default is the image's own) and an out-of-range -1 or 9 all give true,
    // while a saved 5 gives false. An XML without a "general" part also gives true.
    const CSafePtr<CXmlTreeNode> general = xml.Get() ? xml->GetChild("general", 0) : CSafePtr<CXmlTreeNode>();
    if (!general.Get())
        return true;
    const int saved = general->GetAttributeChildInt("saved_orientation", static_cast<int>(orientation));
    return saved < 0 || saved > 7 || static_cast<unsigned>(saved) == orientation;
}

// The XML applied to an image whose rows were flipped from fileOrientation
// as to the plain load (which XmlKeepsOrientation allows): SetInfo compares
// the saved orientation with the file's.
void ApplyXmlToTurned(CImage& image, unsigned fileOrientation, const tXmlTreeNodePtr& xml)
{
    // The image carries the file's orientation just for the length of the call. It is put back on
    // both ways out, since after an exception the label would otherwise deny the flip that the
    // pixels still have.
    const unsigned flipped = image.orientation;
    image.orientation = fileOrientation;
    try {
        SetImageInfoKeepingDamageNote(image, xml);
    } catch (...) {
        image.orientation = flipped;
        throw;
    }
    image.orientation = flipped;
}

bool IsNativeFileName(const std::string& fileName)
{
    // Decided by the loader that the container would pick for the extension, not by a list of
    // extensions kept here, so a change in the container's table is followed by itself.
    const CImageFormatContainer container;
    const CImageFormatContainer::tFmtEntry* entry = container.FindLoadFormatByExt(fileName.c_str());
    return entry && entry->load == &LoadD32Image;
}

// The innermost claim of this thread. Claims nest like a stack, each remembering the one outside
// it, so a claim has to end on the thread that made it and in the reverse order of creation.
thread_local TRQLiteTurnedClaim* t_turnedClaim = nullptr;

}  // namespace

// An empty loader clears the slot, after which native files are read the plain way. Reads already
// under way finish with the loader they took.
void SetLiteTurnedReadAhead(TRQLiteTurnedLoader loader)
{
    std::shared_ptr<const TRQLiteTurnedLoader> made =
        loader ? std::make_shared<const TRQLiteTurnedLoader>(std::move(loader)) : nullptr;
    std::lock_guard<std::mutex> lock(TurnedLoaderLock());
    TurnedLoaderSlot() = std::move(made);
}

TRQLiteTurnedClaim::TRQLiteTurnedClaim() : Outer(t_turnedClaim) { t_turnedClaim = this; }

// An image still held is flipped back here, so whoever wants the flipped rows must call Keep
// before the claim ends. The outer claim is restored even if that fails; otherwise the thread
// would keep a pointer to a claim that no longer exists.
TRQLiteTurnedClaim::~TRQLiteTurnedClaim()
{
    try {
        GiveBack();
    } catch (...) {
        // Flipping rows back throws nothing.
    }
    t_turnedClaim = Outer;
}

TRQLiteTurnedClaim* TRQLiteTurnedClaim::Current() { return t_turnedClaim; }

// Lets go without flipping back, which leaves the rows and the orientation label as the read ahead
// made them. The state is dropped as well, so anything needed from it has to be fetched first.
void TRQLiteTurnedClaim::Keep()
{
    Image.Reset();
    State.reset();
}

// Flips in place, so everyone who holds this image sees the rows change; it must not be called
// while another thread reads the pixels. A second call finds no image and does nothing.
void TRQLiteTurnedClaim::GiveBack()
{
    if (Image.Get())
        UnflipTurned(*Image, FileOrientation);
    Image.Reset();
    State.reset();
}

// A claim holds one image at a time. It refuses when it has one already, when there is no image,
// or when the XML would turn the pixels; LoadImage then flips the rows back itself. The members
// are set after the XML is applied, so an exception there leaves the claim empty.
bool TRQLiteTurnedClaim::Take(const CSafePtr<CImage>& image, unsigned fileOrientation,
                              std::shared_ptr<TRQLiteTurnedState> state, const tXmlTreeNodePtr& xml)
{
    if (Image.Get() || !image.Get() || !XmlKeepsOrientation(xml, fileOrientation))
        return false;
    ApplyXmlToTurned(*image, fileOrientation, xml);
    Image = image;
    FileOrientation = fileOrientation;
    State = std::move(state);
    return true;
}

void TRQLiteTurnedClaim::ApplyXml(const tXmlTreeNodePtr& xml)
{
    // GiveBack resets the member before the XML is applied in the last branch. This second pointer
    // keeps the image alive and reachable until then.
    const CSafePtr<CImage> image = Image;
    if (!image.Get())
        return;
    // An XML that keeps the orientation goes onto the flipped image, which stays claimed. Any
    // other has to turn the pixels from the file's position, so the flip is undone first and the
    // claim ends up empty.
    if (XmlKeepsOrientation(xml, FileOrientation)) {
        ApplyXmlToTurned(*image, FileOrientation, xml);
    } else {
        GiveBack();
        SetImageInfoKeepingDamageNote(*image, xml);
    }
}

// The read used for reading ahead, and by LoadImage when the thread has a claim. The image comes
// back either flipped and entered in the table, or plain with any old entry of its address
// removed; LoadImage tells the two apart by the table alone.
CSafePtr<CImage> TRQLiteDBImage::ReadFile() const
{
    CSafePtr<CImage> image;
    const std::string fileName = GetFileName();
    if (!fileName.empty() && Format != kLiteFormatDicom) {
        const std::shared_ptr<const TRQLiteTurnedLoader> loader = TurnedLoader();
        if (loader && *loader && IsNativeFileName(fileName)) {
            try {
                TRQLiteTurnedRead read = (*loader)(fileName);
                if (read.Image.Get() && read.Flipped && read.Image->orientation <= 7) {
                    // Bit 1 of the orientation marks the vertical flip, so a flipped image of
                    // orientation 5 came from a file of orientation 5 ^ 2 = 7. Assigning through
                    // the index operator also overwrites an entry left by an earlier image at this
                    // address.
                    std::lock_guard<std::mutex> lock(TurnedLock());
                    // Flipped to the orientation's vertical flip.
                    TurnedImages()[read.Image.Get()] = {read.Image->orientation ^ 2u, std::move(read.State)};
                    return read.Image;
                }
                image = read.Image;
            } catch (...) {
                image.Reset();  // read the plain way, which gives the reason
            }
        }
    }
    if (!image.Get()) {
        // The reason is dropped because the result has room for an image only. LoadImage reads a
        // failed file once more to learn it.
        std::string reason;
        image = ReadFile(reason);
    }
    if (image.Get())
        ForgetTurned(image.Get());
    return image;
}

// Reports failure through an empty image and the reason instead of an exception. A node without a
// file name gives an empty image and an empty reason, so an empty reason alone does not mean
// success.
CSafePtr<CImage> TRQLiteDBImage::ReadFile(std::string& reason) const
{
    reason.clear();
    const std::string fileName = GetFileName();
    if (fileName.empty()) {
        return CSafePtr<CImage>();
    }
    CSafePtr<CImage> image;
    try {
        if (Format == kLiteFormatDicom) {
            image = LoadDicomImage(fileName.c_str());
        } else {
            CImageFormatContainer container;
            // The image is always given the node's XML (LoadImage) instead
            // of its file's: a native file's information text, the largest
            // part of it to parse, is not parsed (a native file never
            // carries a note of damage to keep). Anything that fails there
            // goes the full way, which gives the failure its reason.
            const CImageFormatContainer::tFmtEntry* entry = container.FindLoadFormatByExt(fileName.c_str());
            if (entry && entry->load == &LoadD32Image) {
                try {
                    image = LoadD32ImageWithoutInfo(fileName.c_str());
                } catch (...) {
                    image.Reset();
                }
            }
            if (!image.Get())
                image = container.Load(fileName.c_str(), false);
        }
    } catch (const eExcptAny& e) {
        image.Reset();
        reason = e.GetMessage();
    } catch (const std::exception& e) {
        image.Reset();
        reason = e.what();
    } catch (...) {
        image.Reset();
    }
    if (!image.Get()) {
        // A file that cannot be opened at all says so in the system's words,
        // which name the cause plainly (missing, access denied).
        errno = 0;
        if (std::FILE* probe = std::fopen(fileName.c_str(), "rb")) {
            std::fclose(probe);
            if (reason.empty()) {
                reason = "The file holds no image that can be read.";
            }
        } else {
            const int code = errno;
            reason = code != 0 ? std::string(std::strerror(code)) : std::string("The file cannot be opened.");
        }
    }
    return image;
}

// The former read is moved out under the lock but let go after it. Forgetting it takes another
// mutex and may free a whole image, which should not hold up the other nodes that share this lock.
void TRQLiteDBImage::SetReadAhead(std::shared_future<CSafePtr<CImage>> pending)
{
    std::shared_future<CSafePtr<CImage>> former;
    {
        std::lock_guard<std::mutex> lock(AheadLockOf(this));
        former = std::move(Ahead);
        Ahead = std::move(pending);
    }
    ForgetTurnedRead(former);
}

// Lets go of the read's result; it does not cancel a read that is under way.
void TRQLiteDBImage::DropReadAhead()
{
    std::shared_future<CSafePtr<CImage>> former;
    {
        std::lock_guard<std::mutex> lock(AheadLockOf(this));
        former = std::move(Ahead);
        Ahead = std::shared_future<CSafePtr<CImage>>();
    }
    ForgetTurnedRead(former);
}

// False has two meanings: there is no read, or it has finished. HoldsReadAhead tells them apart,
// as it is true from SetReadAhead until the read is taken or dropped, even when the read failed.
bool TRQLiteDBImage::IsReadAheadRunning() const
{
    std::lock_guard<std::mutex> lock(AheadLockOf(this));
    return Ahead.valid() && Ahead.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

// Also true when there is no read ahead at all, so true means only that nothing is left to wait
// for, not that an image is there. False means that the limit ran out.
bool TRQLiteDBImage::WaitReadAhead(std::chrono::microseconds limit) const
{
    std::shared_future<CSafePtr<CImage>> pending;
    {
        std::lock_guard<std::mutex> lock(AheadLockOf(this));
        pending = Ahead;
    }
    // Waited for outside the lock: a load taking the read does not wait.
    return !pending.valid() || pending.wait_for(limit) == std::future_status::ready;
}

bool TRQLiteDBImage::HoldsReadAhead() const
{
    std::lock_guard<std::mutex> lock(AheadLockOf(this));
    return Ahead.valid();
}

std::string LiteDicomIdentityOf(const TDcmXmlInfo& dataSet)
{
    // The parts are trimmed because DICOM pads values to an even length, and padding must not make
    // two equal identities differ. The two newlines are always present, so even three blank values
    // give a text that is not empty, unlike the empty one DicomIdentityOf gives when there is no
    // data set.
    return TrimBlanks(dataSet.GetTagValue(TDicomTag{0x0008, 0x0018})) + "\n" +
           TrimBlanks(dataSet.GetTagValue(TDicomTag{0x0010, 0x0020})) + "\n" +
           TrimBlanks(dataSet.GetTagValue(TDicomTag{0x0010, 0x0010}));
}

namespace {

// The SOP Instance UID and the patient (ID and name) of the data set an image
// XML holds; empty when it holds none.
std::string DicomIdentityOf(const tXmlTreeNodePtr& xml)
{
    std::string dataSet;
    if (!xml.Get() || !GetDefaultDcmDataUtils()->GetImageDicomData(dataSet, xml)) {
        return std::string();
    }
    return LiteDicomIdentityOf(TDcmXmlInfo(dataSet));
}

std::string ReplacedFileReason()
{
    return Translate("The file was changed after the image folder was read: it is no longer the image listed here.");
}

const char* const kDicomDataLayer = "dicom_data";
const char* const kDicomOriginalLayer = "dicom_original_data";

// Takes the first element of that name out of the document element's
// children: its position (-1 without one) and the element.
int TakeLayer(CXmlTreeNode& xml, const char* name, tXmlTreeNodePtr& layer)
{
    std::size_t pos = 0;
    tXmlTreeNodeList* children = xml.GetChildren();
    if (!children || !xml.FindChild(name, false, nullptr, 0, pos)) {
        return -1;
    }
    // The element is moved out before its place is erased; the other way round it would go with
    // the list entry. The children behind it move up by one, which TakeLayers has to allow for.
    layer = std::move((*children)[pos]);
    children->erase(children->begin() + static_cast<std::ptrdiff_t>(pos));
    return static_cast<int>(pos);
}

// Takes both layers out; the positions are those in the XML with both.
void TakeLayers(CXmlTreeNode& xml, int& dataAt, int& originalAt, tXmlTreeNodePtr& data, tXmlTreeNodePtr& original)
{
    dataAt = TakeLayer(xml, kDicomDataLayer, data);
    originalAt = TakeLayer(xml, kDicomOriginalLayer, original);
    // With the children general, dicom_data, dicom_original_data, the data layer is found at 1.
    // The original layer has then moved up and is also found at 1, so it is corrected to 2. Had it
    // stood in front, at 0 with the data at 1, its position would be right as found.
    if (dataAt >= 0 && originalAt >= dataAt) {
        ++originalAt;  // it stood behind the data layer taken out before it
    }
}

}  // namespace

// Removes the layers for good and notes only where they stood, which is what RestoreDicomLayers
// needs to put them back. The identity in lean is not filled in here, yet the restoring compares
// it, so the caller has to set it.
void TakeLiteDicomLayers(CXmlTreeNode& xml, TRQLiteDicomLean& lean)
{
    tXmlTreeNodePtr data, original;
    TakeLayers(xml, lean.DataAt, lean.OriginalAt, data, original);
}

// Reads the file's data set as an image XML with its DICOM parts rebuilt. A null result always
// comes with a reason: the system's words if the file does not open, else the loader's message,
// else a general text.
tXmlTreeNodePtr ReadLiteDicomXml(const std::string& fileName, std::string& reason)
{
    reason.clear();
    try {
        sDicomFileContent content;
        const std::string text = LoadDicomInfo(fileName.c_str(), content);
        tXmlTreeNodePtr xml(new CXmlTreeNode());
        // Text that does not parse, or whose root is not "image", raises no exception; it falls
        // through to the failure part below with the reason still empty.
        if (xml->ParseXml(text, false) && xml->GetName() == "image") {
            EnsureLiteScanDicomServices();
            RebuildDicomParts(xml);
            return xml;
        }
    } catch (const eExcptAny& e) {
        reason = e.GetMessage();
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason.clear();
    }
    // A file that cannot be opened says so in the system's words.
    errno = 0;
    if (std::FILE* probe = std::fopen(fileName.c_str(), "rb")) {
        std::fclose(probe);
    } else if (errno != 0) {
        reason = std::strerror(errno);
    }
    if (reason.empty()) {
        reason = "The file holds no DICOM data that can be read.";
    }
    return tXmlTreeNodePtr();
}

// Reads the layers again from the file and puts them where they were, after making sure that the
// file still is the one listed. All checks come before the first insertion, so a false result
// leaves the children of xml as they were, which GetXml counts on.
bool TRQLiteDBImage::RestoreDicomLayers(CXmlTreeNode& xml, std::string& reason) const
{
    if (ListedFileChanged()) {
        reason = ReplacedFileReason();
        return false;
    }
    const tXmlTreeNodePtr read = ReadLiteDicomXml(GetFileName(), reason);
    if (!read.Get()) {
        return false;
    }
    int dataAt = -1, originalAt = -1;
    tXmlTreeNodePtr data, original;
    // The order in this condition matters. The identity is read while the layers are still in the
    // tree, then the comma expression takes them out, and only then do the positions have a value
    // to compare. Equal identity with other positions still means a file built differently from
    // the one listed.
    if (DicomIdentityOf(read) != Lean->Identity ||
        (TakeLayers(*read, dataAt, originalAt, data, original), dataAt != Lean->DataAt) ||
        originalAt != Lean->OriginalAt) {
        reason = ReplacedFileReason();
        return false;
    }
    // Back in their places, the one in front first.
    struct TLayer {
        int At;
        tXmlTreeNodePtr* Node;
    } layers[2] = {{dataAt, &data}, {originalAt, &original}};
    if (layers[1].At >= 0 && (layers[0].At < 0 || layers[1].At < layers[0].At)) {
        std::swap(layers[0], layers[1]);
    }
    const std::size_t count = xml.GetChildCount() + (dataAt >= 0 ? 1 : 0) + (originalAt >= 0 ? 1 : 0);
    // A node without children has no list to insert into, so one is made first. The count includes
    // the layers that are about to be added.
    if ((dataAt >= 0 || originalAt >= 0) && !xml.GetChildren()) {
        xml.ReserveChildren(count);
    }
    tXmlTreeNodeList* children = xml.GetChildren();
    std::size_t size = children ? children->size() : 0;
    // A trial run of the insertions, with the size growing by one for each layer that is there.
    // With one kept child, layers at 1 and 2 pass, since the size is 1 and then 2; a layer at 3
    // fails. An insertion beyond the end would be undefined.
    for (const TLayer& layer : layers) {
        if (layer.At >= 0 && (!children || static_cast<std::size_t>(layer.At) > size++)) {
            reason = ReplacedFileReason();
            return false;
        }
    }
    for (const TLayer& layer : layers) {
        if (layer.At >= 0) {
            children->insert(children->begin() + layer.At, std::move(*layer.Node));
        }
    }
    return true;
}

bool TRQLiteDBImage::ListedFileChanged() const
{
    // A negative size means that no stamp was noted for this image, so there is nothing to compare
    // and it never counts as changed.
    if (ListedSize < 0) {
        return false;
    }
    std::int64_t size = -1;
    std::int64_t modified = 0;
    if (!ReadFileStamp(GetFileName(), size, modified)) {
        return false;  // gone: the read says why
    }
    return size != ListedSize || modified != ListedModifiedNs;
}

// Catches a DICOM file that has come to hold another image or patient. It applies only to images
// with a noted stamp and a known identity; for the rest it returns without a word.
void TRQLiteDBImage::CheckDicomIdentity(const CSafePtr<CImage>& image) const
{
    if (Format != kLiteFormatDicom || ListedSize < 0) {
        return;
    }
    const std::string listed = Lean ? Lean->Identity : DicomIdentityOf(GetXml());
    if (listed.empty()) {
        return;
    }
    // The loaded image's own information is asked first, which saves a second read of the file. If
    // it holds no data set the file is read again, and if that fails too the identity stays empty,
    // differs from the listed one, and the load is refused.
    std::string now = image.Get() ? DicomIdentityOf(image->info) : std::string();
    if (now.empty()) {
        try {
            const tXmlTreeNodePtr read(new CXmlTreeNode());
            read->ParseXml(LoadDicomInfo(GetFileName().c_str()), false);
            now = DicomIdentityOf(read);
        } catch (...) {
            now.clear();
        }
    }
    if (now != listed) {
        throw MakeImageLoadError(GetFileName(), ReplacedFileReason());
    }
}

// Gives an empty pointer only for a node without a file; every other failure throws. The node's
// XML goes on last, after the stamp and the identity have been checked, because afterwards the
// file's own information is gone.
CSafePtr<CImage> TRQLiteDBImage::LoadImage(bool useReadAhead) const
{
    if (!Folder && Name.empty()) {
        return CSafePtr<CImage>();
    }
    // Looked at before the read: a file that cannot be read any more says
    // why; one that still reads is refused all the same.
    const bool changed = ListedFileChanged();
    std::shared_future<CSafePtr<CImage>> pending;
    if (useReadAhead) {
        std::lock_guard<std::mutex> lock(AheadLockOf(this));
        // Taken out under the lock, so a read ahead serves one load only and a second load reads
        // the file itself. With useReadAhead false it is left in place for a later load.
        pending = std::move(Ahead);
        Ahead = std::shared_future<CSafePtr<CImage>>();
    }
    CSafePtr<CImage> image;
    bool read = false;
    if (pending.valid()) {
        try {
            // Waits if the read is still running, which costs no more than starting the same read
            // again. An exception leaves read false, and the file is then read here.
            image = pending.get();
            read = true;
        } catch (...) {
            // The read ahead was given up before it reached this file.
        }
    }
    std::string reason;
    if (!read) {
        // Without a read ahead (one processor), a load for a claim reads the
        // file as a read ahead does, its rows turned and counted as they are
        // copied; what that read cannot take goes the plain way.
        if (useReadAhead && TRQLiteTurnedClaim::Current())
            image = ReadFile();
        if (image.Get())
            read = true;
        else
            image = ReadFile(reason);
    } else if (!image.Get()) {
        // The read ahead failed: read once more for the reason alone (a
        // failure only, so the cost does not matter).
        ReadFile(reason);
        if (reason.empty()) {
            reason = "The file could not be read.";
        }
    }
    if (!image.Get()) {
        // The file and the reason go under the message.
        throw MakeImageLoadError(GetFileName(), reason);
    }
    if (changed) {
        throw MakeImageLoadError(GetFileName(), ReplacedFileReason());
    }
    CheckDicomIdentity(image);
    const tXmlTreeNodePtr info = GetFullXml();
    // A read ahead that flipped the rows: kept so for a claim that takes
    // them, else flipped back to the plain load's image.
    TTurnedEntry turned;
    if (read && TakeTurned(image.Get(), turned)) {
        TRQLiteTurnedClaim* claim = TRQLiteTurnedClaim::Current();
        // Take has already applied the XML, so this way out skips the step at the end. The image
        // leaves with its rows still flipped, and it is up to the owner of the claim to keep them
        // so or have them turned back.
        if (claim && claim->Take(image, turned.FileOrientation, std::move(turned.State), info))
            return image;
        UnflipTurned(*image, turned.FileOrientation);
    }
    // The node's XML replaces the file's, but a picture read only in part
    // still says so.
    SetImageInfoKeepingDamageNote(*image, info);
    return image;
}

// A cheaper load for making thumbnails: a native file gives its pixels alone and gets the node's
// XML through GetXml, so missing DICOM layers are no obstacle. DICOM files, other formats and
// failures go through LoadImage.
CSafePtr<CImage> TRQLiteDBImage::LoadThumbnailSource() const
{
    // Refused as LoadImage refuses it: a file that cannot be read says why.
    const bool changed = ListedFileChanged();
    const std::string fileName = GetFileName();
    if (!fileName.empty() && Format != kLiteFormatDicom) {
        // The texts of a native file are its largest part to parse, and the
        // node's XML replaces them at once; a native file never carries a
        // note of damage to keep. Anything that fails here goes the full way,
        // which gives the failure its reason.
        const CImageFormatContainer container;
        const CImageFormatContainer::tFmtEntry* entry = container.FindLoadFormatByExt(fileName.c_str());
        if (entry && entry->load == &LoadD32Image) {
            CSafePtr<CImage> image;
            try {
                image = LoadD32ImagePixels(fileName.c_str());
            } catch (...) {
                image.Reset();
            }
            if (image.Get()) {
                if (changed) {
                    throw MakeImageLoadError(GetFileName(), ReplacedFileReason());
                }
                image->SetInfo(GetXml());
                return image;
            }
        }
    }
    // The argument leaves a waiting read ahead alone, so making a thumbnail does not use up the
    // read meant for showing the image.
    return LoadImage(false);
}

// ---- series ----

TRQLiteDBSeries::TRQLiteDBSeries(const std::string& thumbFile, const CSafePtr<CImageSeries>& series)
    : Series(series), ThumbFile(thumbFile)
{
}

std::string TRQLiteDBSeries::GetGuid() const { return Series->GetGuid().GetString(); }

namespace {
// Guards the unpacking of a series' XML: the thumbnail thread reads records
// too.
std::mutex& SeriesInfoMutex()
{
    static std::mutex mutex;
    return mutex;
}
}  // namespace

// Swaps the series' XML tree for one packed string to save memory. The tree taken out is returned,
// so the caller decides when to free it, after the lock is gone; null means that nothing was
// packed.
tXmlTreeNodePtr TRQLiteDBSeries::PackInfo()
{
    std::lock_guard<std::mutex> lock(SeriesInfoMutex());
    if (Packed.load(std::memory_order_relaxed) || !Series.Get()) {
        return tXmlTreeNodePtr();
    }
    tXmlTreeNodePtr& info = Series->GetInfo();
    // A node that another pointer shares may be written through it.
    if (!info.Get() || (info.HasLock() && info.GetRingSize() > 1)) {
        return tXmlTreeNodePtr();
    }
    // Noted before the tree goes, so that GetModality can answer for a packed series without
    // unpacking it.
    PackedModality = GetSeriesModality(info);
    PackedInfo = info->Pack();
    tXmlTreeNodePtr taken = std::move(info);
    info.Reset();
    // The flag is set last and with release order: a thread that sees it true through an acquire
    // load also sees the modality and the string written before it.
    Packed.store(true, std::memory_order_release);
    return taken;
}

// For information that was packed elsewhere. The modality has to belong to that string, as
// GetModality reports it unchecked while the series is packed. Any tree the series still has is
// dropped.
void TRQLiteDBSeries::AdoptPackedInfo(std::string packed, TRQImageType modality)
{
    std::lock_guard<std::mutex> lock(SeriesInfoMutex());
    PackedModality = modality;
    PackedInfo = std::move(packed);
    Series->GetInfo().Reset();
    Packed.store(true, std::memory_order_release);
}

void TRQLiteDBSeries::UnpackInfo() const
{
    if (!Packed.load(std::memory_order_acquire)) {
        return;
    }
    std::lock_guard<std::mutex> lock(SeriesInfoMutex());
    // Checked again under the lock, since another thread may have unpacked while this one waited.
    // A second unpacking would work on the emptied string and replace the good tree with a bare
    // one.
    if (!Packed.load(std::memory_order_relaxed)) {
        return;
    }
    tXmlTreeNodePtr info = CXmlTreeNode::Unpack(PackedInfo);
    // A string that cannot be unpacked gives an empty "image_series" node, so that users of the
    // series find a tree and not null.
    Series->GetInfo() = info.Get() ? std::move(info) : tXmlTreeNodePtr(new CXmlTreeNode("image_series"));
    // The swap gives the memory back. Assigning an empty text could leave the old capacity in
    // place and lose what packing had gained.
    std::string().swap(PackedInfo);
    Packed.store(false, std::memory_order_release);
}

// The way to the series for anyone who needs its XML, and it undoes the packing. Within this class
// GetGuid and GetModality go around it, so listing identities and kinds leaves the series packed.
const CSafePtr<CImageSeries>& TRQLiteDBSeries::GetSeries() const
{
    UnpackInfo();
    return Series;
}

TRQImageType TRQLiteDBSeries::GetModality() const
{
    if (Packed.load(std::memory_order_acquire)) {
        return PackedModality;
    }
    return GetSeriesModality(Series->GetInfo());
}

bool TRQLiteDBSeries::AddImage(const std::string& fileName, signed char format, const tXmlTreeNodePtr& xml,
                               TRQLiteDBImage*& node)
{
    Images.push_back(std::make_unique<TRQLiteDBImage>(fileName, xml, format));
    // The pointer stays good while the vector grows, because the vector moves the unique_ptr and
    // not the node it owns. It ends with the series.
    node = Images.back().get();
    return true;
}

bool TRQLiteDBSeries::AddImage(const std::shared_ptr<const std::string>& folder, const std::string& name,
                               signed char format, const tXmlTreeNodePtr& xml, TRQLiteDBImage*& node,
                               TRQLiteImageXml* prepared)
{
    // Prepared data wins over xml, which is then not looked at, and its contents are moved away,
    // so the caller cannot use them a second time.
    Images.push_back(prepared ? std::make_unique<TRQLiteDBImage>(folder, name, std::move(*prepared), format)
                              : std::make_unique<TRQLiteDBImage>(folder, name, xml, format));
    node = Images.back().get();
    return true;
}

TRQLiteDBImage* TRQLiteDBSeries::GetImage(int index) const
{
    if (index < 0 || index >= static_cast<int>(Images.size())) {
        return nullptr;
    }
    return Images[static_cast<std::size_t>(index)].get();
}

// A reconstruction can keep a whole volume in one file, so its first image decides by its frames
// and not by the number of files. For other kinds the number counts, and a series without images
// is not single.
bool TRQLiteDBSeries::IsSingleImage() const
{
    if (GetModality() == rqitReconstruction) {
        // A reconstruction series without images counts as single.
        return Images.empty() || Images.front()->IsSingleFrame();
    }
    return Images.size() == 1;
}

TRQImageType TRQLiteDBSeries::AddModalityTo(TRQImageTypes& set) const
{
    const TRQImageType modality = GetModality();
    // Kinds outside the range from panorama to CBCT scout are left out of the set, but the return
    // value still reports them.
    if (modality >= rqitPanorama && modality <= rqitCBCTScout) {
        set.Include(modality);
    }
    return modality;
}

void TRQLiteDBSeries::SetVTStudyGuid(const std::string& guid)
{
    // Checked first because GetSeries unpacks the information. A series of another kind, a
    // panorama included, stays as it is and gets no entry.
    const TRQImageType modality = GetModality();
    if (modality == rqitProjection || modality == rqitReconstruction) {
        ::SetVTStudyGuid(GetSeries()->GetInfo(), guid);
    }
}

// Tries the thumbnail file, then the image nearest the middle, then black, and keeps the result
// for later calls. The lock is held through the loading, so a second caller waits instead of
// reading the same files. The clone lets callers change their copy without touching the kept one.
CSafePtr<CImage> TRQLiteDBSeries::GetThumbnail()
{
    std::lock_guard<std::mutex> lock(ThumbnailLock);
    if (!Thumbnail.Get()) {
        Thumbnail = LoadThumbFile(ThumbFile);
    }
    if (!Thumbnail.Get()) {
        const int count = static_cast<int>(Images.size());
        const int middle = count / 2;
        CSafePtr<CImage> source;
        int bestDistance = count + 1;
        // Tries an image only if it is nearer the middle than the best one so far. With 5 images
        // the middle is 2 and the order is 2, 1, 0, 3, 4; if 2 loads, the others are not read. If
        // 2 and 1 fail and 0 loads at distance 2, image 3 at distance 1 replaces it and 4 is
        // skipped. At equal distance the lower index wins.
        auto tryCandidate = [&](int index) {
            const int distance = index > middle ? index - middle : middle - index;
            if (distance >= bestDistance) {
                return;
            }
            try {
                CSafePtr<CImage> image = Images[static_cast<std::size_t>(index)]->LoadThumbnailSource();
                if (image.Get()) {
                    source = image;
                    bestDistance = distance;
                }
            } catch (...) {
            }
        };
        for (int index = middle; index >= 0 && index < count; --index) {
            tryCandidate(index);
        }
        for (int index = middle + 1; index < count; ++index) {
            tryCandidate(index);
        }
        try {
            Thumbnail = ReduceToThumbnail(source);
        } catch (...) {
            Thumbnail.Reset();
        }
    }
    if (!Thumbnail.Get()) {
        Thumbnail = BlackThumbnail();
    }
    return Thumbnail->Clone();
}

bool TRQLiteDBSeries::CreateRecord(CSafePtr<CImageSeries>& result)
{
    result = CSafePtr<CImageSeries>(new CRQLiteDBSeries(this));
    return true;
}

int TRQLiteDBSeries::FindTempImage(const std::string& name) const
{
    for (std::size_t i = 0; i < TempImages.size(); ++i) {
        if (SameTextNoCase(TempImages[i].Name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Keeps one entry for each name, compared without letter case, so setting a name again replaces
// its image. The pointer is stored as given, without a clone, so later changes to that image show
// up here.
void TRQLiteDBSeries::SetTempImage(const std::string& name, const CSafePtr<CImage>& image)
{
    const int index = FindTempImage(name);
    if (index >= 0) {
        TempImages[static_cast<std::size_t>(index)].Image = image;
    } else {
        TempImages.push_back(TRQLiteTempImageInfo{image, name});
    }
}

bool TRQLiteDBSeries::GetTempImage(const std::string& name, CSafePtr<CImage>& result) const
{
    result.Reset();
    const int index = FindTempImage(name);
    // An entry whose image is empty counts as not found. The caller gets a clone and may draw on
    // it without changing the entry.
    if (index >= 0 && TempImages[static_cast<std::size_t>(index)].Image.Get()) {
        result = TempImages[static_cast<std::size_t>(index)].Image->Clone();
    }
    return result.Get() != nullptr;
}

// ---- full-mouth series ----

TRQLiteDBFMS::TRQLiteDBFMS(const std::string& thumbFile, const CSafePtr<CFMSeries>& fms)
    : Fms(fms), ThumbFile(thumbFile)
{
}

std::string TRQLiteDBFMS::GetGuid() const { return Fms->GetGuid().GetString(); }

bool TRQLiteDBFMS::CreateRecord(CSafePtr<CFMSeries>& result)
{
    result = CSafePtr<CFMSeries>(new CRQLiteDBFMS(this));
    return true;
}

// Unlike an image series, a full-mouth series does not fall back on its pictures: without a
// readable thumbnail file it is black, and that too is kept for later calls.
CSafePtr<CImage> TRQLiteDBFMS::GetThumbnail()
{
    std::lock_guard<std::mutex> lock(ThumbnailLock);
    if (!Thumbnail.Get()) {
        Thumbnail = LoadThumbFile(ThumbFile);
    }
    if (!Thumbnail.Get()) {
        Thumbnail = BlackThumbnail();
    }
    return Thumbnail->Clone();
}

// ---- study ----

TRQLiteDBStudy::TRQLiteDBStudy(const CSafePtr<CStudy>& study) : Study(study) {}

std::string TRQLiteDBStudy::GetGuid() const { return Study->GetGuid().GetString(); }

std::string TRQLiteDBStudy::GetDicomInstanceUid() const { return Study->GetValue("DICOM_instance_uid"); }

// If the series is already there, its node keeps the record and the thumbnail path it was made
// with, and those passed in are ignored. False means an empty series, or one not found with create
// off.
bool TRQLiteDBStudy::FindOrAddSeries(const std::string& thumbFile, bool create, const CSafePtr<CImageSeries>& series,
                                     TRQLiteDBSeries*& node)
{
    node = nullptr;
    if (!series.Get()) {
        return false;
    }
    std::string key = Key(series->GetGuid().GetString());
    auto found = SeriesByGuid.find(key);
    if (found != SeriesByGuid.end()) {
        node = found->second;
    } else if (create) {
        SeriesList.push_back(std::make_unique<TRQLiteDBSeries>(thumbFile, series));
        node = SeriesList.back().get();
        // The key was needed for the lookup above and is not used again, so it can be moved into
        // the map.
        IndexFirst(SeriesByGuid, std::move(key), node);
    }
    return node != nullptr;
}

bool TRQLiteDBStudy::FindOrAddFMS(const std::string& thumbFile, bool create, const CSafePtr<CFMSeries>& fms,
                                  TRQLiteDBFMS*& node)
{
    node = nullptr;
    if (!fms.Get()) {
        return false;
    }
    const std::string key = Key(fms->GetGuid().GetString());
    auto found = FMSByGuid.find(key);
    if (found != FMSByGuid.end()) {
        node = found->second;
    } else if (create) {
        FMSList.push_back(std::make_unique<TRQLiteDBFMS>(thumbFile, fms));
        node = FMSList.back().get();
        IndexFirst(FMSByGuid, key, node);
    }
    return node != nullptr;
}

bool TRQLiteDBStudy::FindSeriesByGuid(const std::string& guid, TRQLiteDBSeries*& node) const
{
    auto found = FindKey(SeriesByGuid, guid);
    node = found != SeriesByGuid.end() ? found->second : nullptr;
    return node != nullptr;
}

bool TRQLiteDBStudy::CreateRecord(CSafePtr<CStudy>& result)
{
    result = CSafePtr<CStudy>(new CRQLiteDBStudy(this));
    return true;
}

bool TRQLiteDBStudy::GetSeries(std::list<CSafePtr<CImageSeries>>& result) const
{
    result.clear();
    for (const auto& node : SeriesList) {
        CSafePtr<CImageSeries> record;
        node->CreateRecord(record);
        result.push_back(record);
    }
    return true;
}

bool TRQLiteDBStudy::GetSeriesOfModality(TRQImageType modality, std::list<CSafePtr<CImageSeries>>& result) const
{
    result.clear();
    for (const auto& node : SeriesList) {
        // Asks the node and not its series, so packed information is not unpacked for the test,
        // and records are made only for the series that match.
        if (node->GetModality() == modality) {
            CSafePtr<CImageSeries> record;
            node->CreateRecord(record);
            result.push_back(record);
        }
    }
    return true;
}

bool TRQLiteDBStudy::GetFMS(std::list<CSafePtr<CFMSeries>>& result) const
{
    result.clear();
    for (const auto& node : FMSList) {
        CSafePtr<CFMSeries> record;
        node->CreateRecord(record);
        result.push_back(record);
    }
    return true;
}

void TRQLiteDBStudy::AddModalitiesTo(TRQImageTypes& set) const
{
    for (const auto& node : SeriesList) {
        node->AddModalityTo(set);
    }
}

// ---- patient ----

TRQLiteDBPatient::TRQLiteDBPatient(const CSafePtr<CPatient>& patient) : Patient(patient) {}

std::string TRQLiteDBPatient::GetGuid() const { return Patient->GetGuid().GetString(); }
std::string TRQLiteDBPatient::GetPatientId() const { return Patient->GetPatientId(); }
std::string TRQLiteDBPatient::GetDicomPatientId() const { return Patient->GetDicomPatientId(); }

int TRQLiteDBPatient::GetSeriesCount() const
{
    int count = 0;
    for (const auto& study : Studies) {
        count += study->GetSeriesCount();
    }
    return count;
}

int TRQLiteDBPatient::GetFMSCount() const
{
    int count = 0;
    for (const auto& study : Studies) {
        count += study->GetFMSCount();
    }
    return count;
}

// Looks by GUID and then by DICOM instance UID, so files that carry different GUIDs for one DICOM
// study still meet in one node. Without a study it gives the patient's default study, made on
// first need.
bool TRQLiteDBPatient::FindOrAddStudy(bool create, TRQLiteDBStudy*& node, const CSafePtr<CStudy>& study)
{
    node = nullptr;
    if (study.Get()) {
        auto byGuid = StudyByGuid.find(Key(study->GetGuid().GetString()));
        if (byGuid != StudyByGuid.end()) {
            node = byGuid->second;
        } else {
            auto byUid = StudyByUid.find(Key(study->GetValue("DICOM_instance_uid")));
            if (byUid != StudyByUid.end()) {
                node = byUid->second;
            }
        }
        if (!node && create) {
            Studies.push_back(std::make_unique<TRQLiteDBStudy>(study));
            node = Studies.back().get();
            IndexFirst(StudyByGuid, Key(node->GetGuid()), node);
            IndexFirst(StudyByUid, Key(node->GetDicomInstanceUid()), node);
        }
        return node != nullptr;
    }
    if (!DefaultStudy && create) {
        // The default study takes the patient's own GUID, so it is the same each time the same
        // patient is built. It is indexed like any other study, so a later study with that GUID
        // joins it.
        CSafePtr<CStudy> record(new CStudy(CGuid(GetGuid())));
        record->SetValue("DICOM_instance_uid", CreateStudyInstanceUid());
        record->SetValue("creator", "default");
        Studies.push_back(std::make_unique<TRQLiteDBStudy>(record));
        DefaultStudy = Studies.back().get();
        IndexFirst(StudyByGuid, Key(DefaultStudy->GetGuid()), DefaultStudy);
        IndexFirst(StudyByUid, Key(DefaultStudy->GetDicomInstanceUid()), DefaultStudy);
    }
    node = DefaultStudy;
    return node != nullptr;
}

TRQLiteDBStudy* TRQLiteDBPatient::FindStudy(const std::string& guid, const std::string& instanceUid) const
{
    auto byGuid = FindKey(StudyByGuid, guid);
    if (byGuid != StudyByGuid.end()) {
        return byGuid->second;
    }
    auto byUid = FindKey(StudyByUid, instanceUid);
    return byUid != StudyByUid.end() ? byUid->second : nullptr;
}

bool TRQLiteDBPatient::CreateRecord(CSafePtr<CPatient>& result)
{
    result = CSafePtr<CPatient>(new CRQLiteDBPatient(this));
    return true;
}

bool TRQLiteDBPatient::GetStudies(std::list<CSafePtr<CStudy>>& result) const
{
    result.clear();
    for (const auto& node : Studies) {
        CSafePtr<CStudy> record;
        node->CreateRecord(record);
        result.push_back(record);
    }
    return true;
}

bool TRQLiteDBPatient::GetSeries(std::list<CSafePtr<CImageSeries>>& result) const
{
    result.clear();
    for (const auto& study : Studies) {
        std::list<CSafePtr<CImageSeries>> part;
        study->GetSeries(part);
        // Moves the list entries over without copying the records and leaves part empty. The
        // result keeps the order of the studies and, within each, the order of its series.
        result.splice(result.end(), part);
    }
    return true;
}

bool TRQLiteDBPatient::GetSeriesOfModality(TRQImageType modality, std::list<CSafePtr<CImageSeries>>& result) const
{
    result.clear();
    for (const auto& study : Studies) {
        std::list<CSafePtr<CImageSeries>> part;
        study->GetSeriesOfModality(modality, part);
        result.splice(result.end(), part);
    }
    return true;
}

bool TRQLiteDBPatient::GetFMS(std::list<CSafePtr<CFMSeries>>& result) const
{
    result.clear();
    for (const auto& study : Studies) {
        std::list<CSafePtr<CFMSeries>> part;
        study->GetFMS(part);
        result.splice(result.end(), part);
    }
    return true;
}

bool TRQLiteDBPatient::FindSeriesByGuid(const std::string& guid, TRQLiteDBSeries*& node) const
{
    for (const auto& study : Studies) {
        if (study->FindSeriesByGuid(guid, node)) {
            return true;
        }
    }
    node = nullptr;
    return false;
}

void TRQLiteDBPatient::AddModalitiesTo(TRQImageTypes& set) const
{
    for (const auto& study : Studies) {
        study->AddModalitiesTo(set);
    }
}

bool MatchSearchText(const std::string& pattern, const std::string& value)
{
    if (pattern.empty()) {
        return true;
    }
    // A star counts only at the end: "ab*" matches "ABC" and "ab", while "a*c" matches only that
    // very text. A lone star leaves an empty prefix and matches every value. Without a star the
    // whole value has to be equal, letter case aside.
    if (pattern.back() == '*') {
        const std::string prefix = pattern.substr(0, pattern.size() - 1);
        return value.size() >= prefix.size() && SameTextNoCase(value.substr(0, prefix.size()), prefix);
    }
    return SameTextNoCase(pattern, value);
}

bool MatchSearchDate(const std::string& bound, const std::string& value, int mode)
{
    TDateTime boundDate = 0;
    // A bound that is not a date sets no limit, so everyone passes. A value that is not a date
    // fails against a real bound, so patients without a readable birth date drop out as soon as
    // one is given.
    if (!TryIsoTextToDate(bound, boundDate)) {
        return true;
    }
    TDateTime valueDate = 0;
    if (!TryIsoTextToDate(value, valueDate)) {
        return false;
    }
    // Mode 0 takes the bound as the earliest date and any other mode as the latest. Equal dates
    // pass in both, so the same bound for both ends finds just that date.
    return mode == 0 ? valueDate >= boundDate : valueDate <= boundDate;
}

// Each criterion has a fixed place: 0 to 2 are the names, 3 and 4 the earliest and latest birth
// date, 5 the patient ID, 6 and 10 further numbers, 13 the modality. A caller that fills the array
// must keep these places. All the criteria given have to match.
bool TRQLiteDBPatient::MatchesSearch(const std::string (&criteria)[14]) const
{
    const CPatient& p = *Patient;
    // A value is read only for a criterion that is given: an empty one
    // matches every value (the list of every patient reads none).
    const auto text = [](const std::string& pattern, const auto& value) {
        return pattern.empty() || MatchSearchText(pattern, value());
    };
    const auto born = [&p](const std::string& bound, int mode) {
        return bound.empty() || MatchSearchDate(bound, p.GetValue("date_of_birth"), mode);
    };
    if (!text(criteria[0], [&p] { return p.GetLastName(); }) || !text(criteria[1], [&p] { return p.GetFirstName(); }) ||
        !text(criteria[2], [&p] { return p.GetMiddleInitials(); }) || !born(criteria[3], 0) || !born(criteria[4], 1) ||
        !text(criteria[5], [&p] { return p.GetPatientId(); }) ||
        !text(criteria[6], [&p] { return p.GetValue("social_security"); }) ||
        !text(criteria[10], [&p] { return p.GetThirdPartySwId(); })) {
        return false;
    }
    // Left until last, as it walks through all the patient's studies and series while the tests
    // above read a single record. A text that names no modality sets no condition.
    const TRQImageType modality = TextToImageType(criteria[13]);
    if (modality == rqitUnknown) {
        return true;
    }
    TRQImageTypes set;
    AddModalitiesTo(set);
    return set.Contains(modality);
}

// ---- VT study ----

TRQLiteDBVTStudy::TRQLiteDBVTStudy(const std::string& guid) : Guid(guid) {}

// Takes only panorama, projection and reconstruction series and ignores the rest. The series still
// belongs to its own study; only the pointer is kept. No check is made for a series already
// listed, so the caller has to add each one once.
void TRQLiteDBVTStudy::AddSeries(TRQLiteDBSeries* node)
{
    const TRQImageType modality = node->GetModality();
    if (modality == rqitPanorama || modality == rqitProjection || modality == rqitReconstruction) {
        SeriesList.push_back(node);
        node->SetVTStudyGuid(Guid);
    }
}

bool TRQLiteDBVTStudy::FindSeriesByGuid(const std::string& guid, TRQLiteDBSeries*& node) const
{
    for (TRQLiteDBSeries* series : SeriesList) {
        if (GuidTextEqual(series->GetGuid(), guid)) {
            node = series;
            return true;
        }
    }
    node = nullptr;
    return false;
}

bool TRQLiteDBVTStudy::CreateRecord(CSafePtr<CVTStudy>& result)
{
    CRQLiteDBVTStudy* record = new CRQLiteDBVTStudy(this, CGuid(Guid));
    // The record is owned from here on, before the calls that follow, so an exception in one of
    // them does not leak it. The plain pointer stays valid as long as result holds the record.
    result = CSafePtr<CVTStudy>(record);
    for (TRQLiteDBSeries* series : SeriesList) {
        const CGuid guid(series->GetGuid());
        // Decides which list the series goes to: a reconstruction held in one single-frame image
        // is added as a single one, one whose first image has several frames as a full one. For a
        // panorama it makes no difference.
        const bool single = series->IsSingleImage();
        switch (series->GetModality()) {
        case rqitPanorama:
            record->SetPanoramaSeries(guid);
            break;
        case rqitProjection:
            single ? record->AddSingleProjectionSeries(guid) : record->SetProjectionSeries(guid);
            break;
        case rqitReconstruction:
            single ? record->AddSingleReconstructionSeries(guid) : record->AddReconstructionSeries(guid);
            break;
        default:
            break;
        }
    }
    return true;
}

// ---- root ----

TRQLiteDBRoot::TRQLiteDBRoot() = default;

TRQLiteDBRoot::~TRQLiteDBRoot()
{
    // The series go with their patients, so the pointers in the VT studies dangle until the next
    // line. A destructor of TRQLiteDBVTStudy must therefore not follow them.
    Patients.clear();
    VTStudies.clear();
}

// A patient found under one of the keys keeps its own record, and the one passed in is ignored. An
// empty pointer stands for an image without patient data and leads to the one shared unknown
// patient.
bool TRQLiteDBRoot::FindOrAddPatient(bool create, TRQLiteDBPatient*& node, const CSafePtr<CPatient>& patient)
{
    node = nullptr;
    if (patient.Get()) {
        // Looked for by GUID, then patient ID, then DICOM patient ID; each
        // key is read only when the ones before it found nothing (most
        // images of a folder belong to a patient already found by GUID).
        const std::string guid = Key(patient->GetGuid().GetString());
        if (!guid.empty()) {
            if (auto byGuid = PatientByGuid.find(guid); byGuid != PatientByGuid.end()) {
                node = byGuid->second;
                return node != nullptr;
            }
        }
        const std::string id = Key(patient->GetPatientId());
        // Empty identities are neither looked up here nor indexed by AddPatient. Otherwise all
        // patients without an ID would fall together into one.
        if (!id.empty()) {
            if (auto byId = PatientById.find(id); byId != PatientById.end()) {
                node = byId->second;
                return node != nullptr;
            }
        }
        const std::string dicomId = Key(patient->GetDicomPatientId());
        if (!dicomId.empty()) {
            if (auto byDicom = PatientByDicomId.find(dicomId); byDicom != PatientByDicomId.end()) {
                node = byDicom->second;
                return node != nullptr;
            }
        }
        if (create) {
            node = AddPatient(patient);
        }
        return node != nullptr;
    }
    if (!UnknownPatient && create) {
        CSafePtr<CPatient> record(new CPatient());
        record->SetFirstName("Unknown");
        record->SetLastName("Patient");
        SetUnknownPatient(record->GetXmlNode(), true);
        // Has to come before the node is indexed below, as the index takes its key from the ID
        // that the record has by then.
        EnsurePatientId(record);
        Patients.push_back(std::make_unique<TRQLiteDBPatient>(record));
        UnknownPatient = Patients.back().get();
        IndexFirst(PatientByGuid, Key(UnknownPatient->GetGuid()), UnknownPatient);
        IndexFirst(PatientById, Key(UnknownPatient->GetPatientId()), UnknownPatient);
    }
    node = UnknownPatient;
    return node != nullptr;
}

// The order of the keys decides in a conflict: if the GUID belongs to one patient and the ID to
// another, the GUID's patient is returned. Later keys are tried only when the earlier ones are
// empty or unknown.
TRQLiteDBPatient* TRQLiteDBRoot::FindPatient(const std::string& guid, const std::string& patientId,
                                             const std::string& dicomPatientId) const
{
    if (!guid.empty()) {
        if (auto byGuid = FindKey(PatientByGuid, guid); byGuid != PatientByGuid.end()) {
            return byGuid->second;
        }
    }
    if (!patientId.empty()) {
        if (auto byId = FindKey(PatientById, patientId); byId != PatientById.end()) {
            return byId->second;
        }
    }
    if (!dicomPatientId.empty()) {
        if (auto byDicom = FindKey(PatientByDicomId, dicomPatientId); byDicom != PatientByDicomId.end()) {
            return byDicom->second;
        }
    }
    return nullptr;
}

// Adds without looking for a patient already there, which is why FindOrAddPatient searches all
// three keys first. Called alone with a known identity, it would list the patient twice and the
// indexes would still lead to the first.
TRQLiteDBPatient* TRQLiteDBRoot::AddPatient(const CSafePtr<CPatient>& patient)
{
    std::string guid = Key(patient->GetGuid().GetString());
    std::string id = Key(patient->GetPatientId());
    std::string dicomId = Key(patient->GetDicomPatientId());
    Patients.push_back(std::make_unique<TRQLiteDBPatient>(patient));
    TRQLiteDBPatient* node = Patients.back().get();
    if (!guid.empty()) {
        IndexFirst(PatientByGuid, std::move(guid), node);
    }
    if (!id.empty()) {
        IndexFirst(PatientById, std::move(id), node);
    }
    if (!dicomId.empty()) {
        IndexFirst(PatientByDicomId, std::move(dicomId), node);
    }
    return node;
}

bool TRQLiteDBRoot::FindOrAddVTStudy(const std::string& guid, bool create, TRQLiteDBVTStudy*& node)
{
    // FindVTStudy sets node to null when it finds nothing, so with create off the last line gives
    // false.
    if (FindVTStudy(guid, node)) {
        return true;
    }
    if (create) {
        VTStudies.push_back(std::make_unique<TRQLiteDBVTStudy>(guid));
        node = VTStudies.back().get();
        IndexFirst(VTStudyByGuid, Key(guid), node);
    }
    return node != nullptr;
}

bool TRQLiteDBRoot::FindVTStudy(const std::string& guid, TRQLiteDBVTStudy*& node) const
{
    auto found = FindKey(VTStudyByGuid, guid);
    node = found != VTStudyByGuid.end() ? found->second : nullptr;
    return node != nullptr;
}

// The same series can belong to several VT studies, so all of them are searched and listed in the
// order they were added. The pointers are the tree's own and must not be deleted.
bool TRQLiteDBRoot::GetVTStudiesOfSeries(const std::string& seriesGuid, std::vector<TRQLiteDBVTStudy*>& result) const
{
    result.clear();
    for (const auto& study : VTStudies) {
        TRQLiteDBSeries* node = nullptr;
        if (study->FindSeriesByGuid(seriesGuid, node)) {
            result.push_back(study.get());
        }
    }
    return !result.empty();
}

// There is no index of series across the tree: each patient's studies are asked in turn, each with
// one hash lookup. The first hit in tree order wins.
bool TRQLiteDBRoot::FindSeriesByGuid(const std::string& guid, TRQLiteDBSeries*& node) const
{
    for (const auto& patient : Patients) {
        if (patient->FindSeriesByGuid(guid, node)) {
            return true;
        }
    }
    node = nullptr;
    return false;
}

bool TRQLiteDBRoot::SearchPatients(std::list<CSafePtr<CPatient>>& result, const std::string (&criteria)[14]) const
{
    result.clear();
    // A practice's tree holds tens of thousands of patients, whose nodes lie
    // all over the heap, and the patient search first lists every one of
    // them: a large tree's patients are looked at and copied in blocks on
    // several threads (the tree is only read), each block's hits kept in
    // order and the blocks joined in the tree's order.
    constexpr std::size_t kBlock = 1024;
    const std::size_t count = Patients.size();
    // Rounds up, so a last block that is not full gets its list too: 2500 patients make (2500 +
    // 1023) / 1024 = 3 blocks, the last holding 2048 to 2499. An empty tree makes none.
    const std::size_t blocks = (count + kBlock - 1) / kBlock;
    std::vector<std::list<CSafePtr<CPatient>>> hits(blocks);
    const unsigned threads = UsefulThreadCount(count, kBlock, std::min(UsableProcessorCount(), 4u));
    RunInBlocks(count, kBlock, threads, [&](std::size_t first, std::size_t end) {
        // Each block has a list of its own, so the threads write without a lock. This relies on
        // every block starting at a multiple of kBlock; otherwise two blocks could share a list.
        std::list<CSafePtr<CPatient>>& block = hits[first / kBlock];
        for (std::size_t i = first; i < end; ++i) {
            TRQLiteDBPatient& patient = *Patients[i];
            if (patient.MatchesSearch(criteria)) {
                CSafePtr<CPatient> record;
                patient.CreateRecord(record);
                block.push_back(std::move(record));
            }
        }
    });
    // Joined by block number and not by the order in which the threads finished, so the same
    // search over the same tree always lists its patients in the same order.
    for (std::list<CSafePtr<CPatient>>& block : hits) {
        result.splice(result.end(), block);
    }
    return true;
}
