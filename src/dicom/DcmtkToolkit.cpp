// The toolkit entry points over DCMTK's data sets. A message is a DcmDataset,
// an item a DcmItem; both are addressed by ids handed out here. Items opened
// on their own belong to this object until they are appended to a sequence;
// items read from a sequence get an id that lives as long as their message.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcdicent.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcvrat.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "image/dicom/DcmLengthCheck.h"
#include "dicom/DicomToolkit.h"
#include "image/dicom/DicomCharacterSet.h"
#include "image/dicom/DicomLibraryCall.h"

namespace platform {

// Implements the toolkit interface on DCMTK by translating ids, packed 32-bit tags, VR codes and
// status codes into DCMTK objects and back. A call finds its node by id, then the element by tag,
// and ends in one of a few private workers for reading, writing or serialising; the private
// attribute calls first turn creator, group and element byte into a plain tag. Each node remembers
// the root of its tree, so that freeing or emptying a message also drops the ids of the items
// inside it. Repeated reads share a value position per node and tag: a first-value call resets it
// and a next-value call moves on. Whole messages pass through memory, and the stream callbacks see
// them in pieces.
void RouteDcmtkLogToTrace();

namespace {

// Size of the pieces handed to the receivers, and of the buffer through which a message is
// written.
constexpr std::size_t kChunkSize = 65536;

// The group sits in the upper 16 bits and the element in the lower: 0x00100020 becomes
// (0010,0020). Packed is the inverse.
DcmTagKey Key(std::uint32_t tag)
{
    return DcmTagKey(static_cast<Uint16>(tag >> 16), static_cast<Uint16>(tag & 0xFFFF));
}

std::uint32_t Packed(const DcmTagKey& key)
{
    return static_cast<std::uint32_t>(key.getGroup()) << 16 | key.getElement();
}

// A VR that the dictionary leaves open gets the form this toolkit writes.
DcmEVR ConcreteVR(DcmEVR vr)
{
    // These codes stand for a choice between several VRs and cannot be written as they are. A
    // value that could be US or SS, for instance, is treated as US.
    switch (vr) {
    case EVR_xs:
        return EVR_US;
    case EVR_ox:
    case EVR_lt:
    case EVR_px:
        return EVR_OW;
    case EVR_up:
        return EVR_UL;
    default:
        return vr;
    }
}

DcmEVR ElementVR(DcmElement* element)
{
    // DCMTK's own object may still report an open VR although the tag already holds the one that
    // was read or set. So the tag is asked first, and ConcreteVR decides only what remains open
    // after that.
    DcmEVR vr = element->getVR();
    if (vr == EVR_ox || vr == EVR_px || vr == EVR_xs || vr == EVR_lt || vr == EVR_up)
        vr = element->getTag().getEVR();
    return ConcreteVR(vr);
}

int ToolkitCode(DcmEVR vr)
{
    // The different forms of unknown share the one code for UN, so their internal names do not
    // reach the lookup by name.
    if (vr == EVR_UN || vr == EVR_UNKNOWN || vr == EVR_UNKNOWN2B)
        return kToolkitVR_UN;
    return ToolkitVRFromName(DcmVR(vr).getVRName());
}

DcmEVR DcmtkVR(int code)
{
    std::string name = ToolkitVRToName(code);
    DcmVR vr(name.c_str());
    return vr.getEVR();
}

// Maps the toolkit's syntax codes to DCMTK's. Codes without a mapping, such as 103, give
// EXS_Unknown, which the callers turn into kToolkitInvalidDataType.
E_TransferSyntax XferFromCode(int code)
{
    switch (code) {
    case 100:
        return EXS_LittleEndianImplicit;
    case 101:
        return EXS_LittleEndianExplicit;
    case 102:
        return EXS_BigEndianExplicit;
    case 104:
        return EXS_RLELossless;
    default:
        break;
    }
    if (code >= 105 && code <= 121) {
        // The codes from 105 to 121 run parallel to the last UID component, which starts at 50:
        // 105 gives 1.2.840.10008.1.2.4.50 and 107 gives 1.2.840.10008.1.2.4.52. A UID that DCMTK
        // does not know comes back as EXS_Unknown.
        std::string uid = "1.2.840.10008.1.2.4." + std::to_string(50 + code - 105);
        return DcmXfer(uid.c_str()).getXfer();
    }
    return EXS_Unknown;
}

// These VRs are refused by the string calls, and SetValueFromFunction accepts no others.
bool IsBinary(DcmEVR vr)
{
    return vr == EVR_OB || vr == EVR_OW || vr == EVR_UN || vr == EVR_OF || vr == EVR_OD || vr == EVR_OL;
}

// Keeps a forest of trees whose roots are messages and separately opened items. The owned nodes
// are exactly the roots; other nodes point to items that belong to a DCMTK sequence. Changes to
// ids, ownership and roots must keep m_Nodes, m_Ids and m_Rooted in step.
class DcmtkToolkit : public DicomToolkit {
public:
    ~DcmtkToolkit() override
    {
        // Only the roots are deleted. The other items are freed by the tree they live in, and
        // deleting them here as well would free them twice.
        for (auto& [id, node] : m_Nodes)
            if (node.owned)
                delete node.item;
    }

    int LibraryInitialization() override
    {
        if (m_Initialized)
            return kToolkitAlreadyInitialized;
        RouteDcmtkLogToTrace();
        ApplyToolkitRuntimeSettings();
        // AddStandardAttribute and GetTagInfo take their answers from the data dictionary, so the
        // toolkit refuses to start without one. The flag is set after this check, which lets a
        // failed initialisation be tried again.
        if (!dcmDataDict.isDictionaryLoaded())
            return kToolkitSystemError;
        m_Initialized = true;
        return kToolkitNormal;
    }

    // Messages stay open: they belong to their streams, not to the
    // initialisation.
    int LibraryRelease() override
    {
        m_Initialized = false;
        return kToolkitNormal;
    }

    // The name and number given by the caller are ignored: the new message starts empty, without
    // required attributes filled in.
    int OpenMessage(int& id, const std::string&, std::uint16_t) override { return OpenEmptyMessage(id); }

