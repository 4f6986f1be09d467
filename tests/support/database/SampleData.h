#pragma once
// Writers of exported-image folders as the program's exporters write them:
// d32 files whose image XML carries the export description, through the
// export-description writer of the database library.

#include <string>
#include <vector>

#include "coretal/SafePtr.h"
#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"

namespace dbsample {

CSafePtr<CPatient> MakePatient(const std::string& first, const std::string& last, const std::string& patientId,
                               const std::string& dateOfBirth, const std::string& sex);
CSafePtr<CStudy> MakeStudy(const CSafePtr<CPatient>& patient, const std::string& date, const std::string& description);

// One exported series: its record, modality and pictures; FileNames are
// filled by the writer (an empty name marks a picture left out of the export).
struct ExportSeries {
    TRQImageType Modality = rqitIntra;
    CSafePtr<CImageSeries> Series;
    std::vector<CSafePtr<CImage>> Images;
    std::vector<std::string> FileNames;
    std::vector<std::string> VTStudyGuids;
    std::string SliceScoutFile;  // written as the series' slice-scout picture
    std::string ImageGroupGuid;  // the pictures form one multilayer group (a stack)
    // With a group: the place of this series' first picture in the group and
    // the group's size, where the group spans several series (-1: the
    // series' own pictures alone).
    int GroupIndex = -1;
    int GroupCount = -1;
    // The layer's centre-layer distance in millimetres (a multilayer
    // panorama's layers each carry theirs); empty: none written.
    std::string CenterLayerDistance;
    std::string Extension = ".d32";  // ".jpg" for colour pictures
};
ExportSeries MakeExportSeries(TRQImageType modality, const std::vector<CSafePtr<CImage>>& images,
                              const std::string& date);

// A full-mouth series: slot k (from 1) shows series SlotSeries[k-1] of the
// export (-1: empty slot).
// Where a slot of an exported full-mouth series lies (relative template
// units, the centred square runs -1..1) and what it takes.
struct ExportFmsSlot {
    std::string Type = "intraoral";
    int Orientation = 7;
    double Left = 0;
    double Top = 0;
    double Width = 0.5;
    double Height = 0.5;
    std::string Title;
};

struct ExportFms {
    std::string Guid;
    std::string Date = "2024-05-02";
    std::string Time = "10:00:00";
    std::vector<int> SlotSeries;
    // One per slot when given; without it the slots carry their series only.
    std::vector<ExportFmsSlot> Layout;
};

// The slot record k (from 0) of a full-mouth series' template: what the slot
// shows (a file name in an export, a series GUID in a record) and, when the
// series has a layout, the slot's place and kind.
void WriteFmsSlot(CXmlTreeNode& templ, const ExportFms& fms, std::size_t k, const std::string& shown);

// The series' picture as its window shows it: white, and every slot's first
// picture fitted into the slot's place (the slots' bounding box fitted into
// the picture with a margin, keeping the layout's proportions; slots without
// a layout in one row).
CSafePtr<CImage> RenderTemplatePicture(const ExportFms& fms, const std::vector<ExportSeries>& series);

// Intraoral slots in two rows (upper jaw, lower jaw) of columns landscape
// slots each, with the teeth regions as titles.
std::vector<ExportFmsSlot> TwoRowIntraoralLayout(int columns);

class CExportFolderWriter {
public:
    explicit CExportFolderWriter(std::string folder);

    // A picture without export description.
    std::string WritePlain(const std::string& name, const CSafePtr<CImage>& image, TRQImageType modality,
                           const std::string& date);
    // A single exported picture: only current_series/image_series; with
    // records also the patient and study copies.
    std::string WriteSingle(const std::string& name, ExportSeries& series, const CSafePtr<CPatient>& patient,
                            const CSafePtr<CStudy>& study);
    // An image stack: one file per picture, each an entry of its own.
    void WriteImageStack(const std::string& baseName, ExportSeries& series);
    // The layers of a multilayer panorama exported one file per layer, as
    // the stack window writes their unchanged data: each file is named
    // after its layer's distance (baseName_+3.d32), lists every layer in
    // its "image_stack" index (its own as the current series, with its
    // series record) and carries the group, its place in it and its depth.
    void WriteLayerStackExport(const std::string& baseName, std::vector<ExportSeries>& layers);
    // A full-mouth-series export: one single-picture series per slot.
    void WriteFmsExport(const std::string& baseName, std::vector<ExportSeries>& series, const ExportFms& fms,
                        const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study);
    // A tomography export: series with indexed files and the VT study GUID.
    void WriteVTExport(const std::string& baseName, std::vector<ExportSeries>& series, const std::string& vtGuid,
                       const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study);
    // A whole-patient export: every file carries the records of its series.
    void WritePatientExport(const std::string& baseName, std::vector<ExportSeries>& series,
                            const std::vector<ExportFms>& fms, const CSafePtr<CPatient>& patient,
                            const CSafePtr<CStudy>& study);

    // Whether writers other than the whole-patient export also embed the
    // patient and study copies (true by default).
    bool WithRecords = true;
    const std::string& Folder() const { return folder; }

private:
    void Save(const std::string& name, const CSafePtr<CImage>& image, const tXmlTreeNodePtr& xml);
    tXmlTreeNodePtr ImageXml(TRQImageType modality, const std::string& date);
    void AddRecords(const tXmlTreeNodePtr& entry, ExportSeries& series, const CSafePtr<CPatient>& patient,
                    const CSafePtr<CStudy>& study);
    void NameFiles(const std::string& baseName, std::vector<ExportSeries>& series);

    std::string folder;
};

}  // namespace dbsample

namespace dbsample {

// What WriteSampleFolder wrote, for checks.
struct SampleFolderSummary {
    int Files = 0;
    int NamedPatients = 0;
};

// A patient exported by the program's own full-patient exporter into the
// folder: the file names, the export index, the series thumbnails and each
// full-mouth series' thumbnail file are the exporter's. A full-mouth series
// hands it the picture its window renders on saving: the series' pictures
// drawn into their slots. Throws when a file could not be written.
void WritePatientWithExporter(const std::string& folder, const CSafePtr<CPatient>& patient,
                              const CSafePtr<CStudy>& study, std::vector<ExportSeries>& series,
                              const std::vector<ExportFms>& fms);

// A folder of pictures of real devices' sizes and depths, for trying the
// program out (written at build time, too large for the repository):
// "Marchetti, Elena" (a 2900 x 1400 12-bit panorama, four 1600 x 1200 12-bit
// intraorals, a cephalometric picture and an RGB photograph), "Novak, Tomas"
// (a full-mouth series of ten intraorals and a panorama, written by the
// program's full-patient exporter) and "Okafor, Sara"
// (a five-layer panorama stack, each layer with its centre-layer distance,
// and an intraoral).
SampleFolderSummary WriteRealisticSampleFolder(const std::string& folder);

// A small folder of every export kind: three patients exported whole (with
// intraoral, panoramic, full-mouth and tomography series), a full-mouth
// series export, a tomography export, an image stack, single exports and
// plain pictures.
SampleFolderSummary WriteSampleFolder(const std::string& folder);

}  // namespace dbsample
