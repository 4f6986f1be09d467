// The creation of DICOM images from an image of the data model: the task
// record, the image XML kept in every DICOM image, the module assembly per
// export type and the entry points of the export road.

#include "coretal/XmlTreeNode.h"
#include "dicom/DcmXmlInfo.h"
#include "dicom/DicomDictionary.h"
#include "dicomconv/DcmAttributeWriters.h"
#include "dicomconv/DcmDataUtils.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "image/dicom/DicomConverter.h"
#include "metadata/ImageExtraFields.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"

namespace {

// Turns one image of the data model into finished DICOM data sets with matching pixel images. A
// task record carries the work: PrepareTaskInfo fills it and chooses the export type,
// CreateExportPixelImages supplies the pixels, and BuildImageDataSets runs that type's module
// writers on one output after another. The order matters, because the assembly refuses a task with
// an output that has no pixel image. Overrides are merged over the written modules, and
// anonymisation comes after them. UIDs generated on the way are written back to the source image
// and the series, so a creation can change its inputs.
constexpr std::uint16_t kImageXmlGroup = 0x000D;
// The group is odd, which is how DICOM marks private data. Group, element and the creator code
// together address the image XML, so changing one of them moves the XML away from where earlier
// exports carry it.
constexpr std::uint8_t kImageXmlElement = 0x00;

// The display settings that survive in the XML of a presentation export. CreateDicomImageXml
// rebuilds the processing element from these names, so a setting not listed here is dropped, apart
// from the colormap and the orientation, which are handled separately.
const char* const kPresentationSwitches[] = {
    "image_drawings_visible",          "image_measurements_visible",     "image_rois_visible",
    "image_pseudocolor_phase",         "image_pseudocolors_visible",     "image_transparent_pseudocolors",
    "image_pseudocolor_window_offset", "image_pseudocolor_window_width", "image_pseudo_color",
};

// Removes one child at most: a second child of the same name stays, and a missing one is no error.
void RemoveFirstChild(CXmlTreeNode& node, const char* name)
{
    tXmlTreeNodePtr child = node.GetChild(name);
    if (child.Get())
        node.RemoveNode(child);
}

// Gives the attribute child exactly this text (kept when it already holds it).
void SetSwitch(CXmlTreeNode& element, const std::string& name, const std::string& text)
{
    element.SetAttributeChildValue(name, text);
}

using TModuleWriter = void (TDcmDataUtils::*)(TDcmDataUtilsTaskInfo&) const;

// Returns the module writers in the order BuildImageDataSets calls them. The patient, study and
// general series modules come first, and the SOP common module closes the list of each known type.
// A new export type needs a case here, or it gets no modules.
std::vector<TModuleWriter> ModuleWriters(TDcmExportType type)
{
    using U = TDcmDataUtils;
    const std::vector<TModuleWriter> upper = {&U::WritePatientModule, &U::WriteGeneralStudyModule,
                                              &U::WritePatientStudyModule, &U::WriteStudyClassificationModule,
                                              &U::WriteGeneralSeriesModule};
    std::vector<TModuleWriter> list = upper;
    auto add = [&list](std::initializer_list<TModuleWriter> more) { list.insert(list.end(), more); };
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
        add({&U::WriteDXSeriesModule, &U::WriteGeneralEquipmentModule, &U::WriteGeneralImageModule,
             &U::WriteImagePixelModule, &U::WriteDXAnatomyImagedModule, &U::WriteDXImageModule,
             &U::WriteDXDetectorModule, &U::WriteDXPositioningModule, &U::WriteXRayAcquisitionDoseModule,
             &U::WriteOverlayPlaneModule, &U::WriteVOILUTModule, &U::WriteImageHistogramModule,
             &U::WriteAcquisitionContextModule, &U::WriteSOPCommonModule});
        break;
    // Types 5 and 6 take the modules of types 1 to 4 plus the two intra-oral ones, so a module
    // added to the first list usually has to be considered here too.
    case 5:
    case 6:
        add({&U::WriteDXSeriesModule, &U::WriteIntraOralSeriesModule, &U::WriteGeneralEquipmentModule,
             &U::WriteGeneralImageModule, &U::WriteImagePixelModule, &U::WriteDXAnatomyImagedModule,
             &U::WriteDXImageModule, &U::WriteDXDetectorModule, &U::WriteDXPositioningModule,
             &U::WriteXRayAcquisitionDoseModule, &U::WriteIntraOralImageModule, &U::WriteOverlayPlaneModule,
             &U::WriteVOILUTModule, &U::WriteImageHistogramModule, &U::WriteAcquisitionContextModule,
             &U::WriteSOPCommonModule});
        break;
    case 7:
        add({&U::WriteGeneralEquipmentModule, &U::WriteGeneralImageModule, &U::WriteImagePixelModule,
             &U::WriteAcquisitionContextModule, &U::WriteVLImageModule, &U::WriteOverlayPlaneModule,
             &U::WriteSOPCommonModule});
        break;
    case 8:
        add({&U::WriteCTSeriesModule, &U::WriteFrameOfReferenceModule, &U::WriteGeneralEquipmentModule,
             &U::WriteEnhancedGeneralEquipmentModule, &U::WriteImagePixelModule,
             &U::WriteMultiFrameFunctionalGroupsModule, &U::WriteMultiFrameDimensionModule,
             &U::WriteAcquisitionContextModule, &U::WriteEnhancedCTImageModule, &U::WriteSOPCommonModule});
        break;
    case 9:
        add({&U::WriteFrameOfReferenceModule, &U::WriteGeneralEquipmentModule, &U::WriteGeneralImageModule,
             &U::WriteImagePlaneModule, &U::WriteImagePixelModule, &U::WriteCTImageModule, &U::WriteVOILUTModule,
             &U::WriteSOPCommonModule});
        break;
    case 10:
        add({&U::WriteCRSeriesModule, &U::WriteGeneralEquipmentModule, &U::WriteGeneralImageModule,
             &U::WriteImagePixelModule, &U::WriteCRImageModule, &U::WriteOverlayPlaneModule, &U::WriteVOILUTModule,
             &U::WriteSOPCommonModule});
        break;
    case 11:
        add({&U::WriteSCEquipmentModule, &U::WriteGeneralImageModule, &U::WriteImagePixelModule, &U::WriteSCImageModule,
             &U::WriteOverlayPlaneModule, &U::WriteVOILUTModule, &U::WriteSOPCommonModule});
        break;
    case 12:
    case 13:
    case 14:
        add({&U::WriteSCEquipmentModule, &U::WriteGeneralImageModule, &U::WriteImagePixelModule,
             &U::WriteMultiFrameModule, &U::WriteSCMultiFrameImageModule, &U::WriteSCMultiFrameVectorModule,
             &U::WriteSOPCommonModule});
        break;
    // Type 0 and unknown types also lose the upper modules added above, so the caller gets an
    // empty list rather than a partial object.
    default:
        list.clear();
        break;
    }
    return list;
}

}  // namespace