    int OpenEmptyMessage(int& id) override
    {
        // Ids count upwards and are not handed out again, so the id of a freed message does not
        // come to mean a later one. A message is the root of its own tree, hence root equals its
        // id.
        int newId = m_NextId++;
        TNode node;
        node.item = new DcmDataset();
        node.owned = true;
        node.root = newId;
        node.isMessage = true;
        AddNode(newId, std::move(node));
        id = newId;
        return kToolkitNormal;
    }

    int FreeMessage(int& id) override
    {
        TNode* node = Find(id);
        if (!node || !node->isMessage)
            return kToolkitInvalidMessageId;
        DropRooted(id);
        return kToolkitNormal;
    }

    int EmptyMessage(int id) override
    {
        TNode* node = Find(id);
        if (!node || !node->isMessage)
            return kToolkitInvalidMessageId;
        // Must come before clear(), which frees the items that these ids point to. The walk
        // position, value positions and item lists are reset afterwards because they describe the
        // old content.
        DropChildren(id);
        node->item->clear();
        node->walkPos = 0;
        node->nextValue.clear();
        node->sequenceItems.clear();
        return kToolkitNormal;
    }

    int OpenItem(int& itemId, const std::string&) override
    {
        // Until it is appended, the item is the root of a tree of its own and is addressed like a
        // message, except where a call asks for isMessage.
        int newId = m_NextId++;
        TNode node;
        node.item = new DcmItem();
        node.owned = true;
        node.root = newId;
        AddNode(newId, std::move(node));
        itemId = newId;
        return kToolkitNormal;
    }

    int FreeItem(int& itemId) override
    {
        TNode* node = Find(itemId);
        if (!node || node->isMessage)
            return kToolkitInvalidMessageId;
        // An item inside a sequence is freed with its tree; only one that is still on its own can
        // be freed by id.
        if (!node->owned)
            return kToolkitCallbackBadParameter;
        DropRooted(itemId);
        return kToolkitNormal;
    }

    int AddStandardAttribute(int id, std::uint32_t tag) override
    {
        TNode* node = Find(id);
        if (!node)
            return kToolkitInvalidMessageId;
        // Building the tag from the key alone makes DCMTK look up the VR in its dictionary. A tag
        // without a known VR is refused here; AddNonstandardAttribute takes the VR from the caller
        // instead.
        DcmTag dcmTag(Key(tag));
        if (dcmTag.getEVR() == EVR_UNKNOWN || dcmTag.getEVR() == EVR_UN)
            return kToolkitInvalidTag;
        return Insert(*node, Key(tag), ConcreteVR(dcmTag.getEVR()), "");
    }

    int AddNonstandardAttribute(int id, std::uint32_t tag, int vr) override
    {
        TNode* node = Find(id);
        if (!node)
            return kToolkitInvalidMessageId;
        return Insert(*node, Key(tag), DcmtkVR(vr), "");
    }

    int GetAttributeInfo(int id, std::uint32_t tag, int& vr, int& valueCount) override
    {
        DcmElement* element = nullptr;
        int status = Element(id, Key(tag), element);
        if (status != kToolkitNormal)
            return status;
        Describe(element, vr, valueCount);
        return kToolkitNormal;
    }

    int GetFirstAttribute(int id, std::uint32_t& tag, int& vr, int& valueCount) override
    {
        TNode* node = Find(id);
        if (!node)
            return kToolkitInvalidMessageId;
        // The walk restarts with each call. An empty data set gets its own status, whereas running
        // past the last attribute later gives kToolkitEndOfAttributes.
        node->walkPos = 0;
        if (node->item->card() == 0)
            return kToolkitEmptyMessage;
        return NextAttribute(*node, tag, vr, valueCount);
    }

    int GetNextAttribute(int id, std::uint32_t& tag, int& vr, int& valueCount) override
    {
        TNode* node = Find(id);
        if (!node)
            return kToolkitInvalidMessageId;
        return NextAttribute(*node, tag, vr, valueCount);
    }

    int GetTagInfo(std::uint32_t tag, std::string& name) override
    {
        // The entry belongs to the dictionary, so its name is copied while the read lock is held.
        // After the unlock the pointer is only tested for null.
        const DcmDataDictionary& dict = dcmDataDict.rdlock();
        const DcmDictEntry* entry = dict.findEntry(Key(tag), nullptr);
        if (entry)
            name = entry->getTagName() ? entry->getTagName() : "";
        dcmDataDict.rdunlock();
        return entry ? kToolkitNormal : kToolkitInvalidTag;
    }

    // Applies to sequences only: the number returned is the id of an item, which can then be
    // passed to the other calls.
    int GetValueToInt(int id, std::uint32_t tag, int& value) override { return ItemValue(id, Key(tag), false, value); }
    int GetNextValueToInt(int id, std::uint32_t tag, int& value) override
    {
        return ItemValue(id, Key(tag), true, value);
    }
    int GetValueToULongInt(int id, std::uint32_t tag, std::uint32_t& value) override
    {
        return ULongValue(id, Key(tag), false, value);
    }
    int GetNextValueToULongInt(int id, std::uint32_t tag, std::uint32_t& value) override
    {
        return ULongValue(id, Key(tag), true, value);
    }
    int GetValueToString(int id, std::uint32_t tag, std::size_t bufferSize, std::string& value) override
    {
        return StringValue(id, Key(tag), false, bufferSize, value);
    }
    int GetNextValueToString(int id, std::uint32_t tag, std::size_t bufferSize, std::string& value) override
    {
        return StringValue(id, Key(tag), true, bufferSize, value);
    }

    int GetValueToBuffer(int id, std::uint32_t tag, std::size_t bufferSize, std::string& bytes) override
    {
        DcmElement* element = nullptr;
        int status = Element(id, Key(tag), element);
        if (status != kToolkitNormal)
            return status;
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        // An element of length 0 gives an empty buffer and a normal status, unlike
        // GetValueToFunction, which reports it as kToolkitEmptyValue.
        status = RawBytes(element, data, size);
        if (status != kToolkitNormal)
            return status;
        if (size > bufferSize)
            return kToolkitBufferTooSmall;
        bytes.assign(reinterpret_cast<const char*>(data), size);
        return kToolkitNormal;
    }

