/*
 * Turns a dicom_item XML tree into a DcmFileFormat and, when an image is given, stores its frames
 * as pixel data. Two stacks hold the open containers: elements of group 0002 go into the top of
 * the meta stack, all others into the top of the data stack. A sequence opens with its own tag,
 * while items and all ends use delimiter tags that take the same AddElement path as ordinary
 * values, so begin and end calls must pair up. The image comes before the XML walk, because it
 * rewrites tags that the walk then exports. The file object owns the finished tree; the stacks
 * hold bare pointers into it.
 */
#include "image/dicom/DicomXmlToDataset.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include "coretal/TextConversions.h"
#include "image/Image.h"
#include "image/PixelUtils.h"
#include "image/dicom/DicomHex.h"
#include "image/dicom/DicomValueText.h"
#include "image/dicom/DicomXmlLookup.h"

namespace {

// Changes applied to grey samples after they are copied into the element; colour images ignore
// both.
struct PixelOptions
{
    bool makeSigned = false;
    bool invert = false;
};

// The kinds whose classes derive from DcmItem, which the cast before insert in AddElement relies
// on.
bool IsItemKind(DcmEVR kind)
{
    return kind == EVR_item || kind == EVR_metainfo || kind == EVR_dataset || kind == EVR_dirRecord;
}

bool IsSequenceKind(DcmEVR kind) { return kind == EVR_SQ || kind == EVR_pixelSQ; }

unsigned BytesPerSample(const CImage& image)
{
    // bytesPerPixel covers all samples: 6 bytes with 3 samples give 2. A sample count of 0 is
    // taken as 1.
    const unsigned samples = image.samplesPerPixel ? image.samplesPerPixel : 1;
    return image.bytesPerPixel / samples;
}

// Bits of a sample that the shift and the inversion work within.
unsigned UsableBits(unsigned bits, unsigned bytesPerSample)
{
    // In 2 bytes, 12 bits give 12, while 0 or 20 give the full 16. For one- and two-byte samples
    // the result is 1 to 16, which keeps the callers' shifts of 1u in range.
    const unsigned width = 8 * bytesPerSample;
    return bits == 0 || bits > width ? width : bits;
}

// Other image types, and samples of neither 1 nor 2 bytes, return EC_Normal with no value set, so
// AddElement still inserts an empty element. Samples are changed only in the element's own buffer;
// the image keeps its data.
OFCondition FillPixelData(DcmElement* element, CImage* image, PixelOptions options)
{
    if (image->type != CImage::TypeGrey && image->type != CImage::TypeColour)
        return EC_Normal;
    const unsigned bytesPerSample = BytesPerSample(*image);
    const std::uint64_t total = static_cast<std::uint64_t>(image->frameCount) * image->frameSize;
    // 0xFFFFFFFE is the largest even 32-bit length; 0xFFFFFFFF stands for an undefined length in
    // DICOM.
    if (total > 0xFFFFFFFEull)
        return EC_MemoryExhausted;
    Uint8* target = nullptr;
    if (bytesPerSample == 1) {
        if (element->createUint8Array(static_cast<Uint32>(total), target).bad() || !target)
            return EC_MemoryExhausted;
    } else if (bytesPerSample == 2) {
        Uint16* words = nullptr;
        if (element->createUint16Array(static_cast<Uint32>(total / 2), words).bad() || !words)
            return EC_MemoryExhausted;
        target = reinterpret_cast<Uint8*>(words);
    } else {
        return EC_Normal;
    }
    // The word array holds total / 2 words, so a total of 7 has room for 6 bytes only, and the
    // copies are cut there.
    const std::uint64_t limit = bytesPerSample == 2 ? total & ~std::uint64_t(1) : total;
    for (unsigned i = 0; i < image->frameCount; ++i) {
        const unsigned char* frame = image->GetFrameBuffer(i);
        std::uint64_t offset = static_cast<std::uint64_t>(i) * image->frameSize;
        if (bytesPerSample == 2)
            offset &= ~std::uint64_t(1);
        if (frame && offset < limit)
            std::memcpy(target + offset, frame, static_cast<std::size_t>(std::min<std::uint64_t>(image->frameSize, limit - offset)));
    }
    const auto pixels = static_cast<std::uint32_t>(static_cast<std::uint64_t>(image->width) * image->height *
                                                   image->frameCount);
    if (image->type == CImage::TypeColour) {
        SwapRedBlue(target, static_cast<int>(bytesPerSample), pixels);
    } else {
        // Inversion must come first, as its mask would strip the sign bits. With 12 bits, 3000
        // becomes 1095 and then -953; the other way round it would end as 3143.
        if (options.invert)
            InvertPixelData(element, static_cast<std::uint8_t>(bytesPerSample), pixels, image->bits);
        if (options.makeSigned)
            MakePixelDataSigned(element, static_cast<std::uint8_t>(bytesPerSample), pixels, image->bits);
    }
    return EC_Normal;
}

// The status of newDicomElementWithVR selects what happens to the top of the stack: EC_Normal adds
// an element, EC_SequEnd closes a sequence, EC_ItemEnd closes an item, and EC_InvalidTag for the
// item tag opens one. An image takes precedence over value; with neither, the element stays empty.
OFCondition AddElement(DcmStack* stack, DcmTagKey key, std::uint8_t vr, const char* value, CImage* image,
                       PixelOptions options)
{
    if (!stack || stack->empty())
        return EC_CorruptedData;
    DcmObject* container = stack->top();
    DcmTag tag(key);
    // Without a named VR the tag keeps the one from the data dictionary.
    if (vr != kDicomVrUnknown)
        tag.setVR(DcmVR(static_cast<DcmEVR>(vr)));
    DcmElement* element = nullptr;
    const OFCondition status = DcmItem::newDicomElementWithVR(element, tag);

    if (status == EC_Normal) {
        if (!element)
            return EC_InvalidVR;
        OFCondition result = EC_Normal;
        try {
            if (image)
                result = FillPixelData(element, image, options);
            else if (value)
                result = PutDicomElementValue(*element, vr, value);
        } catch (...) {
        }
        if (result != EC_Normal) {
            delete element;
            return result;
        }
        // A value placed directly in a sequence is refused here, since the container is cast to
        // DcmItem next.
        if (!IsItemKind(container->ident())) {
            delete element;
            return EC_InvalidTag;
        }
        // Nothing is replaced, so the first element with a given tag wins. A refused duplicate
        // still returns EC_Normal and the XML walk goes on.
        const bool inserted = static_cast<DcmItem*>(container)->insert(element, false, false).good();
        if (IsSequenceKind(element->ident()))
            stack->push(element);  // a refused sequence stays parentless and is deleted when it ends
        else if (!inserted)
            delete element;
        return EC_Normal;
    }
    delete element;

    if (status == EC_SequEnd) {
        if (!IsSequenceKind(container->ident()))
            return EC_InvalidTag;
        stack->pop();
        // A sequence with a parent belongs to that parent; one without was refused by insert and
        // has no other owner.
        if (!container->getParent())
            delete container;
        return EC_Normal;
    }
    if (status == EC_ItemEnd) {
        if (!IsItemKind(container->ident()))
            return EC_InvalidTag;
        // Only popped, never deleted: an item belongs to its sequence, the dataset to its file.
        stack->pop();
        return EC_Normal;
    }
    if (status == EC_InvalidTag && key == DCM_Item && container->ident() == EVR_SQ) {
        // Items of a DICOMDIR's record sequence have to be directory records, not plain items.
        DcmItem* item = container->getTag() == DCM_DirectoryRecordSequence
                            ? new DcmDirectoryRecord(DcmTag(DCM_Item), 0)
                            : new DcmItem(DcmTag(DCM_Item), 0);
        if (static_cast<DcmSequenceOfItems*>(container)->insert(item).bad()) {
            delete item;
            return EC_InvalidTag;
        }
        stack->push(item);
        return EC_Normal;
    }
    return EC_InvalidTag;
}

// Empties a top-level stack, deleting the sequences that their
// container refused (they have no parent).
void DrainDataStack(DcmStack& stack)
{
    while (!stack.empty()) {
        DcmObject* object = stack.pop();
        if (object && IsSequenceKind(object->ident()) && !object->getParent())
            delete object;
    }
}

// Fallback for tags with neither a usable dictionary VR nor a vr attribute that names one. The
// DICOM dictionary allows two VRs for the listed tags (OB or OW, US or SS), and one is fixed here;
// any other tag becomes UN, whose value text is read as hexadecimal.
std::uint8_t VrByTag(unsigned group, unsigned element)
{
    if (group == 0x6000 && element == 0x3000)
        return EVR_OW;
    if ((group == 0x0028 && (element == 0x0106 || element == 0x0107)) ||
        (group == 0x0060 && (element == 0x3004 || element == 0x3006)))
        return EVR_US;
    return EVR_UN;
}

std::string TrimmedValue(const tDicomNodePtr& node)
{
    if (!node.IsValid())
        return std::string();
    std::string text = node->GetValue();
    TrimBlanksLeft(text);
    TrimBlanksRight(text);
    return text;
}

// Overwrites the first matching tag or appends a new one. item must be valid, or there is no node
// to write to.
void SetPixelTag(const tDicomNodePtr& item, int element, const std::string& text)
{
    GetOrAddDicomTag(item, 0x0028, element)->SetCDataText(text);
}

// Adds the image's pixel data and makes the image-pixel tags of item describe it.
bool AddImagePixels(const tDicomNodePtr& item, CImage* image, DcmStack* dataStack)
{
    const bool colour = image->type == CImage::TypeColour;
    // Read before the tags are rewritten below, where colour sets (0028,0103) to "0". An absent
    // tag is added here, and its empty text means unsigned.
    const bool makeSigned = GetOrAddDicomTag(item, 0x0028, 0x0103)->GetValue() == "1" && !colour;
    // A grey item keeps its (0028,0004) text, so the samples are inverted to suit MONOCHROME1,
    // where the lowest value is shown white.
    const bool invert =
        image->type == CImage::TypeGrey && TrimmedValue(FindDicomTag(item, 0x0028, 0x0004)) == "MONOCHROME1";
    const bool ok = AddElement(dataStack, DCM_PixelData, kDicomVrUnknown, nullptr, image, {makeSigned, invert}) ==
                    EC_Normal;

    // The tags are rewritten even if the pixels could not be added, and the edits stay in the
    // caller's XML.
    const long samples = image->samplesPerPixel ? image->samplesPerPixel : 1;
    SetPixelTag(item, 0x0002, ValueToText(samples));
    SetPixelTag(item, 0x0100, ValueToText(static_cast<long>(BytesPerSample(*image) * 8)));
    SetPixelTag(item, 0x0101, ValueToText(static_cast<long>(image->bits)));
    // The high bit counts from 0: 12 stored bits give 11.
    SetPixelTag(item, 0x0102, ValueToText(static_cast<long>(image->bits) - 1));
    SetPixelTag(item, 0x0011, ValueToText(static_cast<long>(image->width)));
    SetPixelTag(item, 0x0010, ValueToText(static_cast<long>(image->height)));
    SetPixelTag(item, 0x2110, "00");
    if (colour) {
        SetPixelTag(item, 0x0103, "0");
        // Planar configuration 0: the samples of one pixel lie side by side.
        SetPixelTag(item, 0x0006, "000");
        SetPixelTag(item, 0x0004, "RGB");
        // Palette tables apply to PALETTE COLOR images, so they have no place beside RGB.
        RemovePaletteLutTags(item);
    }
    return ok;
}

}  // namespace

