#include "database/ExportParams.h"

#include <array>

#include "database/RecordXml.h"

TRQExportParams::TRQExportParams() { ClearExportParams(*this); }

void ClearExportParams(TRQExportParams& params)
{
    const int frameCount = params.FrameCount;
    params.Title.clear();
    params.Kind = rqekSingleImage;
    params.ImageDescriptors.clear();
    params.DicomExport = false;
    params.Anonymous = false;
    params.Folder.clear();
    params.FileName.clear();
    params.Extension.clear();
    params.FileFormats = 0;
    params.FileFormat = 4;
    params.DialogOptionSetA = 0;
    params.DialogOptionSetB = 0;
    params.DialogFlagA = true;
    params.OneFilePerImage = false;
    params.DicomExportTypes.clear();
    params.DicomExportTypeIndex = 0;
    params.ProgressMax = 0;
    params.ProgressPosition = 0;
    params.FrameCount = frameCount;
    params.ExportInfo = nullptr;
    params.OnGetFileNames = nullptr;
    params.OnProgress = nullptr;
    params.DialogFlagC = false;
}

namespace {

const std::array<const char*, 3> kQuickExportTypeTexts = {"raw_data", "entire_image", "dicom"};
const std::array<const char*, 4> kQuickExportAutoDeleteTexts = {"never", "patient_close", "app_close", "app_start"};
const std::array<const char*, 5> kPatientDataItemNames = {"Name", "ID", "Image date and time", "Exposure data",
                                                          "Tooth numbering"};

template <std::size_t N>
std::string TextAt(const std::array<const char*, N>& texts, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < N ? texts[static_cast<std::size_t>(index)] : "";
}

// Position of the text among the texts without letter case (untrimmed); 0
// when none matches.
template <std::size_t N>
std::uint8_t IndexOfTextNoCase(const std::array<const char*, N>& texts, const std::string& text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (SameTextNoCase(text, texts[i])) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return 0;
}

}  // namespace

std::string QuickExportTypeToText(int type) { return TextAt(kQuickExportTypeTexts, type); }

std::uint8_t TextToQuickExportType(const std::string& text) { return IndexOfTextNoCase(kQuickExportTypeTexts, text); }

std::string QuickExportAutoDeleteToText(int value) { return TextAt(kQuickExportAutoDeleteTexts, value); }

std::uint8_t TextToQuickExportAutoDelete(const std::string& text)
{
    return IndexOfTextNoCase(kQuickExportAutoDeleteTexts, text);
}

int QuickExportTypeToImageExportKind(int type) { return type == 1 || type == 2 ? type : 0; }

std::string GetExportPatientDataItemName(int index) { return TextAt(kPatientDataItemNames, index); }