    int GetValueToFunction(int id, std::uint32_t tag, const ToolkitValueReceiver& receiver) override
    {
        DcmElement* element = nullptr;
        int status = Element(id, Key(tag), element);
        if (status != kToolkitNormal)
            return status;
        return Deliver(element, receiver);
    }

    int SetValueFromULongInt(int id, std::uint32_t tag, std::uint32_t value) override
    {
        return PutULong(id, Key(tag), false, value);
    }
    int SetValueFromString(int id, std::uint32_t tag, const std::string& value) override
    {
        return PutString(id, Key(tag), false, value);
    }
    int SetValueFromFunction(int id, std::uint32_t tag, const ToolkitValueSupplier& supplier) override
    {
        return PutBytes(id, Key(tag), supplier);
    }
    int SetNextValueFromULongInt(int id, std::uint32_t tag, std::uint32_t value) override
    {
        return PutULong(id, Key(tag), true, value);
    }
    int SetNextValueFromString(int id, std::uint32_t tag, const std::string& value) override
    {
        return PutString(id, Key(tag), true, value);
    }

    // Appends a separately opened item to a sequence, adding the sequence first when the
    // dictionary knows the tag. On success the ownership of the item passes to the sequence; its
    // id stays usable but can no longer be given to FreeItem.
    int SetNextValueFromInt(int id, std::uint32_t tag, int itemId) override
    {
        TNode* node = Find(id);
        if (!node)
            return kToolkitInvalidMessageId;
        TNode* itemNode = Find(itemId);
        // The item must still be on its own, and it must not be the root of the tree it is to
        // join: appending it there would make the tree contain itself.
        if (!itemNode || itemNode->isMessage || !itemNode->owned || itemId == node->root)
            return kToolkitCallbackBadParameter;
        DcmElement* element = nullptr;
        if (node->item->findAndGetElement(Key(tag), element, OFFalse).bad() || !element) {
            int status = AddStandardAttribute(id, tag);
            if (status != kToolkitNormal)
                return status;
            node->item->findAndGetElement(Key(tag), element, OFFalse);
        }
        if (!element || element->ident() != EVR_SQ)
            return kToolkitInvalidDataType;
        auto* sequence = static_cast<DcmSequenceOfItems*>(element);
        // The ownership flag is changed only after a successful append. On failure the item stays
        // with this object and is still deleted by FreeItem or the destructor.
        if (sequence->append(itemNode->item).bad())
            return kToolkitSystemError;
        itemNode->owned = false;
        // The ids of the item's tree now belong to the tree it joined: only
        // those are visited, so that appending item after item stays linear.
        Reroot(itemId, node->root);
        return kToolkitNormal;
    }

    int AddPrivateBlock(int id, const std::string& creator, std::uint16_t group) override
    {
        TNode* node = Find(id);
        if (!node)
            return kToolkitInvalidMessageId;
        // Private attributes need an odd group, and the odd groups up to 7 are excluded.
        if ((group & 1) == 0 || group <= 7)
            return kToolkitInvalidPrivateGroup;
        if (creator.empty())
            return kToolkitNullParameter;
        // A creator that already has a block keeps it, so calling this repeatedly does not use up
        // further blocks.
        if (FindBlock(node->item, creator, group) != 0)
            return kToolkitNormal;
        // Takes the lowest free creator element. With (0029,0010) occupied the creator goes to
        // (0029,0011) and its attributes then lie in (0029,1100) to (0029,11FF). A group has 240
        // such places, from 0x10 to 0xFF.
        for (unsigned block = 0x10; block <= 0xFF; ++block) {
            DcmTagKey key(group, static_cast<Uint16>(block));
            if (!node->item->tagExists(key))
                return Insert(*node, key, EVR_LO, creator);
        }
        return kToolkitTooManyBlocks;
    }

    int AddPrivateAttribute(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                            int vr) override
    {
        TNode* node = Find(id);
        if (!node)
            return kToolkitInvalidMessageId;
        if ((group & 1) == 0 || group <= 7)
            return kToolkitInvalidPrivateGroup;
        unsigned block = FindBlock(node->item, creator, group);
        if (block == 0)
            return kToolkitUnknownPrivateBlock;
        // The block forms the high byte of the element number: block 0x10 and element 0x05 give
        // 0x1005. The block must have been reserved with AddPrivateBlock before.
        DcmTagKey key(group, static_cast<Uint16>(block << 8 | element));
        return Insert(*node, key, DcmtkVR(vr), "", creator);
    }

