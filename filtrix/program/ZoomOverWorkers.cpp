// The zoom over the workers, built for the main program from the library's
// own zoom and row spreading (its workers are the program's, beside the
// library's hidden ones).
#include "filtrix/ZoomOverWorkers.h"

#include "Zoom.h"

void ZoomTo16BitOverWorkers(const std::uint8_t* source, std::int32_t bytesPerPixel, std::int32_t sourceWidth,
                            std::int32_t sourceHeight, std::uint16_t* destination, std::int32_t destinationWidth,
                            std::int32_t destinationHeight, const double* kernel, std::int32_t kernelWidth,
                            std::int32_t kernelHeight)
{
    switch (bytesPerPixel)
    {
    case 1:
        filtrix::Zoom8(source, sourceWidth, sourceHeight, destination, destinationWidth, destinationHeight, kernel,
                       kernelWidth, kernelHeight, true);
        break;
    case 2:
        filtrix::Zoom16(reinterpret_cast<const std::uint16_t*>(source), sourceWidth, sourceHeight, destination,
                        destinationWidth, destinationHeight, kernel, kernelWidth, kernelHeight, true);
        break;
    case 3:
        filtrix::Zoom24(source, sourceWidth, sourceHeight, destination, destinationWidth, destinationHeight, kernel,
                        kernelWidth, kernelHeight, true);
        break;
    default:
        break;
    }
}
