/*
 * Turns an image and its DICOM data into a send-queue task: a C-STORE request stream in a .tmp
 * file, raw pixels in a .pix file beside it, and a task saved by the control. StoreImage does this
 * for one image; StoreAll repeats it as a series and reports how many were queued. A destination
 * must be current on the control first, picked in its dialog or set from DefaultDestIndex. Saving
 * the task comes last because it hands the finished files to the queue, and a failed step removes
 * both files. Problems are raised through OnError, and busy and dialog phases through paired start
 * and end events.
 */
#include "dicomnet/DcmStorage.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"

#include "dicom/DcmStream.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicomconv/DcmDataUtils.h"
#include "dicomnet/DcmtkNet.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "settings/Translator.h"

namespace {
// The queue stream's transfer syntax (the stream's code for Explicit VR
// Little Endian) and the message's command (C-STORE request).
constexpr TDicomTransferSyntax kExplicitLittleEndian = 2;
constexpr int kStoreRequestCommand = 0x0001;

// Pairs a SOP Class UID with the service name under which the C-STORE message is opened.
struct TServiceRow {
    const char* Uid;
    const char* Name;
};
const TServiceRow kServices[] = {
    {"1.2.840.10008.5.1.4.1.1.1.1", "STANDARD_DX_PRESENT"},
    {"1.2.840.10008.5.1.4.1.1.1.1.1", "STANDARD_DX_PROCESS"},
    {"1.2.840.10008.5.1.4.1.1.1.3", "STANDARD_IO_PRESENT"},
    {"1.2.840.10008.5.1.4.1.1.1.3.1", "STANDARD_IO_PROCESS"},
    {"1.2.840.10008.5.1.4.1.1.77.1.4", "STANDARD_VL_PHOTOGRAPHIC"},
    {"1.2.840.10008.5.1.4.1.1.2.1", "ENHANCED_CT_IMAGE"},
    {"1.2.840.10008.5.1.4.1.1.2", "STANDARD_CT"},
    {"1.2.840.10008.5.1.4.1.1.1", "STANDARD_CR"},
    {"1.2.840.10008.5.1.4.1.1.7", "STANDARD_SEC_CAPTURE"},
    {"1.2.840.10008.5.1.4.1.1.7.2", "SC_MULTIFRAME_GRAYSCALE_BYTE"},
    {"1.2.840.10008.5.1.4.1.1.7.3", "SC_MULTIFRAME_GRAYSCALE_WORD"},
    {"1.2.840.10008.5.1.4.1.1.7.4", "SC_MULTIFRAME_TRUE_COLOR"},
};

// Gives the value in the dictionary's display form, or the raw text when ValueFromDicom returns
// anything but 0, so a value that does not convert is still passed on.
std::string DisplayValue(TDcmXmlInfo& data, TDicomTag tag)
{
    const std::string raw = data.GetTagValue(tag);
    std::string shown;
    if (GetDefaultDcmDictionary().ValueFromDicom(tag, raw, shown) != 0)
        shown = raw;
    return shown;
}

// Tests the shape alone. "2024-01-31" passes; a raw "20240131" has eight characters and fails,
// which makes StoreImage use the current time instead.
bool IsDate(const std::string& text)
{
    // yyyy-mm-dd
    return text.size() == 10 && text[4] == '-' && text[7] == '-';
}

// Local time in the same form StoreImage builds from the image's own date and time; its 19
// characters fit the buffer.
std::string Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The image-pixel attributes the receiver needs to read the .pix file, taken
// from the image where the data set lacks them.
void AddImagePixelTags(TDcmXmlInfo& data, const CImage& image)
{
    const bool colour = image.type == CImage::TypeColour;
    const unsigned samples = colour ? 3 : 1;
    // Colour with 6 bytes per pixel gives 2 bytes per sample and 16 bits allocated; colour with 3
    // bytes, or grey with 1, gives 8.
    const unsigned bytesPerSample = image.bytesPerPixel / samples;
    const unsigned allocated = bytesPerSample >= 2 ? 16 : 8;
    // A depth of 0 or one larger than the allocated size falls back to the allocated size. Grey
    // pixels of 2 bytes with 12 bits give 16 allocated, 12 stored and a high bit of 11.
    const unsigned stored = image.bits > 0 && image.bits <= allocated ? image.bits : allocated;
    // A value already in the data set wins and keeps its VR; the image fills gaps only.
    auto set = [&](TDicomTag tag, const std::string& value, const char* vr) {
        if (data.GetTagValue(tag).empty()) {
            data.SetTagValue(value, tag);
            data.SetTagVR(vr, tag);
        }
    };
    set({0x0028, 0x0002}, std::to_string(samples), "US");
    set({0x0028, 0x0004}, colour ? "RGB" : "MONOCHROME2", "CS");
    // Planar Configuration 0 means colour by pixel (RGBRGB), the order in which the .pix file is
    // written. It has a meaning only with several samples per pixel, so grey images go without it.
    if (colour)
        set({0x0028, 0x0006}, "0", "US");
    set({0x0028, 0x0010}, std::to_string(image.height), "US");
    set({0x0028, 0x0011}, std::to_string(image.width), "US");
    set({0x0028, 0x0100}, std::to_string(allocated), "US");
    set({0x0028, 0x0101}, std::to_string(stored), "US");
    set({0x0028, 0x0102}, std::to_string(stored - 1), "US");
    set({0x0028, 0x0103}, "0", "US");
    if (image.frameCount > 1)
        set({0x0028, 0x0008}, std::to_string(image.frameCount), "IS");
}

void RemoveTaskFiles(const std::string& basePath)
{
    // The error_code overloads do not throw for a missing or locked file. That matters because
    // this also runs inside StoreImage's catch block, and often before the .pix file exists.
    std::error_code error;
    std::filesystem::remove(basePath + ".tmp", error);
    std::filesystem::remove(basePath + ".pix", error);
}
}  // namespace

