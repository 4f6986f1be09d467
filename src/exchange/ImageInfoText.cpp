#include "exchange/ImageInfoText.h"

#include <algorithm>
#include <cstring>

#include "controls/NumberOperations.h"
#include "database/Patient.h"
#include "image/Image.h"
#include "metadata/DeviceData.h"
#include "metadata/ImageInfo.h"
#include "settings/Translator.h"

std::string MakeImageInfoText(const TRQExportInfoOptions& options, const CSafePtr<CPatient>& patient,
                              const CSafePtr<CImage>& image, TRQToothNumberSystem toothNumberSystem)
{
    std::string text;
    if (!options.export_patient_data_enabled) {
        return text;
    }
    const CSafePtr<CXmlTreeNode> xml = image.Get() ? image->info : CSafePtr<CXmlTreeNode>();
    const std::string name = patient.Get() ? patient->GetFullName(true) : std::string();
    const std::string id = patient.Get() ? patient->GetPatientId() : std::string();
    std::string date, time, type, kV, mA, seconds, dose;
    if (xml.Get()) {
        GetImageDateTimeDisplay(xml, date, time, type);
        GetExposureValues(xml, kV, mA, seconds);
        GetDoseText(xml, dose);
    }
    const std::string teeth = xml.Get() ? GetImageTeethText(xml, toothNumberSystem, false) : std::string();
    const std::string lineEnd = "\r\n";
    if (options.export_patient_name_enabled && !name.empty()) {
        text += Translate("Name") + ": " + name + lineEnd;
    }
    if (options.export_patient_id_enabled && !id.empty()) {
        text += Translate("ID") + ": " + id + lineEnd;
    }
    if (options.export_image_datetime_enabled && (!date.empty() || !time.empty())) {
        text += Translate("Date") + "/" + Translate("Time") + ": " + date + " " + time + lineEnd;
    }
    if (options.export_exposure_data_enabled && (!kV.empty() || !mA.empty() || !seconds.empty() || !dose.empty())) {
        text += Translate("Exposure values") + ": ";
        const struct {
            const std::string& value;
            int digits;
            const char* unit;
        } values[] = {{kV, 2, " kV  "}, {mA, 2, " mA  "}, {seconds, 3, " s  "}, {dose, 3, " mGycm2  "}};
        for (const auto& v : values) {
            if (!v.value.empty()) {
                text += FormatNumberText(v.value, v.digits, v.value) + v.unit;
            }
        }
        text += lineEnd;
    }
    if (options.export_tooth_numbering_enabled && !teeth.empty()) {
        text += Translate("Tooth numbering") + ": " + teeth + lineEnd;
    }
    if (text.size() >= 2) {
        text.resize(text.size() - 2);
    }
    return text;
}

namespace {

unsigned SampleSize(const CImage& image)
{
    return image.samplesPerPixel ? image.bytesPerPixel / image.samplesPerPixel : image.bytesPerPixel;
}

}  // namespace

void GetImageMinMaxOverFrames(const CSafePtr<CImage>& image, std::uint32_t& minimum, std::uint32_t& maximum)
{
    minimum = maximum = 0;
    if (!image.Get()) {
        return;
    }
    const unsigned size = SampleSize(*image);
    if (size != 1 && size != 2) {
        return;
    }
    bool any = false;
    const std::size_t pixels = std::size_t{image->width} * image->height;
    for (unsigned f = 0; f < image->frameCount; ++f) {
        const unsigned char* frame = image->GetFrameBuffer(f);
        if (!frame) {
            continue;
        }
        for (std::size_t p = 0; p < pixels; ++p) {
            for (unsigned s = 0; s < image->samplesPerPixel; ++s) {
                const unsigned char* at = frame + p * image->bytesPerPixel + s * size;
                std::uint32_t value = *at;
                if (size == 2) {
                    std::uint16_t sample;
                    std::memcpy(&sample, at, 2);
                    value = sample;
                }
                if (!any) {
                    minimum = maximum = value;
                    any = true;
                }
                minimum = std::min(minimum, value);
                maximum = std::max(maximum, value);
            }
        }
    }
}

bool BurnImageInfoText(const CSafePtr<CImage>& image, const std::string& text, const TRQTextRenderer& render)
{
    if (text.empty() || !image.Get() || !render || image->type == CImage::TypeFloat) {
        return false;
    }
    const unsigned size = SampleSize(*image);
    if (size != 1 && size != 2) {
        return false;
    }
    CSafePtr<CImage> band = render(text, static_cast<int>(image->width), static_cast<int>(image->height));
    if (!band.Get() || band->width != image->width || band->height == 0) {
        return false;
    }
    std::uint32_t minimum = 0, maximum = 0;
    GetImageMinMaxOverFrames(image, minimum, maximum);
    // The band goes below the picture as it is shown: rows top down.
    image->SetOrientation(7);
    // Background (0 .. 127) to the minimum, text (128 .. 255) to the maximum.
    return image->AppendCaptionImage(band, 127, 128, static_cast<int>(minimum), static_cast<int>(maximum)) > 0;
}
