/*
 * Turns an image description into a DCMTK file object, writes it to disk in several encodings, and
 * reads back what an external renderer makes of a file. MakeImage fills the data set from the
 * samples SpecSamples gives; AddPrivateBlock and AddSequence extend a data set before one of the
 * save functions writes it. Failed saves throw, while a renderer that fails gives an empty result,
 * so a test can check for a refusal. The render functions pass data only through files on disk,
 * which TempFolder can hold and later remove.
 */
#include "support/dicom/DicomFixtures.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include <unistd.h>

#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpeg/djrplol.h>

namespace dicomtest {

std::size_t SampleCount(const ImageSpec& spec)
{
    // The cast comes first so that the whole product is computed in std::size_t and not in
    // unsigned.
    return static_cast<std::size_t>(spec.width) * spec.height * spec.frames * spec.samplesPerPixel;
}

std::vector<std::int32_t> SpecSamples(const ImageSpec& spec)
{
    // Given samples are returned as they are; their number is not compared with SampleCount.
    if (!spec.samples.empty())
        return spec.samples;
    std::vector<std::int32_t> samples(SampleCount(spec));
    const std::int64_t range = std::int64_t(1) << spec.bitsStored;
    const std::int64_t low = spec.pixelRepresentation ? -(range / 2) : 0;
    // Steps of 37 wrap within the range of Bits Stored. With 8 bits the range is 256: unsigned
    // samples start 5, 42, 79 and the eighth is 264 % 256 = 8; signed ones start at -128 + 5 =
    // -123.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int32_t>(low + static_cast<std::int64_t>(i * 37 + 5) % range);
    return samples;
}

std::unique_ptr<DcmFileFormat> MakeImage(const ImageSpec& spec)
{
    auto file = std::make_unique<DcmFileFormat>();
    DcmDataset* data = file->getDataset();
    data->putAndInsertString(DCM_SOPClassUID, spec.sopClassUid.c_str());
    data->putAndInsertString(DCM_SOPInstanceUID, spec.sopInstanceUid.c_str());
    data->putAndInsertString(DCM_Modality, "IO");
    data->putAndInsertString(DCM_PatientName, "Doe^Jane");
    data->putAndInsertString(DCM_PatientID, "P-0001");
    data->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.2.1143.2");
    data->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1143.3");
    data->putAndInsertUint16(DCM_SamplesPerPixel, static_cast<Uint16>(spec.samplesPerPixel));
    data->putAndInsertString(DCM_PhotometricInterpretation, spec.photometric.c_str());
    // Planar Configuration belongs only to images of several samples per pixel; 0 says that they
    // are interleaved, the order in which the samples are stored below.
    if (spec.samplesPerPixel > 1)
        data->putAndInsertUint16(DCM_PlanarConfiguration, 0);
    if (spec.frames > 1)
        data->putAndInsertString(DCM_NumberOfFrames, std::to_string(spec.frames).c_str());
    data->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(spec.height));
    data->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(spec.width));
    data->putAndInsertUint16(DCM_BitsAllocated, static_cast<Uint16>(spec.bitsAllocated));
    data->putAndInsertUint16(DCM_BitsStored, static_cast<Uint16>(spec.bitsStored));
    data->putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(spec.bitsStored - 1));
    data->putAndInsertUint16(DCM_PixelRepresentation, static_cast<Uint16>(spec.pixelRepresentation));

    const std::vector<std::int32_t> samples = SpecSamples(spec);
    if (spec.bitsAllocated <= 8) {
        // A DICOM value has even length, so an odd count gets one zero byte at the end: 3 x 3
        // samples of 8 bits take 10 bytes.
        std::vector<Uint8> bytes(samples.size() + samples.size() % 2, 0);
        for (std::size_t i = 0; i < samples.size(); ++i)
            bytes[i] = static_cast<Uint8>(samples[i]);
        data->putAndInsertUint8Array(DCM_PixelData, bytes.data(), bytes.size());
    } else {
        std::vector<Uint16> words(samples.size());
        // The cast keeps the low 16 bits, so a negative sample is stored in two's complement with
        // its sign carried above Bits Stored: -1 becomes 0xFFFF even when 12 bits are stored.
        for (std::size_t i = 0; i < samples.size(); ++i)
            words[i] = static_cast<Uint16>(samples[i]);
        data->putAndInsertUint16Array(DCM_PixelData, words.data(), words.size());
    }
    return file;
}

void SaveFile(DcmFileFormat& file, const std::filesystem::path& path, E_TransferSyntax xfer)
{
    OFCondition status = file.saveFile(path.c_str(), xfer);
    if (status.bad())
        throw std::runtime_error(std::string("cannot write fixture: ") + status.text());
}

void SaveBareDataset(DcmFileFormat& file, const std::filesystem::path& path)
{
    OFCondition status = file.getDataset()->saveFile(path.c_str(), EXS_LittleEndianExplicit);
    if (status.bad())
        throw std::runtime_error(std::string("cannot write bare data set: ") + status.text());
}

