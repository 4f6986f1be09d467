// A DICOMDIR whose records are not stored in document order is read by
// following its links; links that leave the file, miss a record start, loop
// or nest too deep leave the stored order in place.

#include <gtest/gtest.h>

#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "DcmDirTestFiles.h"
#include "dicom/DcmXmlInfo.h"
#include "dicomdir/DcmDirLinks.h"
#include "dicomdir/DcmDirProcessor.h"
#include "dicomdir/DcmDirTree.h"

using namespace dcmdirtest;

namespace {

// Patient P1 with one series of two images, patient P2 with one image: nine
// records, stored by dcmmkdir in document order.
std::string MakeDicomDir(const TTempFolder& folder)
{
    TFileSpec first;
    TFileSpec second = first;
    second.SopUid += ".2";
    second.InstanceNumber = "2";
    TFileSpec other;
    other.PatientId = "P2";
    other.PatientName = "Roe^John";
    other.StudyUid = "1.2.826.0.1.3680043.9.7.2";
    other.SeriesUid = "1.2.826.0.1.3680043.9.7.2.1";
    other.SopUid = "1.2.826.0.1.3680043.9.7.2.1.1";
    EXPECT_TRUE(WriteDicomFile(folder / "IMG/IM1", first));
    EXPECT_TRUE(WriteDicomFile(folder / "IMG/IM2", second));
    EXPECT_TRUE(WriteDicomFile(folder / "IMG/IM3", other));
    std::string output;
    int exitCode = -1;
    EXPECT_TRUE(testprocess::RunProgram({"dcmmkdir", "--quiet", "+I", "+D", folder / "DICOMDIR", "+id",
                                         folder.Path().string(), "IMG/IM1", "IMG/IM2", "IMG/IM3"},
                                        output, exitCode))
        << "dcmmkdir is missing";
    EXPECT_EQ(exitCode, 0) << output;
    return folder / "DICOMDIR";
}

struct TRecordLinks {
    int Next = -1;   // index in the new stored order, -1 none
    int Lower = -1;
};

DcmSequenceOfItems* Records(DcmFileFormat& file)
{
    DcmSequenceOfItems* sequence = nullptr;
    file.getDataset()->findAndGetSequence(DCM_DirectoryRecordSequence, sequence);
    return sequence;
}

// File positions of the records, in stored order.
std::vector<Uint32> Positions(const std::string& path)
{
    DcmFileFormat file;
    EXPECT_TRUE(file.loadFile(path.c_str()).good());
    std::vector<Uint32> positions;
    DcmSequenceOfItems* sequence = Records(file);
    for (unsigned long i = 0; sequence && i < sequence->card(); ++i)
        positions.push_back(dynamic_cast<DcmDirectoryRecord&>(*sequence->getItem(i)).getFileOffset());
    return positions;
}

// Overwrites the 4-byte value of the first element tag at or after from
// (explicit VR little endian, VR UL) in the file's bytes.
void Patch(std::string& bytes, std::size_t from, std::uint16_t element, Uint32 value)
{
    const char tag[] = {0x04, 0x00, static_cast<char>(element & 0xFF), static_cast<char>(element >> 8), 'U', 'L', 0x04, 0x00};
    const std::size_t at = bytes.find(std::string(tag, sizeof tag), from);
    ASSERT_NE(at, std::string::npos) << std::hex << element;
    for (int b = 0; b < 4; ++b)
        bytes[at + 8 + static_cast<std::size_t>(b)] = static_cast<char>((value >> (8 * b)) & 0xFF);
}

// The reordering step: stores the records of the DICOMDIR in the order given
// (old indices), then writes every link as the file position of its target
// straight into the file's bytes (the values are of fixed size, so no record
// moves). rewire may change the link values (next, lower of each record by
// new index; the root) before they are written.
void Reorder(const std::string& path, const std::vector<unsigned long>& order, int root,
             const std::vector<TRecordLinks>& links,
             const std::function<void(std::vector<Uint32>&, Uint32&)>& rewire = nullptr)
{
    {
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.c_str()).good());
        file.loadAllDataIntoMemory();
        DcmSequenceOfItems* sequence = Records(file);
        ASSERT_EQ(sequence->card(), order.size());
        std::vector<DcmItem*> items(order.size());
        for (unsigned long i = order.size(); i-- > 0;)
            items[i] = sequence->remove(i);
        for (unsigned long index : order)
            sequence->append(items[index]);
        ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    }
    const std::vector<Uint32> positions = Positions(path);
    ASSERT_EQ(positions.size(), links.size());
    Uint32 rootValue = root < 0 ? 0 : positions[static_cast<std::size_t>(root)];
    std::vector<Uint32> values(positions.size() * 2, 0);
    for (std::size_t i = 0; i < links.size(); ++i) {
        values[2 * i] = links[i].Next < 0 ? 0 : positions[static_cast<std::size_t>(links[i].Next)];
        values[2 * i + 1] = links[i].Lower < 0 ? 0 : positions[static_cast<std::size_t>(links[i].Lower)];
    }
    if (rewire)
        rewire(values, rootValue);
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    Patch(bytes, 132, 0x1200, rootValue);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        Patch(bytes, positions[i], 0x1400, values[2 * i]);
        Patch(bytes, positions[i], 0x1420, values[2 * i + 1]);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Document order of the nine records (stored order of dcmmkdir):
