// libFuzzer harness of what a view reads back from an image's XML: the
// stored filter operations (a filter_operation_set re-applied to the
// unfiltered picture) and the stored ROI lenses (roi_graphics, drawn over
// the picture). Each input is given to both.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "controls/MovableControls.h"
#include "image/Image.h"
#include "view/ImageFilter.h"
#include "view/RQImageEx.h"
#include "view/RQRoiMaster.h"

#include "d32/LoaderFuzz.h"

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;

CSafePtr<CImage> Picture()
{
    CSafePtr<CImage> image(new CImage(kWidth, kHeight, 12, 2, 1));
    image->orientation = 7;
    auto* p = reinterpret_cast<std::uint16_t*>(image->GetFrameBuffer(0));
    for (int i = 0; i < kWidth * kHeight; ++i) p[i] = static_cast<std::uint16_t>((i * 37 + i / kWidth * 11) & 0x0FFF);
    return image;
}

// A display with its lens layer on a surface, as a view has them.
struct TView {
    TView()
    {
        surface.Resize(kWidth, kHeight);
        surface.AddControl(&display);
        display.SetBounds(0, 0, kWidth, kHeight);
        display.SetImage(Picture());
        surface.AddControl(&master);
        master.SetBounds(0, 0, kWidth, kHeight);
        master.SetImageData(&display);
    }
    TRQControlSurface surface;
    TRQImageEx display;
    TRQRoiMaster master;
};

void MakeSeeds(const std::string& folder)
{
    TView view;
    TRQImageFilter filter([](const std::string&) { return 0; });
    filter.ImageData = &view.display;
    for (TFilterType type : {ftMedian, ftSharpen5x5, ftUnsharpMasking, ftEmboss}) {
        filter.FilterType = type;
        filter.ExecuteFilter();
    }
    loaderfuzz::WriteSeed(folder, "filters.xml", filter.GetXml());

    view.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{4, 6, 40, 30});
    view.master.AddRoi(std::make_unique<TRQRoiTool>(), TRect{50, 10, 90, 60});
    if (TRQRoiTool* lens = view.master.GetRoi(1)) {
        lens->SetMagnification(200);
        lens->SetRoiToolShape(rsSquare);
    }
    loaderfuzz::WriteSeed(folder, "lenses.xml", view.master.GetXml());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, MakeSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TView view;
    TRQImageFilter filter([](const std::string&) { return 0; });
    filter.ImageData = &view.display;
    filter.AppliedFiltersXml = text;
    filter.ApplyXmlFilters();
    try {
        view.master.SetXml(text);
    } catch (const std::exception&) {
        // A field that is no number: the lenses read so far stay.
    }
    view.surface.PaintRect(TRect{0, 0, kWidth, kHeight});
    (void)view.master.GetXml();
    return 0;
}
