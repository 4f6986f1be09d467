#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmimage/diregist.h>  // colour images for DicomImage
#include <dcmtk/dcmimgle/dcmimage.h>

#include "coretal/CheckFileAccess.h"
#include "coretal/Exceptions.h"
#include "coretal/TextConversions.h"
#include "image/DecodeLimits.h"
#include "image/ImageDamage.h"
#include "image/Image.h"
#include "image/PixelUtils.h"
#include "image/XmlChildren.h"
#include "image/dicom/DicomCharacterSet.h"
#include "image/dicom/DicomChecks.h"
#include "image/dicom/DicomConverter.h"
#include "image/dicom/DicomDatasetXml.h"
#include "image/dicom/DicomHex.h"
#include "image/dicom/DicomProbe.h"
#include "image/dicom/DicomRle.h"
#include "image/dicom/DicomValueText.h"
#include "image/dicom/DicomXmlLookup.h"
#include "image/dicom/ImageDcm.h"

namespace {

const char kUnexpectedRead[] = "Unexpected error reading DCM file %1%";

[[noreturn]] void FailUnexpected(const std::string& path)
{
    throw eDcmFileExcpt(kErrorUnexpected, 0, kDcmFileModuleDesc, kUnexpectedRead, path);
}

// Runs a read under the module's handlers: file-access and DICOM errors pass
// unchanged, anything else becomes the unexpected-read error.
template <class F> auto UnderReadHandlers(const std::string& path, F work) -> decltype(work())
{
    try {
        return work();
    } catch (const eFileAccessExcpt& e) {
        throw eFileAccessExcpt(e);
    } catch (const eDcmFileExcpt& e) {
        throw eDcmFileExcpt(e);
    } catch (...) {
        FailUnexpected(path);
    }
}

// A data set that knows which overlay groups (60xx) its top level holds.
// The picture library looks for sixteen overlay planes of about ten elements
// each in every picture it opens, one walk over all elements per element;
// while armed, a look at the top level only for an element of an overlay
// group that holds no element at all answers "not found" at once, which is
// the answer the walk would give. Files with overlays are searched as ever.
class TOverlayGroupDataset : public DcmDataset
{
public:
    // Records the overlay groups present now; searches use them until Disarm.
    void Arm()
    {
        Present.fill(false);
        for (DcmObject* element = nextInContainer(nullptr); element; element = nextInContainer(element))
            if (IsOverlayGroup(element->getGTag()))
                Present[element->getGTag() & 0xFF] = true;
        Armed = true;
    }
    void Disarm() { Armed = false; }

    OFCondition search(const DcmTagKey& tag, DcmStack& resultStack, E_SearchMode mode = ESM_fromHere,
                       OFBool searchIntoSub = OFTrue) override
    {
        if (Armed && mode == ESM_fromHere && !searchIntoSub && IsOverlayGroup(tag.getGroup()) &&
            !Present[tag.getGroup() & 0xFF]) {
            resultStack.clear();
            return EC_TagNotFound;
        }
        return DcmDataset::search(tag, resultStack, mode, searchIntoSub);
    }

    // An element put into an overlay group while armed ends the short cut.
    OFCondition insert(DcmElement* elem, OFBool replaceOld = OFFalse, OFBool checkInsertOrder = OFFalse) override
    {
        if (elem && IsOverlayGroup(elem->getGTag()))
            Armed = false;
        return DcmDataset::insert(elem, replaceOld, checkInsertOrder);
    }

private:
    static bool IsOverlayGroup(Uint16 group) { return (group & 0xFF00) == 0x6000; }

    bool Armed = false;
    std::array<bool, 256> Present{};
};

}  // namespace

// The file and its data set as a dicom_data node (one dicom_item). Outside
// the file's unnamed namespace: a header read for a later load holds one.
struct LoadedDicom
{
    DcmFileFormat file{new TOverlayGroupDataset, OFFalse};
    tDicomNodePtr dicomData;
    tDicomNodePtr dicomItem;
};

