/*
 * Saves an image as a DICOM file, through a converter program or through the DCMTK library.
 * SaveDicomImage tries the converter when UseConverterForSave picks it and turns to
 * WriteWithLibrary when the converter declines. The library route edits a copy of the image's
 * dicom_item: it embeds the image XML, turns the copy into a data set, encodes the texts,
 * completes the meta information and puts the encoded bytes on disk in one atomic step. Each step
 * works on the result of the one before, so their order matters.
 */
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcuid.h>

#include "coretal/AtomicFile.h"
#include "coretal/Exceptions.h"
#include "image/Image.h"
#include "image/XmlChildren.h"
#include "image/dicom/DicomCharacterSet.h"
#include "image/dicom/DicomConverter.h"
#include "image/dicom/DicomHex.h"
#include "image/dicom/DicomIdentity.h"
#include "image/dicom/DicomProbe.h"
#include "image/dicom/DicomXmlLookup.h"
#include "image/dicom/DicomXmlToDataset.h"
#include "image/dicom/ImageDcm.h"

namespace {

const char kUnexpectedWrite[] = "Unexpected error writing DCM file %1%";

// Puts the cause first and the description with the path second, both under kDcmErrEncode. It
// never returns, so callers need no return after it.
[[noreturn]] void FailEncode(const std::string& statusText, const std::string& path)
{
    eDcmFileExcpt error(kDcmErrEncode, kDcmFileModuleDesc.Id, kDcmFileModuleDesc, statusText, "");
    error.AddDescription(kDcmErrEncode, kDcmFileModuleDesc.Id, kDcmFileModuleDesc, "Image encode error: %1%.", path);
    throw error;
}

// The file in explicit VR little endian with explicit lengths, recomputed
// group lengths and no trailing padding; the meta information is the one
// built beforehand, not replaced by the library's defaults.
std::string EncodeFile(DcmFileFormat& file, OFCondition& status)
{
    std::string content;
    // The buffer holds 1 MiB, so a file of 2.5 MiB takes at least three rounds of the loop below.
    std::vector<char> buffer(1 << 20);
    DcmOutputBufferStream stream(buffer.data(), buffer.size());
    // transferInit resets the write state of the objects. It has to run once, before the first
    // write, because each further write continues from that state.
    file.transferInit();
    do {
        status = file.write(stream, EXS_LittleEndianExplicit, EET_ExplicitLength, nullptr, EGL_recalcGL,
                            EPD_withoutPadding, 0, 0, 0, EWM_dontUpdateMeta);
        // EC_StreamNotifyClient means that the buffer is full, not that the write failed. The
        // bytes are appended before the next write because flushBuffer hands out a pointer into
        // the buffer, which is then filled again. An error ends the loop too and leaves content
        // incomplete, so the caller has to look at status first.
        void* data = nullptr;
        offile_off_t length = 0;
        stream.flushBuffer(data, length);
        content.append(static_cast<const char*>(data), static_cast<std::size_t>(length));
    } while (status == EC_StreamNotifyClient);
    file.transferEnd();
    return content;
}

// Puts the image XML (without saved_frames and dicom_data) into this
// edition's private element of the working item; the other edition's block
// goes, and the patient GUID it held (element 01) moves into this edition's
// block, so that no element of the block is left without its creator.
void EmbedImageXml(const tDicomNodePtr& item, CImage* image)
{
    // All three nodes are looked up, and the GUID text copied, before the first removal changes
    // the item.
    const std::string other = GetOtherPrivateCreatorCode();
    tDicomNodePtr otherElement = FindPrivateDicomTag(item, 0x000D, 0x00, other);
    tDicomNodePtr otherGuid = FindPrivateDicomTag(item, 0x000D, 0x01, other);
    tDicomNodePtr otherCreator = FindPrivateCreatorTag(item, 0x000D, other);
    const std::string carriedGuid = otherGuid.IsValid() ? otherGuid->GetValue() : std::string();
    if (otherElement.IsValid())
        item->RemoveNode(otherElement);
    if (otherGuid.IsValid())
        item->RemoveNode(otherGuid);
    if (otherCreator.IsValid())
        item->RemoveNode(otherCreator);

    const std::string own = GetOwnPrivateCreatorCode();
    if (!GetOrAddPrivateCreatorTag(item, 0x000D, own).IsValid())
        return;
    // A GUID already in this edition's block wins; the carried one only fills a gap.
    if (!carriedGuid.empty() && !FindPrivateDicomTag(item, 0x000D, 0x01, own).IsValid()) {
        tDicomNodePtr guid = GetOrAddPrivateDicomTag(item, 0x000D, 0x01, own);
        guid->SetCDataText(carriedGuid);
        guid->AttributeValueRef("vr") = "LO";
        guid->SetModified(true);
    }
    tDicomNodePtr element = GetOrAddPrivateDicomTag(item, 0x000D, 0x00, own);
    // A copy is edited, so the image's own XML keeps these nodes. dicom_data goes because
    // WriteWithLibrary takes the data set from there, and embedding it would store it twice.
    tDicomNodePtr xml(new CXmlTreeNode(*image->GetInfoForSave()));
    RemoveAttributeChild(GetOrAddElementChild(xml, "general"), "saved_frames");
    RemoveChildBySpecifier(xml, "dicom_data", 0);
    const std::string text = xml->GetXml();
    std::string hex;
    DicomBytesToHex(reinterpret_cast<const std::uint8_t*>(text.data()), hex, static_cast<int>(text.size()));
    element->SetCDataText(hex);
    element->AttributeValueRef("vr") = "OB";
    element->SetModified(true);
}

void WriteWithLibrary(const std::string& path, CImage* image)
{
    if (!dcmDataDict.isDictionaryLoaded())
        ThrowDicomFileError(kDcmErrNoDictionary, "Trying to save %1%. Could not load dictionary.", path);
    CSafePtr<CXmlTreeNode>::const_ptr dicomData;
    CSafePtr<CXmlTreeNode>::const_ptr source;
    // A null image, or one without info, leaves source invalid and ends in the kDcmErrNoDicomInfo
    // error.
    if (image && image->info.IsValid())
        dicomData = image->info->GetChildConst("dicom_data", 0);
    if (dicomData.IsValid())
        source = dicomData->GetChildConst("dicom_item", 0);
    if (!source.IsValid())
        ThrowDicomFileError(kDcmErrNoDicomInfo, "Error trying to save %1%. Image doesn't contain dicom info.", path);

    tDicomNodePtr item(new CXmlTreeNode(*source));
    EmbedImageXml(item, image);

    CSafePtr<DcmFileFormat> file;
    CSafePtr<DcmStack> metaStack;
    CSafePtr<DcmStack> dataStack;
    if (!DicomXmlToDataset(item, &file, &metaStack, &dataStack, image, CSafePtr<DcmStack>(), CSafePtr<DcmStack>()))
        ThrowDicomFileError(kDcmErrXmlToTags, "Xml could not be converted to tags: %1%", path);
    if (!file.IsValid())
        return;
    // The XML holds UTF-8: the file holds what it declares.
    std::string charsetError;
    if (!EncodeDicomTexts(*file->getDataset(), &charsetError))
        FailEncode(charsetError, path);

    // The syntax named here has to stay the one EncodeFile writes, or readers would parse the data
    // set by the wrong rules.
    OFCondition status = CompleteDicomMetaInfo(*file, UID_LittleEndianExplicitTransferSyntax);
    std::string content;
    if (status.good())
        content = EncodeFile(*file, status);
    if (status.bad())
        FailEncode(status.text(), path);
    // Nothing has been written to path so far, so a failure in an earlier step leaves an existing
    // file as it was.
    try {
        SaveFileAtomically(path, content);
    } catch (const eExcptAnyWithDescStack& e) {
        FailEncode(e.GetMessage(), path);
    }
}

}  // namespace

