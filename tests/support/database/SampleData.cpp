/*
 * Builds patients, studies and series in memory and writes them as a folder of picture files, each
 * with an XML description of the export it belongs to. The Make functions give the records, an
 * ExportSeries pairs a series record with its pictures, and the folder writer turns these into
 * files. An export method first settles the names of its files, because every file's description
 * lists the other files too, then builds one description per file and hands it with the picture to
 * Save. Full-mouth series refer to their pictures by index into the series vector, with a negative
 * index for an empty slot. WriteSampleFolder runs through most export kinds, and its running seed
 * makes the pictures depend on the order of the calls.
 */
#include "support/database/SampleData.h"
#include "support/database/SyntheticImages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "database/ExportedImages.h"
#include "database/LiteDBInitThread.h"
#include "database/RecordXml.h"
#include "formats/jpeg/ImageJpg.h"
#include "formats/png/ImagePng.h"
#include "image/ImageD32.h"
#include "image/ImageResample.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"

namespace dbsample {

CSafePtr<CPatient> MakePatient(const std::string& first, const std::string& last, const std::string& patientId,
                               const std::string& dateOfBirth, const std::string& sex)
{
    CSafePtr<CPatient> patient(new CPatient());
    patient->SetFirstName(first);
    patient->SetLastName(last);
    patient->SetValue("patient_id", patientId);
    patient->SetValue("date_of_birth", dateOfBirth);
    patient->SetValue("sex", sex);
    return patient;
}

// The study takes the patient's GUID when it is constructed, so the patient must exist and must
// not be null. Its time of 09:30 lies before the 09:45 that series and images get.
CSafePtr<CStudy> MakeStudy(const CSafePtr<CPatient>& patient, const std::string& date, const std::string& description)
{
    CSafePtr<CStudy> study(new CStudy(patient->GetGuid()));
    study->SetValue("creator", "user");
    study->SetValue("status", "captured");
    study->SetValue("date", date);
    study->SetValue("time", "09:30:00");
    study->SetValue("short_description", description);
    // 2.25 is the DICOM root for UIDs made of one decimal number. The hash of the GUID text gives
    // that number, at most 20 digits for a 64-bit hash, which stays well below the 64 characters a
    // UID may have.
    study->SetValue("DICOM_instance_uid", "2.25." + std::to_string(std::hash<std::string>()(study->GetGuid().GetString())));
    return study;
}

// Fills in what every export needs. File names are left to the writer, and the caller sets the
// optional fields (extension, image group, layer distance, tomography GUIDs) before the export.
ExportSeries MakeExportSeries(TRQImageType modality, const std::vector<CSafePtr<CImage>>& images,
                              const std::string& date)
{
    ExportSeries series;
    series.Modality = modality;
    series.Images = images;
    series.Series = CSafePtr<CImageSeries>(new CImageSeries(CGuid(0)));
    SetSeriesModality(series.Series->GetInfo(), modality);
    SetSeriesDateTime(series.Series->GetInfo(), date, "09:45:00", "");
    return series;
}

// The parameter is moved into the member, so the body must not read folderPath any more.
CExportFolderWriter::CExportFolderWriter(std::string folderPath) : folder(std::move(folderPath))
{
    EnsureLiteScanFormats();
}

// Makes the header that each written file starts from. Every file needs a tree of its own, since
// the export methods go on adding entries to it and Save then attaches it to the picture.
tXmlTreeNodePtr CExportFolderWriter::ImageXml(TRQImageType modality, const std::string& date)
{
    tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
    SetImageModality(xml, modality);
    SetImageDateTime(xml, date, "09:45:00", "");
    EnsureImageGuid(xml);
    return xml;
}

// The last four characters of the name choose the encoder: .jpg, .png, and D32 for everything
// else. The comparison is case-sensitive, so "a.JPG" is written as D32.
void CExportFolderWriter::Save(const std::string& name, const CSafePtr<CImage>& image, const tXmlTreeNodePtr& xml)
{
    // The description must be attached before encoding, as the savers get no XML argument. This
    // replaces the info the picture had, so a picture saved twice keeps the last description.
    image->SetInfo(xml);
    const std::string path = folder + "/" + name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0) {
        SaveJpeg(path.c_str(), image.Get(), nullptr);
    } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
        SavePngImage(path.c_str(), image.Get(), nullptr);
    } else {
        SaveD32Image(path.c_str(), image.Get(), nullptr);
    }
}

