#include "dicomdir/DcmDirLinks.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

bool Fail(std::string* reason, const std::string& text)
{
    if (reason)
        *reason = text;
    return false;
}

Uint32 LinkValue(DcmItem& item, const DcmTagKey& tag)
{
    Uint32 value = 0;
    item.findAndGetUint32(tag, value);
    return value;
}

}  // namespace

bool OrderDirectoryRecordsByLinks(DcmDataset& data, std::uint64_t fileSize, std::string* reason)
{
    DcmSequenceOfItems* sequence = nullptr;
    if (data.findAndGetSequence(DCM_DirectoryRecordSequence, sequence).bad() || !sequence)
        return Fail(reason, "no directory record sequence");
    const unsigned long count = sequence->card();
    if (count == 0)
        return true;
    const Uint32 root = LinkValue(data, DCM_OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity);
    if (root == 0)
        return Fail(reason, "no root link");

    // Where each record starts in the file, as the library read it. The
    // records are walked one after the other: the library's access by number
    // walks its list from the start each time.
    std::unordered_map<Uint32, unsigned long> indexAt;
    std::vector<DcmItem*> records;
    records.reserve(count);
    for (DcmObject* object = sequence->nextInContainer(nullptr); object; object = sequence->nextInContainer(object)) {
        auto* record = dynamic_cast<DcmDirectoryRecord*>(object);
        if (!record || record->getFileOffset() == 0)
            return Fail(reason, "record without a file position");
        indexAt.emplace(record->getFileOffset(), records.size());
        records.push_back(record);
    }
    if (records.size() != count)
        return Fail(reason, "record without a file position");

    // Depth first: a record, the level below it, then its next record. The
    // next link waits on the stack below the lower-level link.
    struct TLink {
        Uint32 offset;
        int depth;
    };
    std::vector<TLink> pending{{root, 0}};
    std::unordered_set<Uint32> visited;
    std::vector<unsigned long> order;
    while (!pending.empty()) {
        const TLink link = pending.back();
        pending.pop_back();
        if (link.offset == 0)
            continue;
        if (link.offset >= fileSize)
            return Fail(reason, "link " + std::to_string(link.offset) + " beyond the end of the file");
        const auto found = indexAt.find(link.offset);
        if (found == indexAt.end())
            return Fail(reason, "link " + std::to_string(link.offset) + " is not the start of a record");
        if (!visited.insert(link.offset).second)
            return Fail(reason, "record at " + std::to_string(link.offset) + " is reached twice");
        if (link.depth >= kMaxDirectoryDepth)
            return Fail(reason, "records nest deeper than " + std::to_string(kMaxDirectoryDepth) + " levels");
        order.push_back(found->second);
        DcmItem& item = *records[found->second];
        pending.push_back({LinkValue(item, DCM_OffsetOfTheNextDirectoryRecord), link.depth});
        pending.push_back({LinkValue(item, DCM_OffsetOfReferencedLowerLevelDirectoryEntity), link.depth + 1});
    }

    bool inPlace = order.size() == count;
    for (unsigned long i = 0; inPlace && i < count; ++i)
        inPlace = order[i] == i;
    if (inPlace)
        return true;
    // Take every record out, put the reached ones back in document order and
    // free the rest.
    std::vector<DcmItem*> items(count, nullptr);
    for (unsigned long i = count; i-- > 0;)
        items[i] = sequence->remove(i);
    for (unsigned long index : order) {
        sequence->append(items[index]);
        items[index] = nullptr;
    }
    for (DcmItem* unreached : items)
        delete unreached;
    return true;
}