// Turns unsigned samples into two's complement by taking off half the range. With 12 bits the
// shift is 2048: 0 becomes 0xF800 (-2048) and 4095 becomes 2047, with the sign carried through all
// 16 bits. count is not checked against the element's length, so the caller must keep it within
// the array.
void MakePixelDataSigned(DcmElement* element, std::uint8_t bytesPerSample, std::uint32_t count, unsigned bits)
{
    if (!element)
        return;
    const unsigned shift = 1u << (UsableBits(bits, bytesPerSample) - 1);
    if (bytesPerSample == 1) {
        Uint8* bytes = nullptr;
        if (element->getUint8Array(bytes).good() && bytes)
            for (std::uint32_t i = 0; i < count; ++i)
                bytes[i] = static_cast<Uint8>(bytes[i] - shift);
    } else if (bytesPerSample == 2) {
        Uint16* words = nullptr;
        if (element->getUint16Array(words).good() && words)
            for (std::uint32_t i = 0; i < count; ++i)
                words[i] = static_cast<Uint16>(words[i] - shift);
    }
}

// Mirrors each sample within its usable bits: with 12 bits the mask is 4095 and 100 becomes 3995.
// Bits above the mask are cleared. As above, count must fit the array.
void InvertPixelData(DcmElement* element, std::uint8_t bytesPerSample, std::uint32_t count, unsigned bits)
{
    if (!element)
        return;
    const unsigned mask = (1u << UsableBits(bits, bytesPerSample)) - 1;
    if (bytesPerSample == 1) {
        Uint8* bytes = nullptr;
        if (element->getUint8Array(bytes).good() && bytes)
            for (std::uint32_t i = 0; i < count; ++i)
                bytes[i] = static_cast<Uint8>(mask - (bytes[i] & mask));
    } else if (bytesPerSample == 2) {
        Uint16* words = nullptr;
        if (element->getUint16Array(words).good() && words)
            for (std::uint32_t i = 0; i < count; ++i)
                words[i] = static_cast<Uint16>(mask - (words[i] & mask));
    }
}