namespace {

// Reads the file (meta information and data set) into the file object;
// with leaveOut, without the top-level elements it names where the file's
// form lets them be stepped over (LoadDicomFileOrDatasetWithout).
void LoadDicomDataSet(const std::string& path, DcmFileFormat& file, TDicomTagFilter leaveOut = nullptr)
{
    if (!dcmDataDict.isDictionaryLoaded())
        ThrowDicomFileError(kDcmErrNoDictionary, "Trying to open %1%. Could not load dictionary.", path);
    // The library no longer records a failed load in the object's own status,
    // so the load's answer decides as well. A file that cannot be opened
    // gets the reason from the access check; a readable one is not opened
    // an extra time for it.
    EnsureDictionaryVrForUnknownElements();
    const OFCondition status =
        leaveOut ? LoadDicomFileOrDatasetWithout(file, path, leaveOut) : LoadDicomFileOrDataset(file, path);
    if (status.bad()) {
        CheckFileAccess(path.c_str(), kFileAccessRead);
        ThrowDicomLoadFailure(path, file, status);
    }
}

[[noreturn]] void ThrowNoDicomXml(const std::string& path)
{
    ThrowDicomFileError(kDcmErrNoDicomXml, "Trying to open %1%. Could not create dicom xml.", path);
}

// The data set of a read file as the dicom_data node of the load.
void DescribeLoadedDataSet(const std::string& path, LoadedDicom& loaded)
{
    if (!DatasetToDicomXmlTree(loaded.file.getDataset(), nullptr, loaded.dicomItem))
        ThrowNoDicomXml(path);
    loaded.dicomData = tDicomNodePtr(new CXmlTreeNode("dicom_data"));
    AppendDicomNode(loaded.dicomData, loaded.dicomItem);
}

// The program's private element holding an earlier save's image XML: under
// this edition's creator code, else under the other edition's.
tDicomNodePtr FindEmbeddedXmlTag(const tDicomNodePtr& item)
{
    tDicomNodePtr creator = FindPrivateCreatorTag(item, 0x000D, GetOwnPrivateCreatorCode());
    if (!creator.IsValid())
        creator = FindPrivateCreatorTag(item, 0x000D, GetOtherPrivateCreatorCode());
    if (!creator.IsValid())
        return tDicomNodePtr();
    // The element at offset 0x00 of the creator's block.
    const int block = static_cast<int>(DicomTagNodeNumber(creator, "element") & 0xFF);
    return FindDicomTag(item, 0x000D, block * 256);
}

// The embedded image XML parsed from the text of its element, without
// general/saved_frames; empty when the element is missing or empty, or its
// bytes are not XML or hold more elements than an image's information may
// (kMaxImageXmlMarks: the image loads with its DICOM data alone).
// The same for the bytes the text stands for (up to the first NUL).
tDicomNodePtr ParseEmbeddedXmlBytes(const std::uint8_t* bytes, std::size_t count)
{
    const std::string text =
        bytes && count > 0 ? std::string(reinterpret_cast<const char*>(bytes),
                                          strnlen(reinterpret_cast<const char*>(bytes), count))
                           : std::string();
    if (text.empty() || ImageXmlMarksOverLimit(text) != 0)
        return tDicomNodePtr();
    tDicomNodePtr node(new CXmlTreeNode());
    if (!node->ParseXml(text, false) || node->GetName().empty())
        return tDicomNodePtr();
    tDicomNodePtr general = node->GetChild("general", 0);
    if (general.IsValid())
        RemoveAttributeChild(general, "saved_frames");
    return node;
}

tDicomNodePtr ParseEmbeddedXmlText(const std::string& value)
{
    std::uint8_t* bytes = nullptr;
    int count = 0;
    DicomBytesFromHex(value, &bytes, &count);
    tDicomNodePtr node = ParseEmbeddedXmlBytes(bytes, count > 0 ? static_cast<std::size_t>(count) : 0);
    std::free(bytes);
    return node;
}

// The same for the element FindEmbeddedXmlElement found: its bytes are read
// as they are when its text is their hexadecimal text.
tDicomNodePtr ParseEmbeddedXmlElement(DcmElement* element, const std::string& charset)
{
    const std::uint8_t* bytes = nullptr;
    unsigned long count = 0;
    if (DicomElementXmlHexBytes(element, bytes, count))
        return ParseEmbeddedXmlBytes(bytes, count);
    return ParseEmbeddedXmlText(DicomElementXmlText(element, charset));
}

tDicomNodePtr ParseEmbeddedXml(const tDicomNodePtr& element)
{
    if (!element.IsValid())
        return tDicomNodePtr();
    return ParseEmbeddedXmlText(element->GetValue());
}

// The top-level element of a private creator (group, elements 0x10-0xFF)
// whose text, blanks trimmed, is the code: the one FindPrivateCreatorTag
// finds in the data set's XML.
DcmElement* FindPrivateCreatorElement(DcmItem& data, const std::string& charset, Uint16 group, std::string code)
{
    TrimBlanksLeft(code);
    TrimBlanksRight(code);
    for (DcmObject* object = data.nextInContainer(nullptr); object; object = data.nextInContainer(object)) {
        const DcmTagKey tag = object->getTag();
        if (tag.getGroup() != group || tag.getElement() < 0x10 || tag.getElement() > 0xFF ||
            object->ident() == EVR_SQ)
            continue;
        auto* element = static_cast<DcmElement*>(object);
        std::string text = DicomElementXmlText(element, charset);
        TrimBlanksLeft(text);
        TrimBlanksRight(text);
        if (text == code)
            return element;
    }
    return nullptr;
}

// The element FindEmbeddedXmlTag finds as a dicom_tag, looked up in the data
// set itself.
DcmElement* FindEmbeddedXmlElement(DcmItem& data, const std::string& charset)
{
    DcmElement* creator = FindPrivateCreatorElement(data, charset, 0x000D, GetOwnPrivateCreatorCode());
    if (!creator)
        creator = FindPrivateCreatorElement(data, charset, 0x000D, GetOtherPrivateCreatorCode());
    if (!creator)
        return nullptr;
    const DcmTagKey wanted(0x000D, static_cast<Uint16>((creator->getTag().getElement() & 0xFF) * 256));
    for (DcmObject* object = data.nextInContainer(nullptr); object; object = data.nextInContainer(object))
        if (object->getTag() == wanted && object->ident() != EVR_SQ)
            return static_cast<DcmElement*>(object);
    return nullptr;
}

std::string HexOfXml(const tDicomNodePtr& node)
{
    const std::string xml = node->GetXml();
    std::string hex;
    DicomBytesToHex(reinterpret_cast<const std::uint8_t*>(xml.data()), hex, static_cast<int>(xml.size()));
    return hex;
}

// A decimal string (DS) of at most 16 characters.
std::string DecimalStringText(double value)
{
    char buffer[32];
    for (int precision = 10; precision > 0; --precision) {
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
        if (ec == std::errc() && end - buffer <= 16)
            return std::string(buffer, end);
    }
    return "0";
}

// The library renders monochrome pixels through the modality transformation
// and spreads its whole range over the output depth. Rescale slope and
// intercept are rewritten to map the pixels as the file will store them back
// to the same modality values (and a modality lookup table is replaced by
// them), so that a save and a later load neither apply the transformation a
// second time nor lose it.
// The modality values the rendering spread run from minimum to maximum (the
// range of every value the stored bits can give).
void DescribeModalityRange(const tDicomNodePtr& item, double minimum, double maximum, unsigned depth)
{
    if (depth == 0 || depth > 16)
        return;
    const double slope = (maximum - minimum) / static_cast<double>((1u << depth) - 1);
    std::string representation = FindDicomTag(item, 0x0028, 0x0103).IsValid()
                                     ? FindDicomTag(item, 0x0028, 0x0103)->GetValue()
                                     : std::string();
    const double shift = representation == "1" ? static_cast<double>(1u << (depth - 1)) : 0.0;
    const double intercept = minimum + shift * slope;

    tDicomNodePtr lut;
    for (std::size_t pos = 0; const tDicomNodePtr* sequence = NextDicomChild(item, "dicom_sequence", pos); ++pos)
        if (DicomTagNodeNumber(*sequence, "group") == 0x0028 && DicomTagNodeNumber(*sequence, "element") == 0x3000) {
            lut = *sequence;
            break;
        }
    const bool described = FindDicomTag(item, 0x0028, 0x1052).IsValid() ||
                           FindDicomTag(item, 0x0028, 0x1053).IsValid() || lut.IsValid();
    if (!described && std::fabs(slope - 1.0) < 1e-9 && std::fabs(intercept) < 1e-9)
        return;
    if (lut.IsValid())
        item->RemoveNode(lut);
    GetOrAddDicomTag(item, 0x0028, 0x1052)->SetCDataText(DecimalStringText(intercept));
    GetOrAddDicomTag(item, 0x0028, 0x1053)->SetCDataText(DecimalStringText(slope));
}

void DescribeModality(const tDicomNodePtr& item, DicomImage& rendered, unsigned depth)
{
    double minimum = 0;
    double maximum = 0;
    if (rendered.getMinMaxValues(minimum, maximum, 1))
        DescribeModalityRange(item, minimum, maximum, depth);
}

// (2^bits - 1) - value for every sample of a grey frame.
void InvertSamples(CImage& image, unsigned frame)
{
    unsigned char* buffer = image.GetFrameBuffer(frame);
    if (!buffer)
        return;
    const unsigned top = (1u << image.bits) - 1;
    const unsigned count = image.width * image.height;
    if (image.bytesPerPixel == 1) {
        for (unsigned i = 0; i < count; ++i)
            buffer[i] = static_cast<unsigned char>(top - (buffer[i] & top));
    } else if (image.bytesPerPixel == 2) {
        auto* words = reinterpret_cast<std::uint16_t*>(buffer);
        for (unsigned i = 0; i < count; ++i)
            words[i] = static_cast<std::uint16_t>(top - (words[i] & top));
    }
}

const char kUnsupportedColour[] = "Failed to decode dicom file %1%. Only BW or RGB are currently supported.";

// Colour models that the library's colour module renders as RGB.
bool IsConvertedColour(EP_Interpretation photometric)
{
    switch (photometric) {
    case EPI_PaletteColor:
    case EPI_HSV:
    case EPI_ARGB:
    case EPI_CMYK:
    case EPI_YBR_Full:
    case EPI_YBR_Full_422:
    case EPI_YBR_Partial_422:
        return true;
    default:
        return false;
    }
}

// A data set that names a photometric interpretation other than the grey ones
// and RGB.
bool IsOtherColourModel(DcmDataset& data)
{
    OFString text;
    if (data.findAndGetOFString(DCM_PhotometricInterpretation, text).bad() || text.empty())
        return false;
    return text != "MONOCHROME1" && text != "MONOCHROME2" && text != "RGB";
}


// What the rest of a load adds to the pixels, whichever way they were read:
// the header as XML, an earlier save's image XML, the modality and the
// sample layout as the image now holds it.
template <class Describe>
void FinishLoadedImage(CImage& image, LoadedDicom& loaded, bool monochrome, unsigned depth, Describe describe)
{
    const tDicomNodePtr item = loaded.dicomItem;
    AppendDicomNode(image.info, loaded.dicomData);

    const tDicomNodePtr embeddedTag = FindEmbeddedXmlTag(item);
    const tDicomNodePtr embedded = ParseEmbeddedXml(embeddedTag);
    if (embedded.IsValid()) {
        image.SetInfo(embedded);
        embeddedTag->SetCDataText(HexOfXml(image.info));
        AppendDicomNode(image.info, loaded.dicomData);
    }

    if (monochrome)
        describe(item, depth);

    const unsigned bytesPerSample = image.bytesPerPixel / (image.samplesPerPixel ? image.samplesPerPixel : 1);
    GetOrAddDicomTag(item, 0x0028, 0x0100)->SetCDataText(ValueToText(static_cast<long>(bytesPerSample * 8)));
    GetOrAddDicomTag(item, 0x0028, 0x0101)->SetCDataText(ValueToText(static_cast<long>(image.bits)));
    GetOrAddDicomTag(item, 0x0028, 0x0102)->SetCDataText(ValueToText(static_cast<long>(image.bits) - 1));
}

// Plain grey pictures: uncompressed little-endian 16-bit samples, unsigned,
// 9 to 16 bits stored from bit 0, one sample a pixel, modality values at most
// shifted by a whole number (no slope, no lookup table). Rendered without a
// window, the library gives back each stored value itself (its modality
// range, 2^bits values wide, spread over as many output values), so the
// stored values are read from the file into the frames and masked to the
// stored bits (the bits above may hold overlays), without the library's
// rendering, which copies each frame through buffers of its own after the
// whole value was read into one more. Anything else is left to the library
// (an empty result).
CSafePtr<CImage> ReadPlainGrey(LoadedDicom& loaded, bool pagingRequested, const std::string& swapFolderName)
{
    DcmDataset* data = loaded.file.getDataset();
    const E_TransferSyntax xfer = data->getOriginalXfer();
    if (xfer != EXS_LittleEndianImplicit && xfer != EXS_LittleEndianExplicit)
        return CSafePtr<CImage>();
    OFString photometric;
    if (data->findAndGetOFString(DCM_PhotometricInterpretation, photometric).bad() ||
        (photometric != "MONOCHROME2" && photometric != "MONOCHROME1"))
        return CSafePtr<CImage>();
    const bool inverse = photometric == "MONOCHROME1";
    Uint16 samples = 1, allocated = 0, stored = 0, highBit = 0, representation = 1, rows = 0, columns = 0;
    if (data->tagExists(DCM_SamplesPerPixel) && data->findAndGetUint16(DCM_SamplesPerPixel, samples).bad())
        return CSafePtr<CImage>();
    if (samples != 1 || data->findAndGetUint16(DCM_BitsAllocated, allocated).bad() || allocated != 16 ||
        data->findAndGetUint16(DCM_BitsStored, stored).bad() || stored < 9 || stored > 16 ||
        data->findAndGetUint16(DCM_HighBit, highBit).bad() || highBit + 1 != stored ||
        data->findAndGetUint16(DCM_PixelRepresentation, representation).bad() || representation != 0 ||
        data->findAndGetUint16(DCM_Rows, rows).bad() || data->findAndGetUint16(DCM_Columns, columns).bad() ||
        rows == 0 || columns == 0)
        return CSafePtr<CImage>();
    if (data->tagExists(DCM_ModalityLUTSequence))
        return CSafePtr<CImage>();
    // The library rescales only with both the slope and the intercept.
    Float64 slope = 1.0, intercept = 0.0;
    if (data->tagExists(DCM_RescaleSlope) && data->tagExists(DCM_RescaleIntercept) &&
        (data->findAndGetFloat64(DCM_RescaleSlope, slope).bad() || slope != 1.0 ||
         data->findAndGetFloat64(DCM_RescaleIntercept, intercept).bad() || !std::isfinite(intercept) ||
         intercept != std::floor(intercept) || std::fabs(intercept) > 1e9))
        return CSafePtr<CImage>();
    Sint32 frames = 1;
    if (data->findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        frames = 1;
    // The samples go from the file straight into the frames: the value is
    // left in the file by the header load, and the file's byte order is
    // that of the machine.
    DcmElement* element = nullptr;
    const std::uint64_t pixels = std::uint64_t{rows} * columns;
    const std::uint64_t frameBytes = pixels * 2;
    if (gLocalByteOrder != EBO_LittleEndian || data->findAndGetElement(DCM_PixelData, element).bad() || !element ||
        (element->getVR() != EVR_OW && element->getVR() != EVR_OB) ||
        element->getLengthField() == DCM_UndefinedLength ||
        std::uint64_t{element->getLengthField()} < frameBytes * static_cast<std::uint64_t>(frames))
        return CSafePtr<CImage>();

    CSafePtr<CImage> image(new CImage(columns, rows, stored, 0, static_cast<unsigned>(frames), CImage::TypeGrey,
                                      pagingRequested, swapFolderName));
    image->orientation = 7;
    if (image->bytesPerPixel != 2 || image->frameSize != frameBytes)
        return CSafePtr<CImage>();
    const std::uint16_t mask = static_cast<std::uint16_t>((1u << stored) - 1);
    for (Sint32 i = 0; i < frames; ++i) {
        unsigned char* buffer = image->GetFrameBuffer(static_cast<unsigned>(i));
        if (!buffer || element->getPartialValue(buffer, static_cast<Uint32>(frameBytes * static_cast<std::uint64_t>(i)),
                                                static_cast<Uint32>(frameBytes)).bad())
            return CSafePtr<CImage>();
        if (mask != 0xFFFFu && (CombineSampleBits(buffer, frameBytes, 2) & ~std::uint64_t{mask}) != 0) {
            auto* words = reinterpret_cast<std::uint16_t*>(buffer);
            for (std::uint64_t k = 0; k < pixels; ++k)
                words[k] = static_cast<std::uint16_t>(words[k] & mask);
        }
        if (inverse)
            InvertSamples(*image, static_cast<unsigned>(i));
    }
    image->modified = true;
    // The modality range the library would report: the stored values'
    // range, shifted by the intercept.
    FinishLoadedImage(*image, loaded, true, stored, [&](const tDicomNodePtr& item, unsigned depth) {
        DescribeModalityRange(item, intercept, intercept + mask, depth);
    });
    return image;
}

bool HasDeclaredPixelValue(DcmElement& element);

// Whether the top level holds pixel data of any kind with a value.
bool HoldsPixelData(DcmDataset& data)
{
    for (DcmObject* object = data.nextInContainer(nullptr); object; object = data.nextInContainer(object)) {
        const DcmTagKey tag = object->getTag();
        if ((tag == DCM_PixelData || tag == DCM_FloatPixelData || tag == DCM_DoubleFloatPixelData) &&
            HasDeclaredPixelValue(*static_cast<DcmElement*>(object)))
            return true;
    }
    return false;
}

// The refusal (a template naming the file as %1%) of pixel data whose form
// no rendering here shows, from the elements that describe them, for the
// load and the folder scan alike: floating-point pixel data without integer
// pixel data, samples of more than 32 bits (which the library refuses
// whatever their coding), and pixel data without the rows, columns, bits
// allocated or photometric interpretation of their picture. Empty otherwise.
std::string DicomPixelFormRefusal(DcmItem& data)
{
    std::string held;
    if ((data.tagExists(DCM_FloatPixelData) || data.tagExists(DCM_DoubleFloatPixelData)) &&
        !data.tagExists(DCM_PixelData)) {
        held = "floating-point pixel data (a parametric map or the like)";
    } else {
        Uint16 allocated = 0, samples = 1;
        data.findAndGetUint16(DCM_BitsAllocated, allocated);
        data.findAndGetUint16(DCM_SamplesPerPixel, samples);
        OFString photometric;
        data.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
        // (Colour samples of 17 to 32 bits are left to the library, which
        // renders some of them: run-length coded ones.)
        if (allocated > 32)
            held = std::to_string(allocated) +
                   (samples > 1 ? "-bit colour samples (" + std::string(photometric.c_str()) + ")" : "-bit samples");
    }
    if (!held.empty())
        return "File %1% holds " + held + ", which this program cannot show.";
    // Pixel data without the elements that describe its picture.
    static const struct {
        DcmTagKey tag;
        const char* name;
    } kPictureElements[] = {
        {DCM_Rows, "Rows (0028,0010)"},
        {DCM_Columns, "Columns (0028,0011)"},
        {DCM_BitsAllocated, "Bits Allocated (0028,0100)"},
        {DCM_PhotometricInterpretation, "Photometric Interpretation (0028,0004)"},
    };
    std::string missing;
    for (const auto& element : kPictureElements)
        if (!data.tagExistsWithValue(element.tag))
            missing += (missing.empty() ? "" : ", ") + std::string(element.name);
    if (!missing.empty())
        return "File %1% holds no image that can be shown: its pixel data lack " + missing;
    return std::string();
}

// What a file holds that the library's renderer refused, in words; empty
// when nothing in the file explains the refusal.
std::string UnshownPictureKind(DcmDataset& data)
{
    if (data.tagExists(DCM_FloatPixelData) || data.tagExists(DCM_DoubleFloatPixelData))
        return "floating-point pixel data (a parametric map or the like)";
    Uint16 allocated = 0, samples = 1, pixelRepresentation = 0;
    data.findAndGetUint16(DCM_BitsAllocated, allocated);
    data.findAndGetUint16(DCM_SamplesPerPixel, samples);
    data.findAndGetUint16(DCM_PixelRepresentation, pixelRepresentation);
    OFString photometric;
    data.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    if (samples > 1 && allocated > 16)
        return std::to_string(allocated) + "-bit colour samples (" + std::string(photometric.c_str()) + ")";
    if (allocated > 32)
        return std::to_string(allocated) + "-bit samples";
    const E_TransferSyntax original = data.getOriginalXfer();
    if (original == EXS_RLELossless) {
        // The RLE header of the first frame names its segments: one for
        // every byte of every sample.
        const unsigned expected = samples * ((allocated + 7u) / 8u);
        DcmElement* element = nullptr;
        DcmPixelSequence* sequence = nullptr;
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        if (data.findAndGetElement(DCM_PixelData, element).good() && element &&
            static_cast<DcmPixelData*>(element)->getEncapsulatedRepresentation(original, nullptr, sequence).good() &&
            sequence && sequence->card() > 1 && sequence->getItem(item, 1).good() && item &&
            item->getLength() >= 4 && item->getUint8Array(bytes).good() && bytes) {
            const unsigned segments = static_cast<unsigned>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                                            static_cast<unsigned>(bytes[3]) << 24);
            if (segments != expected)
                return "RLE-compressed pixel data in " + std::to_string(segments) + " segments a frame where its " +
                       std::to_string(samples) + " sample(s) of " + std::to_string(allocated) + " bits need " +
                       std::to_string(expected);
        }
        return "RLE-compressed pixel data that the decoder cannot read";
    }
    return std::string();
}

// Run-length frames decoded one at a time: while a frame is rendered, the
// data set holds that frame as native pixel data (one frame, colour by
// pixel) in place of its encapsulated pixel data, so that the library
// renders it as it renders the whole decoded data; Restore puts the data set
// back as it was read.
class TRleFrames
{
public:
    explicit TRleFrames(DcmDataset& data) : Data(data) {}
    ~TRleFrames() { Restore(); }
    TRleFrames(const TRleFrames&) = delete;
    TRleFrames& operator=(const TRleFrames&) = delete;