// Adds the records in the order series, study, patient, and leaves out a null one. The entry
// should be the one that stands for the file being written; the callers leave the other entries
// with file names only.
void CExportFolderWriter::AddRecords(const tXmlTreeNodePtr& entry, ExportSeries& series,
                                     const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study)
{
    if (series.Series.Get()) {
        AddExportedRecordCopy(entry, series.Series->GetXml());
    }
    if (study.Get()) {
        AddExportedRecordCopy(entry, study->GetXml());
    }
    if (patient.Get()) {
        AddExportedRecordCopy(entry, patient->GetXml());
    }
}

// Names run from 1 in both numbers: the first picture of the second series becomes base_2_1 plus
// the series' extension. This must run before any description is built, because the entries copy
// these names.
void CExportFolderWriter::NameFiles(const std::string& baseName, std::vector<ExportSeries>& series)
{
    for (std::size_t s = 0; s < series.size(); ++s) {
        // Clearing first lets the same series be exported again under another base name without
        // keeping the old names.
        series[s].FileNames.clear();
        for (std::size_t k = 0; k < series[s].Images.size(); ++k) {
            series[s].FileNames.push_back(baseName + "_" + std::to_string(s + 1) + "_" + std::to_string(k + 1) +
                                          series[s].Extension);
        }
    }
}

// The description holds just the image header, with no list of exported files and no records, as
// for a picture that was not part of an export.
std::string CExportFolderWriter::WritePlain(const std::string& name, const CSafePtr<CImage>& image,
                                            TRQImageType modality, const std::string& date)
{
    Save(name, image, ImageXml(modality, date));
    return name;
}

// Writes the first picture of the series under the caller's own name, so the series must hold at
// least one picture and a series record.
std::string CExportFolderWriter::WriteSingle(const std::string& name, ExportSeries& series,
                                             const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study)
{
    tXmlTreeNodePtr xml = ImageXml(series.Modality, "2024-03-15");
    // The record goes through its XML text into a new tree, so that later changes to this file's
    // description do not reach the series object itself.
    tXmlTreeNodePtr seriesXml(new CXmlTreeNode());
    seriesXml->ParseXml(series.Series->GetXml(), false);
    SetExportedCurrentSeries(xml, seriesXml);
    if (WithRecords) {
        tXmlTreeNodePtr current = GetChildPath(xml, "exported_images/current_series");
        AddRecords(current, *&series, patient, study);
        // The series copy was written above; drop the duplicate.
        current->RemoveNode(current->GetChild("image_series", 1));
    }
    series.FileNames = {name};
    Save(name, series.Images.front(), xml);
    return name;
}

// Writes the pictures of one series as files that list each other. In each file the entry of that
// file is the current one and is the only one to carry the series record.
void CExportFolderWriter::WriteImageStack(const std::string& baseName, ExportSeries& series)
{
    // NameFiles takes a vector, so a copy of the series goes through it and the names are brought
    // back. The series number is therefore 1 for every file: stack_1_1, stack_1_2.
    std::vector<ExportSeries> all{series};
    NameFiles(baseName, all);
    series.FileNames = all.front().FileNames;
    const std::string modality = ImageTypeToText(series.Modality);
    for (std::size_t k = 0; k < series.Images.size(); ++k) {
        tXmlTreeNodePtr xml = ImageXml(series.Modality, "2024-04-01");
        SetExportTypeText(xml, "image_stack");
        for (std::size_t j = 0; j < series.Images.size(); ++j) {
            tXmlTreeNodePtr entry = AddExportedEntry(xml, j == k, modality, -1, {series.FileNames[j]});
            if (j == k) {
                AddExportedRecordCopy(entry, series.Series->GetXml());
            }
        }
        Save(series.FileNames[k], series.Images[k], xml);
    }
}

