#pragma once
// The export request a document form or the image dialog hands to the export
// file dialog: what is exported, the proposed and the chosen target, the
// dialog's options, and progress reported back through the record. Beside it
// the texts of the quick-export settings and the names of the patient-data
// items an export can burn into a picture.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "settings/FileFormatManager.h"

struct TDicomExportInfo;

// What an export writes (TRQExportParams::Kind).
enum : std::uint8_t {
    rqekSingleImage = 1,
    rqekFullMouthSeries = 2,
    rqekTomography = 3,
    rqekImageStack = 4,
    rqekDicomSeries = 6,
};

struct TRQExportParams {
    TRQExportParams();

    // Caption of the export file dialog.
    std::string Title;
    // 1 single picture, 2 full-mouth series, 3 tomography items, 4 image
    // stack, 6 DICOM series.
    std::uint8_t Kind = rqekSingleImage;
    // One entry per picture to be written; the dialog offers the formats that
    // can hold all of them.
    TRQImageFormatDescriptorVector ImageDescriptors;
    bool DicomExport = false;
    // The export leaves out the patient's identity.
    bool Anonymous = false;
    // Target folder (with a trailing separator), base name and extension
    // (with its dot).
    std::string Folder;
    std::string FileName;
    std::string Extension;
    // File-format codes the dialog may offer (bit n for code n) and the
    // chosen code (1 native, 2 JPEG 2000, 3 JPEG, 4 PNG, 5 MNG, 7 TIFF,
    // 8 BMP, 9 DICOM).
    std::uint16_t FileFormats = 0;
    std::uint8_t FileFormat = 4;
    // The dialog's three option check boxes: enabled (A) and ticked (B).
    std::uint8_t DialogOptionSetA = 0;
    std::uint8_t DialogOptionSetB = 0;
    bool DialogFlagA = true;
    // Image stacks: every picture to its own file (else the current one).
    bool OneFilePerImage = false;
    // The DICOM export types offered and the chosen one.
    std::vector<std::string> DicomExportTypes;
    int DicomExportTypeIndex = 0;
    int ProgressMax = 0;
    int ProgressPosition = 0;
    // Frames of the first image of a DICOM series export; kept by
    // ClearExportParams.
    int FrameCount = 0;
    // The images of a DICOM export (not owned).
    TDicomExportInfo* ExportInfo = nullptr;
    // The full paths of the output files, in writing order.
    std::function<void(const TRQExportParams& params, std::vector<std::string>& names)> OnGetFileNames;
    // Called after each step.
    std::function<void(const TRQExportParams& params)> OnProgress;
    // The dialog may change OneFilePerImage.
    bool DialogFlagC = false;
};

// Every field back to its default, FrameCount excepted.
void ClearExportParams(TRQExportParams& params);

// Quick export: what is written (0 raw data, 1 entire image, 2 DICOM) and
// when its files are deleted (0 never, 1 patient close, 2 program close,
// 3 program start).
std::string QuickExportTypeToText(int type);
std::uint8_t TextToQuickExportType(const std::string& text);
std::string QuickExportAutoDeleteToText(int value);
std::uint8_t TextToQuickExportAutoDelete(const std::string& text);
// The picture the file manager asks for: 1 gives 1, 2 gives 2, else 0.
int QuickExportTypeToImageExportKind(int type);

// Name of a patient-data item an export can burn into a picture (0 to 4);
// empty outside that range.
std::string GetExportPatientDataItemName(int index);
