// Recognising DICOM files, the media-profile checks, and the DICOM entry of
// the format table.

#include <fstream>

#include <gtest/gtest.h>

#include "image/ImageFormatContainer.h"
#include "image/dicom/DicomProbe.h"
#include "image/dicom/ImageDcm.h"
#include "support/dicom/DicomFixtures.h"

namespace dicom_probe_test {

using namespace dicomtest;

namespace {

// Writes small DICOM files into a temporary folder and checks which of them the plain probe, the
// stricter media-profile check and the format table accept. Fixture makes and saves an image from
// a spec and returns its path; tests that need JPEG, a bare data set or plain text write those
// files themselves. The flag of ProbeDicomFile chooses between the plain probe and the profile
// check. The registered format entry outlives a single test, so the flags of the first
// registration matter.
std::string Fixture(const TempFolder& folder, const std::string& name, ImageSpec spec = ImageSpec(),
                    E_TransferSyntax xfer = EXS_LittleEndianExplicit)
{
    auto file = MakeImage(spec);
    const std::string path = folder.File(name);
    // The transfer syntax is applied on saving, so one spec can give both an explicit and an
    // implicit file.
    SaveFile(*file, path, xfer);
    return path;
}

}  // namespace

TEST(DicomProbe, PlainProbeAndProfileCheck)
{
    TempFolder folder;
    const std::string explicitFile = Fixture(folder, "explicit.dcm");
    EXPECT_TRUE(ProbeDicomFile(explicitFile.c_str(), false));
    EXPECT_TRUE(ProbeDicomFile(explicitFile.c_str(), true));

    // Only the transfer syntax differs from the file above, so implicit VR alone makes the profile
    // check fail.
    const std::string implicitFile = Fixture(folder, "implicit.dcm", ImageSpec(), EXS_LittleEndianImplicit);
    EXPECT_TRUE(ProbeDicomFile(implicitFile.c_str(), false));
    EXPECT_FALSE(ProbeDicomFile(implicitFile.c_str(), true));

    ImageSpec intraoral;
    intraoral.sopClassUid = "1.2.840.10008.5.1.4.1.1.1.3";
    EXPECT_TRUE(ProbeDicomFile(Fixture(folder, "io.dcm", intraoral).c_str(), true));

    // Key object selection is a document class, not an image class, yet the profile accepts it.
    ImageSpec keyObjects;
    keyObjects.sopClassUid = "1.2.840.10008.5.1.4.1.1.88.59";
    EXPECT_TRUE(ProbeDicomFile(Fixture(folder, "kos.dcm", keyObjects).c_str(), true));

    // A UID that is no known storage class does not stop the plain probe, but the profile check
    // refuses it.
    ImageSpec unknownClass;
    unknownClass.sopClassUid = "1.2.3.4.5";
    EXPECT_TRUE(ProbeDicomFile(Fixture(folder, "unknown.dcm", unknownClass).c_str(), false));
    EXPECT_FALSE(ProbeDicomFile(Fixture(folder, "unknown2.dcm", unknownClass).c_str(), true));

    ImageSpec jpegSpec;
    jpegSpec.width = 8;
    jpegSpec.height = 8;
    auto jpeg = MakeImage(jpegSpec);
    SaveJpegLossless(*jpeg, folder.File("jpeg.dcm"));
    // Compression does not hinder recognition; it is the profile that rules out this transfer
    // syntax.
    EXPECT_TRUE(ProbeDicomFile(folder.File("jpeg.dcm").c_str(), false));
    EXPECT_FALSE(ProbeDicomFile(folder.File("jpeg.dcm").c_str(), true));
}

TEST(DicomProbe, BareDataSetsAreReadButNotAsMediaFiles)
{
    TempFolder folder;
    auto file = MakeImage(ImageSpec());
    // A bare data set has no preamble and no meta header, so the probe has to recognise it from
    // its elements.
    SaveBareDataset(*file, folder.File("bare.dcm"));
    EXPECT_TRUE(ProbeDicomFile(folder.File("bare.dcm").c_str(), false));
    // The media profile needs the file meta information of a Part 10 file.
    EXPECT_FALSE(ProbeDicomFile(folder.File("bare.dcm").c_str(), true));
    // Without the identity of an object it is none.
    auto anonymous = MakeImage(ImageSpec());
    // This is the only change to the object, so one missing UID is enough for refusal. Saved bare,
    // the file has no meta header that could hold a copy of it.
    anonymous->getDataset()->findAndDeleteElement(DCM_SOPInstanceUID);
    SaveBareDataset(*anonymous, folder.File("anonymous.dcm"));
    EXPECT_FALSE(ProbeDicomFile(folder.File("anonymous.dcm").c_str(), false));
}

TEST(DicomProbe, NonDicomFilesAreRefusedWithoutThrowing)
{
    TempFolder folder;
    // Starts like a data set (group 0008) but is none.
    std::ofstream(folder.File("lookalike.dcm"), std::ios::binary) << std::string("\x08\x00\x05\x00garbage", 11);
    // The four leading bytes read as group 0008, element 0005 in little endian, and letters follow
    // where VR and length belong. The explicit length of 11 keeps the zero bytes in the string.
    EXPECT_FALSE(ProbeDicomFile(folder.File("lookalike.dcm").c_str(), false));
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // probe opens the file.
    std::ofstream(folder.File("text.dcm")) << "plain text, not an image";
    EXPECT_FALSE(ProbeDicomFile(folder.File("text.dcm").c_str(), false));
    // A path without a file and a null path both give false, not an exception.
    EXPECT_FALSE(ProbeDicomFile(folder.File("missing.dcm").c_str(), false));
    EXPECT_FALSE(ProbeDicomFile(nullptr, false));
}

// A fresh file object has no meta elements to judge. It is refused just like a null pointer.
TEST(DicomProbe, ProfileCheckNeedsMetaInformation)
{
    DcmFileFormat empty;
    EXPECT_FALSE(CheckDicomMediaProfile("x", &empty));
    EXPECT_FALSE(CheckDicomMediaProfile("x", nullptr));
}

TEST(DicomProbe, StringHelpers)
{
    DcmDataset data;
    data.putAndInsertString(DCM_PatientName, "A^B");
    EXPECT_EQ(std::string(GetDicomStringValue(&data, DCM_PatientName, false).c_str()), "A^B");
    // An absent tag reads as an empty string.
    EXPECT_TRUE(GetDicomStringValue(&data, DCM_PatientID, false).empty());
    EXPECT_TRUE(DicomStringsMatch("1.2", "1.2"));
    // Two empty texts do not match, so objects that both lack a UID are not taken for the same
    // one.
    EXPECT_FALSE(DicomStringsMatch("", ""));
    EXPECT_FALSE(DicomStringsMatch("1.2", "1.20"));
}

TEST(DicomFormat, RegistersOnceAndLoadsUnknownExtensionsByContent)
{
    const int index = RegisterDicomFormat(true, true);
    ASSERT_GE(index, 0);
    // A second registration adds nothing and returns the first index.
    EXPECT_EQ(RegisterDicomFormat(false, false), index);
    const CImageFormatContainer::tFmtEntry* entry = CImageFormatContainer::GetFormat(index);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->extensions, "dcm");
    EXPECT_STREQ(entry->name, "DICOM Image File Format");
    // The save function is still set although the second call passed false twice: the first call's
    // flags stay in force.
    EXPECT_NE(entry->save, nullptr);
    EXPECT_NE(entry->load, nullptr);
    EXPECT_NE(entry->loadInfo, nullptr);

    TempFolder folder;
    // The extension bin is not the registered one, so loading has to find the format by content.
    const std::string path = Fixture(folder, "scan.bin");
    CImageFormatContainer container;
    CSafePtr<CImage> image = container.Load(path.c_str(), true);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image->width, ImageSpec().width);

    auto bare = MakeImage(ImageSpec());
    SaveBareDataset(*bare, folder.File("bare.bin"));
    // The content probe of the format table accepts a bare data set as well.
    EXPECT_TRUE(ProbeDicomFormat(folder.File("bare.bin").c_str()));
    std::ofstream(folder.File("text.bin")) << "plain text, not an image";
    EXPECT_FALSE(ProbeDicomFormat(folder.File("text.bin").c_str()));
}

}  // namespace dicom_probe_test