    // Like the other private value calls, this finds the creator's block on each call and hands
    // the resulting plain tag to the standard call. The value positions are therefore shared with
    // calls that use that tag directly.
    int GetPrivateValueToULongInt(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                                  std::uint32_t& value) override
    {
        std::uint32_t tag = 0;
        int status = PrivateTag(id, creator, group, element, tag);
        return status == kToolkitNormal ? GetValueToULongInt(id, tag, value) : status;
    }
    int GetNextPrivateValueToULongInt(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                                      std::uint32_t& value) override
    {
        std::uint32_t tag = 0;
        int status = PrivateTag(id, creator, group, element, tag);
        return status == kToolkitNormal ? GetNextValueToULongInt(id, tag, value) : status;
    }
    int GetPrivateValueToString(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                                std::size_t bufferSize, std::string& value) override
    {
        std::uint32_t tag = 0;
        int status = PrivateTag(id, creator, group, element, tag);
        return status == kToolkitNormal ? GetValueToString(id, tag, bufferSize, value) : status;
    }
    int GetNextPrivateValueToString(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                                    std::size_t bufferSize, std::string& value) override
    {
        std::uint32_t tag = 0;
        int status = PrivateTag(id, creator, group, element, tag);
        return status == kToolkitNormal ? GetNextValueToString(id, tag, bufferSize, value) : status;
    }
    int GetPrivateValueToFunction(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                                  const ToolkitValueReceiver& receiver) override
    {
        std::uint32_t tag = 0;
        int status = PrivateTag(id, creator, group, element, tag);
        return status == kToolkitNormal ? GetValueToFunction(id, tag, receiver) : status;
    }
    // Writing does not reserve a block, so an unknown creator is an error. The attribute itself
    // should have been added with AddPrivateAttribute: a missing one is added only if the
    // dictionary knows its tag without the creator.
    int SetPrivateValueFromULongInt(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                                    std::uint32_t value) override
    {
        std::uint32_t tag = 0;
        int status = PrivateTag(id, creator, group, element, tag);
        return status == kToolkitNormal ? SetValueFromULongInt(id, tag, value) : status;
    }
    int SetPrivateValueFromString(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                                  const std::string& value) override
    {
        std::uint32_t tag = 0;
        int status = PrivateTag(id, creator, group, element, tag);
        return status == kToolkitNormal ? SetValueFromString(id, tag, value) : status;
    }
    int SetPrivateValueFromFunction(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                                    const ToolkitValueSupplier& supplier) override
    {
        std::uint32_t tag = 0;
        int status = PrivateTag(id, creator, group, element, tag);
        return status == kToolkitNormal ? SetValueFromFunction(id, tag, supplier) : status;
    }
    int SetNextPrivateValueFromULongInt(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                                        std::uint32_t value) override
    {
        std::uint32_t tag = 0;
        int status = PrivateTag(id, creator, group, element, tag);
        return status == kToolkitNormal ? SetNextValueFromULongInt(id, tag, value) : status;
    }
    int SetNextPrivateValueFromString(int id, const std::string& creator, std::uint16_t group, std::uint8_t element,
                                      const std::string& value) override
    {
        std::uint32_t tag = 0;
        int status = PrivateTag(id, creator, group, element, tag);
        return status == kToolkitNormal ? SetNextValueFromString(id, tag, value) : status;
    }

    int GetStreamLength(int id, std::uint32_t, std::uint32_t, std::uint32_t& length, int syntaxCode) override
    {
        // The length is found by writing the whole message to memory, so it costs as much as
        // MessageToStream. It must fit into 32 bits, and length is left unchanged on failure.
        std::vector<std::uint8_t> bytes;
        int status = Serialize(id, syntaxCode, bytes);
        if (status == kToolkitNormal) {
            if (bytes.size() > 0xFFFFFFFFu)
                return kToolkitValueOutOfRange;
            length = static_cast<std::uint32_t>(bytes.size());
        }
        return status;
    }

    int MessageToStream(int id, std::uint32_t, std::uint32_t, int syntaxCode,
                        const ToolkitStreamReceiver& receiver) override
    {
        if (!receiver)
            return kToolkitNullParameter;
        std::vector<std::uint8_t> bytes;
        int status = Serialize(id, syntaxCode, bytes);
        if (status != kToolkitNormal)
            return status;
        std::size_t pos = 0;
        // The receiver is called at least once, so an empty message still arrives as one piece of
        // size 0 with the first flag set. 150000 bytes are delivered as 65536, 65536 and 18928.
        do {
            std::size_t n = std::min(kChunkSize, bytes.size() - pos);
            if (receiver(bytes.data() + pos, n, pos == 0) != kToolkitNormal)
                return kToolkitCallbackError;
            pos += n;
        } while (pos < bytes.size());
        return kToolkitNormal;
    }

    int StreamToMessage(int id, std::uint32_t, std::uint32_t, int syntaxCode, std::uint32_t& errorTag,
                        const ToolkitStreamSupplier& supplier) override
    {
        TNode* node = Find(id);
        if (!node || !node->isMessage)
            return kToolkitInvalidMessageId;
        if (!supplier)
            return kToolkitNullParameter;
        // An unusable syntax is refused before the supplier is asked for any data.
        E_TransferSyntax xfer = XferFromCode(syntaxCode);
        if (xfer == EXS_Unknown)
            return kToolkitInvalidDataType;
        std::vector<std::uint8_t> bytes;
        bool first = true;
        // Collects all pieces before the message is touched, so a failing supplier leaves the old
        // content in place. A piece of size 0 is accepted only together with the last flag;
        // otherwise a supplier that has nothing to give would keep this loop running forever.
        for (;;) {
            const std::uint8_t* data = nullptr;
            std::size_t size = 0;
            bool last = false;
            if (supplier(first, data, size, last) != kToolkitNormal)
                return kToolkitCallbackError;
            first = false;
            if (size > 0) {
                if (!data)
                    return kToolkitCallbackBadParameter;
                bytes.insert(bytes.end(), data, data + size);
            }
            if (last)
                break;
            if (size == 0)
                return kToolkitCallbackBadParameter;
        }
        // From here on the old content is given up, even if reading fails. The ids of its items go
        // first, because clear() frees the items.
        DropChildren(id);
        auto* dataset = static_cast<DcmDataset*>(node->item);
        dataset->clear();
        node->walkPos = 0;
        node->nextValue.clear();
        node->sequenceItems.clear();
        if (bytes.empty())
            return kToolkitNormal;
        // A declared length beyond the message's bytes would make the library
        // reserve that much memory before it finds the message short.
        const DcmXfer syntax(xfer);
        if (!DeclaredDicomLengthsFit(bytes.data(), bytes.size(), syntax.isExplicitVR(),
                                     syntax.getByteOrder() == EBO_BigEndian)) {
            errorTag = 0;
            return kToolkitInvalidDataType;
        }
        DcmInputBufferStream in;
        in.setBuffer(bytes.data(), static_cast<offile_off_t>(bytes.size()));
        // Tells DCMTK that no further bytes will follow, so a data set that breaks off is reported
        // as an error and not as a wait for more input.
        in.setEos();
        dataset->transferInit();
        OFCondition cond = GuardedDicomCall([&] { return dataset->read(in, xfer, EGL_noChange, DCM_MaxReadLength); });
        dataset->transferEnd();
        // Bytes left over after a successful read also count as a failure. The message is then
        // emptied, so that no partly read content remains.
        if (cond.bad() || in.avail() != 0) {
            errorTag = 0;
            dataset->clear();
            return kToolkitInvalidDataType;
        }
        return kToolkitNormal;
    }