// Inversion is off for callers from outside; only AddImagePixels requests it.
OFCondition AddDicomElementToStack(DcmStack* stack, DcmTagKey tag, std::uint8_t vr, const char* value,
                                   CImage* image, bool makeSigned)
{
    return AddElement(stack, tag, vr, value, image, {makeSigned, false});
}

bool AddDicomTag(std::uint16_t group, std::uint16_t element, const char* value, std::uint8_t vr,
                 DcmStack* metaStack, DcmStack* dataStack)
{
    // Delimiter tags have group FFFE, so begin and end calls act on the data stack.
    DcmStack* stack = group == 0x0002 ? metaStack : dataStack;
    return AddDicomElementToStack(stack, DcmTagKey(group, element), vr, value, nullptr, false) == EC_Normal;
}

bool AddDicomTagWithoutValue(std::uint16_t group, std::uint16_t element, std::uint8_t vr, DcmStack* metaStack,
                             DcmStack* dataStack)
{
    return AddDicomTag(group, element, nullptr, vr, metaStack, dataStack);
}

bool BeginDicomItem(std::uint8_t vr, DcmStack* metaStack, DcmStack* dataStack)
{
    // The library answers this tag with EC_InvalidTag, which AddElement turns into a new item if a
    // sequence is on top; otherwise the call fails.
    return AddDicomTag(0xFFFE, 0xE000, nullptr, vr, metaStack, dataStack);
}