    // Puts frame FRAME in place; false when it does not decode.
    bool Begin(unsigned long frame)
    {
        if (!Sequence && !Prepare())
            return false;
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        if (Sequence->getItem(item, frame + 1).bad() || !item)
            return false;
        const Uint32 length = item->getLength();
        if (length == 0 || item->getUint8Array(bytes).bad() || !bytes)
            return false;
        std::unique_ptr<DcmPixelData> native(new DcmPixelData(DcmTag(DCM_PixelData, Wide ? EVR_OW : EVR_OB)));
        native->setVR(Wide ? EVR_OW : EVR_OB);
        unsigned char* out = nullptr;
        bool made = false;
        if (Wide) {
            Uint16* words = nullptr;
            made = native->createUint16Array(static_cast<Uint32>(FrameBytes / 2), words).good() && words;
            out = reinterpret_cast<unsigned char*>(words);
        } else {
            Uint8* octets = nullptr;
            made = native->createUint8Array(static_cast<Uint32>(FrameBytes), octets).good() && octets;
            out = octets;
        }
        const bool decoded = made && DecodeDicomRleFrame(bytes, length, Rows, Columns, Samples, BytesPerSample, out,
                                                         static_cast<std::size_t>(FrameBytes));
        // The fragment's bytes are read again from the file when needed.
        item->compact();
        if (!decoded)
            return false;
        Swap(native.release(), frame == 0);
        return true;
    }