// Writes one file per layer, taken from the layer's first picture. Unlike WriteImageStack, each
// layer is a series of its own, and the image group ties the files together.
void CExportFolderWriter::WriteLayerStackExport(const std::string& baseName, std::vector<ExportSeries>& layers)
{
    for (ExportSeries& layer : layers) {
        const std::string& distance = layer.CenterLayerDistance;
        // The distance becomes part of the name with an explicit sign: "-3" gives base_-3, while
        // "3" gives base_+3 and "0" gives base_+0. Layers of one stack need different distances to
        // get different names.
        const bool negative = !distance.empty() && distance[0] == '-';
        layer.FileNames = {baseName + "_" + (negative ? "" : "+") + distance + layer.Extension};
    }
    // A second loop, because each description lists the names of all layers, including those after
    // the current one.
    for (std::size_t k = 0; k < layers.size(); ++k) {
        ExportSeries& layer = layers[k];
        tXmlTreeNodePtr xml = ImageXml(layer.Modality, "2024-04-01");
        SetImageGroup(xml, layer.ImageGroupGuid, layer.GroupIndex, layer.GroupCount);
        if (!layer.CenterLayerDistance.empty()) {
            xml->GetChild("device_data")->SetAttributeChildValue("center_layer_distance", layer.CenterLayerDistance);
        }
        SetExportTypeText(xml, "image_stack");
        for (std::size_t j = 0; j < layers.size(); ++j) {
            tXmlTreeNodePtr entry =
                AddExportedEntry(xml, j == k, ImageTypeToText(layers[j].Modality), -1, layers[j].FileNames);
            if (j == k) {
                AddExportedRecordCopy(entry, layer.Series->GetXml());
            }
        }
        Save(layer.FileNames.front(), layer.Images.front(), xml);
    }
}

namespace {

// Six significant digits hide binary rounding noise and drop trailing zeros, so -2.25 is written
// as "-2.25" and not as "-2.250000".
std::string LayoutNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

}  // namespace

namespace {

// The size of the picture a full-mouth series window renders of itself.
constexpr unsigned kTemplateWidth = 320;
constexpr unsigned kTemplateHeight = 200;

// Slots without a place of their own, for the picture only: one row of
// landscape slots.
std::vector<ExportFmsSlot> OneRowLayout(std::size_t count)
{
    // Slots start 0.65 apart and are 0.6 wide, which leaves a gap of 0.05. Five slots reach from 0
    // to 3.2. A count of zero gives an empty layout, which the caller has to handle.
    std::vector<ExportFmsSlot> layout(count);
    for (std::size_t k = 0; k < count; ++k) {
        layout[k].Left = static_cast<double>(k) * 0.65;
        layout[k].Top = 0;
        layout[k].Width = 0.6;
        layout[k].Height = 0.45;
    }
    return layout;
}

}  // namespace