std::string DcmServiceNameOfSopClass(const std::string& sopClassUid)
{
    // Whole strings are compared, so row order does not matter although some UIDs begin with
    // another one, as 1.2.840.10008.5.1.4.1.1.1.1 begins with the UID of STANDARD_CR. An unlisted
    // UID gives an empty name.
    for (const auto& row : kServices)
        if (sopClassUid == row.Uid)
            return row.Name;
    return {};
}

TDcmStorage::TDcmStorage(std::unique_ptr<IDcmStorageControl> control) : Control(std::move(control)) {}
TDcmStorage::~TDcmStorage() = default;

void TDcmStorage::Error(const std::string& message, const std::string& function, const std::string& details,
                        std::uint8_t type, bool silent)
{
    // Only the message is translated; function and details reach the handler as given.
    TRQError error(Translate(message), type, "TDcmStorage", function, details, silent);
    if (OnError)
        OnError(this, error);
}

void TDcmStorage::SetBusy(bool value)
{
    // Events fire on a change alone, so callers may clear the state twice without a second end
    // event. The field is set before the event, so a handler already sees the new state.
    if (value == Busy)
        return;
    Busy = value;
    if (value && OnBusyStart)
        OnBusyStart(this);
    if (!value && OnBusyEnd)
        OnBusyEnd(this);
}

void TDcmStorage::SetDialog(bool value)
{
    // Same rule as SetBusy: a start event is matched by one end event, however often the value is
    // repeated.
    if (value == Dialog)
        return;
    Dialog = value;
    if (value && OnDialogStart)
        OnDialogStart(this);
    if (!value && OnDialogEnd)
        OnDialogEnd(this);
}

bool TDcmStorage::SelectDestination(bool alwaysShowDialog)
{
    if (!Control)
        return false;
    const int count = Control->GetDestinationCount();
    if (count <= 0) {
        Error("Store destination has not been configured.", "SelectDestination");
        return false;
    }
    // The dialog is skipped when there is exactly one destination and the caller does not insist
    // on it; the stored default index is then used.
    if (count > 1 || alwaysShowDialog) {
        bool result = false;
        SetDialog(true);
        SetBusy(true);
        try {
            Control->Connect();
            // Busy covers the connect alone; while the user chooses, just the dialog state is set.
            SetBusy(false);
            result = Control->CallDialogDest() > 0;
        } catch (...) {
            Error("Destination cannot be selected.", "TDcmStorage::SelectDestination");
            result = false;
        }
        // Needed when Connect threw and Busy is still set; after a normal dialog it does nothing.
        SetBusy(false);
        SetDialog(false);
        return result;
    }
    if (InitDefaultDestination())
        return true;
    Error("Destination cannot be selected.", "TDcmStorage::SelectDestination", "Default destination not configured.");
    return false;
}