// ---- Image XML ----

bool TDcmDataUtils::CreateDicomImageXml(std::string& text, const CSafePtr<CImage>& pixelImage,
                                        const CSafePtr<CImage>& sourceImage, bool presentation)
{
    text.clear();
    if (!pixelImage.Get() || !sourceImage.Get())
        return false;
    CSafePtr<CXmlTreeNode> saved = sourceImage->GetInfoForSave();
    // The removals below work on a copy, so the tree that GetInfoForSave handed out keeps its
    // DICOM data.
    CSafePtr<CXmlTreeNode> copy(new CXmlTreeNode(*saved));
    // Earlier DICOM data stays out of the XML. Otherwise the data set would embed older data sets
    // inside its own private tag.
    RemoveFirstChild(*copy, "dicom_data");
    RemoveFirstChild(*copy, "dicom_original_data");
    // The pixels of a presentation export already have the view settings burned in. Filters and
    // processing values left in the XML could be applied a second time, so just the switches and
    // the colormap are carried over into a new element.
    if (presentation) {
        RemoveFirstChild(*copy, "filters");
        tXmlTreeNodePtr processing(new CXmlTreeNode("image_processing"));
        tXmlTreeNodePtr& element = processing->GetOrAddChild("image_element");
        tXmlTreeNodePtr& oldElement = copy->GetOrAddChild("image_processing")->GetOrAddChild("image_element");
        for (const char* name : kPresentationSwitches)
            SetSwitch(*element, name, oldElement->GetAttributeChildValue(name));
        tXmlTreeNodePtr oldColormap = oldElement->GetChild("colormap");
        RemoveFirstChild(*element, "colormap");
        // The colormap is cloned because the tree it belongs to is removed from the copy a few
        // lines further on. Without an old colormap an empty element takes its place.
        element->AppendNode(oldColormap.Get() ? tXmlTreeNodePtr(new CXmlTreeNode(*oldColormap))
                                              : tXmlTreeNodePtr(new CXmlTreeNode("colormap")));
        // The old element may go only now, after the switches and the colormap have been read from
        // it.
        RemoveFirstChild(*copy, "image_processing");
        copy->AppendNode(processing);
    }
    // The orientation comes from the source image's own info, not from the saved copy, and it is
    // set for both kinds of export. Reading it goes through GetOrAddChild, so the source gains the
    // processing elements when it lacks them.
    CSafePtr<CXmlTreeNode>& ownInfo = sourceImage->info;
    if (!ownInfo.Get())
        ownInfo = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
    const std::string orientation = ownInfo->GetOrAddChild("image_processing")
                                        ->GetOrAddChild("image_element")
                                        ->GetAttributeChildValue("image_orientation");
    SetSwitch(*copy->GetOrAddChild("image_processing")->GetOrAddChild("image_element"), "image_orientation",
              orientation);
    // The list of slice UIDs describes the whole source image, while the XML may go into a single
    // slice of it.
    tXmlTreeNodePtr general = copy->GetChild("general");
    if (general.Get())
        RemoveFirstChild(*general, "slice_dicom_instance_uids");
    text = copy->GetXml();
    return true;
}

