// libFuzzer harness of the full-mouth template files (*.FMS): the input is
// written as a template file and imported as the program imports one; the
// slots it gives are laid out as the template control lays them out, turned,
// and written back, and the written text must read back to the same slots.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fullmouth/TemplateFiles.h"
#include "fullmouth/TemplateGeometry.h"
#include "fullmouth/TemplateRecord.h"

#include "d32/LoaderFuzz.h"

namespace {

void MakeSeeds(const std::string& folder)
{
    std::vector<TRQSlotRecord> slots;
    for (int type = 0; type < 5; ++type) {
        // Orientation runs 0, 3, 6, 1, 4 over the five types, and hints alternate between empty
        // and filled. The teeth move inward from both ends: type 4 selects 15 and 44. The title
        // holds a two-byte UTF-8 character.
        TRQSlotRecord slot;
        slot.SlotType = static_cast<TRQSlotType>(type);
        slot.Orientation = static_cast<unsigned long>(type * 3 % 8);
        slot.RelativeRect = DefaultSlotRect(type);
        slot.SlotTitle = "Slot caf\xC3\xA9 " + std::to_string(type);
        slot.SlotHint = type % 2 ? "hint" : "";
        slot.ToothMapType = type % 3;
        slot.SelectedTeeth.set(11 + type).set(48 - type);
        slots.push_back(slot);
    }
    const std::vector<std::string> guids = {"{1D2C8E5A-0000-4000-8000-000000000001}",
                                            "{1D2C8E5A-0000-4000-8000-000000000002}"};
    loaderfuzz::WriteSeed(folder, "five.fms", TemplateFileText(WriteTemplateXml(slots, guids)));
    // Keeps only the first slot and replaces its rectangle, for a template of one slot and no
    // GUIDs.
    slots.resize(1);
    slots[0].RelativeRect = TRQRelativeRect(-1, -1, 1, 1);
    loaderfuzz::WriteSeed(folder, "one.fms", TemplateFileText(WriteTemplateXml(slots, {})));
    // Written by hand to hold what the writer's seeds lack: a count of 3 with only slots 1 and 3
    // present, orientation 9, a left edge of 1e3, a negative height, teeth that are no number or
    // too large, and a lone 0xE9 byte, which is not valid UTF-8.
    loaderfuzz::WriteSeed(folder, "hand.fms",
                          "<full_mouth_series_template>\r\n<slot_count>3</slot_count>\r\n"
                          "<slot index=\"1\"><type>intraoral</type><orientation>9</orientation>"
                          "<top>-0.75</top><left>1e3</left><width>0.5</width><height>-2</height>"
                          "<map_type>1</map_type><teeth><tooth>18</tooth><tooth>x</tooth><tooth>120</tooth></teeth>"
                          "</slot>\r\n<slot index=\"3\"><slot_hint>\xE9</slot_hint></slot>\r\n"
                          "</full_mouth_series_template>\r\n");
}

// The path is worked out on the first call and then reused. The process id keeps fuzzers running
// side by side from overwriting each other's file; an unset or empty TMPDIR falls back to /tmp.
const std::string& InputFile()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/ql_fmsfuzz_" + std::to_string(getpid()) + ".fms";
    }();
    return path;
}

void LayOut(const std::vector<TRQSlotRecord>& slots)
{
    std::vector<TRQRelativeRect> rects;
    for (const TRQSlotRecord& slot : slots) rects.push_back(slot.RelativeRect);
    // The view area depends on all rectangles together, so they are collected before any slot is
    // laid out.
    const TRQRelativeRect view = GetMinViewArea(rects);
    volatile long sink = 0;
    for (const TRQSlotRecord& slot : slots) {
        // Each slot is laid out in a common size, a very narrow and tall one, and an empty one,
        // where a division by width or height would meet zero.
        for (const auto& [w, h] : {std::pair<int, int>{1024, 768}, {97, 3000}, {0, 0}}) {
            const TRQPixelRect a = RelativeToAbsolute(slot.RelativeRect, w, h);
            const TRQPixelRect n = NormalModeRect(slot.RelativeRect, view, w, h);
            // The way back starts from the pixel rectangle just computed, so it gets rounded and,
            // for the empty size, degenerate values.
            const TRQRelativeRect back = AbsoluteToRelative(a, w, h, true, 16);
            sink = sink + a.Left + a.Bottom + n.Right + n.Top + static_cast<long>(back.GetLeft() > 0);
        }
        sink = sink + RotateOrientationRight(slot.Orientation) + RotateOrientationLeft(slot.Orientation) +
               FlipOrientationHorizontal(slot.Orientation) + FlipOrientationVertical(slot.Orientation);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = InputFile();
    if (!loaderfuzz::WriteBytes(path, data, size)) return 0;
    std::string xml, message;
    const bool read = ReadTemplateFile(path, xml, message);
    // The file is removed as soon as it is read, before the check below can abort and leave it
    // behind.
    std::remove(path.c_str());
    // The reader also sees texts the file check would refuse.
    const std::string text = read ? xml : std::string(reinterpret_cast<const char*>(data), size);
    const TRQTemplateReadResult result = ReadTemplateXml(text);
    LayOut(result.Slots);

    const std::string written = WriteTemplateXml(result.Slots, {});
    (void)TemplateFileText(written);
    const TRQTemplateReadResult again = ReadTemplateXml(written);
    // The comparison is of slot counts only; a changed field inside a slot doesn't stop the run.
    // The abort makes libFuzzer report the input as a crash.
    if (again.Slots.size() != result.Slots.size()) {
        std::fprintf(stderr, "written template has %zu slots, read %zu\n", again.Slots.size(), result.Slots.size());
        std::abort();
    }
    return 0;
}
