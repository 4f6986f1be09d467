#include "bridges/CBCTImportRules.h"

#include "coretal/TextConversions.h"

#include "dicom/DcmXmlInfo.h"
#include "image/Image.h"
#include "image/dicom/ImageDcm.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdatset.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

int ToInteger(const std::string& text)
{
    const std::string value = TrimWhiteSpace(text);
    if (value.empty()) return -1;
    std::size_t used = 0;
    try {
        long number = std::stol(value, &used, 10);
        if (used != value.size() || number < INT32_MIN || number > INT32_MAX) return -1;
        return static_cast<int>(number);
    } catch (...) {
        return -1;
    }
}

std::string ElementText(DcmDataset& data, const DcmTagKey& tag)
{
    OFString value;
    if (data.findAndGetOFStringArray(tag, value).bad()) return std::string();
    return std::string(value.c_str());
}

// The "*.dcm" files of the folder itself (letter case ignored, as the
// folders of the outside program are listed); links are not followed.
std::vector<std::string> ListSliceFiles(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statError;
        if (!it->is_regular_file(statError) || it->is_symlink(statError)) continue;
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".dcm") files.push_back(it->path().string());
    }
    return files;
}

}  // namespace

bool CollectCBCTSlices(const std::string& folder, TCBCTImportInfoVector& slices, std::string& message,
                       std::string& details)
{
    slices.clear();
    message.clear();
    details.clear();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        message = "Received image path is not a folder.";
        details = folder;
        return false;
    }
    const std::vector<std::string> files = ListSliceFiles(folder);
    if (files.empty()) {
        message = "No files were found.";
        return false;
    }
    if (files.size() == 1) {
        message = "Only one slice was found for 3D volume.";
        return false;
    }
    for (const std::string& file : files) {
        // Only the header is read here, as the image load reads it, and kept
        // for that load: the pixels are loaded once, when the volume is built.
        tDicomFileHeaderPtr header = ReadDicomFileHeader(file);
        DcmDataset* data = GetDicomHeaderDataset(header);
        if (data == nullptr) {
            message = "Image slice could not be loaded.";
            details = file;
            slices.clear();
            return false;
        }
        TCBCTImportInfo info;
        info.FileName = file;
        info.Header = std::move(header);
        info.SopClassUid = TrimWhiteSpace(ElementText(*data, DCM_SOPClassUID));
        info.SeriesInstanceUid = TrimWhiteSpace(ElementText(*data, DCM_SeriesInstanceUID));
        info.InstanceNumber = ToInteger(ElementText(*data, DCM_InstanceNumber));
        info.ImagesInAcquisition = ToInteger(ElementText(*data, DCM_ImagesInAcquisition));
        slices.push_back(std::move(info));
    }
    return true;
}

bool CheckCBCTSlices(TCBCTImportInfoVector& slices, std::string& message)
{
    message.clear();
    std::stable_sort(slices.begin(), slices.end(), CompareSliceInstance);
    if (slices.empty()) {
        message = "No files were found.";
        return false;
    }
    std::string reference;
    bool allSame = true;
    const int baseCount = slices.front().ImagesInAcquisition;
    const int firstInstance = slices.front().InstanceNumber;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const TCBCTImportInfo& slice = slices[i];
        if (slice.SopClassUid != kCTImageStorageUid) {
            message = "Some files are not CT images.";
            return false;
        }
        if (reference.empty()) reference = slice.SeriesInstanceUid;
        if (reference.empty() || slice.SeriesInstanceUid != reference) {
            message = "Images have different Series UIDs.";
            return false;
        }
        if (slice.ImagesInAcquisition != baseCount) allSame = false;
        if (static_cast<long long>(slice.InstanceNumber) != static_cast<long long>(firstInstance) + (long long)i) {
            message = "There are conflicts in Instance Number elements.";
            return false;
        }
    }
    const long long expected = allSame && baseCount > 0 ? baseCount : static_cast<long long>(slices.size());
    for (TCBCTImportInfo& slice : slices) slice.ImagesInAcquisition = static_cast<int>(expected);
    if (expected != static_cast<long long>(slices.size())) {
        message = "Some slices are missing from the 3D volume.";
        return false;
    }
    return true;
}

bool ImportCBCTFolder(const std::string& folder, TCBCTImportResult& result)
{
    result = TCBCTImportResult();
    if (!CollectCBCTSlices(folder, result.Slices, result.Message, result.Details)) return false;
    if (!CheckCBCTSlices(result.Slices, result.Message)) {
        for (TCBCTImportInfo& slice : result.Slices) slice.Header.reset();
        return false;
    }
    std::string builderText;
    const bool built = AssembleCBCTVolume(result.Slices, result.Volume, result.SeriesXml, result.DicomData, builderText);
    // The headers of slices not loaded (after a refused one) are not kept.
    for (TCBCTImportInfo& slice : result.Slices) slice.Header.reset();
    if (built) return true;
    // A slice whose header read but whose pixels do not load is reported as
    // the unreadable slice it is.
    for (const TCBCTImportInfo& slice : result.Slices) {
        if (builderText == "File \"" + slice.FileName + "\" could not be opened.") {
            result.Message = "Image slice could not be loaded.";
            result.Details = slice.FileName;
            return false;
        }
    }
    result.Message = "3D volume could not be created.";
    result.Details = builderText;
    return false;
}