// 0 P1, 1 study, 2 series, 3 IM1, 4 IM2, 5 P2, 6 study, 7 series, 8 IM3.
// Reversed storage: new index of old record k is 8 - k.
const std::vector<unsigned long> kReversed = {8, 7, 6, 5, 4, 3, 2, 1, 0};
int R(int oldIndex) { return 8 - oldIndex; }
std::vector<TRecordLinks> ReversedLinks()
{
    std::vector<TRecordLinks> links(9);
    links[R(0)] = {R(5), R(1)};
    links[R(1)] = {-1, R(2)};
    links[R(2)] = {-1, R(3)};
    links[R(3)] = {R(4), -1};
    links[R(5)] = {-1, R(6)};
    links[R(6)] = {-1, R(7)};
    links[R(7)] = {-1, R(8)};
    return links;
}

// The tree as text: patient IDs, and per image its referenced file.
std::string TreeText(const TDirItemList& patients)
{
    std::string text;
    for (const TDirItemPtr& patient : patients) {
        text += "[" + TDcmXmlInfo(patient->GetXml()).GetTagValue(TDicomTag(0x0010, 0x0020));
        for (const TDirItemPtr& study : patient->Children)
            for (const TDirItemPtr& series : study->Children) {
                text += " series:";
                for (const TDirItemPtr& image : series->Children)
                    text += " " + TDcmXmlInfo(image->GetXml()).GetTagValue(TDicomTag(0x0004, 0x1500));
            }
        text += "]";
    }
    return text;
}

bool ReadTree(const std::string& path, std::string& text, std::string* error = nullptr)
{
    std::string xml, errors;
    if (!LoadDicomDirXml(path, xml, errors))
        return false;
    TDirItemList patients;
    bool ok = FillPatientList(xml, patients, false, [&](void*, TRQError& e) {
        if (error)
            *error = e.ErrorMessage.Message;
    });
    text = TreeText(patients);
    return ok;
}

}  // namespace

TEST(DcmDirLinks, RecordsOutOfDocumentOrderAreReadByTheirLinks)
{
    TTempFolder folder;
    const std::string path = MakeDicomDir(folder);
    std::string expected;
    ASSERT_TRUE(ReadTree(path, expected));
    ASSERT_EQ(expected, "[P1 series: IMG\\IM1 IMG\\IM2][P2 series: IMG\\IM3]");

    Reorder(path, kReversed, R(0), ReversedLinks());
    std::string text;
    std::string error;
    EXPECT_TRUE(ReadTree(path, text, &error)) << error;
    EXPECT_EQ(text, expected);

    // Images first, then the levels above them, interleaved.
    TTempFolder other;
    const std::string mixed = MakeDicomDir(other);
    const std::vector<unsigned long> order = {3, 8, 4, 2, 7, 1, 6, 0, 5};
    std::vector<int> at(9);
    for (int i = 0; i < 9; ++i)
        at[order[static_cast<std::size_t>(i)]] = i;
    std::vector<TRecordLinks> links(9);
    links[at[0]] = {at[5], at[1]};
    links[at[1]] = {-1, at[2]};
    links[at[2]] = {-1, at[3]};
    links[at[3]] = {at[4], -1};
    links[at[5]] = {-1, at[6]};
    links[at[6]] = {-1, at[7]};
    links[at[7]] = {-1, at[8]};
    Reorder(mixed, order, at[0], links);
    EXPECT_TRUE(ReadTree(mixed, text, &error)) << error;
    EXPECT_EQ(text, expected);
}