bool EndDicomItem(std::uint8_t vr, DcmStack* metaStack, DcmStack* dataStack)
{
    // Pops the top item; at the end of a top-level conversion that is the dataset itself.
    return AddDicomTag(0xFFFE, 0xE00D, nullptr, vr, metaStack, dataStack);
}

bool EndDicomSequence(std::uint8_t vr, DcmStack* metaStack, DcmStack* dataStack)
{
    // Fails while an item is still open, because the top must be a sequence.
    return AddDicomTag(0xFFFE, 0xE0DD, nullptr, vr, metaStack, dataStack);
}

// Without both stacks a new file is started; the recursive calls pass both and fill the container
// on top. Tags are walked first, then items, then sequences, whatever their order in the XML, and
// the first failure ends the walk. A top-level call can succeed only if file is given, and after a
// failure *file may hold a partly filled object.
bool DicomXmlToDataset(CSafePtr<CXmlTreeNode> item, CSafePtr<DcmFileFormat>* file,
                       CSafePtr<DcmStack>* metaStackOut, CSafePtr<DcmStack>* dataStackOut, CImage* image,
                       CSafePtr<DcmStack> metaStack, CSafePtr<DcmStack> dataStack)
{
    bool ok = true;
    const bool topLevel = !metaStack.IsValid() || !dataStack.IsValid();
    if (topLevel) {
        CSafePtr<DcmFileFormat> newFile(new DcmFileFormat());
        DcmMetaInfo* meta = newFile->getMetaInfo();
        DcmDataset* data = newFile->getDataset();
        metaStack = CSafePtr<DcmStack>();
        dataStack = CSafePtr<DcmStack>();
        if (!meta || !data) {
            if (file)
                *file = CSafePtr<DcmFileFormat>();
        } else {
            metaStack = CSafePtr<DcmStack>(new DcmStack());
            dataStack = CSafePtr<DcmStack>(new DcmStack());
            metaStack->push(meta);
            dataStack->push(data);
            if (file)
                *file = newFile;
            if (metaStackOut)
                *metaStackOut = metaStack;
            if (dataStackOut)
                *dataStackOut = dataStack;
        }
        if (!metaStack.IsValid() || !dataStack.IsValid())
            ok = false;
        // Since insert does not replace, pixels stored now cannot be displaced by a (7FE0,0010)
        // tag in the XML.
        if (image && dataStack.IsValid() && !AddImagePixels(item, image, dataStack.Get()))
            ok = false;
    }
    const unsigned long depth = dataStack.IsValid() ? dataStack->card() : 0;
    DcmStack* meta = metaStack.Get();
    DcmStack* data = dataStack.Get();

    for (std::size_t pos = 0; ok; ++pos) {
        const tDicomNodePtr* slot = NextDicomChild(item, "dicom_tag", pos);
        if (!slot)
            break;
        const tDicomNodePtr& tagNode = *slot;
        std::string text = tagNode->GetValue();
        const auto group = static_cast<std::uint16_t>(DicomTagNodeNumber(tagNode, "group") & 0xFFFF);
        const auto element = static_cast<std::uint16_t>(DicomTagNodeNumber(tagNode, "element") & 0xFFFF);
        auto vr = static_cast<std::uint8_t>(DcmTag(DcmTagKey(group, element)).getEVR());
        const std::string vrName = tagNode->AttributeValueRef("vr");
        bool chosenByTag = false;
        // In even groups a standard dictionary VR wins: vr="SH" on (0010,0010) is ignored and PN
        // is used. Odd groups are private, so the attribute decides there.
        if ((group & 1) || !IsStandardVrCode(vr)) {
            vr = VrNameToCode(vrName);
            if (vr == kDicomVrUnknown) {
                vr = VrByTag(group, element);
                chosenByTag = true;
            }
        }
        if (chosenByTag && group == 0x6000 && element == 0x3000) {
            // Overlay bytes written low byte first become words written most
            // significant digit first.
            if (text.size() % 2) {
                ok = false;
                break;
            }
            // "01020304" becomes "02010403". Text with an explicit vr attribute is not rearranged.
            std::string words;
            words.reserve(text.size());
            for (std::size_t k = 0; k + 4 <= text.size(); k += 4)
                words.append(text, k + 2, 2).append(text, k, 2);
            text = words;
        }
        // DICOM text ends its lines with CR LF.
        if (vr == EVR_ST || vr == EVR_LT || vr == EVR_UT)
            text = LfToCrLf(text);
        ok = AddDicomTag(group, element, text.c_str(), vr, meta, data);
    }

    for (std::size_t pos = 0; ok; ++pos) {
        const tDicomNodePtr* slot = NextDicomChild(item, "dicom_item", pos);
        if (!slot)
            break;
        const tDicomNodePtr child = *slot;
        BeginDicomItem(kDicomVrUnknown, meta, data);
        // The null image keeps pixel data to the top-level dataset.
        ok = DicomXmlToDataset(child, file, metaStackOut, dataStackOut, nullptr, metaStack, dataStack);
        EndDicomItem(kDicomVrUnknown, meta, data);
    }

    for (std::size_t pos = 0; ok; ++pos) {
        const tDicomNodePtr* slot = NextDicomChild(item, "dicom_sequence", pos);
        if (!slot)
            break;
        const tDicomNodePtr child = *slot;
        const auto group = static_cast<std::uint16_t>(DicomTagNodeNumber(child, "group") & 0xFFFF);
        const auto element = static_cast<std::uint16_t>(DicomTagNodeNumber(child, "element") & 0xFFFF);
        // The dictionary has to know the tag as a sequence, as a vr attribute on this node is not
        // read.
        AddDicomTagWithoutValue(group, element, kDicomVrUnknown, meta, data);
        ok = DicomXmlToDataset(child, file, metaStackOut, dataStackOut, nullptr, metaStack, dataStack);
        EndDicomSequence(kDicomVrUnknown, meta, data);
    }

    // Catches begins and ends that did not pair up. If an item could not be opened on a lone
    // dataset, its end still pops the dataset, leaving 0 containers instead of 1.
    if (data && data->card() != depth)
        ok = false;

    if (topLevel) {
        if (ok) {
            // The end call pops the dataset, so a successful run leaves the data stack empty.
            if (!meta || !data)
                ok = false;
            else
                EndDicomItem(kDicomVrUnknown, meta, data);
            if (!file || !file->IsValid())
                ok = false;
            if (!meta || meta->card() != 1)
                ok = false;
        }
        // Has work only after a failure, when refused sequences may still be open. On success the
        // meta stack keeps its header for the caller.
        if (data)
            DrainDataStack(*data);
        if (meta && !ok)
            DrainDataStack(*meta);
    }
    return ok;
}