bool TDcmStorage::SelectDefaultDestination()
{
    if (!Control)
        return false;
    bool result = false;
    SetDialog(true);
    SetBusy(true);
    try {
        Control->Connect();
        SetBusy(false);
        const int remembered = Control->GetCurrentDestIndex();
        const int chosen = Control->CallDialogDest();
        // The choice is tried on the control and read back to see whether it is accepted, then the
        // earlier index is put back. Picking a default therefore leaves the current destination as
        // it was.
        Control->SetCurrentDestIndex(chosen);
        const int readBack = Control->GetCurrentDestIndex();
        Control->SetCurrentDestIndex(remembered);
        // A cancelled dialog (0) is no choice.
        if (chosen > 0 && readBack == chosen) {
            DefaultDestIndex = chosen;
            result = true;
        }
    } catch (...) {
        Error("Destination cannot be selected.", "SelectDefaultDestination");
        result = false;
    }
    SetBusy(false);
    SetDialog(false);
    return result;
}

bool TDcmStorage::InitDefaultDestination()
{
    // A negative index means that no default has been chosen.
    if (!Control || DefaultDestIndex < 0)
        return false;
    Control->SetCurrentDestIndex(DefaultDestIndex);
    // Reading the index back shows whether the control took it, for instance when the destination
    // list has become shorter than the remembered index.
    if (Control->GetCurrentDestIndex() != DefaultDestIndex) {
        Error("Cannot store image. Default destination could not be initialized.", "StoreImage");
        return false;
    }
    return true;
}

std::string TDcmStorage::GetServiceName(TDcmXmlInfo& dataSet)
{
    const std::string uid = DisplayValue(dataSet, TDicomTag(0x0008, 0x0016));
    const std::string name = DcmServiceNameOfSopClass(uid);
    if (!name.empty())
        return name;
    // Reported as silent, since storing goes on with the default. MR Image Storage
    // (1.2.840.10008.5.1.4.1.1.4), for one, is not in the table and takes this path.
    Error("Service name could not be found. Using default service instead.", "GetServiceName", "SOP Class UID: " + uid,
          1, true);
    return DefaultServiceName;
}

namespace {
// The data set XML as a C-STORE request stream in Explicit VR Little Endian.
bool DcmStorageBuildStream(const std::string& dicomXml, const std::string& serviceName, TDcmGlobalBuffer& block)
{
    // GetServiceName can pass on an empty DefaultServiceName; it is refused here before a message
    // is opened.
    if (serviceName.empty())
        return false;
    TDcmStream stream;
    // The order matters: the message must be open before the data set goes in, and the bytes are
    // fetched last. The first step that fails skips the rest.
    return stream.OpenMessage(kExplicitLittleEndian, serviceName, kStoreRequestCommand) &&
           stream.SetXml(dicomXml, nullptr) && stream.GetStream(block);
}

// The bytes as the whole new content of the file (its folder created).
bool DcmStorageWriteBytes(const std::string& fileName, const std::uint8_t* data, std::size_t size)
{
    std::error_code error;
    const std::filesystem::path path(fileName);
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so a write that fails at the very end, as on a full disk, still
    // shows in the state tested next.
    out.close();
    return static_cast<bool>(out);
}

bool DcmStorageIsSwappedColour(const CImage& image)
{
    // Three bytes are 8-bit samples and six are 16-bit ones; colour frames with another pixel
    // size, such as four bytes, are written unchanged.
    return image.type == CImage::TypeColour && (image.bytesPerPixel == 3 || image.bytesPerPixel == 6);
}

// Red and blue exchanged in every pixel of the colour frame.
void DcmStorageSwapRedBlue(unsigned char* pixels, std::size_t bytes, unsigned bytesPerPixel)
{
    // With 6 bytes per pixel a sample has 2 bytes: bytes 0 and 1 change places with 4 and 5, while
    // 2 and 3 (green) stay. Whole samples move, so the byte order inside each is kept.
    const std::size_t sample = bytesPerPixel / 3;
    for (std::size_t p = 0; p + bytesPerPixel <= bytes; p += bytesPerPixel)
        for (std::size_t b = 0; b < sample; ++b)
            std::swap(pixels[p + b], pixels[p + 2 * sample + b]);
}
}  // namespace

