// fuzz_seeds FOLDER: writes FOLDER/<harness>/seed_N files for the fuzzers.

#include <cstdio>
#include <filesystem>
#include <string>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctk.h"

#include "formats/FormatCommon.h"
#include "formats/jpeg/ImageJpg.h"
#include "formats/jpeg2000/ImageJpeg2000.h"
#include "formats/mng/ImageMng.h"
#include "formats/png/ImagePng.h"
#include "formats/tiff/ImageTiff.h"
#include "image/ImageD32.h"
#include "image/ImageDib.h"
#include "image/ImageFormatContainer.h"
#include "image/XmlChildren.h"
#include "image/dicom/ImageDcm.h"

namespace {

CSafePtr<CImage> Make(unsigned width, unsigned height, unsigned bits, unsigned type, unsigned frames)
{
    CSafePtr<CImage> image(new CImage(width, height, bits, 0, frames, type));
    const std::size_t bytes = std::size_t{width} * height * image->bytesPerPixel;
    for (unsigned f = 0; f < frames; ++f) {
        unsigned char* p = image->GetFrameBuffer(f);
        for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>((i * 7 + f * 31) & (bits > 8 ? 0x0F : 0xFF));
    }
    SetCalibratedPixelSize(*image, "0.1", "0.05");
    SetAttributeChildText(GetOrAddElementChild(image->info, "general"), "title", "seed");
    image->extraText = "user";
    return image;
}

// A small uncompressed grey DICOM image.
void WriteDicomSeed(const std::string& path, unsigned bits)
{
    DcmFileFormat file;
    DcmDataset* data = file.getDataset();
    data->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    data->putAndInsertString(DCM_SOPInstanceUID, "1.2.3.4.5.6.7");
    data->putAndInsertString(DCM_Modality, "IO");
    data->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    data->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    data->putAndInsertUint16(DCM_Rows, 6);
    data->putAndInsertUint16(DCM_Columns, 5);
    data->putAndInsertUint16(DCM_BitsAllocated, bits > 8 ? 16 : 8);
    data->putAndInsertUint16(DCM_BitsStored, static_cast<Uint16>(bits));
    data->putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(bits - 1));
    data->putAndInsertUint16(DCM_PixelRepresentation, 0);
    data->putAndInsertString(DCM_PixelSpacing, "0.1\\0.1");
    if (bits > 8) {
        Uint16 pixels[30];
        for (int i = 0; i < 30; ++i) pixels[i] = static_cast<Uint16>(i * 100);
        data->putAndInsertUint16Array(DCM_PixelData, pixels, 30);
    } else {
        Uint8 pixels[30];
        for (int i = 0; i < 30; ++i) pixels[i] = static_cast<Uint8>(i * 8);
        data->putAndInsertUint8Array(DCM_PixelData, pixels, 30);
    }
    file.saveFile(path.c_str(), EXS_LittleEndianExplicit);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    RegisterAllImageFormats();
    const std::filesystem::path root(argv[1]);
    struct Kind {
        unsigned bits, type, frames;
    };
    const Kind kinds[] = {{8, CImage::TypeGrey, 1}, {8, CImage::TypeColour, 1}, {12, CImage::TypeGrey, 1},
                          {16, CImage::TypeGrey, 2}, {8, CImage::TypeGrey, 3}};
    using tSave = void (*)(const char*, CImage*, const char*);
    const std::pair<const char*, tSave> savers[] = {
        {"d32", SaveD32Image},   {"bmp", SaveBmpImage},       {"dicom", nullptr},        {"jpeg", SaveJpeg},
        {"jpeg2000", SaveJpeg2000Image}, {"png", SavePngImage}, {"mng", SaveMngImage}, {"tiff", SaveTiffImage}};
    int written = 0;
    for (const auto& [name, save] : savers) {
        std::filesystem::create_directories(root / name);
        int n = 0;
        for (const Kind& k : kinds) {
            CSafePtr<CImage> image = Make(19, 11, k.bits, k.type, k.frames);
            const std::string path = (root / name / ("seed_" + std::to_string(n++))).string();
            try {
                if (save)
                    save(path.c_str(), image.Get(), nullptr);
                else
                    CImageFormatContainer().Save(path.c_str(), image, nullptr, RegisterDicomFormat(true, true), false);
                ++written;
            } catch (...) {
                // A format that does not hold this kind of image gets no seed of it.
            }
        }
    }
    WriteDicomSeed((root / "dicom" / "seed_8").string(), 8);
    WriteDicomSeed((root / "dicom" / "seed_12").string(), 12);
    std::printf("%d seeds written under %s\n", written, argv[1]);
    return 0;
}