// Draws the first picture of each filled slot at its place in the layout, scaled to fit the
// thumbnail. It reads the pictures only, so it does not depend on file names.
CSafePtr<CImage> RenderTemplatePicture(const ExportFms& given, const std::vector<ExportSeries>& series)
{
    CSafePtr<CImage> picture(new CImage(kTemplateWidth, kTemplateHeight, 8, 0, 1, CImage::TypeColour));
    picture->orientation = 7;
    unsigned char* out = picture->GetFrameBuffer(0);
    // White everywhere first: the margins, the gaps and the empty slots are never drawn and keep
    // this colour.
    std::memset(out, 255, picture->frameSize);
    // A working copy, since the given series is const and may need a substitute layout. The layout
    // made here is not written to any description.
    ExportFms fms = given;
    if (fms.Layout.empty()) {
        fms.Layout = OneRowLayout(fms.SlotSeries.size());
    }
    // Without slots there is nothing to measure, and front() below needs at least one element, so
    // the blank picture is the result.
    if (fms.Layout.empty()) {
        return picture;
    }
    // The bounding box starts from the first slot and not from zero, as a layout may lie anywhere,
    // also at negative coordinates.
    double left = fms.Layout.front().Left, top = fms.Layout.front().Top;
    double right = left + fms.Layout.front().Width, bottom = top + fms.Layout.front().Height;
    for (const ExportFmsSlot& slot : fms.Layout) {
        left = std::min(left, slot.Left);
        top = std::min(top, slot.Top);
        right = std::max(right, slot.Left + slot.Width);
        bottom = std::max(bottom, slot.Top + slot.Height);
    }
    constexpr double kMargin = 16;
    // One scale for both directions keeps the proportions, and the tighter direction decides.
    // Seven columns in two rows measure 4.5 by 0.95: 288 / 4.5 = 64 against 168 / 0.95 = about
    // 177, so the scale is 64 and a slot is about 38 by 28 pixels.
    const double scale = std::min((kTemplateWidth - 2 * kMargin) / (right - left),
                                  (kTemplateHeight - 2 * kMargin) / (bottom - top));
    // Centres the box and moves its left edge to the origin. With the seven columns, left is
    // -2.25, so originX is 16 + 144 = 160 and the first slot starts at 160 - 144 = 16, the margin.
    const double originX = (kTemplateWidth - (right - left) * scale) / 2 - left * scale;
    const double originY = (kTemplateHeight - (bottom - top) * scale) / 2 - top * scale;
    // Stops at the shorter of the two lists, so a slot without a place, or a place without a
    // series, is not drawn.
    for (std::size_t k = 0; k < fms.Layout.size() && k < fms.SlotSeries.size(); ++k) {
        const int s = fms.SlotSeries[k];
        // Skips empty slots (negative index), indexes past the end and series without pictures.
        // The sign is tested first because the cast would turn -1 into a huge number.
        if (s < 0 || static_cast<std::size_t>(s) >= series.size() || series[static_cast<std::size_t>(s)].Images.empty()) {
            continue;
        }
        const ExportFmsSlot& slot = fms.Layout[k];
        const int x0 = static_cast<int>(originX + slot.Left * scale);
        const int y0 = static_cast<int>(originY + slot.Top * scale);
        const unsigned w = static_cast<unsigned>(slot.Width * scale);
        const unsigned h = static_cast<unsigned>(slot.Height * scale);
        // A very small slot truncates to zero pixels, and there is no picture of that size to
        // resample into.
        if (w == 0 || h == 0) {
            continue;
        }
        CSafePtr<CImage> source = series[static_cast<std::size_t>(s)].Images.front();
        // The target has 8 bits per channel whatever the depth of the source. Types other than
        // colour become grey, with one byte per pixel, which the copy below tells apart by
        // bytesPerPixel.
        CImage fitted(w, h, 8, 0, 1, source->type == CImage::TypeColour ? CImage::TypeColour : CImage::TypeGrey);
        ResampleImageToFit(source.Get(), nullptr, &fitted);
        const unsigned char* in = fitted.GetFrameBuffer(0);
        for (unsigned y = 0; y < h; ++y) {
            for (unsigned x = 0; x < w; ++x) {
                const int px = x0 + static_cast<int>(x);
                const int py = y0 + static_cast<int>(y);
                // Rounding or an unusual layout can put a pixel outside the thumbnail, where
                // writing would run past the frame buffer or into the next row.
                if (px < 0 || py < 0 || px >= static_cast<int>(kTemplateWidth) || py >= static_cast<int>(kTemplateHeight)) {
                    continue;
                }
                unsigned char* target = out + (static_cast<std::size_t>(py) * kTemplateWidth + px) * 3;
                const unsigned char* from = in + (static_cast<std::size_t>(y) * w + x) * fitted.bytesPerPixel;
                for (int c = 0; c < 3; ++c) {
                    // Grey pixels repeat their single byte in all three channels.
                    target[c] = fitted.bytesPerPixel == 3 ? from[c] : from[0];
                }
            }
        }
    }
    return picture;
}

// Adds one slot to a full-mouth template; both the full-mouth and the patient export use it.
// Indexes are 1-based in the XML. The "guid" child holds the name of the slot's file, or an empty
// text for an empty slot.
void WriteFmsSlot(CXmlTreeNode& templ, const ExportFms& fms, std::size_t k, const std::string& file)
{
    tXmlTreeNodePtr slot = templ.GetChildAt(templ.AppendChild("slot"));
    slot->AttributeValueRef("index") = std::to_string(k + 1);
    WriteValueChild(*slot, "guid", file);
    // A series without a layout gets slots with index and file only, with no place written for
    // them.
    if (k >= fms.Layout.size()) {
        return;
    }
    const ExportFmsSlot& place = fms.Layout[k];
    WriteValueChild(*slot, "orientation", std::to_string(place.Orientation));
    WriteValueChild(*slot, "type", place.Type);
    WriteValueChild(*slot, "top", LayoutNumber(place.Top));
    WriteValueChild(*slot, "left", LayoutNumber(place.Left));
    WriteValueChild(*slot, "width", LayoutNumber(place.Width));
    WriteValueChild(*slot, "height", LayoutNumber(place.Height));
    WriteValueChild(*slot, "slot_hint", "Intra");
    WriteValueChild(*slot, "slot_title", place.Title);
    WriteValueChild(*slot, "map_type", "0");
    slot->AppendChild("selected_teeth");
}