bool TDcmStorage::CreateStreamFile(const std::string& dicomXml, const std::string& serviceName,
                                   const std::string& fileName)
{
    if (fileName.empty() || serviceName.empty())
        return false;
    try {
        TDcmGlobalBuffer block;
        if (!DcmStorageBuildStream(dicomXml, serviceName, block))
            return false;
        // Written like the pixel file: the task's own file, written after
        // both, is what makes the task complete for the queue.
        return DcmStorageWriteBytes(fileName, block.Bytes().data(), block.Size());
    } catch (...) {
        return false;
    }
}

bool TDcmStorage::WritePixelFile(const std::string& fileName, const CSafePtr<CImage>& image)
{
    if (fileName.empty() || !image.Get())
        return false;
    try {
        std::error_code error;
        const std::filesystem::path path(fileName);
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        // The cast comes first so that the product is formed in size_t; 50000 x 50000 x 3 bytes
        // would not fit in 32 bits.
        const std::size_t frameBytes = static_cast<std::size_t>(image->width) * image->height * image->bytesPerPixel;
        const bool colour = DcmStorageIsSwappedColour(*image);
        std::vector<unsigned char> copy;
        for (unsigned f = 0; f < image->frameCount; ++f) {
            unsigned char* frame = image->GetFrameBuffer(f);
            // Frames written so far stay in the file at this point; StoreImage removes it when it
            // sees false.
            if (!frame)
                return false;
            if (colour) {
                // The exchange is done on a copy because the frame buffer belongs to the caller's
                // image, which must keep its colours. The copy's memory is reused from frame to
                // frame.
                copy.assign(frame, frame + frameBytes);
                DcmStorageSwapRedBlue(copy.data(), copy.size(), image->bytesPerPixel);
                out.write(reinterpret_cast<const char*>(copy.data()), static_cast<std::streamsize>(copy.size()));
            } else {
                out.write(reinterpret_cast<const char*>(frame), static_cast<std::streamsize>(frameBytes));
            }
        }
        return static_cast<bool>(out);
    } catch (...) {
        return false;
    }
}

bool TDcmStorage::BuildTaskContent(const std::string& dicomXml, const std::string& serviceName,
                                   const CSafePtr<CImage>& image, TDcmTaskContent& content)
{
    // Emptied first so that old bytes cannot pass for a result: StoreImage reads a filled Stream
    // after a failure as proof that the stream was built.
    content.Stream.clear();
    content.Pixels.clear();
    if (!image.Get())
        return false;
    try {
        TDcmGlobalBuffer block;
        if (!DcmStorageBuildStream(dicomXml, serviceName, block))
            return false;
        content.Stream = std::move(block.Bytes());
        const std::size_t frameBytes = static_cast<std::size_t>(image->width) * image->height * image->bytesPerPixel;
        content.Pixels.resize(frameBytes * image->frameCount);
        const bool colour = DcmStorageIsSwappedColour(*image);
        for (unsigned f = 0; f < image->frameCount; ++f) {
            const unsigned char* frame = image->GetFrameBuffer(f);
            if (!frame) {
                // Stream is left filled on purpose here, so that the caller reports a pixel
                // problem and not a stream problem. An exception clears both and is reported as a
                // stream problem.
                content.Pixels.clear();
                return false;
            }
            // Frames lie back to back without a header. Two frames of 2 x 2 pixels with 3 bytes
            // each take 24 bytes, the second starting at 12. The exchange then works on this copy,
            // not on the image.
            unsigned char* to = content.Pixels.data() + frameBytes * f;
            std::copy(frame, frame + frameBytes, to);
            if (colour)
                DcmStorageSwapRedBlue(to, frameBytes, image->bytesPerPixel);
        }
        return true;
    } catch (...) {
        content.Stream.clear();
        content.Pixels.clear();
        return false;
    }
}