    // The data set as it was read.
    void Restore()
    {
        if (!Original)
            return;
        DcmElement* current = Data.remove(DCM_PixelData);
        if (current != FirstFrame.get())
            delete current;
        Data.insert(Original, OFTrue);
        Original = nullptr;
        RestoreValue(DCM_NumberOfFrames, Frames);
        if (Samples > 1)
            RestoreValue(DCM_PlanarConfiguration, Planar);
    }

private:
    struct TSavedValue {
        bool Present = false;
        OFString Value;
    };

    bool Prepare()
    {
        const E_TransferSyntax xfer = Data.getOriginalXfer();
        DcmElement* element = nullptr;
        auto* pixels = Data.findAndGetElement(DCM_PixelData, element).good()
                           ? dynamic_cast<DcmPixelData*>(element) : nullptr;
        Uint16 rows = 0, columns = 0, samples = 1, allocated = 0;
        if (!pixels || pixels->getEncapsulatedRepresentation(xfer, nullptr, Sequence).bad() || !Sequence ||
            Data.findAndGetUint16(DCM_Rows, rows).bad() || Data.findAndGetUint16(DCM_Columns, columns).bad() ||
            Data.findAndGetUint16(DCM_BitsAllocated, allocated).bad() || rows == 0 || columns == 0 ||
            (allocated != 8 && allocated != 16)) {
            Sequence = nullptr;
            return false;
        }
        if (Data.tagExists(DCM_SamplesPerPixel) && Data.findAndGetUint16(DCM_SamplesPerPixel, samples).bad())
            samples = 0;
        if (samples != 1 && samples != 3) {
            Sequence = nullptr;
            return false;
        }
        Rows = rows;
        Columns = columns;
        Samples = samples;
        BytesPerSample = allocated / 8u;
        Wide = allocated == 16;
        FrameBytes = std::uint64_t{rows} * columns * samples * BytesPerSample;
        return true;
    }

    void Save(const DcmTagKey& tag, TSavedValue& saved)
    {
        saved.Present = Data.findAndGetOFStringArray(tag, saved.Value).good();
    }

    void RestoreValue(const DcmTagKey& tag, const TSavedValue& saved)
    {
        if (saved.Present)
            Data.putAndInsertOFStringArray(tag, saved.Value);
        else
            Data.findAndDeleteElement(tag);
    }

    // NATIVE takes the place of the pixel data; the first frame's element
    // stays with its rendering, which lasts for the whole load.
    void Swap(DcmPixelData* native, bool first)
    {
        if (!Original) {
            Save(DCM_NumberOfFrames, Frames);
            if (Samples > 1)
                Save(DCM_PlanarConfiguration, Planar);
            Original = Data.remove(DCM_PixelData);
            Data.putAndInsertString(DCM_NumberOfFrames, "1");
            if (Samples > 1)
                Data.putAndInsertUint16(DCM_PlanarConfiguration, 0);
        } else {
            DcmElement* previous = Data.remove(DCM_PixelData);
            if (previous != FirstFrame.get())
                delete previous;
        }
        if (first)
            FirstFrame.reset(native);
        Data.insert(native, OFTrue);
    }

    DcmDataset& Data;
    DcmPixelSequence* Sequence = nullptr;
    DcmElement* Original = nullptr;
    std::unique_ptr<DcmElement> FirstFrame;
    TSavedValue Frames;
    TSavedValue Planar;
    std::uint32_t Rows = 0;
    std::uint32_t Columns = 0;
    unsigned Samples = 1;
    unsigned BytesPerSample = 1;
    bool Wide = false;
    std::uint64_t FrameBytes = 0;
};

// Puts the samples of a frame coded at COLUMNS x ROWS, which the decoder
// gave one coded row after the other from the start of the frame, each at
// its place in the image's frame (what the image's frame has no room for
// is left out), and makes the rest of the frame black.
void PlaceCodedPicture(CImage& image, unsigned frame, unsigned columns, unsigned rows)
{
    unsigned char* buffer = image.GetFrameBuffer(frame);
    if (!buffer)
        return;
    const std::size_t pixelBytes = image.bytesPerPixel;
    const std::size_t from = std::size_t{columns} * pixelBytes;
    const std::size_t to = std::size_t{image.width} * pixelBytes;
    const std::size_t kept = std::min(from, to);
    const unsigned placed = std::min(rows, image.height);
    // Rows move up when the coded rows are the wider ones, down otherwise,
    // so that no row is overwritten before it has moved.
    for (unsigned k = 0; k < placed; ++k) {
        const unsigned row = from >= to ? k : placed - 1 - k;
        std::memmove(buffer + row * to, buffer + row * from, kept);
        std::memset(buffer + row * to + kept, 0, to - kept);
    }
    std::memset(buffer + placed * to, 0, (image.height - placed) * to);
}

// The library's own reason why frame FRAME (from 0) of compressed pixel
// data does not decode, as its frame decoder gives it, in the words that
// follow a refusal's status (" (the decoder reports: ...)"); empty for
// uncompressed data, for a frame that decodes, or when it gives none.
std::string LibraryFrameReasonText(DcmDataset& data, E_TransferSyntax xfer, unsigned long frame)
{
    if (!DcmXfer(xfer).isEncapsulated())
        return std::string();
    DcmElement* element = nullptr;
    auto* pixels =
        data.findAndGetElement(DCM_PixelData, element).good() ? dynamic_cast<DcmPixelData*>(element) : nullptr;
    Uint32 frameBytes = 0;
    if (!pixels || pixels->getUncompressedFrameSize(&data, frameBytes).bad() || frameBytes == 0)
        return std::string();
    std::vector<Uint8> buffer(frameBytes + (frameBytes & 1u));
    Uint32 startFragment = 0;
    OFString colourModel;
    const OFCondition status = pixels->getUncompressedFrame(&data, static_cast<Uint32>(frame), startFragment,
                                                            buffer.data(), static_cast<Uint32>(buffer.size()),
                                                            colourModel);
    if (status.good() || !status.text() || !*status.text())
        return std::string();
    return std::string(" (the decoder reports: ") + status.text() + ")";
}

// The pixel data's fragments as the file holds them; null for pixel data
// that are not encapsulated (or no longer are).
DcmPixelSequence* StoredPixelSequence(DcmDataset& data)
{
    DcmElement* element = nullptr;
    auto* pixels =
        data.findAndGetElement(DCM_PixelData, element).good() ? dynamic_cast<DcmPixelData*>(element) : nullptr;
    DcmPixelSequence* sequence = nullptr;
    if (!pixels || pixels->getEncapsulatedRepresentation(data.getOriginalXfer(), nullptr, sequence).bad())
        return nullptr;
    return sequence;
}

// Where each frame of JPEG or JPEG-LS pixel data starts, and the size of
// the picture its stream codes. A frame may span several fragments; the
// library's frame decoder finds a later frame's first fragment through the
// basic offset table only (or one fragment a frame). When that table is
// empty, the frames are found from the Extended Offset Table where it is
// present and fits, else from the streams' own markers (a fragment that
// starts with a start of image after one that ends with an end of image),
// and the table is filled with them for as long as the load lasts.
class TCodedFrames
{
public:
    explicit TCodedFrames(DcmDataset& data) : Data(data) {}
    ~TCodedFrames() { Restore(); }
    TCodedFrames(const TCodedFrames&) = delete;
    TCodedFrames& operator=(const TCodedFrames&) = delete;

    // Finds the first fragment of each of FRAMES frames and the size its
    // frame header gives; false when the fragments do not tell them apart.
    // With an empty basic offset table and frames that span fragments, the
    // table is filled in. The rest is asked before the library renders the
    // pixel data, which may replace them by their decoded form.
    bool Locate(unsigned long frames)
    {
        Sizes.clear();
        if (!LocateFirst(frames))
            return false;
        for (unsigned long f = 0; f < frames; ++f) {
            std::pair<unsigned, unsigned> size{0, 0};
            if (!ReadCodedSize(First[f], size.first, size.second))
                size = {0, 0};
            Sizes.push_back(size);
        }
        return true;
    }

    // The columns and rows the frame header of frame FRAME (from 0) gives;
    // false when its first fragment holds none.
    bool CodedSize(unsigned long frame, unsigned& columns, unsigned& rows) const
    {
        if (frame >= Sizes.size() || Sizes[frame].first == 0)
            return false;
        columns = Sizes[frame].first;
        rows = Sizes[frame].second;
        return true;
    }

    // The basic offset table as it was read.
    void Restore()
    {
        if (!Filled)
            return;
        Filled = false;
        DcmPixelSequence* sequence = StoredPixelSequence(Data);
        DcmPixelItem* table = nullptr;
        if (sequence && sequence->getItem(table, 0).good() && table)
            table->putUint8Array(nullptr, 0);
    }

private:
    bool LocateFirst(unsigned long frames)
    {
        First.clear();
        Sequence = StoredPixelSequence(Data);
        if (!Sequence || frames == 0)
            return false;
        const unsigned long items = Sequence->card();
        if (items < 2 || items - 1 < frames)
            return false;
        // The offset of each fragment's item from the first fragment's.
        std::vector<std::uint64_t> offsets;
        std::uint64_t offset = 0;
        for (unsigned long i = 1; i < items; ++i) {
            DcmPixelItem* item = nullptr;
            if (Sequence->getItem(item, i).bad() || !item)
                return false;
            offsets.push_back(offset);
            offset += std::uint64_t{item->getLength()} + 8;
        }
        DcmPixelItem* table = nullptr;
        if (Sequence->getItem(table, 0).bad() || !table)
            return false;
        const Uint32 tableLength = table->getLength();
        if (items - 1 == frames || frames == 1) {
            for (unsigned long f = 0; f < frames; ++f)
                First.push_back(f + 1);
            return true;
        }
        std::vector<std::uint64_t> starts;
        if (tableLength != 0) {
            // The library finds the frames through the table itself.
            if (tableLength != 4 * frames)
                return false;
            std::vector<Uint8> bytes(tableLength);
            if (table->getPartialValue(bytes.data(), 0, tableLength).bad())
                return false;
            for (unsigned long f = 0; f < frames; ++f)
                starts.push_back(LittleEndian(bytes.data() + 4 * f, 4));
            return FragmentsAt(starts, offsets);
        }
        if (ExtendedOffsets(frames, starts) && starts.back() <= 0xFFFFFFFFu && FragmentsAt(starts, offsets))
            return Fill(starts);
        starts.clear();
        if (!MarkedStarts(items, frames, offsets, starts) || !FragmentsAt(starts, offsets))
            return false;
        return Fill(starts);
    }

