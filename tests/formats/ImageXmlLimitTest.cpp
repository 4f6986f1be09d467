#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "formats/FormatCommon.h"
#include "formats/jpeg/ImageJpg.h"
#include "formats/jpeg2000/ImageJpeg2000.h"
#include "formats/mng/ImageMng.h"
#include "formats/png/ImagePng.h"
#include "formats/tiff/ImageTiff.h"
#include "image/DecodeLimits.h"
#include "image/ImageD32.h"
#include "image/ImageFormatContainer.h"
#include "FormatsTestUtil.h"

using namespace formatstest;

namespace {

// An image description of FRAMES entries of a volume's per-frame data, each
// an element with two tag attributes holding an element with one (five "<"
// and "=" an entry), under the image's general values.
std::string FramesDescription(std::size_t frames)
{
    std::string xml = "<image><general><Attribute name=\"modality\">CT</Attribute></general><frames>";
    xml.reserve(xml.size() + frames * 48);
    for (std::size_t i = 0; i < frames; ++i)
        xml += "<frame n=\"" + std::to_string(i) + "\" k=\"1\"><p v=\"0\"/></frame>";
    return xml + "</frames></image>";
}

struct Saver {
    const char* extension;
    void (*save)(const char*, CImage*, const char*);
};

// Every format that carries the image information, written by the program's
// own writer.
const Saver kSavers[] = {{"png", SavePngImage},      {"tif", SaveTiffImage}, {"jpg", SaveJpeg},
                         {"jp2", SaveJpeg2000Image}, {"mng", SaveMngImage},  {"d32", SaveD32Image}};

// What reading the file gives: empty when it loads, else the message.
std::string Refusal(const std::function<void()>& read)
{
    try {
        read();
    } catch (const eExcptAny& e) {
        return e.GetMessage();
    }
    return std::string();
}

// One bound for the image information of every format, whatever its bytes:
// a description of more elements and tag attributes than an image's may hold
// is refused by the load and by the folder scan's read of the information
// alone, naming the bound; the largest real ones (a cone-beam volume's per-
// frame data, about 100,000) load whole.
TEST(ImageXmlLimit, EveryFormatRefusesMoreElementsThanAnImageMayHoldAndLoadsRealOnes)
{
    RegisterAllImageFormats();
    RegisterD32Format(true, true);
    ScratchDir dir;
    CImageFormatContainer container;
    const std::string bound = "elements and tag attributes; an image's information may hold at most " +
                              std::to_string(kMaxImageXmlMarks) + ".";
    struct Case {
        std::size_t frames;
        bool loads;
    };
    // 21,000 entries: 105,000 marks; 110,000 entries: 550,000.
    for (const Case c : {Case{21000, true}, Case{110000, false}}) {
        const std::string description = FramesDescription(c.frames);
        for (const Saver& saver : kSavers) {
            SCOPED_TRACE(std::string(saver.extension) + ", " + std::to_string(c.frames) + " entries");
            CSafePtr<CImage> image = MakeImage(8, 8, 8, CImage::TypeGrey, 1, 255);
            image->SetInfoXmlText(description);
            const std::string path = dir.File(std::string("x.") + saver.extension);
            saver.save(path.c_str(), image.Get(), nullptr);
            CSafePtr<CImage> loaded;
            const std::string loadRefusal = Refusal([&] { loaded = container.Load(path.c_str(), false); });
            std::string text;
            const std::string infoRefusal = Refusal([&] { container.LoadInfo(path.c_str(), false, text, true); });
            if (c.loads) {
                ASSERT_EQ(loadRefusal, "");
                ASSERT_TRUE(loaded.Get() && loaded->info.Get());
                const CSafePtr<CXmlTreeNode> frames = loaded->info->GetChild("frames");
                ASSERT_TRUE(frames.Get());
                EXPECT_EQ(frames->GetChildCount(), c.frames);
                EXPECT_EQ(infoRefusal, "");
                EXPECT_NE(text.find("<frame n=\"" + std::to_string(c.frames - 1) + "\""), std::string::npos);
            } else {
                for (const std::string& refusal : {loadRefusal, infoRefusal}) {
                    EXPECT_NE(refusal.find(path), std::string::npos) << refusal;
                    EXPECT_NE(refusal.find("Its image information holds "), std::string::npos) << refusal;
                    EXPECT_NE(refusal.find(bound), std::string::npos) << refusal;
                }
            }
        }
    }
}

// A TIFF of another program (ImageMagick's picture, its description set by
// libtiff's tiffset) is held to the same bound: a description of exactly as
// many marks as the bound loads with it, one of a single mark more is
// refused, whatever wrote the file.
TEST(ImageXmlLimit, ATiffOfAnotherProgramIsHeldToTheBound)
{
    const auto run = [](const std::string& command) {
        return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
    };
    ASSERT_TRUE(run("command -v tiffset && command -v convert")) << "needs tiffset (libtiff-tools) and convert (imagemagick)";
    RegisterAllImageFormats();
    ScratchDir dir;
    CImageFormatContainer container;
    // Four marks in the tags, the rest in the general text.
    for (const std::uint64_t marks : {kMaxImageXmlMarks, kMaxImageXmlMarks + 1}) {
        SCOPED_TRACE(std::to_string(marks) + " marks");
        const std::string text = "<image><general>" + std::string(marks - 4, '=') + "</general></image>";
        const std::string described = dir.File("description.txt");
        std::ofstream(described, std::ios::binary) << text;
        const std::string path = dir.File("foreign-" + std::to_string(marks) + ".tif");
        ASSERT_TRUE(run("convert -size 4x4 xc:gray '" + path + "' && tiffset -sf 270 '" + described + "' '" + path + "'"));
        CSafePtr<CImage> loaded;
        const std::string refusal = Refusal([&] { loaded = container.Load(path.c_str(), false); });
        if (marks <= kMaxImageXmlMarks) {
            ASSERT_EQ(refusal, "");
            ASSERT_TRUE(loaded.Get() && loaded->info.Get());
            const CSafePtr<CXmlTreeNode> general = loaded->info->GetChild("general");
            ASSERT_TRUE(general.Get());
            EXPECT_EQ(general->GetValue().size(), marks - 4);
        } else {
            EXPECT_NE(refusal.find("Its image information holds " + std::to_string(marks) + " elements"),
                      std::string::npos)
                << refusal;
        }
    }
}

}  // namespace