// Lays out two rows centred on the origin, upper row first, so slot k of the upper row and slot k
// + columns of the lower row stand above each other.
std::vector<ExportFmsSlot> TwoRowIntraoralLayout(int columns)
{
    std::vector<ExportFmsSlot> layout;
    const double width = 0.6;
    const double height = 0.45;
    const double gap = 0.05;
    // Gaps lie between columns only, hence one fewer than columns: 7 * 0.6 + 6 * 0.05 = 4.5, so
    // the lefts run from -2.25 to 1.65.
    const double total = columns * width + (columns - 1) * gap;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < columns; ++column) {
            ExportFmsSlot slot;
            slot.Left = -total / 2 + column * (width + gap);
            // Half a gap on either side of zero: the upper row reaches from -0.475 to -0.025, the
            // lower one from 0.025 to 0.475.
            slot.Top = row == 0 ? -height - gap / 2 : gap / 2;
            slot.Width = width;
            slot.Height = height;
            // Upper teeth look down, lower teeth up.
            slot.Orientation = row == 0 ? 7 : 4;
            slot.Title = (row == 0 ? "Upper " : "Lower ") + std::to_string(column + 1);
            layout.push_back(slot);
        }
    }
    return layout;
}

namespace {

std::string FmsThumbName(const std::string& baseName, const std::vector<ExportFms>& list, const ExportFms& fms)
{
    // The position comes from the address, so fms must be a reference to an element of this very
    // list; a copy would give a meaningless number. The first element gives base_FMS1_thumb.png.
    const std::size_t position = static_cast<std::size_t>(&fms - list.data());
    return baseName + "_FMS" + std::to_string(position + 1) + "_thumb.png";
}

}  // namespace

// Writes one file per series, from its first picture, so each series must have one. The full-mouth
// description is the same in every file.
void CExportFolderWriter::WriteFmsExport(const std::string& baseName, std::vector<ExportSeries>& series,
                                         const ExportFms& fms, const CSafePtr<CPatient>& patient,
                                         const CSafePtr<CStudy>& study)
{
    NameFiles(baseName, series);
    tXmlTreeNodePtr fmsXml(new CXmlTreeNode("full_mouth_series"));
    WriteValueChild(*fmsXml, "date", fms.Date);
    WriteValueChild(*fmsXml, "time", fms.Time);
    tXmlTreeNodePtr templ = fmsXml->GetChildAt(fmsXml->AppendChild("full_mouth_series_template"));
    WriteValueChild(*templ, "slot_count", std::to_string(fms.SlotSeries.size()));
    for (std::size_t k = 0; k < fms.SlotSeries.size(); ++k) {
        const int s = fms.SlotSeries[k];
        // A negative index means an empty slot. Other indexes are used without a range check and
        // must be below the number of series.
        WriteFmsSlot(*templ, fms, k, s >= 0 ? series[static_cast<std::size_t>(s)].FileNames.front() : "");
    }
    for (std::size_t s = 0; s < series.size(); ++s) {
        tXmlTreeNodePtr xml = ImageXml(series[s].Modality, fms.Date);
        SetExportTypeText(xml, "fms");
        for (std::size_t j = 0; j < series.size(); ++j) {
            tXmlTreeNodePtr entry =
                AddExportedEntry(xml, j == s, ImageTypeToText(series[j].Modality), -1, {series[j].FileNames.front()});
            // Only the file's own entry gets records, and only while WithRecords is on;
            // WriteSampleFolder turns it off to write exports without a patient.
            if (j == s && WithRecords) {
                AddRecords(entry, series[s], patient, study);
            }
        }
        // The full-mouth series stands beside the entries, for the export as a whole, while
        // WritePatientExport puts it inside the entry of each series concerned.
        AddExportedRecordCopy(GetOrAddExportedImages(xml), fmsXml->GetXml());
        Save(series[s].FileNames.front(), series[s].Images.front(), xml);
    }
}