void SaveDicomImage(const char* fileName, CImage* image, const char* /*params*/)
{
    const std::string path = fileName ? fileName : "";
    const std::string converter = DicomConverterProgramPath();
    if (UseConverterForSave(image, converter)) {
        std::string folder;
        if (image->SaveAsRawImageDirectory(folder, false)) {
            int result = kDicomConverterAbnormal;
            try {
                result = RunDicomConverter(folder.c_str(), path.c_str(), converter);
            } catch (...) {
                // An exception counts as a refusal, so the library route still gets its turn.
                result = kDicomConverterDeclined;
            }
            if (result == kDicomConverterDone)
                return;
            // A failed conversion must not pass for a written file.
            if (result != kDicomConverterDeclined)
                throw eDcmFileExcpt(kErrorUnexpected, 0, kDcmFileModuleDesc, kUnexpectedWrite, path);
        }
    }
    // The two known types keep their own type and text; anything else leaves as kErrorUnexpected
    // with the path.
    try {
        WriteWithLibrary(path, image);
    } catch (const eFileAccessExcpt& e) {
        throw eFileAccessExcpt(e);
    } catch (const eDcmFileExcpt& e) {
        throw eDcmFileExcpt(e);
    } catch (...) {
        throw eDcmFileExcpt(kErrorUnexpected, 0, kDcmFileModuleDesc, kUnexpectedWrite, path);
    }
}