// ---- Assembly ----

bool TDcmDataUtils::StoreCreatedUids(TDcmDataUtilsTaskInfo& task) const
{
    // Relies on TargetDataSet and OutputIndex belonging to the same output. A single output stores
    // its UID as the image's own; with several, the UID goes into the slice list, so the third
    // slice is stored at index 2.
    if (task.ResultFlags & dcfNewSopInstanceUid) {
        const std::string uid = ReadDicomValue(*task.TargetDataSet, TDicomTag(0x0008, 0x0018));
        if (task.OutputCount < 2)
            SetDicomInstanceUid(task.Image->info, uid);
        else
            SetSliceDicomInstanceUid(task.Image->info, task.OutputIndex, uid);
    }
    // The frame of reference belongs to the series and not to a slice, so it is stored once, with
    // the first output.
    if (task.OutputIndex == 0 && (task.ResultFlags & dcfNewFrameOfReferenceUid) && task.Series.Get()) {
        const std::string uid = ReadDicomValue(*task.TargetDataSet, TDicomTag(0x0020, 0x0052));
        SetSeriesFrameOfReferenceUid(task.Series->GetInfo(), uid);
    }
    return true;
}

// Fills the data set of each output and copies the result into the info of its pixel image.
// Expects a task that has passed PrepareTaskInfo and CreateExportPixelImages.
bool TDcmDataUtils::BuildImageDataSets(TDcmDataUtilsTaskInfo& task, bool applyOverrides)
{
    if (!task.Image.Get() || !task.Series.Get() || !task.Study || !task.Patient)
        return false;
    // All outputs are checked before the first is written, so a missing pixel image in the last
    // slice fails the call before any module has been written.
    for (int j = 0; j < task.OutputCount; ++j)
        if (!task.Outputs[static_cast<std::size_t>(j)].PixelImage.Get())
            return false;
    const std::vector<TModuleWriter> writers = ModuleWriters(task.ExportType);
    for (int j = 0; j < task.OutputCount; ++j) {
        TDcmDataUtilsTaskDicomImageInfo& output = task.Outputs[static_cast<std::size_t>(j)];
        // The writers take no output argument. They find the current output through these task
        // fields, which therefore have to be set before the loop over the writers.
        task.OutputIndex = j;
        task.PixelImage = output.PixelImage;
        task.PixelMin = output.MinPixelValue;
        task.PixelMax = output.MaxPixelValue;
        task.TargetDataSet = output.DataSet;
        for (TModuleWriter writer : writers)
            (this->*writer)(task);
        // With this option the enhanced CT object also gets orientation and position directly in
        // the data set, for slice index 0, the start of the volume.
        if (task.ExportType == 8 && (task.Options & dcoEnhancedCTOrientation)) {
            WriteImageOrientationPatient(task);
            WriteImagePositionPatient(task, 0);
        }
        std::string imageXml;
        CreateDicomImageXml(imageXml, task.PixelImage, task.Image, IsForPresentationExport(task));
        // The image XML names the patient's image (notes, GUIDs, device
        // data): an anonymised export does not carry it.
        const bool anonymize = (task.Options & dcoAnonymize) != 0;
        if (!anonymize) {
            // The XML is stored as bytes written in hexadecimal, which goes with the OB value
            // representation set below.
            std::string hex;
            DcmTextToHexText(imageXml, hex);
            const TDicomPrivateTag privateTag(kImageXmlGroup, kImageXmlElement, GetOwnPrivateCreatorCode());
            task.TargetDataSet->SetPrivateTagValue(hex, privateTag);
            task.TargetDataSet->SetPrivateTagVR("OB", privateTag);
        }
        std::string overrides;
        // Merged after the modules so that overrides win over written values. With the flag given,
        // an empty override also replaces a filled value.
        if (applyOverrides && GetImageDicomOverrideData(overrides, task.Image->info)) {
            CSafePtr<TDcmXmlInfo> layer(new TDcmXmlInfo(overrides));
            task.TargetDataSet->Merge(layer, TDcmXmlInfoFlags{xifOverwriteWithEmpty});
        }
        // Runs after the merge, so the UID kept is the one the data set ends up with, and before
        // the anonymisation, so it is read from the data set before that step touches it.
        StoreCreatedUids(task);
        if (anonymize) {
            // The second argument is true for the first output at most. Three slices without
            // dcoKeepReplacements give true, false, false; with it, false for all three.
            AnonymizeDicomData(task.TargetDataSet, j == 0 && !(task.Options & dcoKeepReplacements));
            // Free-text comments may name the patient.
            task.TargetDataSet->DeleteTag(TDicomTag(0x0020, 0x4000));
        }
        CSafePtr<CXmlTreeNode>& info = task.PixelImage->info;
        if (!info.Get())
            info = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("image"));
        info->ParseXml(imageXml, false);
        tXmlTreeNodePtr& data = info->GetOrAddChild("dicom_data");
        tXmlTreeNodePtr& item = data->GetOrAddChild("dicom_item");
        // Done last, so the pixel image receives the data set with overrides and anonymisation
        // already applied.
        item->ParseXml(task.TargetDataSet->GetXml(), false);
    }
    return true;
}

