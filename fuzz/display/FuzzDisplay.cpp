// libFuzzer harness of the display settings a view reads: the display
// presets and settings element of an image (the look-up table, pseudo
// colours and its colour map) applied to a grey display of a 12-bit image,
// the colour map list of the settings, and the image defaults (look-up-table
// presets and automatic operations per device model).
#include <string>

#include "image/Image.h"
#include "options/ImageDefaults.h"
#include "processing/ColorMap.h"
#include "processing/RQColorMapContainer.h"
#include "view/RQImage.h"

#include "d32/LoaderFuzz.h"

namespace {

// Builds the 64 by 8 test image. The pixels are written as 16-bit values, so the frame buffer has
// to hold 64 * 8 * 2 = 1024 bytes.
CSafePtr<CImage> Ramp()
{
    CSafePtr<CImage> image(new CImage(64, 8, 12, 2, 1));
    image->orientation = 7;
    auto* p = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    // The mask wraps the ramp inside 12 bits: i = 110 gives 4070, and i = 111 gives 4107, which
    // becomes 11.
    for (int i = 0; i < 64 * 8; ++i) p[i] = static_cast<std::uint16_t>((i * 37) & 0x0FFF);
    return image;
}

void MakeSeeds(const std::string& folder)
{
    CColorMap map;
    map.Type = cmtRGB;
    map.Name = "Warm";
    map.Id = "{warm}";
    // The three channels differ so that a mix-up of them shows: entry 255 is red 255, green 127,
    // blue 0. Each value fits a byte.
    for (int i = 0; i < 256; ++i) {
        map.Red[i] = static_cast<std::uint8_t>(i);
        map.Green[i] = static_cast<std::uint8_t>(i / 2);
        map.Blue[i] = static_cast<std::uint8_t>(255 - i);
    }
    const std::string mapXml = map.GetXml();
    loaderfuzz::WriteSeed(folder, "colormap.xml", mapXml);
    // The list joins a full map with one that has only a type and a name, so a map without an id
    // or colour entries is in the corpus too.
    loaderfuzz::WriteSeed(folder, "colormaps.xml", "<colormaps>" + mapXml +
                                                       "<colormap><type>grayscale</type><name>Grey</name></colormap>"
                                                       "</colormaps>");

    // The settings are made on a real display and exported by it, so the seed has the form that
    // SetXml is given below.
    TRQImage display;
    display.SetImage(Ramp());
    display.SetLUTPresets(3);
    display.SetColorMap(CloneColorMap(map));
    display.SetPseudoColorsVisible(true);
    display.SetPseudoColorWindowOffset(100);
    display.SetPseudoColorWindowWidth(300);
    loaderfuzz::WriteSeed(folder, "image_element.xml", display.GetXml());

    TRQImageDefaultTables tables;
    tables.Preset(3, 2).Gamma = 2.5;
    tables.Preset(3, 2).Contrast = -40;
    tables.Model(3).ActivePreset = 2;
    tables.Model(7).PixelAverageLimit = 0;
    tables.Model(7).AutoOperations = {1, 4, 2};
    loaderfuzz::WriteSeed(folder, "default_image_settings.xml", tables.CreateImageDefaultsString());
    loaderfuzz::WriteSeed(folder, "auto_operations.xml", tables.CreateAutoOpsString());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The size is passed because the input has no terminating zero and may hold zero bytes, which
    // stay in the text.
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The image is built once and shared by later runs, while the display is new each time, so
    // settings read from one input don't reach the next.
    static CSafePtr<CImage> image = Ramp();
    TRQImage display;
    display.SetImage(image);
    display.SetXml(text);
    (void)display.GetNearestPreset();
    (void)display.GetXml();

    CColorMap map;
    if (map.SetXml(text)) {
        // Reads the first, a middle and the last entry; the volatile target keeps the compiler
        // from dropping the reads.
        volatile int sink = map.GetRed(0) + map.GetGreen(128) + map.GetBlue(255);
        (void)sink;
        CColorMap again;
        (void)again.SetXml(map.GetXml());
    }
    // The callback answers any request with the input, so the name given to LoadColorMaps has no
    // effect on what is read.
    TRQColorMapContainer maps([&](const std::string&, const std::string&, const std::string&, std::string& value) {
        value = text;
        return true;
    });
    if (maps.LoadColorMaps("fuzz"))
        for (int i = 0; i < maps.GetCount(); ++i) (void)maps.IndexOf(maps.GetColorMap(i));

    // Both readers fill the same tables from the same text. The tables are then written as two
    // texts and read into a second set; the two sets are not compared.
    TRQImageDefaultTables tables;
    tables.ReadImageDefaultsFromString(text);
    tables.ReadAutoOpsFromString(text);
    TRQImageDefaultTables again;
    again.ReadImageDefaultsFromString(tables.CreateImageDefaultsString());
    again.ReadAutoOpsFromString(tables.CreateAutoOpsString());
    return 0;
}
