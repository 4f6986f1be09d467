// DICOM files whose pixel data are compressed in a form no decoder of the
// program reads (JPEG 2000 above all, in grey and in its YBR colour models)
// are refused with a message that names the compression, not with the
// library's bare status or the colour-model refusal.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include "coretal/Exceptions.h"
#include "image/dicom/DicomProbe.h"
#include "image/dicom/ImageDcm.h"
#include "support/dicom/DicomFixtures.h"

namespace dicom_unsupported_compression_test {

using dicomtest::ImageSpec;
using dicomtest::MakeImage;
using dicomtest::SaveFile;
using dicomtest::TempFolder;

namespace {

// Replaces the native pixel data by one encapsulated fragment (an empty
// offset table and the given bytes) stored under the transfer syntax.
void EncapsulateUndecodable(DcmFileFormat& file, E_TransferSyntax xfer, const std::string& fragment)
{
    DcmDataset* data = file.getDataset();
    auto* pixelData = new DcmPixelData(DCM_PixelData);
    auto* sequence = new DcmPixelSequence(DcmTag(DCM_PixelData, EVR_OB));
    sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB)));
    auto* item = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
    std::vector<Uint8> bytes(fragment.begin(), fragment.end());
    if (bytes.size() % 2) bytes.push_back(0);
    item->putUint8Array(bytes.data(), static_cast<unsigned long>(bytes.size()));
    sequence->insert(item);
    pixelData->putOriginalRepresentation(xfer, nullptr, sequence);
    data->insert(pixelData, true);
}

}  // namespace

TEST(DicomUnsupportedCompression, JpegTwoThousandIsNamedInTheRefusal)
{
    TempFolder folder;
    const struct {
        const char* photometric;
        unsigned samples;
        E_TransferSyntax xfer;
        const char* syntaxUid;
    } cases[] = {
        {"MONOCHROME2", 1, EXS_JPEG2000LosslessOnly, "1.2.840.10008.1.2.4.90"},
        {"MONOCHROME2", 1, EXS_JPEG2000, "1.2.840.10008.1.2.4.91"},
        {"YBR_RCT", 3, EXS_JPEG2000LosslessOnly, "1.2.840.10008.1.2.4.90"},
        {"YBR_ICT", 3, EXS_JPEG2000, "1.2.840.10008.1.2.4.91"},
    };
    // The start of a codestream: the refusal comes before any decoding.
    const std::string codestream("\xFF\x4F\xFF\x51\x00\x29\x00\x00", 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photometric);
        ImageSpec spec;
        spec.photometric = c.photometric;
        spec.samplesPerPixel = c.samples;
        auto file = MakeImage(spec);
        EncapsulateUndecodable(*file, c.xfer, codestream);
        const std::string path = folder.File("j2k.dcm");
        SaveFile(*file, path, c.xfer);
        std::string message;
        unsigned number = 0;
        try {
            LoadDicomImage(path.c_str());
        } catch (const eDcmFileExcpt& e) {
            message = e.GetMessage();
            number = e.ErrorNumber;
        }
        EXPECT_EQ(number, static_cast<unsigned>(kDcmErrInvalidTransferSyntax)) << message;
        EXPECT_NE(message.find("Its pixel data are compressed as JPEG 2000"), std::string::npos) << message;
        EXPECT_NE(message.find(c.syntaxUid), std::string::npos) << message;
        EXPECT_NE(message.find("which this program cannot decode."), std::string::npos) << message;
        // The header load (the folder scan) still sees an image.
        sDicomFileContent content;
        LoadDicomInfo(path.c_str(), content);
        EXPECT_TRUE(content.pixelData);
    }
}

}  // namespace dicom_unsupported_compression_test