    // The columns and rows the frame header in fragment INDEX gives.
    bool ReadCodedSize(unsigned long index, unsigned& columns, unsigned& rows) const
    {
        DcmPixelItem* item = nullptr;
        if (Sequence->getItem(item, index).bad() || !item)
            return false;
        // The frame header follows the first segments: the first 4 KB are
        // read, and up to 64 KB when its walk runs out of them.
        for (const Uint32 most : {Uint32{4096}, Uint32{65536}}) {
            const Uint32 length = std::min<Uint32>(item->getLength(), most);
            std::vector<Uint8> bytes(length);
            if (length < 4 || item->getPartialValue(bytes.data(), 0, length).bad())
                return false;
            const int found = FrameHeaderSize(bytes.data(), length, columns, rows);
            if (found >= 0)
                return found == 1;
            if (length == item->getLength())
                return false;
        }
        return false;
    }

    // 1 when the markers from the start of image reach a frame header (of
    // JPEG or JPEG-LS) of a size, 0 when they reach none, -1 when they run
    // out of the bytes first.
    static int FrameHeaderSize(const Uint8* bytes, std::size_t length, unsigned& columns, unsigned& rows)
    {
        if (bytes[0] != 0xFF || bytes[1] != 0xD8)
            return 0;
        std::size_t pos = 2;
        while (pos < length) {
            if (bytes[pos] != 0xFF)
                return 0;
            while (pos < length && bytes[pos] == 0xFF)
                ++pos;
            if (pos + 3 > length)
                return -1;
            const unsigned code = bytes[pos++];
            if (code == 0xD8 || code == 0xD9 || code == 0xDA || code == 0x00)
                return 0;
            if ((code >= 0xD0 && code <= 0xD7) || code == 0x01)
                continue;
            const std::size_t segment = std::size_t{bytes[pos]} << 8 | bytes[pos + 1];
            const bool frameHeader =
                (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) || code == 0xF7;
            if (frameHeader) {
                if (segment < 8)
                    return 0;
                if (pos + 7 > length)
                    return -1;
                rows = static_cast<unsigned>(bytes[pos + 3] << 8 | bytes[pos + 4]);
                columns = static_cast<unsigned>(bytes[pos + 5] << 8 | bytes[pos + 6]);
                return rows != 0 && columns != 0 ? 1 : 0;
            }
            if (segment < 2)
                return 0;
            pos += segment;
        }
        return -1;
    }

    static std::uint64_t LittleEndian(const Uint8* bytes, unsigned count)
    {
        std::uint64_t value = 0;
        for (unsigned k = count; k-- > 0;)
            value = value << 8 | bytes[k];
        return value;
    }

    // The offsets of the Extended Offset Table, one for each frame, rising.
    bool ExtendedOffsets(unsigned long frames, std::vector<std::uint64_t>& starts)
    {
        DcmElement* element = nullptr;
        std::vector<Uint8> bytes(8 * frames);
        // The words in little-endian order, whatever the machine's.
        if (Data.findAndGetElement(DCM_ExtendedOffsetTable, element).bad() || !element ||
            element->getLength() != 8 * frames ||
            element->getPartialValue(bytes.data(), 0, static_cast<Uint32>(bytes.size()), nullptr, EBO_LittleEndian)
                .bad())
            return false;
        for (unsigned long f = 0; f < frames; ++f) {
            starts.push_back(LittleEndian(bytes.data() + 8 * f, 8));
            if (f > 0 && starts[f] <= starts[f - 1])
                return false;
        }
        return starts.front() == 0;
    }

    // Whether fragment ITEM's first bytes are a start of image (START) or
    // its last ones, trailing zero bytes left aside, an end of image.
    bool Marks(unsigned long index, bool start) const
    {
        DcmPixelItem* item = nullptr;
        if (Sequence->getItem(item, index).bad() || !item)
            return false;
        const Uint32 length = item->getLength();
        Uint8 bytes[16];
        const Uint32 count = std::min<Uint32>(length, sizeof bytes);
        if (count < 2 || item->getPartialValue(bytes, start ? 0 : length - count, count).bad())
            return false;
        if (start)
            return bytes[0] == 0xFF && bytes[1] == 0xD8;
        Uint32 end = count;
        while (end > 2 && bytes[end - 1] == 0x00)
            --end;
        return bytes[end - 2] == 0xFF && bytes[end - 1] == 0xD9;
    }

    // The offsets of the fragments that start a frame by their markers: as
    // many as there are frames, else false.
    bool MarkedStarts(unsigned long items, unsigned long frames, const std::vector<std::uint64_t>& offsets,
                      std::vector<std::uint64_t>& starts) const
    {
        bool ended = true;
        for (unsigned long i = 1; i < items; ++i) {
            if (ended && Marks(i, true)) {
                if (starts.size() == frames)
                    return false;
                starts.push_back(offsets[i - 1]);
            } else if (i == 1) {
                return false;
            }
            ended = Marks(i, false);
        }
        return starts.size() == frames;
    }

    // The fragments at the given offsets, each the start of a fragment, into First.
    bool FragmentsAt(const std::vector<std::uint64_t>& starts, const std::vector<std::uint64_t>& offsets)
    {
        First.clear();
        std::size_t k = 0;
        for (const std::uint64_t start : starts) {
            while (k < offsets.size() && offsets[k] < start)
                ++k;
            if (k == offsets.size() || offsets[k] != start || (!First.empty() && First.back() == k + 1)) {
                First.clear();
                return false;
            }
            First.push_back(k + 1);
        }
        return true;
    }

    bool Fill(const std::vector<std::uint64_t>& starts)
    {
        DcmPixelItem* table = nullptr;
        if (Sequence->getItem(table, 0).bad() || !table)
            return false;
        std::vector<Uint8> bytes;
        for (const std::uint64_t start : starts)
            for (unsigned k = 0; k < 4; ++k)
                bytes.push_back(static_cast<Uint8>(start >> (8 * k)));
        if (table->putUint8Array(bytes.data(), static_cast<unsigned long>(bytes.size())).bad())
            return false;
        Filled = true;
        return true;
    }