    int EncodeMessageTexts(int id) override
    {
        TNode* node = Find(id);
        if (!node || !node->isMessage)
            return kToolkitInvalidMessageId;
        // The work is done in place on the whole message, which is why an item id is refused.
        return EncodeDicomTexts(*node->item) ? kToolkitNormal : kToolkitInvalidCharacters;
    }

private:
    // What is known about one id. The walk position and the value positions belong to the id, so
    // walks through different items do not disturb each other.
    struct TNode {
        DcmItem* item = nullptr;
        bool owned = false;
        bool isMessage = false;
        int root = 0;
        unsigned long walkPos = 0;
        // The position of the next value to read, by packed tag. A tag that has not been read yet
        // starts at 0.
        std::map<std::uint32_t, unsigned long> nextValue;
        // The items of the sequences read item by item, in order: the
        // library finds an item by its number from the first one on.
        struct TItems {
            DcmSequenceOfItems* sequence = nullptr;
            std::vector<DcmItem*> items;
        };
        std::map<std::uint32_t, TItems> sequenceItems;
    };

    // The ids whose items live in the tree of each root id (the root among them).
    std::map<int, std::vector<int>> m_Rooted;

    // Enters the node in all three tables. The root is saved beforehand because the node is moved
    // away before m_Rooted is filled.
    void AddNode(int newId, TNode node)
    {
        const int root = node.root;
        m_Ids[node.item] = newId;
        m_Nodes.emplace(newId, std::move(node));
        m_Rooted[root].push_back(newId);
    }

    void Reroot(int oldRoot, int newRoot)
    {
        if (oldRoot == newRoot)
            return;
        auto moved = m_Rooted.find(oldRoot);
        if (moved == m_Rooted.end())
            return;
        // Creating the entry for newRoot does not disturb the iterator to the old one, as std::map
        // keeps its iterators valid on insertion.
        std::vector<int>& target = m_Rooted[newRoot];
        for (int id : moved->second) {
            auto it = m_Nodes.find(id);
            // The list may name an id that has been dropped or moved meanwhile; comparing the root
            // keeps it from being taken over by mistake.
            if (it != m_Nodes.end() && it->second.root == oldRoot) {
                it->second.root = newRoot;
                target.push_back(id);
            }
        }
        m_Rooted.erase(oldRoot);
    }

    // The item at POS of the sequence, through the node's list of its items.
    DcmItem* SequenceItem(TNode& node, const DcmTagKey& key, DcmSequenceOfItems& sequence, unsigned long pos)
    {
        // Without this list, reading n items in turn would make the library count from the first
        // one each time, about n * n / 2 steps. The list is rebuilt when the tag has another
        // sequence object or the number of items has changed, for example after an append.
        TNode::TItems& known = node.sequenceItems[Packed(key)];
        if (known.sequence != &sequence || known.items.size() != sequence.card()) {
            known.sequence = &sequence;
            known.items.clear();
            known.items.reserve(sequence.card());
            for (DcmObject* item = sequence.nextInContainer(nullptr); item; item = sequence.nextInContainer(item))
                known.items.push_back(static_cast<DcmItem*>(item));
            // If the walk does not yield as many items as the sequence reports, the list is not
            // trusted: it is marked for rebuilding and the library is asked directly.
            if (known.items.size() != sequence.card()) {
                known.sequence = nullptr;
                return sequence.getItem(pos);
            }
        }
        return pos < known.items.size() ? known.items[pos] : nullptr;
    }

    // Returns null for an unknown id. The pointer stays valid while other nodes are added or
    // removed, as std::map does not move its entries, and ends with its own id.
    TNode* Find(int id)
    {
        auto it = m_Nodes.find(id);
        return it == m_Nodes.end() ? nullptr : &it->second;
    }

    // Forgets every id whose item lives inside the tree of rootId (and
    // rootId itself), deleting what is owned.
    void DropRooted(int rootId)
    {
        auto rooted = m_Rooted.find(rootId);
        if (rooted == m_Rooted.end())
            return;
        for (int id : rooted->second) {
            auto it = m_Nodes.find(id);
            if (it == m_Nodes.end() || it->second.root != rootId)
                continue;
            // The entry by item pointer goes before the item is deleted. Otherwise a later item
            // that gets the same address would be found under the old id.
            m_Ids.erase(it->second.item);
            if (it->second.owned)
                delete it->second.item;
            m_Nodes.erase(it);
        }
        m_Rooted.erase(rooted);
    }

    // Forgets the ids of the items inside the tree of rootId, keeping rootId.
    void DropChildren(int rootId)
    {
        auto rooted = m_Rooted.find(rootId);
        if (rooted == m_Rooted.end())
            return;
        std::vector<int> kept;
        for (int id : rooted->second) {
            auto it = m_Nodes.find(id);
            if (it == m_Nodes.end() || it->second.root != rootId)
                continue;
            // The root stays known and keeps its item; only ids that point into its content are
            // dropped.
            if (it->first != rootId && !it->second.owned) {
                m_Ids.erase(it->second.item);
                m_Nodes.erase(it);
            } else {
                kept.push_back(id);
            }
        }
        rooted->second = std::move(kept);
    }

