/*
 * Builds synthetic MR datasets in memory with DCMTK and saves them one at a time. WriteMrLikeFiles
 * makes a base image for each index, derives patient, study and series attributes from that index,
 * then has AddPrivateGroup fill three private groups. Single elements go through PutWithVr; nested
 * ones go through AddSequenceOfItems, which calls back to fill each item. The values set here
 * depend on the index alone, so equal arguments give equal headers.
 */
#include "MrLikeFiles.h"

#include "DicomItems.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <stdexcept>

#include "support/dicom/DicomFixtures.h"

namespace qlbench {

// Maps the low byte of `element` into 1000-10FF, the block that a creator at (group,0010)
// reserves: 0xF0 in group 0x0019 gives (0019,10F0). Higher bits are dropped, so 0x100 lands on the
// same tag as 0.
DcmTagKey PrivateTag(std::uint16_t group, std::uint16_t element)
{
    return DcmTagKey(group, static_cast<Uint16>(0x1000 | (element & 0xFF)));
}

// The VR is passed explicitly because a private tag has no entry in the standard dictionary to
// take it from. A backslash in `value` separates multiple values.
void PutWithVr(DcmItem& item, const DcmTagKey& key, DcmEVR vr, const std::string& value)
{
    if (item.putAndInsertString(DcmTag(key, DcmVR(vr)), value.c_str()).bad())
        throw std::runtime_error("bench DICOM file: element not made");
}

void AddSequenceOfItems(DcmItem& item, const DcmTagKey& key, int items, const std::function<void(DcmItem&, int)>& fill)
{
    // Raw pointers follow DCMTK ownership: the sequence owns its appended children, and `item`
    // owns the sequence once the insert succeeds. After a failed insert it is still ours, hence
    // the delete.
    auto* sequence = new DcmSequenceOfItems(DcmTag(key, DcmVR(EVR_SQ)));
    for (int i = 0; i < items; ++i) {
        auto* child = new DcmItem();
        fill(*child, i);
        sequence->append(child);
    }
    if (item.insert(sequence, true).bad()) {
        delete sequence;
        throw std::runtime_error("bench DICOM file: sequence not made");
    }
}

namespace {

// Text of about `length` characters, varied by `seed`.
std::string Text(std::size_t length, int seed)
{
    // Offsets stay below 60 and the text has 89 characters, so each 24-character piece is taken in
    // full. Shortening the words could make substr return less or throw.
    static const std::string words =
        "sequence echo train gradient shim coil channel saturation band slab phase encode readout ";
    std::string text;
    text.reserve(length);
    for (std::size_t i = 0; text.size() < length; ++i)
        text += words.substr((i * 7 + static_cast<std::size_t>(seed)) % 60, 24);
    // Whole pieces overshoot: a length of 40 gathers 48 characters and is cut back here.
    text.resize(length);
    return text;
}

// One private group of a maker's header: the creator, 200 short elements of
// numbers and names, a handful of long text values and a nested sequence.
void AddPrivateGroup(DcmItem& data, std::uint16_t group, const std::string& creator, int seed)
{
    data.putAndInsertString(DcmTagKey(group, 0x0010), creator.c_str());
    for (int e = 0; e < 200; ++e) {
        const DcmTagKey key = PrivateTag(group, static_cast<std::uint16_t>(e));
        // The remainder by 4 gives 50 elements to each branch; of the last 50, 13 (e = 3, 19, ...
        // 195) become long texts, about 39,000 characters a group. The highest e, 199 (0xC7),
        // stays below the 0xF0 used for the sequence.
        if (e % 4 == 0)
            PutWithVr(data, key, EVR_DS, std::to_string(e * 0.25 + seed) + "\\" + std::to_string(e + 1));
        else if (e % 4 == 1)
            PutWithVr(data, key, EVR_IS, std::to_string(e * 1000 + seed));
        else if (e % 4 == 2)
            PutWithVr(data, key, EVR_SH, "P" + std::to_string(e) + "_" + std::to_string(seed % 97));
        else if (e % 16 == 3)
            PutWithVr(data, key, EVR_LT, Text(3000, e + seed));
        else
            PutWithVr(data, key, EVR_LO, Text(40, e));
    }
    // A private sequence of items with their own private elements, one of
    // them nesting another sequence.
    AddSequenceOfItems(data, PrivateTag(group, 0xF0), 6, [&](DcmItem& item, int i) {
        // A creator's reservation holds only within its own item, so each nested level repeats it.
        item.putAndInsertString(DcmTagKey(group, 0x0010), creator.c_str());
        for (int e = 0; e < 30; ++e)
            PutWithVr(item, PrivateTag(group, static_cast<std::uint16_t>(e)), EVR_LO, Text(48, i * 31 + e));
        if (i % 2 == 0)
            AddSequenceOfItems(item, PrivateTag(group, 0xF1), 3, [&](DcmItem& inner, int j) {
                inner.putAndInsertString(DcmTagKey(group, 0x0010), creator.c_str());
                for (int e = 0; e < 10; ++e)
                    PutWithVr(inner, PrivateTag(group, static_cast<std::uint16_t>(e)), EVR_DS,
                               std::to_string(j + e * 0.5));
            });
    });
}

}  // namespace

std::vector<std::string> WriteMrLikeFiles(const std::string& folder, int count, int perSeries)
{
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(count));
    const std::string root = "1.2.826.0.1.3680043.2.1143.77.";
    for (int i = 0; i < count; ++i) {
        // With 50 files a series, i = 437 gives series 8, patient 2, series number 1 and instance
        // number 38. `perSeries` must not be zero.
        const int series = i / perSeries;
        const int patient = series / 4;
        dicomtest::ImageSpec spec;
        spec.width = 64;
        spec.height = 64;
        spec.bitsAllocated = 16;
        spec.bitsStored = 12;
        spec.sopClassUid = UID_MRImageStorage;
        spec.sopInstanceUid = root + "3." + std::to_string(i);
        auto file = dicomtest::MakeImage(spec);
        // The dataset still belongs to `file`, so this reference is valid only while `file` lives.
        DcmDataset& data = *file->getDataset();
        const std::string number = std::to_string(patient);
        data.putAndInsertString(DCM_PatientName, ("MR^Patient" + number).c_str());
        data.putAndInsertString(DCM_PatientID, ("MR" + number).c_str());
        data.putAndInsertString(DCM_PatientBirthDate, "19700101");
        data.putAndInsertString(DCM_PatientSex, "F");
        data.putAndInsertString(DCM_StudyInstanceUID, (root + "1." + number).c_str());
        data.putAndInsertString(DCM_SeriesInstanceUID, (root + "2." + std::to_string(series)).c_str());
        data.putAndInsertString(DCM_StudyDate, "20240131");
        data.putAndInsertString(DCM_StudyTime, "101500");
        data.putAndInsertString(DCM_SeriesNumber, std::to_string(series % 4 + 1).c_str());
        data.putAndInsertString(DCM_InstanceNumber, std::to_string(i % perSeries + 1).c_str());
        data.putAndInsertString(DCM_Modality, "MR");
        data.putAndInsertString(DCM_Manufacturer, "Bench MR");
        data.putAndInsertString(DCM_StudyDescription, "Head");
        data.putAndInsertString(DCM_SeriesDescription, "t2_tse_tra");
        data.putAndInsertString(DCM_SequenceName, "*tse2d1_15");
        data.putAndInsertString(DCM_MagneticFieldStrength, "1.5");
        AddPrivateGroup(data, 0x0019, "BENCH MR HEADER", i);
        AddPrivateGroup(data, 0x0029, "BENCH CSA HEADER", i + 1);
        AddPrivateGroup(data, 0x0051, "BENCH MR HEADER INFO", i + 2);
        char name[32];
        // Zero padding keeps name order equal to index order up to 99999.
        std::snprintf(name, sizeof name, "mr%05d.dcm", i);
        paths.push_back(folder + "/" + name);
        dicomtest::SaveFile(*file, paths.back());
    }
    return paths;
}

}  // namespace qlbench