    DcmDataset& Data;
    DcmPixelSequence* Sequence = nullptr;
    std::vector<unsigned long> First;
    std::vector<std::pair<unsigned, unsigned>> Sizes;
    bool Filled = false;
};

// Why a file without pixel data shows no picture, as a template naming the
// file as %1%: an object of an image class must hold a picture, so one that
// has none ends before it (a file cut short); others (a structured report,
// a plan, a presentation state) hold no image.
std::string NoPixelDataText(const OFString& sopClass)
{
    const char* className = sopClass.empty() ? nullptr : dcmFindNameOfUID(sopClass.c_str());
    const std::string kind = className ? std::string(" (a ") + className + " object)" : std::string();
    if (!sopClass.empty() && dcmIsImageStorageSOPClassUID(sopClass.c_str()))
        return "File %1% ends before any pixel data, though an object of its class" + kind +
               " holds a picture: the file is cut short, or its pixel data were left out.";
    return "File %1% holds no image: it has no pixel data" + kind;
}

// The image of a file whose header was read into loaded.
CSafePtr<CImage> ReadLoadedFile(const std::string& path, LoadedDicom& loaded, bool pagingRequested,
                                const std::string& swapFolderName)
{
    EnsureDicomDecoders();
    // A structured report, a plan, a presentation state and the like hold
    // no picture: named as such before anything else is asked of them.
    if (!HoldsPixelData(*loaded.file.getDataset())) {
        OFString sopClass;
        loaded.file.getDataset()->findAndGetOFString(DCM_SOPClassUID, sopClass);
        ThrowDicomFileError(kDcmErrImageStatus, NoPixelDataText(sopClass), path);
    }
    {
        const std::string form = DicomPixelFormRefusal(*loaded.file.getDataset());
        if (!form.empty())
            ThrowDicomFileError(kDcmErrImageStatus, form, path);
    }
    DescribeLoadedDataSet(path, loaded);
    const tDicomNodePtr item = loaded.dicomItem;

    // Compressed pixel data that no registered decoder reads (JPEG 2000,
    // MPEG and the like) is named as such, before the library would answer
    // with a missing attribute or an unsupported colour model.
    {
        const E_TransferSyntax original = loaded.file.getDataset()->getOriginalXfer();
        const DcmXfer described(original);
        if (described.isEncapsulated() && !DcmCodecList::canChangeCoding(original, EXS_LittleEndianExplicit))
            ThrowDicomFileError(kDcmErrInvalidTransferSyntax,
                                std::string("Failed to decode dicom file %1%. Its pixel data are compressed as ") +
                                    described.getXferName() + " (" + described.getXferID() +
                                    "), which this program cannot decode.",
                                path);
    }
    // (Pixel data without the elements that describe their picture were
    // refused with the form above.)
    // Older files may leave out Bits Stored; the library now insists on it,
    // so it is taken as all allocated bits, as readers used to do.
    DcmDataset* data = loaded.file.getDataset();
    Uint16 allocated = 0;
    if (!data->tagExists(DCM_BitsStored) && data->findAndGetUint16(DCM_BitsAllocated, allocated).good()) {
        data->putAndInsertUint16(DCM_BitsStored, allocated);
        if (!data->tagExists(DCM_HighBit))
            data->putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(allocated - 1));
    }
    // A frame is rendered into memory of its declared size whatever the file
    // holds, so a tiny crafted file could ask for gigabytes: refuse pictures
    // beyond the limits of every image reader.
    Uint16 rows = 0;
    Uint16 columns = 0;
    Uint16 samples = 1;
    Sint32 frames = 1;
    data->findAndGetUint16(DCM_Rows, rows);
    data->findAndGetUint16(DCM_Columns, columns);
    data->findAndGetUint16(DCM_SamplesPerPixel, samples);
    data->findAndGetUint16(DCM_BitsAllocated, allocated);
    if (data->findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        frames = 1;
    const std::uint64_t renderedBytes = std::uint64_t{samples == 1 ? 1u : 3u} * (allocated > 8 ? 2u : 1u);
    if (rows != 0 && columns != 0 && !DecodedImageFits(columns, rows, renderedBytes, static_cast<std::uint64_t>(frames)))
        ThrowDicomFileError(kDcmErrImageStatus,
                            "Unknown error on reading file %1%, status: Image too large (" + std::to_string(columns) +
                                " x " + std::to_string(rows) + " pixels, " + std::to_string(frames) +
                                " frames; one image may have at most " +
                                std::to_string(kMaxDecodedFramePixels) + " pixels a frame and " +
                                std::to_string(kMaxDecodedImageBytes >> 20) + " MB)",
                            path);
    // Native pixel data must hold the declared frames (the last one may be
    // short): the library would render every missing frame as blank, so a
    // tiny file declaring many frames would cost their full size. What the
    // data lack of the declared pixels is made up as blank, so it may not
    // pass the bytes any load may take unbacked (a file declaring one frame
    // of 250 MB and holding 36 bytes of it is damaged; a volume whose last
    // slice is cut short still loads, with a damage note).
    std::string shortPixelsNote;
    {
        DcmElement* pixelElement = nullptr;
        Uint16 bitsAllocated = 0;
        data->findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
        const std::uint64_t frameBits = std::uint64_t{rows} * columns * samples * bitsAllocated;
        if (!DcmXfer(data->getOriginalXfer()).isEncapsulated() && frameBits != 0 &&
            data->findAndGetElement(DCM_PixelData, pixelElement).good() && pixelElement &&
            pixelElement->getLengthField() != DCM_UndefinedLength) {
            const std::uint64_t length = pixelElement->getLengthField();
            const std::uint64_t held = (length * 8 + frameBits - 1) / frameBits;
            if (held < static_cast<std::uint64_t>(frames))
                ThrowDicomFileError(kDcmErrImageStatus,
                                    "Unknown error on reading file %1%, status: damaged: it declares " +
                                        std::to_string(frames) + " frames, its pixel data hold " +
                                        std::to_string(held),
                                    path);
            const std::uint64_t declared = (frameBits * static_cast<std::uint64_t>(frames) + 7) / 8;
            if (declared > length && declared - length > kUnbackedDecodedBytes)
                ThrowDicomFileError(kDcmErrImageStatus,
                                    "Unknown error on reading file %1%, status: damaged: its pixel data hold " +
                                        std::to_string(length) + " of the " + std::to_string(declared) +
                                        " bytes its frames declare",
                                    path);
            if (declared > length)
                shortPixelsNote = "The file " + path + " declares " + std::to_string(declared) +
                                  " bytes of pixel data, it holds " + std::to_string(length) +
                                  ": the missing pixels are blank.";
        }
    }
    // The decoders of compressed pixel data allocate every sample the header
    // declares before they decode: a pixel has one, three or four samples,
    // and the file's bytes must carry the declared picture as any compressed
    // data must (DecodedBytesCarried).
    if (samples != 1 && samples != 3 && samples != 4)
        ThrowDicomFileError(kDcmErrImageStatus,
                            "Unknown error on reading file %1%, status: damaged: it declares " +
                                std::to_string(samples) + " samples a pixel",
                            path);
    if (DcmXfer(data->getOriginalXfer()).isEncapsulated() && rows != 0 && columns != 0) {
        const std::uint64_t decoded = std::uint64_t{rows} * columns * samples * ((allocated + 7u) / 8u) *
                                      static_cast<std::uint64_t>(frames);
        // What holds the picture are the fragments of the pixel data, not
        // the file's other elements or its padding.
        std::uint64_t stored = 0;
        std::uint64_t fragments = 0;
        bool counted = DicomEncapsulatedFragments(*data, stored, fragments);
        if (!counted) {
            std::error_code sizeError;
            stored = std::filesystem::file_size(path, sizeError);
            counted = !sizeError;
        }
        if (counted && !DecodedBytesCarried(decoded, stored))
            ThrowDicomFileError(kDcmErrImageStatus,
                                "Unknown error on reading file %1%, status: damaged: the " + std::to_string(stored) +
                                    " bytes of its pixel data fragments cannot hold the " + std::to_string(decoded) +
                                    " bytes of compressed pixel data it declares",
                                path);
    }
    if (CSafePtr<CImage> plain = ReadPlainGrey(loaded, pagingRequested, swapFolderName); plain.Get())
        return plain;
    // The library's JPEG decoder would search a damaged frame for its header
    // without end.
    if (!DicomJpegFramesHaveHeaders(*data))
        ThrowDicomFileError(kDcmErrImageStatus,
                            "Unknown error on reading file %1%, status: damaged: a JPEG frame of its pixel data has "
                            "no readable frame header before its scan",
                            path);
    // Each scan is one more pass of the decoder over the whole picture.
    if (const std::uint64_t scans = DicomJpegMostScans(*data); scans > kDicomMaxJpegScans)
        ThrowDicomFileError(kDcmErrImageStatus,
                            "Unknown error on reading file %1%, status: refused: a JPEG frame of its pixel data has " +
                                std::to_string(scans) + " scans; a frame may have at most " +
                                std::to_string(kDicomMaxJpegScans),
                            path);
    // And the passes follow the frame's bytes, as a JPEG file's follow its.
    {
        Uint16 rows = 0, columns = 0;
        data->findAndGetUint16(DCM_Rows, rows);
        data->findAndGetUint16(DCM_Columns, columns);
        sDicomJpegFrameScans frame;
        if (!DicomJpegScansCarried(*data, std::uint64_t{rows} * columns, frame))
            ThrowDicomFileError(kDcmErrImageStatus,
                                "Unknown error on reading file %1%, status: refused: a JPEG frame of its pixel data "
                                "has " + std::to_string(frame.scans) + " scans of its " + std::to_string(rows) +
                                    " x " + std::to_string(columns) + " pixels in " + std::to_string(frame.bytes) +
                                    " bytes, which carry at most " +
                                    std::to_string(JpegMostScans(std::uint64_t{rows} * columns, frame.bytes)),
                                path);
    }
    // The picture library reads every overlay while it opens the picture.
    auto* overlayGroups = dynamic_cast<TOverlayGroupDataset*>(loaded.file.getDataset());
    // Compressed frames are decoded one at a time into the image: the
    // library would otherwise decompress the whole pixel data and hold every
    // frame's samples beside the image's frames. JPEG and JPEG-LS frames,
    // each in fragments of its own, go through the library's frame decoder;
    // run-length frames, one fragment each, through a decoder of our own
    // that checks every offset and run against the fragment (the library's
    // frame decoder of run-length data reads past damaged data). Data that
    // hold fewer fragments than frames are read whole, which gives the
    // frames they hold; so is a run-length first frame that does not decode,
    // so that the library names what it holds.
    std::uint64_t fragmentBytes = 0;
    std::uint64_t fragments = 0;
    const E_TransferSyntax originalXfer = loaded.file.getDataset()->getOriginalXfer();
    const bool fragmentsCounted = frames > 1 && DicomEncapsulatedFragments(*data, fragmentBytes, fragments);
    const bool jpegFrames = DcmXfer(originalXfer).getJPEGProcess8Bit() != 0 || originalXfer == EXS_JPEGLSLossless ||
                            originalXfer == EXS_JPEGLSLossy;
    TCodedFrames codedFrames(*data);
    const bool framesLocated = jpegFrames && codedFrames.Locate(static_cast<unsigned long>(frames));
    const bool libraryFrames =
        fragmentsCounted && jpegFrames && fragments >= static_cast<std::uint64_t>(frames) && framesLocated;
    TRleFrames rleFrames(*data);
    const bool ownFrames = fragmentsCounted && originalXfer == EXS_RLELossless &&
                           fragments == static_cast<std::uint64_t>(frames) && rleFrames.Begin(0);
    const bool frameByFrame = libraryFrames || ownFrames;
    std::string otherSizes;
    const auto render = [&](unsigned long first) {
        if (ownFrames && first > 0 && !rleFrames.Begin(first))
            ThrowDicomFileError(kDcmErrImageStatus,
                                "Unknown error on reading file %1%, status: frame " + std::to_string(first + 1) + " of " +
                                    std::to_string(frames) + " cannot be decoded",
                                path);
        if (overlayGroups)
            overlayGroups->Arm();
        CSafePtr<DicomImage> one(
            ownFrames ? new DicomImage(&loaded.file, EXS_LittleEndianExplicit, CIF_MayDetachPixelData, 0, 1)
            : frameByFrame ? new DicomImage(&loaded.file, originalXfer, CIF_UsePartialAccessToPixelData, first, 1)
                           : new DicomImage(&loaded.file, originalXfer, CIF_MayDetachPixelData, 0, 0));
        if (overlayGroups)
            overlayGroups->Disarm();
        return one;
    };
    CSafePtr<DicomImage> rendered = render(0);
    const unsigned long frameCount = frameByFrame ? static_cast<unsigned long>(frames) : rendered->getFrameCount();
    // Palette, YBR and the other colour models are converted to RGB by the
    // library's colour module; a colour file it could not render (an unknown
    // model, a palette it cannot expand) keeps the colour refusal.
    if (rendered->getStatus() != EIS_Normal) {
        if (IsOtherColourModel(*data))
            ThrowDicomFileError(kDcmErrUnsupportedColour, kUnsupportedColour, path);
        const std::string status = DicomImage::getString(rendered->getStatus()) +
                                   LibraryFrameReasonText(*data, originalXfer, 0);
        const std::string held = UnshownPictureKind(*data);
        if (!held.empty())
            ThrowDicomFileError(kDcmErrImageStatus,
                                "File %1% holds " + held + ", which this program cannot show (the library reports: " + status + ")",
                                path);
        ThrowDicomFileError(kDcmErrImageStatus, "Unknown error on reading file %1%, status: " + status, path);
    }
    const EP_Interpretation photometric = rendered->getPhotometricInterpretation();
    if (photometric != EPI_Monochrome1 && photometric != EPI_Monochrome2 && photometric != EPI_RGB &&
        !IsConvertedColour(photometric))
        ThrowDicomFileError(kDcmErrUnsupportedColour, kUnsupportedColour, path);

    rendered->hideAllOverlays();
    const bool monochrome = rendered->isMonochrome();
    if (monochrome)
        rendered->setNoVoiTransformation();
    // The library's own inversion of MONOCHROME1 rounds half of the values
    // one step off, so that a save could not restore them; the pixels are
    // rendered as stored and inverted here instead.
    const bool inverse = photometric == EPI_Monochrome1;
    if (inverse)
        rendered->setPolarity(EPP_Reverse);
    const unsigned type = monochrome ? CImage::TypeGrey : CImage::TypeColour;
    int depth = rendered->getDepth();
    tDicomNodePtr bitsStored = FindDicomTag(item, 0x0028, 0x0101);
    if (bitsStored.IsValid() && std::atol(bitsStored->GetValue().c_str()) + 1 == depth)
        depth = static_cast<int>(std::atol(bitsStored->GetValue().c_str()));
    // Deeper renderings would need more bytes per sample than the image keeps.
    if (depth > 16)
        depth = 16;
    if (depth < 1)
        ThrowDicomFileError(kDcmErrImageStatus, "Unknown error on reading file %1%, status: no pixel depth", path);

    CSafePtr<CImage> image(new CImage(rendered->getWidth(), rendered->getHeight(), static_cast<unsigned>(depth), 0,
                                      static_cast<unsigned>(frameCount), type, pagingRequested, swapFolderName));
    image->orientation = 7;
    const unsigned pixels = image->width * image->height;
    // Every frame is rendered from the file; a frame the library cannot
    // render makes the file damaged rather than leave a frame unfilled.
    for (unsigned long i = 0; i < frameCount; ++i) {
        CSafePtr<DicomImage> frameImage;
        DicomImage* source = rendered.Get();
        if (frameByFrame && i > 0) {
            rendered->deleteOutputData();
            frameImage = render(i);
            source = frameImage.Get();
            if (source->getStatus() == EIS_Normal) {
                source->hideAllOverlays();
                if (monochrome)
                    source->setNoVoiTransformation();
                if (inverse)
                    source->setPolarity(EPP_Reverse);
            }
        }
        const void* data = source->getStatus() == EIS_Normal && source->getWidth() == image->width &&
                                   source->getHeight() == image->height
                               ? source->getOutputData(depth, frameByFrame ? 0 : i, 0)
                               : nullptr;
        if (!data)
            ThrowDicomFileError(kDcmErrImageStatus,
                                "Unknown error on reading file %1%, status: frame " + std::to_string(i + 1) + " of " +
                                    std::to_string(frameCount) + " cannot be decoded" +
                                    LibraryFrameReasonText(*loaded.file.getDataset(), originalXfer,
                                                           frameByFrame ? i : 0),
                                path);
        image->WriteFramePixels(static_cast<unsigned>(i), data, pixels, 0);
        if (inverse)
            InvertSamples(*image, static_cast<unsigned>(i));
        // A frame coded at another size than the file declares (the edge
        // tiles of some slides) gives its samples one coded row after the
        // other: they are put in place and the rest is left black.
        unsigned codedColumns = 0;
        unsigned codedRows = 0;
        if (framesLocated && codedFrames.CodedSize(i, codedColumns, codedRows) &&
            (codedColumns != image->width || codedRows != image->height) &&
            std::uint64_t{codedColumns} * codedRows <= pixels) {
            PlaceCodedPicture(*image, static_cast<unsigned>(i), codedColumns, codedRows);
            otherSizes += std::string(otherSizes.empty() ? "" : ", ") + "frame " + std::to_string(i + 1) +
                          " holds " + std::to_string(codedColumns) + " x " + std::to_string(codedRows);
        }
    }
    rleFrames.Restore();
    if (type == CImage::TypeColour)
        for (unsigned i = 0; i < image->frameCount; ++i)
            SwapRedBlue(image->GetFrameBuffer(i), static_cast<int>(image->bytesPerPixel / image->samplesPerPixel),
                        pixels);

    FinishLoadedImage(*image, loaded, monochrome, static_cast<unsigned>(depth),
                      [&](const tDicomNodePtr& described, unsigned shown) {
                          DescribeModality(described, *rendered, shown);
                      });
    rendered->deleteOutputData();
    // Compressed pixel data may hold fewer frames than the file declares
    // (fewer fragments than frames): the library reads the frames there are.
    std::string damage;
    if (frameCount < static_cast<unsigned long>(frames))
        damage = "The file " + path + " declares " + std::to_string(frames) + " frames, its pixel data hold " +
                 std::to_string(frameCount) + ": the missing frames are left out.";
    if (!otherSizes.empty())
        damage += std::string(damage.empty() ? "" : " ") + "The file " + path + " declares frames of " +
                  std::to_string(image->width) + " x " + std::to_string(image->height) + " pixels; " + otherSizes +
                  ": what a frame does not cover is left black, what lies beyond the declared size is left out.";
    if (!shortPixelsNote.empty())
        damage += std::string(damage.empty() ? "" : " ") + shortPixelsNote;
    if (!damage.empty())
        SetImageDamageNote(*image, damage);
    return image;
}

CSafePtr<CImage> ReadWithLibrary(const std::string& path, bool pagingRequested, const std::string& swapFolderName)
{
    LoadedDicom loaded;
    LoadDicomDataSet(path, loaded.file);
    return ReadLoadedFile(path, loaded, pagingRequested, swapFolderName);
}

// Pixel data of any kind is decided by the element as the file declares it:
// the header load leaves long values in the file and keeps no value of an
// encapsulated pixel sequence, so the value's own length in memory says
// nothing. The length field read from the file does: an undefined length
// (the encapsulated form) or any other non-zero length is a picture; an
// element of length zero is none.
bool HasDeclaredPixelValue(DcmElement& element)
{
    const DcmEVR vr = element.getTag().getEVR();
    const bool pixelVr = vr == EVR_OB || vr == EVR_OW || vr == EVR_OF || vr == EVR_OD || vr == EVR_OL ||
                         vr == EVR_ox || vr == EVR_px || vr == EVR_pixelSQ || vr == EVR_UN;
    return pixelVr && element.getLengthField() != 0;
}

// Whether the data set holds pixel data, and the directory's SOP class or
// record sequence.
sDicomFileContent DescribeContent(DcmFileFormat& file)
{
    sDicomFileContent content;
    DcmDataset* data = file.getDataset();
    // One walk over the top level finds the pixel elements and the record
    // sequence (each tag occurs there once at most).
    bool records = false;
    for (DcmObject* object = data->nextInContainer(nullptr); object; object = data->nextInContainer(object)) {
        const DcmTagKey tag = object->getTag();
        if (tag == DCM_PixelData || tag == DCM_FloatPixelData || tag == DCM_DoubleFloatPixelData) {
            if (HasDeclaredPixelValue(*static_cast<DcmElement*>(object)))
                content.pixelData = true;
        } else if (tag == DCM_DirectoryRecordSequence) {
            records = true;
        }
    }
    // The SOP class as findAndGetOFString gives it, from a walk over the few
    // elements of the meta information.
    OFString sopClass;
    DcmMetaInfo* meta = file.getMetaInfo();
    for (DcmObject* object = meta ? meta->nextInContainer(nullptr) : nullptr; object;
         object = meta->nextInContainer(object))
        if (object->getTag() == DCM_MediaStorageSOPClassUID) {
            if (static_cast<DcmElement*>(object)->getOFString(sopClass, 0).bad())
                sopClass.clear();
            break;
        }
    content.directory = sopClass == UID_MediaStorageDirectoryStorage || records;
    if (!content.pixelData && !content.directory && !sopClass.empty() &&
        dcmIsImageStorageSOPClassUID(sopClass.c_str()))
        content.cutShort = NoPixelDataText(sopClass);
    if (content.pixelData && !content.directory)
        content.refusal = DicomPixelFormRefusal(*data);
    if (content.pixelData) {
        EnsureDicomDecoders();
        const E_TransferSyntax original = data->getOriginalXfer();
        const DcmXfer described(original);
        if (described.isEncapsulated() && !DcmCodecList::canChangeCoding(original, EXS_LittleEndianExplicit))
            content.undecodable = std::string(described.getXferName()) + " (" + described.getXferID() + ")";
    }
    return content;
}

}  // namespace