// Writes a file for every picture of every series. Each file lists all series with all their file
// names, and the tomography study's GUID stands once at the level of the whole export.
void CExportFolderWriter::WriteVTExport(const std::string& baseName, std::vector<ExportSeries>& series,
                                        const std::string& vtGuid, const CSafePtr<CPatient>& patient,
                                        const CSafePtr<CStudy>& study)
{
    NameFiles(baseName, series);
    for (std::size_t s = 0; s < series.size(); ++s) {
        for (std::size_t k = 0; k < series[s].Images.size(); ++k) {
            tXmlTreeNodePtr xml = ImageXml(series[s].Modality, "2024-06-10");
            SetExportTypeText(xml, "vt");
            AddExportedText(GetOrAddExportedImages(xml), "vt_study_guid", vtGuid);
            for (std::size_t j = 0; j < series.size(); ++j) {
                tXmlTreeNodePtr entry = AddExportedEntry(xml, j == s, ImageTypeToText(series[j].Modality),
                                                         series[j].Images.size() == 1 ? 1 : 0, series[j].FileNames);
                if (j == s && WithRecords) {
                    AddRecords(entry, series[s], patient, study);
                }
            }
            Save(series[s].FileNames[k], series[s].Images[k], xml);
        }
    }
}

// Writes every picture of a patient's series, then a thumbnail for each full-mouth series. The
// records are added whatever WithRecords says; just a null patient or study is left out.
void CExportFolderWriter::WritePatientExport(const std::string& baseName, std::vector<ExportSeries>& series,
                                             const std::vector<ExportFms>& fmsList, const CSafePtr<CPatient>& patient,
                                             const CSafePtr<CStudy>& study)
{
    NameFiles(baseName, series);
    // One description per full-mouth series, empty until the loop below reaches the file it is
    // taken from.
    std::vector<std::string> thumbDescriptions(fmsList.size());
    for (std::size_t s = 0; s < series.size(); ++s) {
        for (std::size_t k = 0; k < series[s].Images.size(); ++k) {
            tXmlTreeNodePtr xml = ImageXml(series[s].Modality, "2024-05-02");
            if (!series[s].ImageGroupGuid.empty()) {
                // A group either spans several series or lies within one. The third of five
                // layers, with GroupIndex 2, GroupCount 5 and k = 0, is written as 2 of 5. Without
                // a valid index and count, the pictures of the series are counted themselves: 0 of
                // 4, 1 of 4 and so on.
                const bool spansSeries = series[s].GroupIndex >= 0 && series[s].GroupCount > 0;
                SetImageGroup(xml, series[s].ImageGroupGuid,
                              (spansSeries ? series[s].GroupIndex : 0) + static_cast<int>(k),
                              spansSeries ? series[s].GroupCount : static_cast<int>(series[s].Images.size()));
            }
            if (!series[s].CenterLayerDistance.empty()) {
                tXmlTreeNodePtr device = xml->GetChild("device_data");
                // The node is looked up first, so that a device_data node already in the header is
                // extended and not doubled.
                if (!device.Get()) {
                    device = xml->GetChildAt(xml->AppendChild("device_data"));
                }
                device->SetAttributeChildValue("center_layer_distance", series[s].CenterLayerDistance);
            }
            SetExportTypeText(xml, "patient");
            for (std::size_t j = 0; j < series.size(); ++j) {
                tXmlTreeNodePtr entry = AddExportedEntry(xml, j == s, ImageTypeToText(series[j].Modality),
                                                         series[j].Images.size() == 1 ? 1 : 0, series[j].FileNames);
                // Entries of other series end here with their file names; everything below
                // describes the series of the file being written.
                if (j != s) {
                    continue;
                }
                if (!series[s].SliceScoutFile.empty()) {
                    tXmlTreeNodePtr temp = entry->GetChildAt(entry->AppendChild("temp_image"));
                    temp->AttributeValueRef("modality") = "VT_slicescout";
                    AddExportedText(temp, "file", series[s].SliceScoutFile);
                }
                AddRecords(entry, series[s], patient, study);
                for (const std::string& vt : series[s].VTStudyGuids) {
                    AddExportedText(entry, "vt_study_guid", vt);
                }
                for (const ExportFms& fms : fmsList) {
                    // A full-mouth series is described only in the files of series that fill one
                    // of its slots. A panorama exported with it does not mention it.
                    bool holds = false;
                    for (int slotSeries : fms.SlotSeries) {
                        holds = holds || slotSeries == static_cast<int>(s);
                    }
                    if (!holds) {
                        continue;
                    }
                    tXmlTreeNodePtr fmsXml = entry->GetChildAt(entry->AppendChild("full_mouth_series"));
                    AddExportedText(fmsXml, "thumb_file", FmsThumbName(baseName, fmsList, fms));
                    WriteValueChild(*fmsXml, "guid", fms.Guid);
                    WriteValueChild(*fmsXml, "date", fms.Date);
                    WriteValueChild(*fmsXml, "time", fms.Time);
                    tXmlTreeNodePtr templ = fmsXml->GetChildAt(fmsXml->AppendChild("full_mouth_series_template"));
                    WriteValueChild(*templ, "slot_count", std::to_string(fms.SlotSeries.size()));
                    // All slots are written, not just the ones this series fills, so any one of
                    // its files can describe the complete layout.
                    for (std::size_t slotIndex = 0; slotIndex < fms.SlotSeries.size(); ++slotIndex) {
                        const int target = fms.SlotSeries[slotIndex];
                        WriteFmsSlot(*templ, fms, slotIndex,
                                     target >= 0 ? series[static_cast<std::size_t>(target)].FileNames.front() : "");
                    }
                }
            }
            // The description a full-mouth series' thumbnail carries: that of
            // the first file of its first slot's series.
            for (std::size_t f = 0; f < fmsList.size(); ++f) {
                const std::vector<int>& slots = fmsList[f].SlotSeries;
                // Negative entries are skipped, so for slots {-1, 2, 0} the description comes from
                // series 2. It is taken here because the XML is complete only after the entry
                // loop.
                const auto first = std::find_if(slots.begin(), slots.end(), [](int v) { return v >= 0; });
                if (k == 0 && first != slots.end() && *first == static_cast<int>(s)) {
                    thumbDescriptions[f] = xml->GetXml();
                }
            }
            Save(series[s].FileNames[k], series[s].Images[k], xml);
        }
    }
    // Each full-mouth series' thumbnail file, as the program's exporter
    // writes it: the series' picture with the export description of a file
    // of the series, which names the thumbnail in no file list (it is no
    // image of the patient).
    for (std::size_t f = 0; f < fmsList.size(); ++f) {
        // A full-mouth series whose slots are all empty, or whose first filled slot names no
        // written file, gets no thumbnail.
        if (thumbDescriptions[f].empty()) {
            continue;
        }
        // The text is parsed into a fresh tree, so the thumbnail shares no XML nodes with the
        // picture the description came from.
        tXmlTreeNodePtr xml(new CXmlTreeNode());
        xml->ParseXml(thumbDescriptions[f], false);
        Save(FmsThumbName(baseName, fmsList, fmsList[f]), RenderTemplatePicture(fmsList[f], series), xml);
    }
}

}  // namespace dbsample

