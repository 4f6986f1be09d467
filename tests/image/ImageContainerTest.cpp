/*
 * Checks the image container itself: how it sizes and allocates frames, when it pages them to
 * disk, how pixels and XML info go in and out, and how frame buffers are placed and reused.
 * GetFrameBuffer is the way to the pixels in all these states and gives null for a frame that does
 * not exist. Changes set a modified flag on the image or its XML nodes, so tests clear it first
 * where they check what sets it. Paging needs a swap root, which SwapRootScope supplies for its
 * lifetime. Buffer reuse depends on a setting for the whole process, turned on in the last test.
 */
#include <gtest/gtest.h>

#include "coretal/PictureMemory.h"
#include "image/Image.h"
#include "image/SwapDirectory.h"
#include "image/XmlChildren.h"
#include "ImageTestUtil.h"
#include "support/image/ImageFixtures.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

namespace image_container_test {

using namespace imagetest;

TEST(MinBytesPerPixel, FollowsBitsAndType)
{
    struct Case { unsigned bits, type, bpp, expected; };
    // A bytes-per-pixel value of 0 asks for the smallest that fits: 12 bits need 2 bytes, times
    // three samples for type 2 gives 6, and type 3 takes 4. A larger value, such as 4 for 16 bits,
    // is kept.
    const Case cases[] = {
        {12, 1, 0, 2}, {12, 2, 0, 6}, {12, 3, 0, 4}, {1, 1, 0, 1}, {16, 1, 4, 4}, {8, 2, 0, 3}, {12, 1, 2, 2},
    };
    for (const Case& c : cases) {
        CImage image(4, 3, c.bits, c.bpp, c.type);
        EXPECT_EQ(image.bytesPerPixel, c.expected) << c.bits << " bits, type " << c.type;
        // 4 by 3 is 12 pixels, so the 6-byte case has frames of 72 bytes.
        EXPECT_EQ(image.frameSize, 12 * c.expected);
        EXPECT_EQ(image.samplesPerPixel, c.type == 2 ? 3u : 1u);
    }
}

TEST(ImageContainer, NewImageState)
{
    CImage image(5, 4, 16, 2, 3, CImage::TypeGrey);
    EXPECT_EQ(image.orientation, 5u);
    EXPECT_FALSE(image.IsModified());
    EXPECT_FALSE(image.IsFramePagingOn());
    EXPECT_EQ(image.BufferCount(), 3u);
    ASSERT_TRUE(image.info.Get());
    EXPECT_EQ(image.info->GetName(), "image");
    // Three frames have indices 0 to 2, so index 3 is the first invalid one and gives null.
    EXPECT_EQ(image.GetFrameBuffer(3), nullptr);
}

TEST(ImageContainer, EmptyImageHasNoBuffers)
{
    CImage image(0, 0, 8, 1, CImage::TypeGrey);
    EXPECT_EQ(image.BufferCount(), 0u);
    EXPECT_EQ(image.GetFrameBuffer(0), nullptr);
    // One zero side is enough to leave the image without pixels, even with a height of 10.
    CImage narrow(0, 10, 8, 1, CImage::TypeGrey);
    EXPECT_EQ(narrow.GetFrameBuffer(0), nullptr);
}

TEST(ImageContainer, RefusesFramesBeyondThirtyTwoBits)
{
    // The frame would need 70000 * 70000 * 2 = 9,800,000,000 bytes. In 32 bits that wraps to
    // 1,210,065,408, which would allocate far too little, so the constructor has to throw.
    EXPECT_THROW(CImage(70000, 70000, 16, 2, CImage::TypeGrey), std::length_error);
}

TEST(ImageContainer, PagingDecision)
{
    TempFolder folder;
    // Declared after the folder and so destroyed before it: the swap root is never left pointing
    // to a removed folder.
    SwapRootScope scope(folder.Path());
    struct Case { unsigned w, h, frames; bool requested, pages; };
    // Without a request, paging needs more than one frame and either a side above 256 or more than
    // 256 frames: 257 by 10 with 2 frames pages, 256 by 256 does not, and a single 300 by 300
    // frame does not. An explicit request pages even one small frame.
    const Case cases[] = {
        {257, 10, 2, false, true}, {256, 256, 2, false, false}, {300, 300, 1, false, false},
        {1, 1, 257, false, true},  {2, 2, 1, true, true},
    };
    for (const Case& c : cases) {
        CImage image(c.w, c.h, 8, 1, c.frames, CImage::TypeGrey, c.requested, "");
        EXPECT_EQ(image.IsFramePagingOn(), c.pages) << c.w << "x" << c.h << "x" << c.frames;
        if (c.pages) {
            // A paged image holds one buffer in memory, whatever its number of frames.
            EXPECT_EQ(image.BufferCount(), 1u);
        }
    }
}

TEST(ImageContainer, NoPagingWithoutSwapRoot)
{
    // With no swap root, neither the request nor the 300 frames turn paging on; every frame gets
    // its own buffer.
    CImage image(2, 2, 8, 1, 300, CImage::TypeGrey, true, "named");
    EXPECT_FALSE(image.IsFramePagingOn());
    EXPECT_EQ(image.BufferCount(), 300u);
}

TEST(ImageContainer, PagedFramesKeepTheirPixelsAndFolderGoesWithImage)
{
    TempFolder folder;
    std::string swapFolder;
    {
        SwapRootScope scope(folder.Path());
        CImage image(4, 2, 8, 1, 300, CImage::TypeGrey, false, "pages");
        ASSERT_TRUE(image.IsFramePagingOn());
        // All frames share one buffer while paging, so a pointer is good only until another frame
        // is asked for. Each pass therefore fetches it anew. The 8 bytes are the whole 4 by 2
        // frame.
        for (unsigned f = 0; f < 3; ++f) std::memset(image.GetFrameBuffer(f), static_cast<int>(10 + f), 8);
        // Going back and forth makes frames leave and re-enter the buffer, so their values must
        // survive the trip to disk.
        for (unsigned f : {1u, 0u, 2u}) {
            const unsigned char* p = image.GetFrameBuffer(f);
            EXPECT_EQ(p[0], 10 + f);
            EXPECT_EQ(p[7], 10 + f);
        }
        // The folder takes the name given to the constructor. The path is kept outside the block
        // to check it after the image is gone.
        swapFolder = folder.Path() + "/pages";
        EXPECT_TRUE(std::filesystem::exists(swapFolder + "/Frame_1.raw"));
        EXPECT_EQ(std::filesystem::file_size(swapFolder + "/Frame_1.raw"), 8u);
    }
    EXPECT_FALSE(std::filesystem::exists(swapFolder));
}

TEST(ImageContainer, WriteFramePixelsClipsAtFrameEnd)
{
    CImage image(4, 1, 16, 2, CImage::TypeGrey);
    image.Fill(0);
    image.SetModified(false);
    const std::uint16_t src[3] = {7, 8, 9};
    // The frame has 4 pixels, so from offset 2 just two of the three fit. The return value is the
    // number written.
    EXPECT_EQ(image.WriteFramePixels(0, src, 3, 2), 2u);
    EXPECT_EQ(Sample16(image, 2), 7);
    EXPECT_EQ(Sample16(image, 3), 8);
    EXPECT_TRUE(image.IsModified());

    image.SetModified(false);
    // Offset 4 is exactly the frame's end: nothing is written, but the image still counts as
    // modified. Offset 5 lies beyond it and is turned away before the flag is set.
    EXPECT_EQ(image.WriteFramePixels(0, src, 3, 4), 0u);
    EXPECT_TRUE(image.IsModified());
    image.SetModified(false);
    EXPECT_EQ(image.WriteFramePixels(0, src, 3, 5), 0u);
    EXPECT_FALSE(image.IsModified());
}

TEST(ImageContainer, ReadRowPixels)
{
    auto image = MakeCounting(3, 2, 1);
    unsigned char row[10] = {};
    // The count is limited by the row's width as well as by the caller's buffer: 3 pixels although
    // 10 were allowed. Row 1 of the counting image holds 4, 5, 6.
    EXPECT_EQ(image->ReadRowPixels(0, 1, row, 10), 3u);
    EXPECT_EQ(row[0], 4);
    EXPECT_EQ(row[2], 6);
    EXPECT_EQ(image->ReadRowPixels(0, 5, row, 2), 2u); // row beyond the frame: the first row
    EXPECT_EQ(row[0], 1);
    EXPECT_EQ(row[1], 2);
}

TEST(ImageContainer, InfoForSaveAddsSavedValuesToACopy)
{
    CImage single(2, 2, 8, 1, CImage::TypeGrey);
    // The saved values go into a copy of the info. The image's own tree must not gain a general
    // node, as checked at the end of this part.
    auto saved = single.GetInfoForSave();
    auto general = saved->GetChild("general", 0);
    ASSERT_TRUE(general.Get());
    EXPECT_EQ(general->GetAttributeChildValue("saved_orientation"), "5");
    std::size_t pos = 0;
    // The number of frames is added only when there is more than one.
    EXPECT_FALSE(general->FindChild("saved_frames", true, nullptr, 0, pos));
    EXPECT_FALSE(single.info->GetChild("general", 0).Get());

    CImage multi(2, 2, 8, 1, 3, CImage::TypeGrey);
    EXPECT_EQ(multi.GetInfoForSave()->GetChild("general", 0)->GetAttributeChildValue("saved_frames"), "3");
    EXPECT_NE(multi.GetInfoXmlText().find("saved_frames"), std::string::npos);
}

TEST(ImageContainer, SetInfoRelabelsPixelsWithSavedOrientation)
{
    auto image = MakeCounting(2, 3, 1);
    // Setting the field turns no pixels. As 7 is what the saved-orientation step brings an image
    // to, nothing has to be flipped here.
    image->orientation = 7;
    const auto before = FrameBytes(*image);
    image->SetInfoXmlText("<image><general><Attribute name=\"saved_orientation\">7</Attribute></general></image>");
    EXPECT_EQ(FrameBytes(*image), before);
    EXPECT_EQ(image->orientation, 7u);
    EXPECT_TRUE(image->IsModified());
    // The saved values leave the XML.
    EXPECT_EQ(image->infoXmlText.find("saved_orientation"), std::string::npos);

    auto other = MakeCounting(2, 3, 1); // orientation 5
    other->SetInfoXmlText("<image><general><Attribute name=\"saved_orientation\">0</Attribute></general></image>");
    // The saved value becomes the label only after the pixels are in orientation 7. The rows 1 2,
    // 3 4, 5 6 turn into 5 6, 3 4, 1 2, which puts 5 at the top left.
    EXPECT_EQ(other->orientation, 0u);
    EXPECT_EQ(Pixel(*other, 0, 0)[0], 5); // flipped vertically (5 to 7), then relabelled
}

TEST(ImageContainer, SetInfoWithoutGeneralChangesNothing)
{
    auto image = MakeCounting(2, 2, 1, CImage::TypeGrey, 2);
    // Without a general node there are no saved values to apply, so orientation and frame count
    // stay.
    image->SetInfoXmlText("<image><other/></image>");
    EXPECT_EQ(image->orientation, 5u);
    EXPECT_EQ(image->frameCount, 2u);
}

TEST(ImageContainer, SetInfoRefusesOrientationsOutsideTheTable)
{
    // Valid orientations are 0 to 7. The list has the first value above, a negative one, its
    // 32-bit unsigned equivalent and one further out. A refused value must leave the pixels alone
    // too.
    for (const char* value : {"8", "-1", "4294967295", "12"}) {
        auto image = MakeCounting(2, 3, 1);
        const auto before = FrameBytes(*image);
        image->SetInfoXmlText(std::string("<image><general><Attribute name=\"saved_orientation\">") + value +
                              "</Attribute></general></image>");
        EXPECT_LE(image->orientation, 7u) << value;
        EXPECT_EQ(FrameBytes(*image), before) << value;
    }
}

TEST(ImageContainer, SavedFrameCountNeverExceedsBuffers)
{
    auto image = MakeCounting(2, 2, 1, CImage::TypeGrey, 2);
    // A count of 9 from the XML is held to the two buffers that exist; otherwise frame 2 would be
    // reachable without memory behind it. A smaller count is accepted.
    image->SetInfoXmlText("<image><general><Attribute name=\"saved_frames\">9</Attribute></general></image>");
    EXPECT_EQ(image->frameCount, 2u);
    EXPECT_EQ(image->GetFrameBuffer(2), nullptr);
    image->SetInfoXmlText("<image><general><Attribute name=\"saved_frames\">1</Attribute></general></image>");
    EXPECT_EQ(image->frameCount, 1u);
}

TEST(ImageContainer, CloneCopiesEverythingButModified)
{
    auto image = MakeCounting(3, 2, 2, CImage::TypeGrey, 2);
    image->fileTag = 0x1122334455667788ull;
    image->extraText = "extra";
    image->SetInfoXmlText("<image><general><Attribute name=\"x\">1</Attribute></general></image>");
    // Rotation turns 3 by 2 into 2 by 3 and changes the orientation, so the copy has to take over
    // the current state and not the one at construction.
    image->Rotate90Clockwise();
    // Without this the check that the copy is unmodified would prove nothing.
    ASSERT_TRUE(image->IsModified());
    auto copy = image->Clone();
    EXPECT_FALSE(copy->IsModified());
    EXPECT_EQ(copy->width, 2u);
    EXPECT_EQ(copy->height, 3u);
    EXPECT_EQ(copy->orientation, image->orientation);
    EXPECT_EQ(copy->fileTag, image->fileTag);
    EXPECT_EQ(copy->extraText, "extra");
    EXPECT_EQ(FrameBytes(*copy, 1), FrameBytes(*image, 1));
    EXPECT_EQ(copy->UpdateInfoXmlText(), image->UpdateInfoXmlText());
    // The copy has its own XML tree, so later edits to one image do not show in the other.
    EXPECT_NE(copy->info.Get(), image->info.Get());
}

TEST(ImageContainer, SetModifiedFalseClearsXmlFlags)
{
    CImage image(1, 1, 8, 1, CImage::TypeGrey);
    SetAttributeChildText(image.info, "a", "b");
    EXPECT_TRUE(image.info->IsModified());
    image.SetModified(false);
    EXPECT_FALSE(image.info->IsModified());
    // Clearing reaches the children as well, not just the root node.
    EXPECT_FALSE(image.info->GetChildAt(0)->IsModified());
}

TEST(XmlChildren, RemoveAttributeAndSpecifiedChildren)
{
    CSafePtr<CXmlTreeNode> node(new CXmlTreeNode("image"));
    SetAttributeChildText(node, "a", "1");
    node->AppendChild("dicom_data");
    // Cleared so that the flag seen below comes from the removal alone.
    node->SetModified(false);
    // The removed node is returned and stays usable with its value. A second removal finds nothing
    // and returns an empty pointer.
    auto removed = RemoveAttributeChild(node, "a");
    ASSERT_TRUE(removed.Get());
    EXPECT_EQ(removed->GetOwnValue(), "1");
    EXPECT_TRUE(node->IsModified());
    EXPECT_FALSE(RemoveAttributeChild(node, "a").Get());
    EXPECT_TRUE(RemoveChildBySpecifier(node, "dicom_data", 0).Get());
    EXPECT_FALSE(RemoveChildBySpecifier(node, "dicom_data", 0).Get());
    EXPECT_EQ(node->GetChildCount(), 0u);
}

TEST(XmlChildren, WritingTheSameTextMarksNothing)
{
    CSafePtr<CXmlTreeNode> node(new CXmlTreeNode("x"));
    SetAttributeChildText(node, "v", "7");
    // The deep form clears the child's flag too, which the checks below read.
    node->SetModifiedDeep(false);
    SetAttributeChildText(node, "v", "7");
    EXPECT_FALSE(node->GetChildAt(0)->IsModified());
    SetAttributeChildText(node, "v", "8");
    EXPECT_TRUE(node->GetChildAt(0)->IsModified());
}

// Every frame buffer starts on a cache line, whatever its size, and stays so
// when a caption is appended (the buffer is made again) or the frames are
// loaded from a file.
TEST(ImageContainer, FrameBuffersStartOnACacheLine)
{
    auto aligned = [](const unsigned char* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; };
    // The frames range from 1 byte to 9,000,000 bytes, with odd sizes such as 15 and 459 between,
    // none of the small ones a multiple of 64.
    const struct {
        unsigned w, h, bits, bpp, frames;
    } cases[] = {{1, 1, 8, 1, 1}, {3, 5, 8, 1, 3}, {333, 7, 16, 2, 2}, {17, 9, 24, 3, 1}, {3000, 1500, 16, 2, 1}};
    for (const auto& c : cases) {
        CImage image(c.w, c.h, c.bits, c.bpp, c.frames, c.bpp == 3 ? CImage::TypeColour : CImage::TypeGrey);
        for (unsigned f = 0; f < c.frames; ++f)
            EXPECT_TRUE(aligned(image.GetFrameBuffer(f))) << c.w << "x" << c.h << " frame " << f;
    }
    CImage image(401, 300, 16, 2, CImage::TypeGrey);
    // The caption is as wide as the image; appending it adds rows, so the old buffer cannot hold
    // the result.
    CSafePtr<CImage> caption(new CImage(401, 20, 8, 1, CImage::TypeGrey));
    caption->Fill(128);
    ASSERT_EQ(image.AppendCaptionImage(caption, 10, 240, 0, 4095), 1u);
    EXPECT_TRUE(aligned(image.GetFrameBuffer(0)));
}

// Under the program's allocator settings a freed frame buffer of 256 KB or
// more is kept for the next frame of its size: that frame gets the same
// buffer (the heap would often give fresh memory), a frame of another size
// does not, and a caption appended to such a frame still makes a buffer of
// the new size. The 32 freed last are kept; small buffers are not kept.
TEST(ImageContainer, FreedLargeFrameBuffersServeTheNextFrameOfTheirSize)
{
    // The setting lasts beyond this test and has to be made before the first large frame is freed.
    KeepFreedPictureMemory();
    const auto aligned = [](const unsigned char* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; };
    const unsigned char* first = nullptr;
    {
        CImage image(1600, 1200, 12, 2, CImage::TypeGrey);
        // Kept to compare addresses after the image is gone; it must not be read through then.
        first = image.GetFrameBuffer(0);
        image.Fill(7);
    }
    {
        CImage same(1200, 1600, 12, 2, CImage::TypeGrey);  // the same bytes, turned sides
        EXPECT_EQ(same.GetFrameBuffer(0), first);
        // One more row makes 3,843,200 bytes instead of 3,840,000, and a kept buffer serves only
        // its exact size.
        CImage other(1600, 1201, 12, 2, CImage::TypeGrey);
        EXPECT_NE(other.GetFrameBuffer(0), first);
        EXPECT_TRUE(aligned(other.GetFrameBuffer(0)));
        // Every byte of a kept buffer is the frame's own to write.
        std::memset(same.GetFrameBuffer(0), 0x5a, same.frameSize);
        CSafePtr<CImage> caption(new CImage(1200, 20, 8, 1, CImage::TypeGrey));
        caption->Fill(128);
        ASSERT_EQ(same.AppendCaptionImage(caption, 10, 240, 0, 4095), 1u);
        EXPECT_TRUE(aligned(same.GetFrameBuffer(0)));
        // The first byte is still the pattern written above, so the old pixels were carried into
        // the new buffer.
        EXPECT_EQ(same.GetFrameBuffer(0)[0], 0x5a);
    }
    // A small sensor's 16-bit frame (600 KB) is kept too.
    const unsigned char* sensor = nullptr;
    {
        CImage image(640, 480, 12, 2, CImage::TypeGrey);
        sensor = image.GetFrameBuffer(0);
    }
    {
        CImage again(640, 480, 12, 2, CImage::TypeGrey);
        EXPECT_EQ(again.GetFrameBuffer(0), sensor);
    }
    // Forty freed: thirty-two buffers are kept in all, the frames above
    // making room first, so at least twenty-nine come back (the heap may
    // give back the places of others).
    std::set<const unsigned char*> freed;
    {
        // All forty are alive together, which gives them forty different addresses, and they are
        // freed together at the end of the block.
        std::vector<std::unique_ptr<CImage>> many;
        for (int i = 0; i < 40; ++i) {
            many.push_back(std::make_unique<CImage>(1024, 1024, 8, 1, CImage::TypeGrey));
            freed.insert(many.back()->GetFrameBuffer(0));
        }
    }
    // The new images stay alive while counting, so no address can be handed out and counted twice.
    std::vector<std::unique_ptr<CImage>> again;
    std::size_t reused = 0;
    for (int i = 0; i < 40; ++i) {
        again.push_back(std::make_unique<CImage>(1024, 1024, 8, 1, CImage::TypeGrey));
        reused += freed.count(again.back()->GetFrameBuffer(0));
        EXPECT_TRUE(aligned(again.back()->GetFrameBuffer(0)));
    }
    EXPECT_GE(reused, 29u);
    // The newest thirty-two are kept: freed in turn, the first forty's last
    // thirty-two come back before any other.
    std::vector<const unsigned char*> order;
    for (auto& image : again)
        order.push_back(image->GetFrameBuffer(0));
    again.clear();
    std::set<const unsigned char*> newest(order.end() - 32, order.end());
    std::size_t newestBack = 0;
    for (int i = 0; i < 32; ++i) {
        again.push_back(std::make_unique<CImage>(1024, 1024, 8, 1, CImage::TypeGrey));
        newestBack += newest.count(again.back()->GetFrameBuffer(0));
    }
    EXPECT_EQ(newestBack, 32u);
    // Small frames are not kept: none of a thousand small frames freed and
    // made again need to come back (the heap may still give the same place),
    // and each is usable.
    for (int i = 0; i < 1000; ++i) {
        // 64 by 64 is 4096 bytes, far below the 256 KB limit. Index 4095 is the last byte, so the
        // check shows that the fill reached the end.
        CImage small(64, 64, 8, 1, CImage::TypeGrey);
        small.Fill(static_cast<unsigned>(i & 255));
        EXPECT_EQ(small.GetFrameBuffer(0)[4095], static_cast<unsigned char>(i & 255));
    }
}

}  // namespace image_container_test
