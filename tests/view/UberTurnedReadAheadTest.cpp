// The full-mouth window's slot images read ahead by the folder database with
// the load that flips the rows as it copies them (TTurnedRows through
// SetLiteTurnedReadAhead, taken by a TRQLiteTurnedClaim) against the plain
// load: the same image after the window's preparation, the same histogram
// and thumbnail, and, for every use that does not keep the flipped rows, the
// same image as the plain load gives.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coretal/XmlTreeNode.h"
#include "database/LiteDatabaseRecords.h"
#include "database/LiteDatabaseTypes.h"
#include "database/LiteReadAhead.h"
#include "filtrix/Lut.h"
#include "image/Image.h"
#include "image/ImageD32.h"
#include "image/ImageDamage.h"
#include "image/ImageDib.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageSeries.h"
#include "image/XmlChildren.h"
#include "image/dicom/ImageDcm.h"
#include "view/RQImage.h"
#include "view/qt/UberImage.h"
#if defined(QL_VIEW_TESTS_HAVE_DICOM)
#include "support/dicom/DicomFixtures.h"
#endif

namespace {

// Everything of an image a later user reads: size, sample layout, every
// frame's bytes, orientation, texts, information XML (and its modified
// flags), the modified flag, the damage note.
std::string TurnedAheadState(CImage& image)
{
    std::string state = std::to_string(image.width) + "x" + std::to_string(image.height) + " bits " +
                        std::to_string(image.bits) + " bpp " + std::to_string(image.bytesPerPixel) + " type " +
                        std::to_string(image.type) + " frames " + std::to_string(image.frameCount) + "/" +
                        std::to_string(image.frames.size()) + " orientation " + std::to_string(image.orientation) +
                        " modified " + (image.IsModified() ? "1" : "0") + " tag " + std::to_string(image.fileTag) +
                        "\nextra: " + image.extraText + "\ninfo text: " + image.infoXmlText + "\ninfo: ";
    if (image.info.Get()) {
        std::function<void(const CXmlTreeNode&)> walk = [&](const CXmlTreeNode& n) {
            state += n.IsModified() ? '1' : '0';
            for (std::size_t i = 0; i < n.GetChildCount(); ++i)
                walk(*(*n.GetChildren())[i]);
        };
        walk(*image.info);
        state += "\n" + image.info->GetXml();
    }
    state += "\ndamage: " + GetImageDamageNote(image) + "\npixels: ";
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t f = 0; f < image.frames.size(); ++f) {
        const unsigned char* p = image.GetFrameBuffer(static_cast<unsigned>(f));
        for (std::size_t k = 0; p && k < image.frameSize; ++k)
            hash = (hash ^ p[k]) * 1099511628211ull;
    }
    return state + std::to_string(hash);
}

std::string TurnedAheadPrepared(const TRQUberImage::TPrepared& prepared)
{
    std::string state;
    if (const CLut* h = prepared.Histogram.Get()) {
        state += "histogram " + std::to_string(h->First) + ".." + std::to_string(h->Last) + " max " +
                 std::to_string(h->MaxValue) + ":";
        for (int v = 0; h->Table && v <= h->Last - h->First; ++v)
            state += " " + std::to_string(h->Table[v]);
    }
    if (CImage* t = prepared.Thumbnail.Get()) {
        state += "\nthumbnail " + TurnedAheadState(*t);
    }
    return state;
}

enum TTurnedAheadUse {
    kWindowKeeps,    // the window's slot of a stored series: keeps the flipped rows
    kWindowCopies,   // a slot of a series not saved yet: its view works on a copy
    kOtherUser,      // any other user of the database's images (no claim)
};

struct TTurnedAheadCase {
    std::string Name;
    std::string File;
    signed char Format = 0;
    std::string Xml;        // the node's image XML
    bool Flips = false;     // the window takes the read ahead's flipped rows
    int Orientation = -1;   // the plain load's with the XML (-1: not looked at)
};

struct TTurnedAheadResult {
    bool Threw = false;
    bool TookRows = false;
    std::string Image;
    std::string Prepared;
    std::string Later;  // the image as the series gives it again
};