class TDicomFileHeader
{
public:
    explicit TDicomFileHeader(std::string path) : Path(std::move(path)) {}

    const std::string Path;
    // Null once its image was loaded.
    std::unique_ptr<LoadedDicom> Loaded = std::make_unique<LoadedDicom>();
};

namespace {

// The image of a file that the outside converter takes (large files, when
// a working folder is set up for it); false when it declines.
bool ReadWithConverter(const std::string& path, CSafePtr<CImage>& image)
{
    const std::string converter = DicomConverterProgramPath();
    if (!UseConverterForLoad(path.c_str(), converter))
        return false;
    const std::string outputFolder = GetDicomConverterFolder() + GetFileNamePart(path);
    const int result = RunDicomConverter(path.c_str(), outputFolder.c_str(), converter);
    if (result == kDicomConverterDone) {
        image = UnderReadHandlers(path, [&] { return CSafePtr<CImage>(new CImage(outputFolder, true)); });
        return true;
    }
    // Failure and every code the converter does not define are errors.
    if (result != kDicomConverterDeclined)
        FailUnexpected(path);
    return false;
}

}  // namespace

CSafePtr<CImage> LoadDicomImage(const char* fileName) { return ReadDicomImage(fileName, false, std::string()); }

CSafePtr<CImage> ReadDicomImage(const char* fileName, bool pagingRequested, std::string swapFolderName)
{
    const std::string path = fileName ? fileName : "";
    if (CSafePtr<CImage> converted; ReadWithConverter(path, converted))
        return converted;
    return UnderReadHandlers(path, [&] { return ReadWithLibrary(path, pagingRequested, swapFolderName); });
}