    int Insert(TNode& node, const DcmTagKey& key, DcmEVR vr, const std::string& value,
               const std::string& creator = std::string())
    {
        // An existing attribute is reported and not replaced. Changing a value is left to the set
        // calls.
        if (node.item->tagExists(key))
            return kToolkitAttributeExists;
        // A VR code that DCMTK cannot name is stored as UN.
        if (vr == EVR_UNKNOWN)
            vr = EVR_UN;
        DcmTag tag(key, DcmVR(vr));
        // The creator is attached to the tag so that DCMTK can identify the private attribute by
        // it.
        if (!creator.empty())
            tag.setPrivateCreator(creator.c_str());
        DcmElement* element = nullptr;
        if (DcmItem::newDicomElementWithVR(element, tag).bad() || !element)
            return kToolkitInvalidVR;
        if (!value.empty())
            element->putString(value.c_str());
        // On success the data set owns the element. On failure it is still ours and has to be
        // deleted here.
        if (node.item->insert(element).bad()) {
            delete element;
            return kToolkitSystemError;
        }
        return kToolkitNormal;
    }

    // Searches only the item itself and not the sequences below it. The element still belongs to
    // the item and must not be deleted by the caller.
    int Element(int id, const DcmTagKey& key, DcmElement*& element)
    {
        TNode* node = Find(id);
        if (!node)
            return kToolkitInvalidMessageId;
        element = nullptr;
        if (node->item->findAndGetElement(key, element, OFFalse).bad() || !element)
            return kToolkitInvalidTag;
        return kToolkitNormal;
    }

    static void Describe(DcmElement* element, int& vr, int& valueCount)
    {
        vr = ToolkitCode(ElementVR(element));
        // For a sequence the count is the number of items. For other elements the length is
        // checked first, since DCMTK gives a multiplicity of 1 for types such as OB even when they
        // are empty.
        if (element->ident() == EVR_SQ)
            valueCount = static_cast<int>(static_cast<DcmSequenceOfItems*>(element)->card());
        else
            valueCount = element->getLength() == 0 ? 0 : static_cast<int>(element->getVM());
    }

    int NextAttribute(TNode& node, std::uint32_t& tag, int& vr, int& valueCount)
    {
        if (node.walkPos >= node.item->card())
            return kToolkitEndOfAttributes;
        // The walk counts positions and keeps no element pointer. Attributes inserted before the
        // current position shift the others, so a walk should be started again after such a
        // change.
        DcmElement* element = node.item->getElement(node.walkPos++);
        if (!element)
            return kToolkitEndOfAttributes;
        tag = Packed(element->getTag());
        Describe(element, vr, valueCount);
        return kToolkitNormal;
    }

    // The value position of an attribute: 0 for a first read, else the next.
    unsigned long Position(int id, const DcmTagKey& key, bool next)
    {
        TNode* node = Find(id);
        // The id must exist, which the callers ensure by calling Element first. A first read
        // returns 0 and leaves 1, the following next read returns 1 and leaves 2. A next read
        // without a first one starts at 0. The position moves on even if the value then cannot be
        // delivered.
        unsigned long& pos = node->nextValue[Packed(key)];
        if (!next)
            pos = 0;
        return pos++;
    }

    // 4017 for an empty first value, 4063 past the last value.
    static int CheckPosition(DcmElement* element, unsigned long pos, unsigned long count)
    {
        // With three values the positions 0 to 2 are normal and 3 is past the end. An empty
        // element answers position 0 with the empty status and later ones with no more values, so
        // a reading loop ends in both cases.
        if (count == 0 || element->getLength() == 0)
            return pos == 0 ? kToolkitEmptyValue : kToolkitNoMoreValues;
        return pos < count ? kToolkitNormal : kToolkitNoMoreValues;
    }

    int ItemValue(int id, const DcmTagKey& key, bool next, int& value)
    {
        DcmElement* element = nullptr;
        int status = Element(id, key, element);
        if (status != kToolkitNormal)
            return status;
        if (element->ident() != EVR_SQ)
            return kToolkitInvalidDataType;
        auto* sequence = static_cast<DcmSequenceOfItems*>(element);
        unsigned long pos = Position(id, key, next);
        if (sequence->card() == 0)
            return pos == 0 ? kToolkitEmptyValue : kToolkitNoMoreValues;
        if (pos >= sequence->card())
            return kToolkitNoMoreValues;
        DcmItem* item = SequenceItem(*Find(id), key, *sequence, pos);
        if (!item)
            return kToolkitNoMoreValues;
        // An item keeps one id: reading it again, or reading back an item that was opened by id
        // and then appended, returns the number already known.
        auto known = m_Ids.find(item);
        if (known != m_Ids.end()) {
            value = known->second;
            return kToolkitNormal;
        }
        int newId = m_NextId++;
        TNode node;
        node.item = item;
        node.owned = false;
        // The new id joins the tree of the node it was read from, which may itself be a nested
        // item. Freeing the message at the top then drops this id too.
        node.root = Find(id)->root;
        AddNode(newId, std::move(node));
        value = newId;
        return kToolkitNormal;
    }

    int ULongValue(int id, const DcmTagKey& key, bool next, std::uint32_t& value)
    {
        DcmElement* element = nullptr;
        int status = Element(id, key, element);
        if (status != kToolkitNormal)
            return status;
        unsigned long pos = Position(id, key, next);
        DcmEVR vr = ElementVR(element);
        if (vr != EVR_AT && vr != EVR_UL && vr != EVR_US)
            return kToolkitInvalidDataType;
        status = CheckPosition(element, pos, element->getVM());
        if (status != kToolkitNormal)
            return status;
        // An attribute tag is returned packed, so (0010,0020) reads as 0x00100020. US values are
        // widened to 32 bits.
        if (vr == EVR_AT) {
            DcmTagKey tagValue;
            if (static_cast<DcmAttributeTag*>(element)->getTagVal(tagValue, pos).bad())
                return kToolkitInvalidDataType;
            value = Packed(tagValue);
        } else if (vr == EVR_UL) {
            Uint32 number = 0;
            if (element->getUint32(number, pos).bad())
                return kToolkitInvalidDataType;
            value = number;
        } else {
            Uint16 number = 0;
            if (element->getUint16(number, pos).bad())
                return kToolkitInvalidDataType;
            value = number;
        }
        return kToolkitNormal;
    }