namespace dbsample {

// Writes 45 counted files for four named patients: 11 for the first person, 5 for each of the next
// two, 10 without patient records and 14 for the last patient. The thumbnails of the full-mouth
// series are written as well but not counted in Files.
SampleFolderSummary WriteSampleFolder(const std::string& folder)
{
    CExportFolderWriter writer(folder);
    SampleFolderSummary summary;
    struct Person {
        const char* first;
        const char* last;
        const char* id;
        const char* birth;
        const char* sex;
    };
    const Person people[] = {{"Anna", "Lindqvist", "P-1001", "1978-04-12", "female"},
                             {"Jorge", "Almeida", "P-1002", "1965-11-30", "male"},
                             {"Mei", "Tanaka", "P-1003", "1990-07-08", "female"}};
    // One counter runs through the whole function, so adding or moving a picture changes the seeds
    // of the pictures after it.
    unsigned seed = 1;
    for (int p = 0; p < 3; ++p) {
        const Person& person = people[p];
        CSafePtr<CPatient> patient = MakePatient(person.first, person.last, person.id, person.birth, person.sex);
        CSafePtr<CStudy> study = MakeStudy(patient, "2024-05-02", "Check-up");
        std::vector<ExportSeries> series;
        // Four single bitewings that a full-mouth series shows.
        for (int i = 0; i < 4; ++i) {
            series.push_back(MakeExportSeries(rqitIntra, {MakeIntraoralImage(160, 120, seed++)}, "2024-05-02"));
        }
        series.push_back(MakeExportSeries(rqitPanorama, {MakePanoramicImage(320, 160, seed++)}, "2024-05-02"));
        std::vector<ExportFms> fms(1);
        fms[0].Guid = CGuid(0).GetString();
        // The middle of five slots is empty, which covers the negative index. No layout is set, so
        // the slots are written without places and the thumbnail shows them in one row.
        fms[0].SlotSeries = {0, 1, -1, 2, 3};
        if (p == 0) {
            // A tomography study: a projection series and a reconstruction series.
            const std::string vt = CGuid(0).GetString();
            ExportSeries projections = MakeExportSeries(
                rqitProjection, {MakePanoramicImage(160, 80, seed), MakePanoramicImage(160, 80, seed + 1)},
                "2024-05-02");
            seed += 2;
            std::vector<CSafePtr<CImage>> slices;
            for (unsigned s = 0; s < 4; ++s) {
                // All slices share one seed and differ in their index, as they are cuts through
                // the same volume.
                slices.push_back(MakeVolumeSlice(96, 96, s, 4, seed));
            }
            ExportSeries reconstruction = MakeExportSeries(rqitReconstruction, slices, "2024-05-02");
            // The same GUID on both series is what links the projections to their reconstruction.
            projections.VTStudyGuids = {vt};
            reconstruction.VTStudyGuids = {vt};
            series.push_back(projections);
            series.push_back(reconstruction);
        }
        writer.WritePatientExport(std::string(person.last) + "_export", series, fms, patient, study);
        for (const ExportSeries& s : series) {
            summary.Files += static_cast<int>(s.Images.size());
        }
        ++summary.NamedPatients;
    }
    // Exports without patient records land in the unknown patient.
    writer.WithRecords = false;
    std::vector<ExportSeries> fmsSeries;
    for (int i = 0; i < 3; ++i) {
        fmsSeries.push_back(MakeExportSeries(rqitIntra, {MakeIntraoralImage(160, 120, seed++)}, "2024-02-20"));
    }
    ExportFms fms;
    fms.SlotSeries = {0, 1, 2};
    writer.WriteFmsExport("fms_export", fmsSeries, fms, CSafePtr<CPatient>(), CSafePtr<CStudy>());
    summary.Files += 3;
    std::vector<ExportSeries> vtSeries;
    vtSeries.push_back(MakeExportSeries(rqitProjection, {MakePanoramicImage(160, 80, seed), MakePanoramicImage(160, 80, seed + 1)},
                                        "2024-06-10"));
    seed += 2;
    // Its reconstruction: twelve slices in one multi-frame image.
    vtSeries.push_back(MakeExportSeries(rqitReconstruction, {MakeVolume(96, 96, 12, seed++)}, "2024-06-10"));
    writer.WriteVTExport("vt_export", vtSeries, CGuid(0).GetString(), CSafePtr<CPatient>(), CSafePtr<CStudy>());
    // Two projections and one multi-frame image make three files; the twelve slices count as one
    // picture.
    summary.Files += 3;
    ExportSeries stack = MakeExportSeries(rqitIntra, {MakeIntraoralImage(160, 120, seed), MakeIntraoralImage(160, 120, seed + 1)},
                                          "2024-04-01");
    seed += 2;
    writer.WriteImageStack("stack", stack);
    summary.Files += 2;
    ExportSeries single = MakeExportSeries(rqitPanorama, {MakePanoramicImage(320, 160, seed++)}, "2024-03-15");
    writer.WriteSingle("single_panorama.d32", single, CSafePtr<CPatient>(), CSafePtr<CStudy>());
    summary.Files += 1;
    writer.WritePlain("plain_intraoral.d32", MakeIntraoralImage(160, 120, seed++), rqitIntra, "2023-12-01");
    summary.Files += 1;
    // A patient whose full-mouth status is one series of fourteen
    // intraoral images in two rows, as a capture template lays them out.
    // (Written last, so that the pictures before it keep their seeds.)
    writer.WithRecords = true;
    {
        CSafePtr<CPatient> patient = MakePatient("Aino", "Virtanen", "P-1004", "1983-01-25", "female");
        CSafePtr<CStudy> study = MakeStudy(patient, "2024-05-06", "Full-mouth status");
        std::vector<ExportSeries> series;
        ExportFms fms;
        fms.Guid = CGuid(0).GetString();
        fms.Date = "2024-05-06";
        fms.Time = "08:30:00";
        fms.Layout = TwoRowIntraoralLayout(7);
        // Fourteen pictures for two rows of seven slots: series 0 to 6 fill the upper row and 7 to
        // 13 the lower one.
        for (int i = 0; i < 14; ++i) {
            series.push_back(MakeExportSeries(rqitIntra, {MakeIntraoralImage(160, 120, seed++)}, "2024-05-06"));
            fms.SlotSeries.push_back(i);
        }
        writer.WritePatientExport("Virtanen_export", series, {fms}, patient, study);
        summary.Files += 14;
        ++summary.NamedPatients;
    }
    return summary;
}

}  // namespace dbsample