// ---- Creation ----

int TDcmDataUtils::GetExportTypeOutputCount(TDcmExportType exportType, const CSafePtr<CImage>& image)
{
    // Type 9 holds one slice per object: a volume of 300 frames becomes 300 outputs. Other types,
    // and a null image, give one.
    if (exportType == 9 && image.Get())
        return static_cast<int>(image->frameCount);
    return 1;
}

// Starts from the type for the image's modality and lets the options replace it. The tests are not
// exclusive and the last match wins: with dcoForceEnhancedCT and dcoForceDXPresentation both set,
// the result is 2.
TDcmExportType TDcmDataUtils::GetImageExportType(TRQImageType imageType, TDcmCreateImageOptions options) const
{
    TDcmExportType type = GetExportTypeForModality(imageType);
    if (options & dcoForceEnhancedCT)
        type = 8;
    if (options & dcoForceCT)
        type = 9;
    if (options & dcoForceDXPresentation)
        type = 2;
    return type;
}

// Uses the same two functions as PrepareTaskInfo, so the number agrees with the outputs prepared
// there. The image must not be null.
int TDcmDataUtils::GetDicomImageCount(TDcmCreateImageOptions options, const CSafePtr<CImage>& image) const
{
    return GetExportTypeOutputCount(GetImageExportType(GetImageModality(image->info), options), image);
}

