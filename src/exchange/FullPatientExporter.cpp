/*
 * Runs a full-patient export on a worker thread and feeds it from the shell's port. The
 * preparation pass turns the series list into records that carry the file names, then the
 * full-mouth-series list into records that refer to them by position, and the export pass works
 * from those records alone. The order is fixed, because full-mouth slots need the series' names
 * and each picture's description needs both record lists. Questions to the database go through
 * member fields and Synchronize, so the worker calls no port callback directly. The exporter
 * builds a fresh worker per run, copies its inputs into it and takes over its list of failed files
 * for the closing message.
 */
#include "exchange/FullPatientExporter.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "coretal/AtomicFile.h"
#include "database/ExportedImages.h"
#include "database/FMSeries.h"
#include "database/LiteRecordBuilders.h"
#include "database/Patient.h"
#include "database/RecordXml.h"
#include "database/Study.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "image/ImageFormatContainer.h"
#include "image/ImageSeries.h"
#include "metadata/ImageEnums.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "settings/Translator.h"

namespace {

// An empty folder stays empty, so that a name joined to it remains relative instead of landing in
// the root: "/out" gives "/out/", "" gives "".
std::string WithExportSlash(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string WithoutExtension(const std::string& name)
{
    // Only the last dot counts: "Pan01.png" gives "Pan01", and dots earlier in a patient prefix
    // survive. The argument must be a bare name, since a dot in a folder would be taken for an
    // extension.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void DefaultSaveImage(const std::string& fileName, const CSafePtr<CImage>& image)
{
    CImageFormatContainer container;
    container.Save(fileName.c_str(), image, nullptr, -1, false);
}

std::string DefaultNewGuid() { return CGuid().GetString(); }

// A copy of a small picture (preview, template) brought to orientation 7;
// the series' own picture is left as it is.
CSafePtr<CImage> OrientedCopy(const CSafePtr<CImage>& image)
{
    // No picture gives a null result, which callers read as "write no thumbnail" and not as a
    // failure.
    if (!image.Get()) {
        return {};
    }
    CSafePtr<CImage> copy = image->Clone();
    if (copy.Get()) {
        // The copy gets an XML node of its own, so that turning it here, and swapping its XML
        // later in WritePicture, cannot reach the node of the source picture.
        copy->info = image->info.Get() ? CSafePtr<CXmlTreeNode>(new CXmlTreeNode(*image->info)) : CSafePtr<CXmlTreeNode>();
        copy->SetOrientation(7);
    }
    return copy;
}

// The XML of a series.
CSafePtr<CXmlTreeNode> SeriesXml(const CSafePtr<CImageSeries>& series)
{
    // A null series gives a null node, so callers that go on to read attributes need a real
    // series.
    return series.Get() ? series->GetInfo() : CSafePtr<CXmlTreeNode>();
}

}  // namespace

// ---- worker ----

TRQFullPatientExporterThread::TRQFullPatientExporterThread() : NewGuid(DefaultNewGuid), SaveImage(DefaultSaveImage) {}

TRQFullPatientExporterThread::~TRQFullPatientExporterThread()
{
    // The worker reads the members below: it must have ended first.
    Cancel();
    WaitFor();
}

// Series come first because BuildExportedFullMouthSeries looks up their records and adds to their
// FmsIndexes. The result is true even after a cancel; the cancel shows up in ExportSeries, which
// returns false once Terminated is set.
bool TRQFullPatientExporterThread::Prepare()
{
    PrepareSeries();
    PrepareFullMouthSeries();
    return true;
}

bool TRQFullPatientExporterThread::DoExport()
{
    // One failed picture or a cancel ends the export here, so the support files and Autorun.inf
    // are then not written.
    if (!ExportSeries()) {
        return false;
    }
    return CopySupportFiles();
}

std::string TRQFullPatientExporterThread::MakeFileNamePrefix() const { return MakePatientFileNamePrefix(FPatient); }

// Preparation fills the first 50 percent and writing the second. With 4 series and 1 full-mouth
// series, all prepared, and 2 of 4 records exported, the value is 5/5*50 + 2/4*50 = 75.
void TRQFullPatientExporterThread::UpdateProgress()
{
    const std::size_t total = FSeriesList.size() + FFmsList.size();
    // Guards both divisions below. Progress therefore stays at 0 until the first record exists.
    if (FSeriesInfos.empty() || total == 0) {
        SetProgress(0);
        return;
    }
    const double value = static_cast<double>(FPreparedSeries + FPreparedFms) / static_cast<double>(total) * 50.0 +
                         static_cast<double>(FExportedSeries) / static_cast<double>(FSeriesInfos.size()) * 50.0;
    // Adding 0.5 before floor rounds to the nearest whole number: 1 of 3 series prepared gives
    // 16.67, shown as 17.
    SetProgress(static_cast<int>(std::floor(value + 0.5)));
}

// Makes one record per series, in list order, except for the CBCT kinds. The position of a record
// in FSeriesInfos is the index that BuildExportedImagesXml and ExportSeries use later, so records
// must not be reordered or removed afterwards.
bool TRQFullPatientExporterThread::PrepareSeries()
{
    FSeriesInfos.clear();
    int counters[9] = {};
    const std::string prefix = MakeFileNamePrefix();
    for (const CSafePtr<CImageSeries>& series : FSeriesList) {
        if (Terminated()) {
            break;
        }
        TRQFullPatientExportSeriesInfo info;
        info.Series = series;
        info.Exportable = true;
        info.SeriesGuid = series.Get() ? series->GetGuid().GetString() : std::string();
        info.Kind = GetSeriesModality(SeriesXml(series));
        // Slot 0 takes the kinds above 8, which keeps the index inside the nine counters.
        const int kind = info.Kind <= 8 ? info.Kind : 0;
        // Each kind is numbered on its own, so a panorama, a photo and a second panorama become
        // Pan01, Photo01 and Pan02. The number is taken before anything can fail, so a series that
        // fails leaves a gap and does not shift the names of later ones.
        ++counters[kind];
        const std::string nn = FormatExportOrdinal(counters[kind]);
        bool dropped = false;
        // An exception while naming a series marks only that record as not exportable; the loop
        // goes on with the next series.
        try {
            switch (info.Kind) {
            case rqitPanorama:
                GetPanoramaVTStudies(info.SeriesGuid, info.VTStudyGuids);
                info.FileNames.push_back(prefix + "Pan" + nn + ".png");
                break;
            case rqitCephalo:
                info.FileNames.push_back(prefix + "Ceph" + nn + ".png");
                break;
            case rqitIntra:
                info.FileNames.push_back(prefix + "Intra" + nn + ".png");
                break;
            case rqitPhoto:
                info.FileNames.push_back(prefix + "Photo" + nn + ".png");
                break;
            case rqitProjection: {
                const unsigned count = series->GetImageCount();
                info.SingleImage = count == 1;
                info.VTStudyGuids.push_back(SeriesXml(series)->GetAttributeChildValue("vt_study_guid"));
                // A single picture gets the plain name, "Proj01.png"; only a series with several
                // pictures gets the "_Img" part, as in "Proj01_Img02.png".
                if (count == 1) {
                    info.FileNames.push_back(prefix + "Proj" + nn + ".png");
                    break;
                }
                for (unsigned k = 0; k < count && info.Exportable; ++k) {
                    CSafePtr<CImage> image;
                    try {
                        image = series->GetImage(k);
                    } catch (...) {
                        info.Exportable = false;
                        break;
                    }
                    if (image.Get() && !IsNonExistingImage(image->info)) {
                        info.FileNames.push_back(prefix + "Proj" + nn + "_Img" + FormatExportOrdinal(static_cast<int>(k) + 1) +
                                                 ".png");
                    } else {
                        // The empty name keeps FileNames aligned with the image positions. If the
                        // second of three pictures does not exist, the names are Img01, empty and
                        // Img03, and ExportSeries still asks for image 2 when it writes Img03.
                        info.FileNames.emplace_back();
                    }
                    // Released after every picture, because this loop loads the pictures only to
                    // learn whether they exist.
                    ReleaseSeries(series);
                }
                break;
            }
            case rqitReconstruction: {
                CSafePtr<CImage> first;
                // A read error is turned into a null picture, so it takes the same path as an
                // empty series and ReleaseSeries below still runs.
                try {
                    first = series->GetImageCount() > 0 ? series->GetImage(0) : CSafePtr<CImage>();
                } catch (...) {
                    first.Reset();
                }
                if (!first.Get()) {
                    info.Exportable = false;
                } else {
                    // One file is written even when the picture has several frames; SingleImage
                    // then tells the description that it is a stack.
                    info.SingleImage = first->frameCount == 1;
                    const std::string vtGuid = SeriesXml(series)->GetAttributeChildValue("vt_study_guid");
                    info.VTStudyGuids.push_back(vtGuid);
                    std::string panorama, scoutGuid, sourceGuid;
                    // The scout is exported only if the slices were planned on the very panorama
                    // that the tomography study names. The order of the conditions matters:
                    // panorama and sourceGuid are filled by the two calls before they are
                    // compared.
                    if (GetVTStudyPanorama(vtGuid, panorama) &&
                        GetSliceScoutImageGuids(SeriesXml(series), scoutGuid, sourceGuid) && sourceGuid == panorama) {
                        try {
                            info.ScoutImage = series->GetTempImage(CGuid(scoutGuid));
                        } catch (...) {
                            // A scout that cannot be read is simply left out; the reconstruction
                            // itself stays exportable.
                            info.ScoutImage.Reset();
                        }
                    }
                    info.FileNames.push_back(prefix + "Reco" + nn + ".png");
                    if (info.ScoutImage.Get()) {
                        info.ScoutFileName = prefix + "Reco" + nn + "_scout.png";
                    }
                }
                ReleaseSeries(series);
                break;
            }
            case rqitCBCTVolume:
            case rqitCBCTScout:
                // These kinds get no record at all, so they appear in no description and are not
                // written. They still count as prepared below, otherwise the first half of the
                // progress would never fill.
                dropped = true;
                break;
            default:
                info.Exportable = false;
                break;
            }
        } catch (...) {
            info.Exportable = false;
        }
        if (!dropped) {
            // Without a file name there is nothing to derive the thumbnail's name from, and kinds
            // that are not exported have none.
            if (!info.FileNames.empty()) {
                try {
                    info.PreviewImage = OrientedCopy(series->GetPreviewImage());
                } catch (...) {
                    info.PreviewImage.Reset();
                }
                if (info.PreviewImage.Get()) {
                    // The thumbnail is named after the first file: "Pan01.png" gives
                    // "Pan01_thumb.jpg".
                    info.ThumbFileName = WithoutExtension(info.FileNames.front()) + "_thumb.jpg";
                }
            }
            FSeriesInfos.push_back(info);
        }
        ++FPreparedSeries;
        UpdateProgress();
    }
    return true;
}

// Must follow PrepareSeries in every run. The building step appends to the FmsIndexes of the
// series records, and only rebuilding those records empties them again; a second call on its own
// would enter each position twice.
bool TRQFullPatientExporterThread::PrepareFullMouthSeries()
{
    FFmsInfos.clear();
    const std::string prefix = MakeFileNamePrefix();
    for (const CSafePtr<CFMSeries>& fms : FFmsList) {
        if (Terminated()) {
            break;
        }
        TRQFullPatientExportFMSInfo info;
        info.Fms = fms;
        info.Prepared = true;
        // Each pass through the loop adds exactly one record, so the current size is the index
        // this record will get. That index is what the series records store.
        const int position = static_cast<int>(FFmsInfos.size());
        // Works on a parsed copy, which leaves the XML of the full-mouth series itself untouched.
        // A missing series or node leaves the bare element.
        CSafePtr<CXmlTreeNode> copy(new CXmlTreeNode("full_mouth_series"));
        if (fms.Get() && fms->GetXmlNode().Get()) {
            copy->ParseXml(fms->GetXmlNode()->GetXml(), false);
        }
        info.ExportXml = BuildExportedFullMouthSeries(copy, NewGuid(), FSeriesInfos, position);
        try {
            info.TemplateImage = fms.Get() ? OrientedCopy(fms->GetTemplateImage()) : CSafePtr<CImage>();
        } catch (...) {
            info.TemplateImage.Reset();
        }
        if (info.TemplateImage.Get()) {
            info.ThumbFileName = prefix + "FMS" + FormatExportOrdinal(position + 1) + "_thumb.jpg";
            // The name has to be in ExportXml before the export pass, because
            // BuildExportedImagesXml copies this element into the description of each series it
            // holds.
            AddExportedText(info.ExportXml, "thumb_file", info.ThumbFileName);
        }
        FFmsInfos.push_back(info);
        ++FPreparedFms;
        UpdateProgress();
    }
    return true;
}

// Lists every record of the export, but gives full detail (study, patient, XML, full-mouth series)
// only to the one at position, which is named "current_series". A position that matches no record
// yields a list without a current entry.
bool TRQFullPatientExporterThread::BuildExportedImagesXml(int position, CSafePtr<CXmlTreeNode>& xml)
{
    xml = CSafePtr<CXmlTreeNode>(new CXmlTreeNode("exported_images"));
    xml->AttributeValueRef("export_type") = "patient";
    xml->SetModified(true);
    for (std::size_t k = 0; k < FSeriesInfos.size(); ++k) {
        TRQFullPatientExportSeriesInfo& info = FSeriesInfos[k];
        const bool current = static_cast<int>(k) == position;
        CSafePtr<CXmlTreeNode> entry(new CXmlTreeNode(current ? "current_series" : "series"));
        entry->AttributeValueRef("modality") = info.Kind >= 1 && info.Kind <= 8 ? ImageTypeToText(info.Kind) : "";
        entry->SetModified(true);
        entry->AttributeValueRef("single_image") = info.SingleImage ? "1" : "0";
        entry->SetModified(true);
        // Positions without a file are listed too, with empty text, so the index attribute always
        // equals the image position.
        for (std::size_t i = 0; i < info.FileNames.size(); ++i) {
            CSafePtr<CXmlTreeNode> file(new CXmlTreeNode("file"));
            file->SetAttributeInt("index", static_cast<int>(i));
            file->SetText(info.FileNames[i]);
            entry->AppendNode(file);
        }
        if (current) {
            if (info.PreviewImage.Get()) {
                entry->GetOrAddChild("thumb_file", 0)->SetText(info.ThumbFileName);
            }
            if (info.ScoutImage.Get()) {
                CSafePtr<CXmlTreeNode> temp(new CXmlTreeNode("temp_image"));
                temp->AttributeValueRef("modality") = "VT_slicescout";
                temp->GetOrAddChild("file", 0)->SetText(info.ScoutFileName);
                entry->AppendNode(temp);
            }
            // Temporary data is removed from a scratch copy, because the series is still in use
            // and must keep its own.
            CSafePtr<CXmlTreeNode> scratch(new CXmlTreeNode("image_series"));
            const CSafePtr<CXmlTreeNode> seriesXml = SeriesXml(info.Series);
            if (seriesXml.Get()) {
                scratch->ParseXml(seriesXml->GetXml(), false);
            }
            RemoveSeriesTempData(scratch);
            entry->GetOrAddChild("image_series", 0)->ParseXml(scratch->GetXml(), false);
            CSafePtr<CStudy> study;
            if (FindStudyOfSeries(study, info.Series) && study.Get()) {
                entry->GetOrAddChild("study", 0)->ParseXml(study->GetXml(), false);
            }
            if (FPatient.Get()) {
                entry->GetOrAddChild("patient", 0)->ParseXml(FPatient->GetXml(), false);
            }
            for (const std::string& guid : info.VTStudyGuids) {
                CSafePtr<CXmlTreeNode> node(new CXmlTreeNode("vt_study_guid"));
                node->SetText(guid);
                entry->AppendNode(node);
            }
            // A series that fills two slots of one full-mouth series holds that index twice and so
            // gets two elements.
            for (int index : info.FmsIndexes) {
                CSafePtr<CXmlTreeNode> node(new CXmlTreeNode("full_mouth_series"));
                if (index >= 0 && static_cast<std::size_t>(index) < FFmsInfos.size() &&
                    FFmsInfos[static_cast<std::size_t>(index)].ExportXml.Get()) {
                    node->ParseXml(FFmsInfos[static_cast<std::size_t>(index)].ExportXml->GetXml(), false);
                }
                entry->AppendNode(node);
            }
        }
        xml->AppendNode(entry);
    }
    return true;
}

// Swaps the picture's XML for the prepared copy just for the time of the save, since SaveImage
// receives only the picture and no separate XML.
void TRQFullPatientExporterThread::WritePicture(const CSafePtr<CImage>& image, const std::string& name,
                                                const CSafePtr<CXmlTreeNode>& description, bool seriesImage)
{
    CSafePtr<CXmlTreeNode> original = image->info;
    CSafePtr<CXmlTreeNode> xml(original.Get() ? new CXmlTreeNode(*original) : new CXmlTreeNode("image"));
    // The old description has to go before the new one is added, because GetOrAddChild below would
    // otherwise find and reuse the existing element.
    if (seriesImage) {
        RemoveAllTempData(xml);
        DeleteExportedImagesXml(xml);
    }
    xml->GetOrAddChild("exported_images")->ParseXml(description->GetXml(), false);
    if (seriesImage) {
        std::string group;
        int index = 0, count = 0;
        if (GetImageGroup(xml, group, index, count) && !group.empty()) {
            // The table returns the same new GUID for the same old one throughout the run, so
            // pictures of one group stay together even when they are written at different times.
            // Index and count within the group are kept.
            SetImageGroup(xml, FGroupGuids.Map(group, NewGuid), index, count);
        }
    }
    // The destructor puts the original XML back when SaveImage throws as well, which matters
    // because ExportSeries catches the exception and carries on with the same series objects.
    struct Restore {
        CImage* image;
        CSafePtr<CXmlTreeNode> info;
        ~Restore() { image->info = info; }
    } restore{image.Get(), original};
    image->info = xml;
    SaveImage(WithExportSlash(FExportPath) + name, image);
}

bool TRQFullPatientExporterThread::ExportSeries()
{
    bool result = true;
    for (std::size_t r = 0; r < FSeriesInfos.size() && !Terminated(); ++r) {
        TRQFullPatientExportSeriesInfo& info = FSeriesInfos[r];
        if (info.Exportable) {
            info.Exported = true;
            CSafePtr<CXmlTreeNode> description;
            // Built once per record and shared by all its pictures, including the thumbnail and
            // scout. Both preparation passes must be complete by now, since it names the files of
            // all records.
            BuildExportedImagesXml(static_cast<int>(r), description);
            for (std::size_t j = 0; j < info.FileNames.size() && !Terminated(); ++j) {
                // A position without a file is not a failure and does not touch Exported.
                if (info.FileNames[j].empty()) {
                    continue;
                }
                try {
                    CSafePtr<CImage> image = info.Series->GetImage(static_cast<unsigned>(j));
                    if (!image.Get()) {
                        // A missing picture fails the series, but its remaining pictures are still
                        // tried, so that the list of failed files is complete.
                        info.Exported = false;
                        FFailedFiles.push_back(info.FileNames[j]);
                        continue;
                    }
                    WritePicture(image, info.FileNames[j], description, true);
                } catch (...) {
                    info.Exported = false;
                    FFailedFiles.push_back(info.FileNames[j]);
                }
            }
            // A cancel halfway through leaves pictures unwritten, so the series must not count as
            // exported.
            info.Exported = info.Exported && !Terminated();
            if (!info.Exported) {
                result = false;
            } else {
                // Thumbnails and slice scouts that fail are left out without
                // making the export fail.
                if (info.PreviewImage.Get()) {
                    try {
                        WritePicture(info.PreviewImage, info.ThumbFileName, description, false);
                    } catch (...) {
                    }
                }
                if (info.ScoutImage.Get()) {
                    try {
                        WritePicture(info.ScoutImage, info.ScoutFileName, description, false);
                    } catch (...) {
                    }
                }
                for (int index : info.FmsIndexes) {
                    if (index < 0 || static_cast<std::size_t>(index) >= FFmsInfos.size()) {
                        continue;
                    }
                    TRQFullPatientExportFMSInfo& fms = FFmsInfos[static_cast<std::size_t>(index)];
                    // Several series can share one full-mouth series, and one series can refer to
                    // it twice; ThumbSaved lets the template be written once. After a failed
                    // attempt the flag stays false and the next exported series tries again, with
                    // its own description in the file.
                    if (fms.TemplateImage.Get() && !fms.ThumbSaved) {
                        try {
                            WritePicture(fms.TemplateImage, fms.ThumbFileName, description, false);
                            fms.ThumbSaved = true;
                        } catch (...) {
                        }
                    }
                }
            }
            ReleaseSeries(info.Series);
        }
        // Records that were not exportable count as well, so the second half of the progress can
        // reach its end.
        ++FExportedSeries;
        UpdateProgress();
    }
    return result && !Terminated();
}

bool TRQFullPatientExporterThread::CopySupportFiles()
{
    if (Terminated()) {
        return false;
    }
    bool result = true;
    for (const TRQExportSupportFile& file : FProgram.SupportFiles) {
        struct stat info {};
        // Only optional files are checked beforehand. A required file that is missing goes on to
        // the copy, fails there and is reported by name, while the loop continues with the other
        // files.
        if (file.Optional && stat(file.Source.c_str(), &info) != 0) {
            continue;
        }
        try {
            CopyFileAtomically(file.Source, WithExportSlash(FExportPath) + file.TargetName);
        } catch (...) {
            FFailedFiles.push_back(file.TargetName);
            result = false;
        }
    }
    if (!WriteAutorunFile()) {
        FFailedFiles.push_back("Autorun.inf");
        result = false;
    }
    return result;
}

bool TRQFullPatientExporterThread::WriteAutorunFile()
{
    try {
        const std::string path = WithExportSlash(FExportPath) + "Autorun.inf";
        std::string existing;
        {
            std::ifstream in(path, std::ios::binary);
            if (in) {
                std::ostringstream text;
                text << in.rdbuf();
                existing = text.str();
            }
        }
        SaveFileAtomically(path, MakeAutorunText(existing, FProgram.ExeFileName, FProgram.EditionName));
        return true;
    } catch (...) {
        return false;
    }
}

bool TRQFullPatientExporterThread::FindStudyOfSeries(CSafePtr<CStudy>& study, CSafePtr<CImageSeries> series)
{
    return GetSeriesStudy(series, study);
}

// Asks the main thread for the study named in the series' XML and remembers the answer under the
// lower-case GUID. Null answers are remembered too, so the function can return false without
// asking again.
bool TRQFullPatientExporterThread::GetSeriesStudy(const CSafePtr<CImageSeries>& series, CSafePtr<CStudy>& study)
{
    study.Reset();
    if (!series.Get()) {
        return false;
    }
    const std::string guid = series->GetInfo().Get() ? series->GetInfo()->GetAttributeChildValue("study_guid") : "";
    // One question per study and run: a database that cannot answer says so
    // once, not once per series.
    const std::string key = LowerTextAscii(guid);
    auto cached = FStudyCache.find(key);
    if (cached != FStudyCache.end()) {
        study = cached->second;
        return study.Get() != nullptr;
    }
    FStudyGuid = guid;
    FStudy.Reset();
    if (OnGetStudy) {
        // Question and answer travel in FStudyGuid and FStudy. The answer is read right after this
        // call, so the code depends on Synchronize returning only when the handler is done.
        Synchronize([this] { OnGetStudy(this, FStudyGuid, FStudy); });
    }
    study = FStudy;
    FStudy.Reset();
    FStudyGuid.clear();
    FStudyCache[key] = study;
    return study.Get() != nullptr;
}

// FExchangeText carries the question here but the answer in GetVTStudyPanorama, so these calls
// must not overlap; both clear the shared fields before and after use. Without a handler the list
// comes back empty.
void TRQFullPatientExporterThread::GetPanoramaVTStudies(const std::string& seriesGuid, std::vector<std::string>& guids)
{
    FExchangeText = seriesGuid;
    FExchangeList.clear();
    if (OnGetPanoramaVTStudies) {
        Synchronize([this] { OnGetPanoramaVTStudies(this, FExchangeText, FExchangeList); });
    }
    guids = FExchangeList;
    FExchangeText.clear();
    FExchangeList.clear();
}

bool TRQFullPatientExporterThread::GetVTStudyPanorama(const std::string& vtStudyGuid, std::string& panoramaGuid)
{
    FVTStudyGuid = vtStudyGuid;
    FExchangeText.clear();
    if (OnGetVTStudyPanorama) {
        Synchronize([this] { OnGetVTStudyPanorama(this, FVTStudyGuid, FExchangeText); });
    }
    panoramaGuid = FExchangeText;
    FVTStudyGuid.clear();
    FExchangeText.clear();
    // An empty GUID means that no panorama is known, whether the handler is missing or gave no
    // answer.
    return !panoramaGuid.empty();
}

void TRQFullPatientExporterThread::ReleaseSeries(const CSafePtr<CImageSeries>& series)
{
    FReleaseSeries = series;
    if (OnReleaseSeries) {
        Synchronize([this] {
            CSafePtr<CImageSeries> copy = FReleaseSeries;
            OnReleaseSeries(this, copy);
        });
    }
    // Drops the worker's extra reference, which would otherwise keep the last released series
    // alive.
    FReleaseSeries.Reset();
}

// ---- exporter ----

TRQFullPatientExporter::TRQFullPatientExporter()
{
    const std::string exe = GetRunningExecutablePath();
    const std::size_t slash = exe.rfind('/');
    // Keeps the slash: "/opt/app/viewer" gives "/opt/app/". An unreadable path leaves the folder
    // empty.
    ExportPath = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

TRQFullPatientExporter::~TRQFullPatientExporter() = default;

// Patient and the callbacks are not copied here, because CreateExportThread reads them from the
// port directly. ExportFolder is set after a failed run too, so the shell learns the folder
// chosen.
bool TRQFullPatientExporter::Execute()
{
    ExportPath = ExportFolder;
    SeriesList = Series;
    FmsList = FullMouthSeries;
    const bool result = Run();
    ExportFolder = ExportPath;
    return result;
}

bool TRQFullPatientExporter::Prepare()
{
    if (!SelectFolder) {
        return false;
    }
    // The question works on a copy, so a cancelled dialog leaves ExportPath as it was.
    std::string folder = ExportPath;
    if (!SelectFolder(Translate("Select export path"), folder)) {
        return false;
    }
    ExportPath = folder;
    return true;
}

std::unique_ptr<TRQCustomExporterThread> TRQFullPatientExporter::CreateExportThread()
{
    try {
        auto thread = std::make_unique<TRQFullPatientExporterThread>();
        // The worker gets its own copies of path, lists and program data, so ExportPath must
        // already hold the chosen folder.
        thread->FExportPath = ExportPath;
        thread->FPatient = Patient;
        thread->FSeriesList = SeriesList;
        thread->FFmsList = FmsList;
        thread->FProgram = Program;
        // An unset function must not overwrite the default that the worker's constructor
        // installed.
        if (NewGuid) {
            thread->NewGuid = NewGuid;
        }
        if (SaveImage) {
            thread->SaveImage = SaveImage;
        }
        // The lambdas capture this exporter, which therefore has to outlive the worker. They test
        // the port's callback at the time of the call, so an unset one just leaves the answer
        // empty.
        thread->OnGetStudy = [this](TRQFullPatientExporterThread*, const std::string& guid, CSafePtr<CStudy>& study) {
            if (OnGetStudy) {
                OnGetStudy(guid, study);
            }
        };
        thread->OnGetPanoramaVTStudies = [this](TRQFullPatientExporterThread*, const std::string& guid,
                                                std::vector<std::string>& guids) {
            if (OnGetVTStudyGuids) {
                OnGetVTStudyGuids(guid, guids);
            }
        };
        thread->OnGetVTStudyPanorama = [this](TRQFullPatientExporterThread*, const std::string& guid,
                                              std::string& panorama) {
            if (OnGetVTStudyGuid) {
                OnGetVTStudyGuid(guid, panorama);
            }
        };
        thread->OnReleaseSeries = [this](TRQFullPatientExporterThread*, const CSafePtr<CImageSeries>& series) {
            if (OnReleaseImages) {
                OnReleaseImages(series);
            }
        };
        FFailedFiles.clear();
        return thread;
    } catch (...) {
        return nullptr;
    }
}

void TRQFullPatientExporter::CollectThreadResults(TRQCustomExporterThread& thread)
{
    if (auto* worker = dynamic_cast<TRQFullPatientExporterThread*>(&thread)) {
        // Copied because the list belongs to the worker; Finish reads this copy for its message.
        FFailedFiles = worker->GetFailedFiles();
    }
}

void TRQFullPatientExporter::Finish(bool succeeded)
{
    if (!ShowMessage) {
        return;
    }
    if (succeeded) {
        ShowMessage(Translate("Export was completed successfully."), 2);
        return;
    }
    std::string text =
        Translate("Some problems were encountered during export. Some images were not correctly exported.");
    // Each failed file goes on a line of its own below the sentence; with an empty list only the
    // sentence is shown.
    for (const std::string& file : FFailedFiles) {
        text += "\n" + file;
    }
    ShowMessage(text, 0);
}