// The slot image through a series of the folder database, read ahead (or
// read by the load itself, as on one processor) with or without the
// flipping load, and prepared as the full-mouth window prepares it (or not
// at all for a use that does not prepare it so).
TTurnedAheadResult LoadTurnedAheadSlot(const TTurnedAheadCase& c, bool turned, TTurnedAheadUse use, bool xmlFirst,
                                       bool readAhead = true)
{
    TTurnedAheadResult result;
    CSafePtr<CImageSeries> record(new CImageSeries(CGuid(0)));
    TRQLiteDBSeries node(std::string(), record);
    tXmlTreeNodePtr xml(new CXmlTreeNode());
    xml->ParseXml(c.Xml);
    TRQLiteDBImage* image = nullptr;
    const bool added = node.AddImage(c.File, c.Format, xml, image);
    EXPECT_TRUE(added);
    if (turned) {
        TRQUberImage::TTurnedRows::UseForDatabaseReadAhead();
    } else {
        SetLiteTurnedReadAhead(nullptr);
    }
    CRQLiteDBSeries series(&node);
    {
        std::unique_ptr<TRQLiteReadAhead> ahead;
        if (readAhead)
            ahead = std::make_unique<TRQLiteReadAhead>(std::vector<TRQLiteDBImage*>{image}, 1);
        if (xmlFirst) {
            EXPECT_TRUE(series.GetImageInfo(0).Get());
        }
        try {
            std::unique_ptr<TRQLiteTurnedClaim> claim;
            if (use != kOtherUser)
                claim = std::make_unique<TRQLiteTurnedClaim>();
            TImagePtr loaded = series.GetImage(0);
            if (!loaded.Get())
                throw std::runtime_error("no image");
            if (use == kWindowKeeps) {
                // As the window prepares a slot whose view works on the
                // image itself, shown in grey.
                std::shared_ptr<TRQUberImage::TTurnedRows> rows =
                    claim ? TRQUberImage::TTurnedRows::OfClaim(*claim, loaded) : nullptr;
                result.TookRows = rows != nullptr;
                result.Prepared = TurnedAheadPrepared(TRQUberImage::PrepareImage(loaded, false, true, true, rows.get()));
                if (rows)
                    claim->Keep();
            }
            if (use == kWindowCopies) {
                // A view that keeps the original: the preparation makes its
                // working copy, turned as the grey display shows it.
                std::shared_ptr<TRQUberImage::TTurnedRows> rows = TRQUberImage::TTurnedRows::OfClaim(*claim, loaded);
                result.TookRows = rows != nullptr;
                const TRQUberImage::TPrepared prepared = TRQUberImage::PrepareImage(loaded, true, false, true, rows.get());
                result.Prepared = TurnedAheadPrepared(prepared);
                result.Prepared += "\nworking " + (prepared.WorkingTurned ? std::string("turned ") : std::string()) +
                                   (prepared.Working.Get() ? TurnedAheadState(*prepared.Working) : std::string());
                if (rows)
                    claim->Keep();
            }
            claim.reset();
            result.Image = TurnedAheadState(*loaded);
        } catch (...) {
            result.Threw = true;
        }
    }
    SetLiteTurnedReadAhead(nullptr);
    if (!result.Threw) {
        TImagePtr again = series.GetImage(0);
        result.Later = again.Get() ? TurnedAheadState(*again) : std::string("none");
    }
    return result;
}

// An image XML as the program stores it (CImage::GetInfoForSave).
std::string TurnedAheadXml(int savedOrientation, int savedFrames = 0)
{
    tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
    const CSafePtr<CXmlTreeNode> general = GetOrAddElementChild(xml, "general");
    SetAttributeChildText(general, "modality", "intra");
    if (savedOrientation >= 0)
        SetAttributeChildText(general, "saved_orientation", std::to_string(savedOrientation));
    if (savedFrames > 0)
        SetAttributeChildText(general, "saved_frames", std::to_string(savedFrames));
    SetAttributeChildText(GetOrAddElementChild(xml, "series"), "note", "slot");
    return xml->GetXml();
}