    int StringValue(int id, const DcmTagKey& key, bool next, std::size_t bufferSize, std::string& value)
    {
        DcmElement* element = nullptr;
        int status = Element(id, key, element);
        if (status != kToolkitNormal)
            return status;
        unsigned long pos = Position(id, key, next);
        DcmEVR vr = ElementVR(element);
        // Sequences and binary VRs have no text form here. Numbers and attribute tags are accepted
        // and come out as DCMTK formats them.
        if (vr == EVR_SQ || IsBinary(vr))
            return kToolkitInvalidDataType;
        status = CheckPosition(element, pos, element->getVM());
        if (status != kToolkitNormal)
            return status;
        OFString text;
        if (element->getOFString(text, pos).bad())
            return kToolkitInvalidDataType;
        // The size includes room for a terminating zero: a text of 16 characters needs a buffer
        // size of 17.
        if (text.size() + 1 > bufferSize)
            return kToolkitBufferTooSmall;
        value.assign(text.c_str(), text.size());
        return kToolkitNormal;
    }

    static int RawBytes(DcmElement* element, const std::uint8_t*& data, std::size_t& size)
    {
        if (element->ident() == EVR_SQ)
            return kToolkitInvalidDataType;
        size = element->getLength();
        if (size == 0) {
            data = nullptr;
            return kToolkitNormal;
        }
        // DCMTK hands out OW values as 16-bit words and refuses them as bytes, so the two forms
        // need separate calls. The words are in the byte order of the machine. In both cases the
        // data still belongs to the element and holds only until it is changed or freed.
        if (ElementVR(element) == EVR_OW) {
            Uint16* words = nullptr;
            if (element->getUint16Array(words).bad() || !words)
                return kToolkitInvalidDataType;
            data = reinterpret_cast<const std::uint8_t*>(words);
            return kToolkitNormal;
        }
        Uint8* bytes = nullptr;
        if (element->getUint8Array(bytes).bad() || !bytes)
            return kToolkitInvalidDataType;
        data = bytes;
        return kToolkitNormal;
    }

    static int Deliver(DcmElement* element, const ToolkitValueReceiver& receiver)
    {
        if (!receiver)
            return kToolkitNullParameter;
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        int status = RawBytes(element, data, size);
        if (status != kToolkitNormal)
            return status;
        // The receiver is not called at all for an empty value.
        if (size == 0)
            return kToolkitEmptyValue;
        std::size_t pos = 0;
        while (pos < size) {
            std::size_t n = std::min(kChunkSize, size - pos);
            int answer = receiver(data + pos, n, pos == 0, pos + n == size);
            // Only the report of failed memory allocation keeps its own code; other refusals by
            // the receiver become kToolkitCallbackError, and the remaining pieces are not
            // delivered.
            if (answer != kToolkitNormal)
                return answer == kToolkitCannotAllocate ? answer : kToolkitCallbackError;
            pos += n;
        }
        return kToolkitNormal;
    }

    // The element to write; a missing attribute that the dictionary knows is
    // added first.
    int WritableElement(int id, const DcmTagKey& key, DcmElement*& element)
    {
        TNode* node = Find(id);
        if (!node)
            return kToolkitInvalidMessageId;
        element = nullptr;
        if (node->item->findAndGetElement(key, element, OFFalse).good() && element)
            return kToolkitNormal;
        // The dictionary determines the VR of an added element. For an unknown tag the caller gets
        // kToolkitInvalidTag and has to add the attribute with an explicit VR first.
        int status = AddStandardAttribute(id, Packed(key));
        if (status != kToolkitNormal)
            return status;
        node->item->findAndGetElement(key, element, OFFalse);
        return element ? kToolkitNormal : kToolkitSystemError;
    }

    int PutString(int id, const DcmTagKey& key, bool append, const std::string& value)
    {
        DcmElement* element = nullptr;
        int status = WritableElement(id, key, element);
        if (status != kToolkitNormal)
            return status;
        DcmEVR vr = ElementVR(element);
        if (vr == EVR_SQ || vr == EVR_AT || IsBinary(vr))
            return kToolkitIncompatibleVR;
        std::string text = value;
        // Values are joined by a backslash, the DICOM separator: "A" followed by "B" gives "A\B".
        // An empty element takes the value alone, which avoids an empty first value.
        if (append && element->getLength() > 0) {
            OFString existing;
            element->getOFStringArray(existing, OFFalse);
            text = std::string(existing.c_str(), existing.size()) + "\\" + value;
        }
        OFCondition cond = element->putString(text.c_str(), static_cast<Uint32>(text.size()));
        if (cond.bad())
            return kToolkitInvalidValueForVR;
        return kToolkitNormal;
    }

    int PutULong(int id, const DcmTagKey& key, bool append, std::uint32_t value)
    {
        DcmElement* element = nullptr;
        int status = WritableElement(id, key, element);
        if (status != kToolkitNormal)
            return status;
        DcmEVR vr = ElementVR(element);
        // The values are counted from 0, so with two values present the next one goes to position
        // 2. An empty element starts at 0.
        unsigned long pos = append && element->getLength() > 0 ? element->getVM() : 0;
        if (!append)
            element->clear();
        OFCondition cond;
        if (vr == EVR_AT)
            cond = static_cast<DcmAttributeTag*>(element)->putTagVal(
                DcmTagKey(static_cast<Uint16>(value >> 16), static_cast<Uint16>(value & 0xFFFF)), pos);
        else if (vr == EVR_UL)
            cond = element->putUint32(value, pos);
        else
            return kToolkitIncompatibleVR;
        return cond.good() ? kToolkitNormal : kToolkitInvalidValueForVR;
    }

