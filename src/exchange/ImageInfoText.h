#pragma once
// The information band of exported pictures: the text made of the patient and
// the image XML as the export patient data options choose, and the band
// rendered from it and appended below every frame of the picture.

#include <cstdint>
#include <functional>
#include <string>

#include "container/FileManagerPorts.h"
#include "coretal/SafePtr.h"
#include "metadata/ToothTable.h"

class CImage;
class CPatient;

// The export patient data options (TRQExportInfoOptions) are the file
// manager's record, shared with the container.

// The lines chosen by the options, separated by CR LF, without a final line
// break; empty when nothing is to be shown.
std::string MakeImageInfoText(const TRQExportInfoOptions& options, const CSafePtr<CPatient>& patient,
                              const CSafePtr<CImage>& image, TRQToothNumberSystem toothNumberSystem);

// Renders a text into an 8-bit grey picture of the given width, rows top
// down, background 0 and text 255 (the GUI binds it; an empty pointer when it
// cannot render).
using TRQTextRenderer = std::function<CSafePtr<CImage>(const std::string& text, int width, int height)>;

// The smallest and largest sample value over every frame (0, 0 for an empty
// image).
void GetImageMinMaxOverFrames(const CSafePtr<CImage>& image, std::uint32_t& minimum, std::uint32_t& maximum);

// Appends the rendered text below every frame of the image (brought to its
// top-down orientation first): the band's background takes the image's
// minimum, its text the maximum. Nothing for an empty text or when the text
// cannot be rendered. Integer samples of up to 16 bits only.
bool BurnImageInfoText(const CSafePtr<CImage>& image, const std::string& text, const TRQTextRenderer& render);