void SaveJpegLossless(DcmFileFormat& file, const std::filesystem::path& path)
{
    static std::once_flag once;
    // The encoders are registered once for the process, however many fixtures are compressed;
    // without them the library could not change to the JPEG representation below.
    std::call_once(once, [] { DJEncoderRegistration::registerCodecs(); });
    DJ_RPLossless params;
    DcmDataset* data = file.getDataset();
    // This changes the caller's data set itself, so FILE holds the compressed representation after
    // the call.
    OFCondition status = data->chooseRepresentation(EXS_JPEGProcess14SV1, &params);
    if (status.bad() || !data->canWriteXfer(EXS_JPEGProcess14SV1))
        throw std::runtime_error(std::string("cannot compress fixture: ") + status.text());
    SaveFile(file, path, EXS_JPEGProcess14SV1);
}

void AddPrivateBlock(DcmItem& item, std::uint16_t group, std::uint8_t block, const std::string& creator,
                     const std::string& bytes)
{
    item.putAndInsertString(DcmTag(group, block, EVR_LO), creator.c_str());
    // The block number becomes the high byte of the element number: block 0x10 has its creator at
    // (group,0010) and its data at (group,1000).
    DcmTag tag(group, static_cast<Uint16>(block << 8), EVR_OB);
    std::string padded = bytes;
    if (padded.size() % 2)
        padded += '\0';
    item.putAndInsertUint8Array(tag, reinterpret_cast<const Uint8*>(padded.data()), padded.size());
}

DcmSequenceOfItems* AddSequence(DcmItem& item, const DcmTagKey& tag, int items,
                                const std::function<void(DcmItem&, int)>& fill)
{
    auto* sequence = new DcmSequenceOfItems(tag);
    for (int i = 0; i < items; ++i) {
        auto* child = new DcmItem();
        if (fill)
            fill(*child, i);
        // The sequence takes ownership of the child, and the item that of the sequence; the
        // returned pointer must not be deleted and is good only while the item keeps the sequence.
        // An earlier sequence of the same tag is replaced.
        sequence->append(child);
    }
    item.insert(sequence, true);
    return sequence;
}

namespace {

// The picture of an ASCII PGM or PPM file; empty when it is none.
RenderedPicture ReadRenderedPicture(const std::string& file)
{
    RenderedPicture picture;
    std::ifstream in(file);
    std::string magic;
    in >> magic;
    if (magic != "P2" && magic != "P3")
        return picture;
    // Numbers, comments skipped.
    auto next = [&in](long& value) {
        std::string token;
        // A token that starts with # drops the rest of its line, and the search goes on with the
        // next one.
        while (in >> token && token[0] == '#')
            std::getline(in, token);
        if (!in)
            return false;
        value = std::stol(token);
        return true;
    };
    long width = 0, height = 0, maximum = 0;
    // The maximum is read only to get past it to the samples.
    if (!next(width) || !next(height) || !next(maximum))
        return picture;
    const unsigned channels = magic == "P2" ? 1 : 3;
    std::vector<long> samples(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels);
    for (long& sample : samples)
        if (!next(sample))
            return picture;
    // The fields are set only after the last sample was read, so a file cut short gives channels
    // 0, like one that is missing.
    picture.width = static_cast<unsigned>(width);
    picture.height = static_cast<unsigned>(height);
    picture.channels = channels;
    picture.samples = std::move(samples);
    return picture;
}

}  // namespace

RenderedPicture RenderWithToolkit(const std::string& tool, const std::string& path, const std::string& out,
                                  const std::string& format)
{
    // Without this, a picture left by an earlier run could be taken for the result of this one.
    std::remove(out.c_str());
    // The format stays unquoted so that the shell splits "+opn 12" into two arguments, while the
    // quotes keep a path with spaces whole.
    const std::string command = tool + " --quiet " + format + " '" + path + "' '" + out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return RenderedPicture();
    return ReadRenderedPicture(out);
}

std::vector<RenderedPicture> RenderFramesWithToolkit(const std::string& tool, const std::string& path,
                                                     const std::string& out, const std::string& format,
                                                     unsigned frames)
{
    const std::string command = tool + " --quiet +Fa " + format + " '" + path + "' '" + out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    std::vector<RenderedPicture> pictures;
    for (unsigned f = 0; f < frames; ++f) {
        RenderedPicture picture;
        // Frame 0 is looked for as out.0.pgm, then as out.0.ppm. A frame with neither still adds
        // an empty picture, so that the index stays the frame number.
        for (const char* extension : {".pgm", ".ppm"})
            if (picture.channels == 0)
                picture = ReadRenderedPicture(out + "." + std::to_string(f) + extension);
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

TempFolder::TempFolder()
{
    static std::atomic<unsigned> counter{0};
    // The process id separates test programs running at once, the counter the folders within one.
    // A folder left by an ended process with the same id is cleared first.
    path = std::filesystem::temp_directory_path() /
           ("ql-dicom-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The overload with an error code reports failure without throwing a filesystem error out of
    // the destructor.
    std::filesystem::remove_all(path, ignored);
}

}  // namespace dicomtest