    int PutBytes(int id, const DcmTagKey& key, const ToolkitValueSupplier& supplier)
    {
        if (!supplier)
            return kToolkitNullParameter;
        DcmElement* element = nullptr;
        int status = WritableElement(id, key, element);
        if (status != kToolkitNormal)
            return status;
        DcmEVR vr = ElementVR(element);
        if (!IsBinary(vr))
            return kToolkitIncompatibleVR;
        std::vector<std::uint8_t> bytes;
        bool first = true;
        // Follows the same protocol as StreamToMessage: the first flag is set once, an empty piece
        // must be the last one, and the element gets its new value only when all pieces have
        // arrived.
        for (;;) {
            const std::uint8_t* data = nullptr;
            std::size_t size = 0;
            bool last = false;
            if (supplier(first, data, size, last) != kToolkitNormal)
                return kToolkitCallbackError;
            first = false;
            if (size > 0) {
                if (!data)
                    return kToolkitCallbackBadParameter;
                bytes.insert(bytes.end(), data, data + size);
            }
            if (last)
                break;
            if (size == 0)
                return kToolkitCallbackBadParameter;
        }
        OFCondition cond;
        if (vr == EVR_OW) {
            // OW values consist of 16-bit words, so an odd number of bytes cannot be stored
            // without inventing one.
            if (bytes.size() % 2 != 0)
                return kToolkitCallbackUnevenSize;
            // The bytes are copied into real words, which gives them the alignment DCMTK expects.
            // Nothing is swapped: the supplier delivers them in the byte order of the machine, as
            // RawBytes returns them.
            std::vector<Uint16> words(bytes.size() / 2);
            if (!bytes.empty())  // an empty value has no buffer to copy from or to
                std::memcpy(words.data(), bytes.data(), bytes.size());
            cond = element->putUint16Array(words.data(), static_cast<unsigned long>(words.size()));
        } else {
            cond = element->putUint8Array(bytes.data(), static_cast<unsigned long>(bytes.size()));
        }
        return cond.good() ? kToolkitNormal : kToolkitSystemError;
    }

    // Returns the lowest block whose creator matches, or 0 for none, which cannot be confused with
    // a block as those start at 0x10. Spaces around the stored text are ignored, since DICOM pads
    // texts to even length; the creator passed in is compared as given.
    static unsigned FindBlock(DcmItem* item, const std::string& creator, std::uint16_t group)
    {
        if (creator.empty())
            return 0;
        for (unsigned block = 0x10; block <= 0xFF; ++block) {
            OFString text;
            if (item->findAndGetOFString(DcmTagKey(group, static_cast<Uint16>(block)), text).good()) {
                std::string value(text.c_str());
                while (!value.empty() && value.back() == ' ')
                    value.pop_back();
                while (!value.empty() && value.front() == ' ')
                    value.erase(value.begin());
                if (value == creator)
                    return block;
            }
        }
        return 0;
    }

    int PrivateTag(int id, const std::string& creator, std::uint16_t group, std::uint8_t element, std::uint32_t& tag)
    {
        TNode* node = Find(id);
        if (!node)
            return kToolkitInvalidMessageId;
        if ((group & 1) == 0)
            return kToolkitInvalidPrivateGroup;
        unsigned block = FindBlock(node->item, creator, group);
        if (block == 0)
            return kToolkitUnknownPrivateBlock;
        // Group 0x0029, block 0x11 and element 0x02 give 0x00291102. Whether that attribute exists
        // is left to the call that uses the tag.
        tag = static_cast<std::uint32_t>(group) << 16 | (block << 8 | element);
        return kToolkitNormal;
    }

    // The data set alone in the transfer syntax: the group 0002 attributes
    // the message keeps are taken out for the writing and put back.
    int Serialize(int id, int syntaxCode, std::vector<std::uint8_t>& bytes)
    {
        TNode* node = Find(id);
        if (!node || !node->isMessage)
            return kToolkitInvalidMessageId;
        E_TransferSyntax xfer = XferFromCode(syntaxCode);
        if (xfer == EXS_Unknown)
            return kToolkitInvalidDataType;
        auto* dataset = static_cast<DcmDataset*>(node->item);
        std::vector<DcmElement*> meta;
        // Runs from the last element to the first, so that removing one does not change the
        // positions still to be visited. The removed elements belong to this function until they
        // are inserted again.
        for (unsigned long i = dataset->card(); i-- > 0;) {
            DcmElement* element = dataset->getElement(i);
            if (element && element->getGTag() == 0x0002)
                meta.push_back(dataset->remove(i));
        }
        int status = kToolkitNormal;
        // DCMTK may be unable to write the data set in this syntax, for example when the pixel
        // data would first have to be converted. The status is only noted, because the elements
        // taken out still have to go back.
        if (!dataset->canWriteXfer(xfer)) {
            status = kToolkitInvalidDataType;
        } else {
            std::vector<char> buffer(kChunkSize);
            DcmOutputBufferStream out(buffer.data(), buffer.size());
            dataset->transferInit();
            OFCondition cond;
            do {
                // DCMTK stops with EC_StreamNotifyClient whenever the buffer is full and continues
                // at that point on the next call. The buffer is emptied after each call, the last
                // one included, so no bytes are lost. Any other status ends the loop and is
                // checked below.
                cond = dataset->write(out, xfer, EET_ExplicitLength, nullptr);
                void* chunk = nullptr;
                offile_off_t length = 0;
                out.flushBuffer(chunk, length);
                if (length > 0)
                    bytes.insert(bytes.end(), static_cast<std::uint8_t*>(chunk),
                                 static_cast<std::uint8_t*>(chunk) + length);
            } while (cond == EC_StreamNotifyClient);
            dataset->transferEnd();
            if (cond.bad())
                status = kToolkitSystemError;
        }
        // Runs on failure as well, so the message is complete again in either case. DCMTK inserts
        // by tag order, which restores the old positions and keeps a running attribute walk valid.
        for (DcmElement* element : meta)
            dataset->insert(element);
        return status;
    }

    // The nodes by id; an id that is missing here is invalid for the calls that take one.
    std::map<int, TNode> m_Nodes;
    // The reverse way from an item to its id, so that one item does not receive two ids.
    std::map<DcmItem*, int> m_Ids;
    int m_NextId = 1;
    bool m_Initialized = false;
};

}  // namespace

// Each toolkit has its own ids, so an id from one must not be passed to another. Destroying it
// deletes the messages and separate items still open.
std::unique_ptr<DicomToolkit> CreateDcmtkToolkit() { return std::make_unique<DcmtkToolkit>(); }

}  // namespace platform