bool TDcmStorage::WriteTaskFiles(const std::string& basePath, const TDcmTaskContent& content, bool& streamWritten)
{
    streamWritten = false;
    if (basePath.empty() || content.Stream.empty())
        return false;
    try {
        // The flag stays true if the pixel file then fails, which tells the caller which of the
        // two files to name in its error.
        streamWritten = DcmStorageWriteBytes(basePath + ".tmp", content.Stream.data(), content.Stream.size());
        return streamWritten && DcmStorageWriteBytes(basePath + ".pix", content.Pixels.data(), content.Pixels.size());
    } catch (...) {
        return false;
    }
}

bool TDcmStorage::DumpDicomXml(const std::string& dicomXml)
{
    if (!DumpDicomData || DumpFileName.empty())
        return false;
    // Each dump replaces the one before, so the file holds the latest data set. StoreImage ignores
    // the result: a failed dump does not stop the storing.
    std::ofstream out(DumpFileName, std::ios::trunc);
    out << dicomXml;
    return static_cast<bool>(out);
}

bool TDcmStorage::StoreImage(const CSafePtr<CImage>& image)
{
    if (!Control)
        return false;
    if (Control->GetCurrentDestIndex() < 0) {
        Error("Cannot store image. Store destination is not selected.", "StoreImage");
        return false;
    }
    // From here on no path returns early; all run down to SetBusy(false), and exceptions end in
    // the catch block.
    SetBusy(true);
    bool result = false;
    std::string basePath;
    try {
        std::string xml;
        if (!image.Get()) {
            Error("Cannot store image. Image data is missing.", "StoreImage");
        } else if (!(GetImageDataSet ? GetImageDataSet(image, xml)
                                     : GetDefaultDcmDataUtils()->GetImageDicomData(xml, image->GetInfoForSave())) ||
                   xml.empty()) {
            Error("Cannot store image. DICOM data is missing.", "StoreImage");
        } else {
            TDcmXmlInfo data(xml);
            // Done before the dump and before the stream is built, so both contain the added
            // attributes and the receiver can interpret the .pix bytes.
            AddImagePixelTags(data, *image);
            if (DumpDicomData && !DumpFileName.empty())
                DumpDicomXml(data.GetXml());
            const std::string name = DisplayValue(data, {0x0010, 0x0010});
            const std::string id = DisplayValue(data, {0x0010, 0x0020});
            const std::string description = DisplayValue(data, {0x0008, 0x1030});
            const std::string modality = DisplayValue(data, {0x0008, 0x0060});
            const std::string date = DisplayValue(data, {0x0008, 0x0023});
            const std::string time = DisplayValue(data, {0x0008, 0x0033});
            std::string dateTime;
            // Date "2024-01-31" with time "10:15:30.250" gives "2024-01-31 10:15:30". A time that
            // is too short or has no colon at index 2 leaves the date alone, and a missing date
            // gives the current date and time.
            if (IsDate(date))
                dateTime = time.size() >= 8 && time[2] == ':' ? date + " " + time.substr(0, 8) : date;
            else
                dateTime = Now();
            const std::string service = GetServiceName(data);
            if (QueueFolder.empty()) {
                // Never written at the root of the file system.
                Error("Cannot store image. DICOM stream could not be created.", "StoreImage", "no queue folder");
            } else {
                // The GUID gives each image its own base name, from which both file names and the
                // saved task are derived.
                basePath = (std::filesystem::path(QueueFolder) / CGuid().GetString()).string();
                const std::size_t pixelBytes = static_cast<std::size_t>(image->width) * image->height *
                                               image->bytesPerPixel * image->frameCount;
                // Where the control sends from memory, the content is built
                // once, written, and handed over as it was written.
                std::shared_ptr<TDcmTaskContent> content;
                bool streamWritten = false;
                // The control decides by size: 2000 x 2000 pixels of 2 bytes in one frame are
                // offered as 8,000,000. If it declines, the files are written directly and the
                // pixels are not gathered in one block first.
                if (Control->WantsTaskContent(pixelBytes)) {
                    content = std::make_shared<TDcmTaskContent>();
                    if (!BuildTaskContent(data.GetXml(), service, image, *content)) {
                        const bool streamBuilt = !content->Stream.empty();
                        Error(streamBuilt ? "Cannot store image. Pixel data could not be created."
                                          : "Cannot store image. DICOM stream could not be created.",
                              "StoreImage");
                    } else if (!WriteTaskFiles(basePath, *content, streamWritten)) {
                        Error(streamWritten ? "Cannot store image. Pixel data could not be created."
                                            : "Cannot store image. DICOM stream could not be created.",
                              "StoreImage");
                    } else {
                        // The descriptive data and the content are handed over before the save,
                        // because the task may be taken up by the queue as soon as it is saved. An
                        // empty string from the save means failure.
                        Control->SetTaskData(name, id, description, dateTime);
                        Control->OfferTaskContent(basePath, content);
                        result = !Control->SaveTaskWithFileName(basePath, service, modality).empty();
                    }
                    // One cleanup for the three ways to fail in this branch: building, writing and
                    // saving. After success the files belong to the queue and must stay.
                    if (!result)
                        RemoveTaskFiles(basePath);
                } else if (!CreateStreamFile(data.GetXml(), service, basePath + ".tmp")) {
                    Error("Cannot store image. DICOM stream could not be created.", "StoreImage");
                    RemoveTaskFiles(basePath);
                } else if (!WritePixelFile(basePath + ".pix", image)) {
                    Error("Cannot store image. Pixel data could not be created.", "StoreImage");
                    RemoveTaskFiles(basePath);
                } else {
                    Control->SetTaskData(name, id, description, dateTime);
                    result = !Control->SaveTaskWithFileName(basePath, service, modality).empty();
                    if (!result)
                        RemoveTaskFiles(basePath);
                }
            }
        }
    } catch (...) {
        Error("Image could not be stored.", "StoreImage");
        // The path is still empty when the exception came before the name was made, and then there
        // is nothing to remove.
        if (!basePath.empty())
            RemoveTaskFiles(basePath);
        result = false;
    }
    SetBusy(false);
    return result;
}