// Resets the task and gives each output its own empty data set. Pixel images are not made here.
// Returns false for a null image, with the records already stored but no outputs.
bool TDcmDataUtils::PrepareTaskInfo(TDcmDataUtilsTaskInfo& task, TDcmCreateImageOptions options,
                                    const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                    TDcmRecordAccess* fmSeries, TDcmRecordAccess* study,
                                    TDcmRecordAccess* patient) const
{
    task.Options = options;
    task.Image = image;
    task.Series = series;
    task.FMSeries = fmSeries;
    task.Study = study;
    task.Patient = patient;
    if (!image.Get())
        return false;
    task.ImageType = GetImageModality(image->info);
    task.OriginalIsSigned = IsOriginalSigned(image->info);
    task.ExportType = GetImageExportType(task.ImageType, options);
    task.OutputCount = GetExportTypeOutputCount(task.ExportType, image);
    task.Outputs.clear();
    for (int i = 0; i < task.OutputCount; ++i) {
        TDcmDataUtilsTaskDicomImageInfo output;
        output.DataSet = CSafePtr<TDcmXmlInfo>(new TDcmXmlInfo());
        task.Outputs.push_back(output);
    }
    task.MinPixelValue = task.MaxPixelValue = task.OutputIndex = 0;
    // The working fields start on output 0. Its pixel image is still empty at this point, and
    // BuildImageDataSets sets the fields again for each output.
    if (!task.Outputs.empty()) {
        task.PixelImage = task.Outputs[0].PixelImage;
        task.PixelMin = task.Outputs[0].MinPixelValue;
        task.PixelMax = task.Outputs[0].MaxPixelValue;
        task.TargetDataSet = task.Outputs[0].DataSet;
    }
    task.ResultFlags = 0;
    return true;
}

// Creates the images for an image in an optional full-mouth series. The results are cleared first
// and filled only when all steps succeed, so a failure returns an empty list and zero flags.
bool TDcmDataUtils::DoCreateDicomImages(std::vector<CSafePtr<CImage>>& images, TDcmCreateImageOptions options,
                                        const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                        TDcmRecordAccess* fmSeries, TDcmRecordAccess* study, TDcmRecordAccess* patient,
                                        TDcmCreateImageFlags& flags)
{
    images.clear();
    flags = 0;
    TDcmDataUtilsTaskInfo task;
    if (!image.Get() || !series.Get() || !study || !patient)
        return false;
    PatientToDicomData(patient);
    StudyToDicomData(study);
    SeriesToDicomData(series);
    FMSeriesToDicomData(GetImageModality(image->info), fmSeries);
    // The caller's series is used unless a full-mouth series is given, in which case
    // MakeSeriesFromFMSeries supplies the working one. It may come back empty, hence the check
    // that follows.
    CSafePtr<CImageSeries> working = series;
    if (fmSeries) {
        MakeSeriesFromFMSeries(working, series, fmSeries);
    }
    if (!working.Get())
        return false;
    // The chain stops at the first step that fails, so the assembly never sees a task without
    // converted pixels.
    bool result = PrepareTaskInfo(task, options, image, working, fmSeries, study, patient) &&
                  CreateExportPixelImages(task, true) && BuildImageDataSets(task, true);
    if (result) {
        for (const TDcmDataUtilsTaskDicomImageInfo& output : task.Outputs)
            images.push_back(output.PixelImage);
        flags = task.ResultFlags;
    }
    return result;
}

bool TDcmDataUtils::CreateDicomImages(std::vector<CSafePtr<CImage>>& images, TDcmCreateImageOptions options,
                                      const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                      TDcmRecordAccess* study, TDcmRecordAccess* patient, TDcmCreateImageFlags& flags)
{
    return DoCreateDicomImages(images, options, image, series, nullptr, study, patient, flags);
}

// Creates a data set without returning images, and leaves the choice of applying overrides to the
// caller. Unlike DoCreateDicomImages it does not run the patient, study and series conversions
// first.
bool TDcmDataUtils::CreateImageDicomData(CSafePtr<TDcmXmlInfo>& dataSet, bool applyOverrides,
                                         const CSafePtr<CImage>& image, const CSafePtr<CImageSeries>& series,
                                         TDcmRecordAccess* study, TDcmRecordAccess* patient,
                                         TDcmCreateImageOptions options, TDcmCreateImageFlags& flags)
{
    TDcmDataUtilsTaskInfo task;
    bool result = PrepareTaskInfo(task, options, image, series, nullptr, study, patient) &&
                  CreateExportPixelImages(task, true) && BuildImageDataSets(task, applyOverrides);
    if (result) {
        // Only the first output is handed back, so a multi-frame image exported as type 9 yields
        // the data set of its first slice.
        dataSet = task.Outputs[0].DataSet;
        flags = task.ResultFlags;
    } else {
        // On failure the caller still receives a valid, empty object instead of whatever the
        // reference held before.
        dataSet = CSafePtr<TDcmXmlInfo>(new TDcmXmlInfo());
        flags = 0;
    }
    return result;
}
