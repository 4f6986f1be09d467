// Real-world DICOM files of many makers: the test files that Debian's
// python3-pydicom package ships. Each file loads through the format table as
// DCMTK's own renderer shows it (every frame), or is refused with a message
// that names its cause; and the folder scan shows its patient under the name
// and Patient ID that dcmdump +U8 reads from it. One test per file, so that
// ctest runs them side by side.

#include <gtest/gtest.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ScanHelpers.h"
#include "coretal/Exceptions.h"
#include "database/Patient.h"
#include "dicomconv/DcmDataUtils.h"
#include "formats/FormatCommon.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "support/dicom/DicomFixtures.h"
#include "support/process/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

// Where the package puts its files, and the folders of DICOM files in it.
const char* const kCorpusRoot = "/usr/lib/python3/dist-packages/pydicom/data";
const char* const kCorpusFolders[] = {"test_files", "charset_files", "palettes"};

bool IsCandidate(const fs::path& path)
{
    static const std::set<std::string> kSkipped = {".py", ".pyc", ".json", ".txt", ".gz", ".dump", ".md"};
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return !kSkipped.count(extension) && path.filename() != "README";
}

// The corpus files relative to its root, sorted; empty without the package.
std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    std::error_code error;
    for (const char* folder : kCorpusFolders) {
        const fs::path base = fs::path(kCorpusRoot) / folder;
        if (!fs::is_directory(base, error))
            continue;
        for (auto it = fs::recursive_directory_iterator(base, error); it != fs::recursive_directory_iterator();
             it.increment(error)) {
            if (error)
                break;
            if (it->is_regular_file(error) && IsCandidate(it->path()) &&
                it->path().string().find("__pycache__") == std::string::npos)
                files.push_back(fs::relative(it->path(), kCorpusRoot).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string TestName(const std::string& relative)
{
    std::string name;
    for (char c : relative)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// What dcmdump +U8 shows of one top-level element: the text between the
// brackets of its line; "" when it shows none.
std::string DumpedValue(const std::string& dump, const std::string& tag)
{
    for (std::size_t pos = 0; pos < dump.size();) {
        const std::size_t end = std::min(dump.find('\n', pos), dump.size());
        const std::string line = dump.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind(tag, 0) != 0)
            continue;
        const std::size_t open = line.find('[');
        const std::size_t hash = line.find(" #");
        const std::size_t close = line.rfind(']', hash);
        if (open == std::string::npos || close == std::string::npos || close < open)
            return std::string();
        return line.substr(open + 1, close - open - 1);
    }
    return std::string();
}

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A person name as the standard defines it, read independently of the
// program: the first value, its first component group that holds a name,
// the family and given name components of that group.
std::pair<std::string, std::string> FamilyAndGivenName(const std::string& value)
{
    const std::string first = value.substr(0, value.find('\\'));
    std::vector<std::string> groups;
    for (std::size_t start = 0;;) {
        const std::size_t equals = first.find('=', start);
        groups.push_back(first.substr(start, equals == std::string::npos ? std::string::npos : equals - start));
        if (equals == std::string::npos)
            break;
        start = equals + 1;
    }
    std::string group = groups.front();
    for (const std::string& candidate : groups)
        if (candidate.find_first_not_of(" ^") != std::string::npos) {
            group = candidate;
            break;
        }
    const std::size_t caret = group.find('^');
    if (caret == std::string::npos)
        return {Trimmed(group), std::string()};
    const std::size_t next = group.find('^', caret + 1);
    return {Trimmed(group.substr(0, caret)),
            Trimmed(group.substr(caret + 1, next == std::string::npos ? std::string::npos : next - caret - 1))};
}

struct Dump {
    bool read = false;       // dcmdump read the file without an error
    bool converted = false;  // and converted its texts to UTF-8
    bool part10 = false;
    std::string text;
};

Dump DumpFile(const std::string& path)
{
    Dump dump;
    int exitCode = -1;
    std::string output;
    // Elements stored as UN are read with their dictionary VR, as the load
    // reads them.
    dump.read = testprocess::RunProgram({"dcmdump", "-q", "+uc", path}, output, exitCode) && exitCode == 0;
    if (dump.read) {
        dump.converted = testprocess::RunProgram({"dcmdump", "-q", "+uc", "+U8", path}, dump.text, exitCode) &&
                         exitCode == 0 && dump.text.find("E: ") == std::string::npos &&
                         dump.text.find("F: ") == std::string::npos;
        if (!dump.converted)
            dump.text = output;
    }
    std::ifstream in(path, std::ios::binary);
    char head[132] = {};
    dump.part10 = in.read(head, sizeof head) && std::string(head + 128, 4) == "DICM";
    return dump;
}

// The photometric interpretation as DCMTK reads it.
std::string Photometric(const std::string& path)
{
    DcmFileFormat file;
    OFString value;
    if (file.loadFile(path.c_str()).good())
        file.getDataset()->findAndGetOFString(DCM_PhotometricInterpretation, value);
    return value.c_str();
}

// The frame's samples in the reference's order: colour channels red, green,
// blue.
std::vector<long> FrameSamples(CImage& image, unsigned frame)
{
    const unsigned char* buffer = image.GetFrameBuffer(frame);
    const unsigned channels = image.type == CImage::TypeColour ? 3 : 1;
    const unsigned bytes = image.bytesPerPixel / channels;
    std::vector<long> samples;
    samples.reserve(std::size_t{image.width} * image.height * channels);
    // A DICOM picture keeps the rows of its file, from the top (its
    // orientation says so).
    for (unsigned y = 0; y < image.height; ++y) {
        for (unsigned x = 0; x < image.width; ++x) {
            const unsigned char* pixel = buffer + (std::size_t{y} * image.width + x) * image.bytesPerPixel;
            for (unsigned c = 0; c < channels; ++c) {
                // Colour pixels are kept blue first.
                const unsigned char* sample = pixel + (channels == 3 ? 2 - c : c) * bytes;
                samples.push_back(bytes == 1 ? sample[0] : sample[0] | sample[1] << 8);
            }
        }
    }
    return samples;
}

// Texts that say nothing about why a file was refused.
const char* const kCauselessTexts[] = {"status: Missing attribute", "Unexpected error", "Unknown failure",
                                       "Unknown error on trying"};

// Refusals of files that DCMTK's renderer also cannot show, by the cause
// that their message must name.
const std::map<std::string, std::string> kExpectedRefusals = {
    {"test_files/MR_truncated.dcm", "damaged DICOM file"},
    {"test_files/rtplan_truncated.dcm", "damaged DICOM file"},
    {"test_files/rtplan.dcm", "holds no image"},
    {"test_files/rtstruct.dcm", "holds no image"},
    {"test_files/nested_priv_SQ.dcm", "lack Rows (0028,0010), Columns (0028,0011)"},
    {"test_files/meta_missing_tsyntax.dcm", "names no transfer syntax"},
};

class DicomCorpus : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite()
    {
        RegisterAllImageFormats();
        GetDefaultDcmDataUtils()->SetDefaultExportTypeMappings();
    }
    std::string Path() const { return (fs::path(kCorpusRoot) / GetParam()).string(); }
};

std::string RefusalOf(const std::string& path, CSafePtr<CImage>& image)
{
    try {
        CImageFormatContainer container;
        image = container.Load(path.c_str(), true);
        return image.Get() ? std::string() : std::string("(no image and no message)");
    } catch (const eExcptAny& e) {
        return e.GetMessage().empty() ? std::string("(an empty message)") : e.GetMessage();
    } catch (const std::exception& e) {
        return std::string("(an exception of no module) ") + e.what();
    }
}

// The package is part of the test dependencies; without it there is nothing
// to compare, and this says so.
TEST(DicomCorpusFiles, AreInstalled)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "the DICOM test files of Debian's python3-pydicom package are not installed under "
                     << kCorpusRoot << " (apt-get install python3-pydicom)";
    EXPECT_GT(CorpusFiles().size(), 100u);
}

TEST_P(DicomCorpus, LoadsAsTheReferenceRendersItOrSaysWhy)
{
    const std::string path = Path();
    const Dump dump = DumpFile(path);
    CSafePtr<CImage> image;
    const std::string refusal = RefusalOf(path, image);
    dicomtest::TempFolder folder;
    const std::string out = folder.File("reference.pnm");

    if (!refusal.empty()) {
        for (const char* causeless : kCauselessTexts)
            EXPECT_EQ(refusal.find(causeless), std::string::npos) << refusal;
        // A DICOM file is never called something else, nor one that dcmdump
        // reads to its end damaged.
        if (dump.read || dump.part10) {
            EXPECT_EQ(refusal.find("is not dcm format"), std::string::npos) << refusal;
        }
        if (dump.read) {
            EXPECT_EQ(refusal.find("damaged"), std::string::npos) << refusal;
        }
        const auto expected = kExpectedRefusals.find(GetParam());
        if (expected != kExpectedRefusals.end()) {
            EXPECT_NE(refusal.find(expected->second), std::string::npos) << refusal;
        }
        // What DCMTK's renderer shows is shown here too, unless the picture
        // is one this program declines by name (JPEG 2000 pixel data).
        if (refusal.find("which this program cannot decode") == std::string::npos) {
            for (const char* tool : {"dcm2pnm", "dcmj2pnm", "dcml2pnm"})
                EXPECT_EQ(dicomtest::RenderWithToolkit(tool, path, out, "+opb").channels, 0u)
                    << tool << " renders the file, the load refused it: " << refusal;
        }
        return;
    }
    EXPECT_NE(kExpectedRefusals.count(GetParam()), 1u) << "loaded, but expected to be refused";

    ASSERT_TRUE(image.Get());
    const bool colour = image->type == CImage::TypeColour;
    const bool inverse = !colour && Photometric(path) == "MONOCHROME1";
    const unsigned maximum = (1u << image->bits) - 1;
    std::string tool;
    for (const char* candidate : {"dcm2pnm", "dcmj2pnm", "dcml2pnm"})
        if (dicomtest::RenderWithToolkit(candidate, path, out, "+opb").channels != 0) {
            tool = candidate;
            break;
        }
    ASSERT_FALSE(tool.empty()) << "the load gives a picture that none of DCMTK's renderers shows";
    for (unsigned frame = 0; frame < image->frameCount; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame + 1) + " of " + std::to_string(image->frameCount));
        // The frame as stored: no VOI window, the depth of the load; DCMTK's
        // own turn of MONOCHROME1 rounds half of the values a step off, so
        // the stored values are rendered turned over and turned back here.
        dicomtest::RenderedPicture reference =
            dicomtest::RenderWithToolkit(tool, path, out,
                                         "+F " + std::to_string(frame + 1) + " +opn " + std::to_string(image->bits) +
                                             (inverse ? " +P" : ""));
        ASSERT_EQ(reference.channels, colour ? 3u : 1u) << tool;
        ASSERT_EQ(reference.width, image->width);
        ASSERT_EQ(reference.height, image->height);
        if (inverse)
            for (long& v : reference.samples)
                v = static_cast<long>(maximum) - v;
        const std::vector<long> samples = FrameSamples(*image, frame);
        ASSERT_EQ(samples.size(), reference.samples.size());
        std::size_t off = 0, farOff = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const long d = std::labs(samples[i] - reference.samples[i]);
            off += d != 0;
            farOff += d > 1;
        }
        EXPECT_EQ(farOff, 0u) << off << " samples differ from " << tool << "'s, " << farOff << " by more than one step";
    }
}