bool TDcmStorage::StoreImageToDefaultDestination(const CSafePtr<CImage>& image)
{
    if (!Control)
        return false;
    // Asks the user just when no default is known yet; a cancelled dialog ends the call.
    if (DefaultDestIndex < 0 && !SelectDefaultDestination())
        return false;
    // Still needed after a fresh choice, since SelectDefaultDestination puts the control's earlier
    // index back.
    if (!InitDefaultDestination())
        return false;
    return StoreImage(image);
}

bool TDcmStorage::StoreAll(const std::vector<CSafePtr<CImage>>& images, bool toDefault)
{
    // Nothing to store counts as success, even without a control, and opens no series.
    if (images.empty())
        return true;
    if (!Control)
        return false;
    Control->StartSeries(static_cast<int>(images.size()));
    int stored = 0;
    for (std::size_t i = 0; i < images.size(); ++i) {
        // The first image makes the default destination current on the control, and the others
        // follow with plain StoreImage. This way the user is asked at most once per series.
        const bool ok = (i == 0 && toDefault) ? StoreImageToDefaultDestination(images[i]) : StoreImage(images[i]);
        if (!ok)
            break;
        ++stored;
    }
    // Reached after a failure too, so a series that was started is closed. If the third of five
    // images fails, two stay queued, the balloon reports 2 and the result is false.
    Control->EndSeries();
    if (ShowBalloon && stored == 1)
        ShowBalloon(Translate("Storage"), Translate("Image was sent to storage queue."));
    else if (ShowBalloon && stored > 1) {
        std::string text = Translate("%d images were sent to storage queue.");
        const auto at = text.find("%d");
        // A translation without the placeholder is shown as it stands.
        if (at != std::string::npos)
            text.replace(at, 2, std::to_string(stored));
        ShowBalloon(Translate("Storage"), text);
    }
    return stored == static_cast<int>(images.size());
}

bool TDcmStorage::StoreImages(const std::vector<CSafePtr<CImage>>& images) { return StoreAll(images, false); }

bool TDcmStorage::StoreImagesToDefaultDestination(const std::vector<CSafePtr<CImage>>& images)
{
    return StoreAll(images, true);
}
