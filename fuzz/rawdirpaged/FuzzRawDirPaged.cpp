// libFuzzer harness of the raw-image directory's paged path: with a swap root
// set, the image holds one frame's buffer and reads each frame from its file
// when it is asked for. The input's first byte chooses whether the frame
// files stay where they are (0 in its low bit) or move into the image's own
// swap folder; the rest is the directory as RawDirInput.h splits it. Every
// frame is read, the first one changed and every frame read again (the
// changed frame is written to the swap folder as another is paged in); the
// image's swap folder goes with the image, and nothing may be left in the
// swap root then.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "d32/LoaderFuzz.h"
#include "image/Image.h"
#include "rawdir/RawDirInput.h"

namespace {

const std::filesystem::path& SwapRoot()
{
    static const std::filesystem::path root = std::filesystem::path(loaderfuzz::InputPath("swaproot"));
    return root;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    loaderfuzz::SeedMode(argc, argv, [](const std::string& folder) {
        rawdirfuzz::MakeSeeds(folder, std::string(1, '\0'), "_kept");
        rawdirfuzz::MakeSeeds(folder, std::string(1, '\1'), "_moved");
    });
    std::error_code ec;
    std::filesystem::create_directories(SwapRoot(), ec);
    CImage::swapRoot = SwapRoot().string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const bool moveFrames = (data[0] & 1) != 0;
    const std::filesystem::path dir = loaderfuzz::InputPath("rawdirpaged");
    if (rawdirfuzz::WriteDirectory(dir, rawdirfuzz::Parts(data + 1, size - 1))) {
        try {
            CImage image(dir.string(), moveFrames);
            loaderfuzz::TouchPixels(image);
            if (image.frameCount > 0 && image.frameSize > 0) {
                if (unsigned char* first = image.GetFrameBuffer(0)) {
                    first[0] = static_cast<unsigned char>(first[0] + 1);
                    image.modified = true;
                }
                loaderfuzz::TouchPixels(image);
            }
        } catch (...) {
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    // What a paged image made under the swap root goes with it.
    if (!std::filesystem::is_empty(SwapRoot(), ec) && !ec) std::abort();
    return 0;
}