TEST_P(DicomCorpus, ScanShowsThePatientAsDcmdumpReadsIt)
{
    const Dump dump = DumpFile(Path());
    if (!dump.read)
        GTEST_SKIP() << "dcmdump does not read the file: nothing to compare";
    dbtest::TempDir dir;
    std::error_code error;
    fs::copy_file(Path(), fs::path(dir.Path()) / fs::path(Path()).filename(), error);
    ASSERT_FALSE(error) << error.message();
    auto database = dbtest::Scan(dir.Path());
    TRQLiteDBRoot& root = *database->GetRoot();
    const bool pixels = dump.text.find("\n(7fe0,0010)") != std::string::npos;
    if (!pixels) {
        // A data set without pictures is no image of the folder.
        EXPECT_EQ(root.GetPatientCount(), 0);
        return;
    }
    if (root.GetPatientCount() == 0) {
        // Only a file that the load refuses is left out.
        CSafePtr<CImage> image;
        EXPECT_NE(RefusalOf(Path(), image), "") << "the scan left out a file that loads";
        return;
    }
    ASSERT_EQ(root.GetPatientCount(), 1);
    const CPatient& patient = *root.GetPatients().front()->GetPatient();
    // Another maker's file: the patient is the one its Patient ID names.
    EXPECT_EQ(patient.GetPatientId(), Trimmed(DumpedValue(dump.text, "(0010,0020)")));
    // The name as dcmdump +U8 gives it; where DCMTK cannot convert the
    // file's character set (ISO 2022 with JIS X 0208 on this system), as
    // pydicom itself decodes it.
    std::string name = DumpedValue(dump.text, "(0010,0010)");
    if (!dump.converted) {
        int exitCode = -1;
        if (!testprocess::RunProgram({"/usr/bin/python3", "-c",
                                      "import sys, pydicom\n"
                                      "d = pydicom.dcmread(sys.argv[1])\n"
                                      "sys.stdout.buffer.write(str(d.get('PatientName', '')).encode('utf-8'))\n",
                                      Path()},
                                     name, exitCode) ||
            exitCode != 0)
            GTEST_SKIP() << "neither dcmdump nor pydicom converts the file's character set: " << name;
    }
    const auto [family, given] = FamilyAndGivenName(name);
    EXPECT_EQ(patient.GetLastName(), family) << name;
    EXPECT_EQ(patient.GetFirstName(), given) << name;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DicomCorpus);
INSTANTIATE_TEST_SUITE_P(Pydicom, DicomCorpus, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return TestName(info.param); });

}  // namespace