TEST(DcmDirLinks, RecordsNoLinkReachesAreLeftOut)
{
    TTempFolder folder;
    const std::string path = MakeDicomDir(folder);
    std::vector<TRecordLinks> links = ReversedLinks();
    links[R(0)].Next = -1;  // the second patient hangs on no link
    Reorder(path, kReversed, R(0), links);
    std::string text;
    EXPECT_TRUE(ReadTree(path, text));
    EXPECT_EQ(text, "[P1 series: IMG\\IM1 IMG\\IM2]");
}

// Each broken link makes the reader keep the stored order: a reversed file
// is then refused as before, one in document order still reads.
TEST(DcmDirLinks, UnusableLinksKeepTheStoredOrder)
{
    struct TCase {
        const char* Name;
        std::function<void(std::vector<Uint32>&, Uint32&)> Rewire;
        const char* Reason;  // start of the reported reason
    };
    const auto fileEnd = [](const std::string& path) { return static_cast<Uint32>(std::filesystem::file_size(path)); };
    std::string current;
    const std::vector<TCase> cases = {
        {"beyond the end", [&](std::vector<Uint32>& v, Uint32&) { v[2 * R(3)] = fileEnd(current) + 64; },
         "link "},
        {"inside a record", [](std::vector<Uint32>& v, Uint32&) { v[2 * R(1) + 1] += 2; },
         "link "},
        {"loop", [](std::vector<Uint32>& v, Uint32& root) { v[2 * R(4)] = root; },
         "record at "},
        {"no root", [](std::vector<Uint32>&, Uint32& root) { root = 0; }, "no root link"},
        {"too deep", nullptr, "records nest"},
    };
    for (const TCase& c : cases) {
        TTempFolder folder;
        const std::string path = MakeDicomDir(folder);
        current = path;
        if (!c.Rewire) {
            // A chain of lower-level links through all nine records, in
            // stored (reversed) order.
            std::vector<TRecordLinks> chain(9);
            for (int i = 0; i + 1 < 9; ++i)
                chain[static_cast<std::size_t>(i)] = {-1, i + 1};
            Reorder(path, kReversed, 0, chain);
        } else {
            Reorder(path, kReversed, R(0), ReversedLinks(), c.Rewire);
        }
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(path.c_str()).good()) << c.Name;
        file.loadAllDataIntoMemory();
        const std::vector<Uint32> before = Positions(path);
        std::string reason;
        EXPECT_FALSE(OrderDirectoryRecordsByLinks(*file.getDataset(), std::filesystem::file_size(path), &reason))
            << c.Name;
        EXPECT_EQ(reason.rfind(c.Reason, 0), 0u) << c.Name << ": " << reason;
        DcmSequenceOfItems* sequence = Records(file);
        ASSERT_EQ(sequence->card(), 9u) << c.Name;
        for (unsigned long i = 0; i < 9; ++i)
            EXPECT_EQ(dynamic_cast<DcmDirectoryRecord&>(*sequence->getItem(i)).getFileOffset(), before[i]) << c.Name;
        // Read through the whole road: the reversed records stay refused.
        std::string text, error;
        EXPECT_FALSE(ReadTree(path, text, &error)) << c.Name;
        EXPECT_EQ(error, "Erroneous directory record XML") << c.Name;
    }
}

TEST(DcmDirLinks, DocumentOrderWithABrokenLinkStillReads)
{
    TTempFolder folder;
    const std::string path = MakeDicomDir(folder);
    std::vector<TRecordLinks> links(9);
    links[0] = {5, 1};
    links[1] = {-1, 2};
    links[2] = {-1, 3};
    links[3] = {4, 0};  // an image whose lower level is its own patient: a loop
    links[5] = {-1, 6};
    links[6] = {-1, 7};
    links[7] = {-1, 8};
    Reorder(path, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, links);
    std::string text;
    EXPECT_TRUE(ReadTree(path, text));
    EXPECT_EQ(text, "[P1 series: IMG\\IM1 IMG\\IM2][P2 series: IMG\\IM3]");
}
