#pragma once
// Builders of small DICOM data sets and files for tests.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

namespace dicomtest {

// What an image fixture holds. Pixel samples are given as integers in storage
// order (frame after frame, row after row, samples of a pixel interleaved);
// they are stored as bytes or 16-bit words after Bits Allocated.
struct ImageSpec
{
    std::string photometric = "MONOCHROME2";
    unsigned width = 4;
    unsigned height = 3;
    unsigned frames = 1;
    unsigned samplesPerPixel = 1;
    unsigned bitsAllocated = 8;
    unsigned bitsStored = 8;
    unsigned pixelRepresentation = 0;
    std::vector<std::int32_t> samples;  // empty: a ramp pattern within Bits Stored
    std::string sopClassUid = "1.2.840.10008.5.1.4.1.1.7";
    std::string sopInstanceUid = "1.2.826.0.1.3680043.2.1143.1";
};

// Number of samples the image description asks for.
std::size_t SampleCount(const ImageSpec& spec);

// The samples of the image description, the ramp pattern when none are given.
std::vector<std::int32_t> SpecSamples(const ImageSpec& spec);

// A data set with patient, study and image pixel elements and the pixel data.
std::unique_ptr<DcmFileFormat> MakeImage(const ImageSpec& spec);

// Writes a Part 10 file (meta information built by the library) in the given
// transfer syntax; throws std::runtime_error on failure.
void SaveFile(DcmFileFormat& file, const std::filesystem::path& path,
              E_TransferSyntax xfer = EXS_LittleEndianExplicit);

// Writes only the data set, without preamble and meta information.
void SaveBareDataset(DcmFileFormat& file, const std::filesystem::path& path);

// Compresses the pixel data with lossless JPEG and writes the file.
void SaveJpegLossless(DcmFileFormat& file, const std::filesystem::path& path);

// Adds a private block: creator element (group,00xx) holding creator and the
// element (group,xx00) of VR OB holding bytes.
void AddPrivateBlock(DcmItem& item, std::uint16_t group, std::uint8_t block, const std::string& creator,
                     const std::string& bytes);

// Adds a sequence with the given number of items, each built by fill.
DcmSequenceOfItems* AddSequence(DcmItem& item, const DcmTagKey& tag, int items,
                                const std::function<void(DcmItem&, int)>& fill);

// A picture as the library's own renderer writes it (ASCII PGM or PPM):
// samples row by row from the top, channels interleaved.
struct RenderedPicture
{
    unsigned width = 0;
    unsigned height = 0;
    unsigned channels = 0;  // 1 (PGM) or 3 (PPM); 0 when the tool refused the file
    std::vector<long> samples;
};

// Runs the renderer (dcm2pnm, or its builds with the JPEG or JPEG-LS
// decoders: dcmj2pnm, dcml2pnm) on the file with the given output option
// ("+opb" 8-bit, "+opn 12" n-bit ASCII), writing out; an empty picture when
// it refuses the file.
RenderedPicture RenderWithToolkit(const std::string& tool, const std::string& path, const std::string& out,
                                  const std::string& format);

// Every frame as the renderer gives it with all frames asked for (+Fa): the
// renderer writes frame k to out.k.pgm (or .ppm); one picture for each of
// FRAMES frames, empty where it wrote none, and none at all when it refuses
// the file.
std::vector<RenderedPicture> RenderFramesWithToolkit(const std::string& tool, const std::string& path,
                                                     const std::string& out, const std::string& format,
                                                     unsigned frames);

// A folder under the system's temporary folder, removed on destruction.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path; }
    std::string File(const std::string& name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

}  // namespace dicomtest