TEST(UberTurnedReadAhead, SlotImagesAreThoseOfThePlainLoad)
{
    RegisterD32Format(true, true);
    RegisterBmpFormat(true, true);
    RegisterDicomFormat(true, true);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("uber-turned-ahead-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const unsigned shown = TRQImage::kSingleImageOrientation;
    // A native file of some size saved in an orientation, with frames and a
    // second text.
    const auto native = [&](const std::string& name, unsigned width, unsigned height, unsigned orientation,
                            unsigned frames, const std::string& extra) {
        TImagePtr source(new CImage(width, height, 12, 2, frames, CImage::TypeGrey));
        for (unsigned f = 0; f < frames; ++f) {
            auto* p = reinterpret_cast<std::uint16_t*>(source->GetFrameBuffer(f));
            for (unsigned y = 0; y < height; ++y)
                for (unsigned x = 0; x < width; ++x)
                    p[static_cast<std::size_t>(y) * width + x] =
                        static_cast<std::uint16_t>((x * 25 + y * 7 + x * y / 5 + f * 300) % 4096);
        }
        source->orientation = orientation;
        source->extraText = extra;
        source->SetInfoXmlText("<image><general><modality>intra</modality></general></image>");
        const std::string file = (folder / name).string();
        SaveD32Image(file.c_str(), source.Get(), "");
        return file;
    };
    const std::string big = native("big.d32", 1600, 1200, shown ^ 2u, 1, "second");
    const std::string small = native("small.d32", 91, 61, shown ^ 2u, 1, "");
    const std::string two = native("two.d32", 700, 800, shown ^ 2u, 2, "two");
    const std::string kept = native("kept.d32", 640, 480, shown, 1, "");
    const std::string turned = native("turned.d32", 640, 480, 1, 1, "");
    // A native file cut short.
    const std::string damaged = (folder / "damaged.d32").string();
    std::filesystem::copy_file(big, damaged);
    std::filesystem::resize_file(damaged, std::filesystem::file_size(damaged) / 2);
    // Files of other formats: a bitmap and a DICOM slot.
    CImageFormatContainer container;
    TImagePtr picture(new CImage(64, 48, 8, 1, CImage::TypeGrey));
    for (unsigned k = 0; k < 64 * 48; ++k)
        picture->GetFrameBuffer(0)[k] = static_cast<unsigned char>(k * 7);
    picture->orientation = shown ^ 2u;
    const std::string bitmap = (folder / "slot.bmp").string();
    container.Save(bitmap.c_str(), picture, "", -1, false);
    ASSERT_TRUE(std::filesystem::exists(bitmap));
#if defined(QL_VIEW_TESTS_HAVE_DICOM)
    dicomtest::ImageSpec spec;
    spec.width = 96;
    spec.height = 80;
    spec.bitsAllocated = 16;
    spec.bitsStored = 12;
    const std::string dicom = (folder / "slot.dcm").string();
    dicomtest::SaveFile(*dicomtest::MakeImage(spec), dicom);
    ASSERT_TRUE(std::filesystem::exists(dicom));
#endif

    const int fileOrientation = static_cast<int>(shown ^ 2u);
    std::vector<TTurnedAheadCase> cases = {
        {"device-sized, saved orientation the file's", big, 0, TurnedAheadXml(fileOrientation), true, fileOrientation},
        {"read, not mapped, saved orientation the file's", small, 0, TurnedAheadXml(fileOrientation), true,
         fileOrientation},
        {"saved orientation missing", big, 0, TurnedAheadXml(-1), true, fileOrientation},
        {"saved orientation another", big, 0, TurnedAheadXml(1), false, 1},
        {"saved orientation the shown one", big, 0, TurnedAheadXml(static_cast<int>(shown)), false,
         static_cast<int>(shown)},
        {"saved orientation out of range", big, 0, TurnedAheadXml(12), true, fileOrientation},
        {"two frames, one kept by the XML", two, 0, TurnedAheadXml(fileOrientation, 1), true, fileOrientation},
        {"two frames", two, 0, TurnedAheadXml(fileOrientation, 2), true, fileOrientation},
        {"saved in the shown orientation", kept, 0, TurnedAheadXml(static_cast<int>(shown)), false,
         static_cast<int>(shown)},
        {"saved turned a quarter", turned, 0, TurnedAheadXml(1), false, 1},
        {"damaged", damaged, 0, TurnedAheadXml(fileOrientation), false},
        {"bitmap", bitmap, 0, TurnedAheadXml(-1), false},
    };
#if defined(QL_VIEW_TESTS_HAVE_DICOM)
    cases.push_back({"DICOM slot", dicom, kLiteFormatDicom, TurnedAheadXml(-1), false});
#endif
    for (const TTurnedAheadCase& c : cases) {
        for (const TTurnedAheadUse use : {kWindowKeeps, kWindowCopies, kOtherUser}) {
            for (const bool xmlFirst : {false, true}) {
                SCOPED_TRACE(c.Name + (use == kWindowKeeps    ? ", window works on the image"
                                       : use == kWindowCopies ? ", window works on a copy"
                                                              : ", another user") +
                             (xmlFirst ? ", XML asked for first" : ""));
                const TTurnedAheadResult plain = LoadTurnedAheadSlot(c, false, use, xmlFirst);
                const TTurnedAheadResult flipping = LoadTurnedAheadSlot(c, true, use, xmlFirst);
                const TTurnedAheadResult flippingHere = LoadTurnedAheadSlot(c, true, use, xmlFirst, false);
                EXPECT_FALSE(plain.TookRows);
                EXPECT_EQ(flipping.TookRows, c.Flips && use != kOtherUser);
                EXPECT_EQ(flippingHere.TookRows, flipping.TookRows);
                ASSERT_EQ(flipping.Threw, plain.Threw);
                ASSERT_EQ(flippingHere.Threw, plain.Threw);
                EXPECT_EQ(plain.Threw, c.File == damaged);
                EXPECT_EQ(flipping.Image, plain.Image);
                EXPECT_EQ(flipping.Prepared, plain.Prepared);
                EXPECT_EQ(flipping.Later, plain.Later);
                EXPECT_EQ(flippingHere.Image, plain.Image);
                EXPECT_EQ(flippingHere.Prepared, plain.Prepared);
                EXPECT_EQ(flippingHere.Later, plain.Later);
                if (!plain.Threw && use == kOtherUser && c.Orientation >= 0) {
                    EXPECT_NE(plain.Image.find(" orientation " + std::to_string(c.Orientation) + " "),
                              std::string::npos)
                        << plain.Image.substr(0, 80);
                }
                if (!plain.Threw && use != kOtherUser) {
                    EXPECT_FALSE(plain.Prepared.empty());
                }
            }
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