tDicomFileHeaderPtr ReadDicomFileHeader(const std::string& path)
{
    auto header = std::make_shared<TDicomFileHeader>(path);
    try {
        LoadDicomDataSet(path, header->Loaded->file);
    } catch (...) {
        return tDicomFileHeaderPtr();
    }
    return header;
}

DcmDataset* GetDicomHeaderDataset(const tDicomFileHeaderPtr& header)
{
    return header && header->Loaded ? header->Loaded->file.getDataset() : nullptr;
}

CSafePtr<CImage> ReadDicomImage(const tDicomFileHeaderPtr& header, bool pagingRequested, std::string swapFolderName)
{
    if (!header)
        return CSafePtr<CImage>();
    const std::string& path = header->Path;
    // The header goes to this load: its data set is changed by it and freed
    // with it, whatever the outcome.
    std::unique_ptr<LoadedDicom> loaded = std::move(header->Loaded);
    if (CSafePtr<CImage> converted; ReadWithConverter(path, converted))
        return converted;
    if (!loaded)
        return UnderReadHandlers(path, [&] { return ReadWithLibrary(path, pagingRequested, swapFolderName); });
    return UnderReadHandlers(path, [&] { return ReadLoadedFile(path, *loaded, pagingRequested, swapFolderName); });
}

std::string LoadDicomInfo(const char* fileName)
{
    sDicomFileContent content;
    return LoadDicomInfo(fileName, content);
}

namespace {

// What LoadDicomInfo's text is made of: the file read, the embedded image
// XML (or a new image element) without its saved orientation and frame
// count, and the embedded element with the hexadecimal text of that XML,
// which stands for its own text in the dicom_data.
struct TDicomInfoParts {
    DcmFileFormat File{new TOverlayGroupDataset, OFFalse};
    std::string Charset;
    DcmElement* EmbeddedElement = nullptr;
    bool Embedded = false;
    tDicomNodePtr Image;
    std::string Hex;
};

void ReadDicomInfoParts(const std::string& path, TDicomInfoParts& parts, TDicomTagFilter leaveOut = nullptr)
{
    LoadDicomDataSet(path, parts.File, leaveOut);
    DcmDataset* data = parts.File.getDataset();
    parts.Charset = DicomItemCharacterSet(*data, std::string());
    parts.EmbeddedElement = FindEmbeddedXmlElement(*data, parts.Charset);
    const tDicomNodePtr embedded =
        parts.EmbeddedElement ? ParseEmbeddedXmlElement(parts.EmbeddedElement, parts.Charset) : tDicomNodePtr();
    parts.Embedded = embedded.IsValid();
    // The embedded element then holds the XML it gave, as hexadecimal text.
    parts.Image = parts.Embedded ? embedded : tDicomNodePtr(new CXmlTreeNode("image"));
    if (parts.Embedded)
        parts.Hex = HexOfXml(parts.Image);
    tDicomNodePtr general = parts.Image->GetChild("general", 0);
    if (general.IsValid()) {
        RemoveAttributeChild(general, "saved_orientation");
        RemoveAttributeChild(general, "saved_frames");
    }
    // The data set's layer is the last child of the root.
    parts.Image->AppendChild("dicom_data");
}

// The top-level elements the scan's read leaves out of the data set, which
// nothing the scan makes of the data set reads: those of private groups
// other than the program's own (0x000D), and the per-frame functional groups
// of an enhanced image (one item for each of its hundreds of frames: their
// nodes were most of what reading such a file cost, in time and memory; the
// shared groups, which the image's fields are read from, stay). The node
// reads the whole data set from the file again where it is needed.
bool IsLeftOutOfScanTag(const DcmTagKey& tag)
{
    return ((tag.getGroup() & 1) != 0 && tag.getGroup() != 0x000D) ||
           (tag.getGroup() == 0x5200 && tag.getElement() == 0x9230);
}

}  // namespace

std::string LoadDicomInfo(const char* fileName, sDicomFileContent& content)
{
    const std::string path = fileName ? fileName : "";
    return UnderReadHandlers(path, [&] {
        // The text is what GetXml writes for the image XML with the data set's
        // dicom_data appended: the image XML as a tree, the dicom_data written
        // straight from the data set into the place the tree's writer leaves
        // for it (no tree of the data set is built, searched and dropped).
        TDicomInfoParts parts;
        ReadDicomInfoParts(path, parts);
        // The last child of the root: its empty element is the last one in
        // the text (anything after it closes the root). The dicom_data is
        // written there into the tree's own text.
        static const std::string kPlace = "<dicom_data/>";
        static const std::string kItemIndent = "    ";
        std::string xml = parts.Image->GetXml();
        const std::size_t place = xml.rfind(kPlace);
        const std::string closing = xml.substr(place + kPlace.size());
        xml.resize(place);
        xml += "<dicom_data>\n";
        xml += kItemIndent;
        if (!AppendDicomItemXml(parts.File.getDataset(), xml, kItemIndent, parts.EmbeddedElement,
                                parts.Embedded ? &parts.Hex : nullptr, &parts.Charset))
            ThrowNoDicomXml(path);
        xml += "\n  </dicom_data>";
        xml += closing;
        content = DescribeContent(parts.File);
        return xml;
    });
}

tXmlTreeNodePtr LoadDicomScanXml(const char* fileName, sDicomFileContent& content)
{
    const std::string path = fileName ? fileName : "";
    return UnderReadHandlers(path, [&] {
        TDicomInfoParts parts;
        // The elements the scan keeps nothing of are not parsed where the
        // file lets them be stepped over (the per-frame groups of an enhanced
        // image took most of the memory and time of its read).
        ReadDicomInfoParts(path, parts, IsLeftOutOfScanTag);
        // The data set's item as the text's item would read, without the
        // other makers' private groups and the per-frame groups; then the image XML as its text reads
        // back (the data set's layer empty), the item put into the layer.
        tDicomNodePtr item;
        if (!DatasetToDicomXmlTreeWithout(parts.File.getDataset(), IsLeftOutOfScanTag, parts.EmbeddedElement,
                                          parts.Embedded ? &parts.Hex : nullptr, &parts.Charset, item))
            ThrowNoDicomXml(path);
        content = DescribeContent(parts.File);
        tXmlTreeNodePtr xml(new CXmlTreeNode());
        if (!xml->ParseXml(parts.Image->GetXml(), false))
            return tXmlTreeNodePtr();
        tXmlTreeNodeList* children = xml->GetChildren();
        if (!children || children->empty() || children->back()->GetName() != "dicom_data")
            return tXmlTreeNodePtr();
        children->back()->AppendNode(item);
        return xml;
    });
}
