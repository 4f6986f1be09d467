// The last step of the folder scan: places the listed files into the tree and
// rebuilds every export from the export index the first of its files carries.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "coretal/SafePath.h"
#include "database/ExportedImages.h"
#include "database/LiteDBInitThread.h"
#include "database/LiteRecordBuilders.h"
#include "database/RecordXml.h"
#include "image/ImageFormatContainer.h"
#include "metadata/ImageFlags.h"
#include "metadata/ImageGeometry.h"
#include "metadata/ImageInfo.h"
#include "metadata/SeriesInfo.h"
#include "settings/DateTimeConv.h"
#include "settings/ValueConversions.h"

namespace {

// Gives the room of a text a thread keeps from file to file back once a
// large description has grown it.
void KeepSmallRoom(std::string& text)
{
    constexpr std::size_t kKeptRoom = 64 * 1024;
    if (text.capacity() > kKeptRoom) {
        std::string().swap(text);
    }
}

// Drops what the preparation made of the file's series (its XML node, when
// one is left, and its packed text go with it here).
void DropPreparedSeriesPack(TRQLiteDBFile& file) { file.PreparedSeries.reset(); }

class CTreeBuilder {
public:
    // `ready` waits until a file has been read (false when the scan stops);
    // `taken` hears of every file in list order as the builder comes to it;
    // `keyHashes` are the file lookup's hashes where they are known.
    CTreeBuilder(TRQLiteDBInitThread& thread, TRQLiteDBFileVector& files, const std::function<bool(std::size_t)>& ready,
                 const std::function<void(std::size_t)>& taken,
                 const std::function<void(tXmlTreeNodePtr&, std::size_t)>& discard,
                 const std::function<void(TRQLiteExportPtr&, std::size_t)>& discardDescription,
                 const std::function<void(std::string&, std::size_t)>& discardText,
                 const std::function<void(TRQLitePreparedSeriesPtr&, std::size_t)>& discardSeries,
                 std::vector<std::uint64_t> keyHashes)
        : Thread(thread), Files(files), Root(*thread.GetRoot()), Lookup(files, ready, std::move(keyHashes)),
          Ready(ready), Taken(taken), Discard(discard), DiscardDescription(discardDescription),
          DiscardText(discardText), DiscardSeries(discardSeries)
    {
    }

    void Run()
    {
        for (std::size_t i = 0; i < Files.size() && !Stopped(); ++i) {
            if (Ready && !Ready(i)) {
                break;
            }
            if (Taken) {
                Taken(i);
            }
            TRQLiteDBFile& file = Files[i];
            if (file.Valid && !file.Used) {
                switch (file.Kind) {
                case 0:
                case 1:
                    PlaceSingle(static_cast<int>(i));
                    break;
                case 2:
                    PlaceFMSExport(static_cast<int>(i));
                    break;
                case 3:
                    PlaceVTExport(static_cast<int>(i));
                    break;
                case 4:
                    PlacePatientExport(static_cast<int>(i));
                    break;
                default:
                    break;
                }
            }
            file.Used = true;
            for (std::size_t placed : Placed) {
                if (DiscardDescription) {
                    // Freed by the thread that read it.
                    DiscardDescription(Files[placed].ExportBlock, placed);
                }
                Files[placed].ExportBlock.reset();
            }
            Placed.clear();
        }
        if (!Stopped()) {
            FillNewestImageDates();
        }
    }

private:
    // The patient's newest date from the dates noted as the builder made the
    // series of its studies, else (a study whose series were not all made by
    // the builder) from the series themselves.
    std::string NewestOfSeries(const TRQLiteDBPatient& patientNode) const
    {
        std::string newest;
        for (const auto& study : patientNode.GetStudyNodes()) {
            // The dates noted as the builder made the study's series
            // (their XML is packed since), else the series' own.
            const auto noted = NewestOfStudy.find(study.get());
            if (noted != NewestOfStudy.end() && noted->second.Count == study->GetSeriesCount()) {
                if (noted->second.Date > newest) {
                    newest = noted->second.Date;
                }
                continue;
            }
            for (const auto& series : study->GetSeriesNodes()) {
                std::string date, time, kind;
                TDateTime value{};
                if (series && series->GetSeries().Get()) {
                    GetSeriesDateTime(series->GetSeries()->GetInfo(), date, time, kind);
                }
                if (TryIsoTextToDate(date, value) && date > newest) {
                    newest = date;
                }
            }
        }
        return newest;
    }

    // A patient whose carried record names no date of its newest image takes
    // the date of its newest series in the folder, so that the patient
    // search can show and order by it. One pass over the patients on this
    // thread, which makes the whole tree: each record's value is read once
    // and, where it is missing, written right there, while the record is in
    // the caches (the pass is bound by the loads of the records'
    // nodes, which threads of their own only move from cache to cache, and
    // which starting them costs more than it saves).
    void FillNewestImageDates()
    {
        static const std::string kName("NewestImage");
        for (const auto& patientNode : Root.GetPatients()) {
            const CSafePtr<CPatient>& patient = patientNode->GetPatient();
            if (!patient.Get()) {
                continue;
            }
            CXmlTreeNode& node = patient->GetXmlNode();
            std::size_t pos = 0;
            const bool present = node.FindChild(kName, true, nullptr, 0, pos);
            if (present && !TrimText((*node.GetChildren())[pos]->GetValue()).empty()) {
                continue;  // the record names its newest image
            }
            const std::string date = NewestOfSeries(*patientNode);
            if (date.empty()) {
                continue;
            }
            // Room for the one value, not for many.
            if (!present) {
                node.ReserveChildren(node.GetChildCount() + 1);
            }
            patient->SetValue(kName, date);
        }
    }

    bool Stopped() const { return Thread.IsTerminated(); }

    // The modality the file's image XML names (read ahead when prepared).
    static TRQImageType ImageModalityOf(const TRQLiteDBFile& file)
    {
        return file.Prepared ? file.PreparedImageModality : GetImageModality(file.Xml);
    }

    TRQLiteDBFile& File(int index) { return Files[static_cast<std::size_t>(index)]; }

    // The file's image XML for its image node, without the "exported_images"
    // blocks (which carry the whole export's patient, study and series; the
    // image record never holds them). A file is placed once and its XML is not
    // read after that, so the parsed nodes move into the tree instead of being
    // copied, and the blocks are freed as soon as nothing reads them.
    tXmlTreeNodePtr TakeWithoutExportBlocks(TRQLiteDBFile& file)
    {
        tXmlTreeNodePtr xml = std::move(file.Xml);
        file.Xml.Reset();
        // A flat description is freed once the export has been placed: the
        // placing still reads the file's own series from it.
        if (!file.Export().IsEmpty()) {
            Placed.push_back(static_cast<std::size_t>(&file - Files.data()));
        }
        file.Prepared = false;
        DropPreparedSeries(file, static_cast<int>(&file - Files.data()));
        if (!xml.Get()) {
            DropPreparedText(file);
            return tXmlTreeNodePtr(new CXmlTreeNode("image"));
        }
        if (file.HasPreparedText) {
            // Made ahead from this XML without export blocks, none put back
            // since (see TRQLiteDBFile): nothing to take out.
            return xml;
        }
        if (tXmlTreeNodeList* children = xml->GetChildren()) {
            for (std::size_t pos = 0; xml->FindChildBySpecifier("exported_images", 0, pos);) {
                // The blocks were put back after the text was made.
                DropPreparedText(file);
                if (Discard) {
                    // Freed on another thread.
                    tXmlTreeNodePtr block = std::move((*children)[pos]);
                    Discard(block, static_cast<std::size_t>(&file - Files.data()));
                }
                children->erase(children->begin() + static_cast<std::ptrdiff_t>(pos));
            }
        }
        return xml;
    }

    void DropPreparedText(TRQLiteDBFile& file)
    {
        file.HasPreparedText = false;
        if (DiscardText && file.PreparedImage.Data.capacity() > 0) {
            // Freed by the thread that made it.
            DiscardText(file.PreparedImage.Data, static_cast<std::size_t>(&file - Files.data()));
        }
        file.PreparedImage = TRQLiteImageXml();
    }

    // Places the file into the series; returns the image's modality and the
    // slice-scout name the export named for it (from its "current_series"
    // entry, looked up here unless the caller gives it).
    TRQImageType Place(TRQLiteDBSeries* series, int index, bool takeScout, bool modalityStep, std::string& scout,
                       const TRQLiteExportElement* current = nullptr)
    {
        TRQLiteDBFile& file = File(index);
        scout.clear();
        if (takeScout && ExportPlacesOf(file).TempImages) {
            scout = current ? GetExportSliceScoutFile(*current) : GetExportSliceScoutFile(file);
        }
        const bool prepared = file.Prepared;
        // What the node of a DICOM file prepared ahead keeps of its data set.
        const std::shared_ptr<TRQLiteDicomPrepared> dicom = std::move(file.PreparedDicom);
        file.PreparedDicom.reset();
        tXmlTreeNodePtr copy = TakeWithoutExportBlocks(file);
        if (!prepared) {
            if (file.Kind == 1) {
                RebuildDicomParts(copy);
            }
            PrepareLiteImagePart(copy, file.Name);
        }
        TRQImageType modality = prepared ? file.PreparedImageModality : GetImageModality(copy);
        if (modalityStep && modality == rqitUnknown) {
            modality = series->GetModality();
            SetImageModality(copy, modality);
            DropPreparedText(file);
        }
        TRQLiteDBImage* node = nullptr;
        const bool preparedImage = prepared && file.HasPreparedText;
        if (!preparedImage) {
            DropPreparedText(file);
            CompactChildLists(*copy);
        }
        // The nodes of one folder share its path. An image XML made ahead on
        // the read thread from the same XML is taken as it is: the read
        // thread made it to its size (PrepareFile), and copying it here only
        // read another processor's bytes into this thread's heap.
        const std::string& path = file.GetPath();
        if (!path.empty() && LastFolder != file.Folder) {
            const bool slash = path.back() == '/';
            if (!LastFolder || LastFolder->size() != path.size() + (slash ? 0 : 1) ||
                LastFolder->compare(0, path.size(), path) != 0) {
                LastFolder = slash ? file.Folder : std::make_shared<const std::string>(path + "/");
            }
        }
        series->AddImage(path.empty() ? std::shared_ptr<const std::string>() : LastFolder, file.Name, file.Format,
                         copy, node, preparedImage ? &file.PreparedImage : nullptr);
        if (node) {
            node->SetListedStamp(file.ListedSize, file.ListedModifiedNs);
            if (dicom && dicom->Lean) {
                node->KeepDicomLean(dicom->Layers);
            }
        }
        if (preparedImage) {
            DropPreparedText(file);
        }
        // The node keeps the XML as text: the parsed nodes are freed on the
        // thread that read them.
        if (Discard) {
            Discard(copy, static_cast<std::size_t>(index));
        }
        file.Used = true;
        return modality;
    }

    void AddPlaceholder(TRQLiteDBSeries* series)
    {
        TRQLiteDBImage* node = nullptr;
        series->AddImage(std::string(), 0, tXmlTreeNodePtr(), node);
    }

    void SliceScoutStep(TRQLiteDBSeries* series, int index, const std::string& scout)
    {
        if (scout.empty()) {
            return;
        }
        const std::string path = SafeJoinPath(File(index).GetPath(), scout);
        if (path.empty()) {
            return;  // a name with separators or ".." opens nothing
        }
        CSafePtr<CImage> image;
        try {
            CImageFormatContainer container;
            image = container.Load(path.c_str(), false);
        } catch (...) {
            return;
        }
        if (!image.Get()) {
            return;
        }
        std::string scoutGuid, sourceGuid;
        GetSliceScoutImageGuids(series->GetSeries()->GetInfo(), scoutGuid, sourceGuid);
        scoutGuid = CGuid(0).GetString();
        series->SetTempImage(scoutGuid, image);
        SetSliceScoutImageGuids(series->GetSeries()->GetInfo(), scoutGuid, sourceGuid);
    }

    TRQLiteDBPatient* PatientOf(int index)
    {
        CSafePtr<CPatient> patient;
        if (TRQLiteDicomPrepared* dicom = File(index).PreparedDicom.get()) {
            // Made ahead of the same data set on the read thread.
            patient = std::move(dicom->Patient);
        } else {
            // A known patient is found by the values its record would have,
            // without making the record only to drop it; a record known by
            // none of them makes a node of its own.
            TRQLiteDBPatient* known = nullptr;
            const bool keysRead = FindKnownPatient(Root, File(index), known);
            if (known) {
                return known;
            }
            ReadPatient(File(index), patient);
            if (keysRead && patient.Get()) {
                return Root.AddPatient(patient);
            }
        }
        TRQLiteDBPatient* node = nullptr;
        Root.FindOrAddPatient(true, node, patient);
        return node;
    }

    TRQLiteDBStudy* StudyOf(TRQLiteDBPatient* patient, int index)
    {
        if (TRQLiteDBStudy* known = FindKnownStudy(*patient, File(index))) {
            return known;
        }
        const CGuid patientGuid(patient->GetGuid());
        CSafePtr<CStudy> study;
        if (TRQLiteDicomPrepared* dicom = File(index).PreparedDicom.get()) {
            study = std::move(dicom->Study);
        } else {
            ReadStudy(File(index), patientGuid, study);
        }
        TRQLiteDBStudy* node = nullptr;
        patient->FindOrAddStudy(true, node, study);
        return node;
    }

    TRQLiteDBSeries* SeriesOf(TRQLiteDBStudy* study, int index, const std::string& thumbFile)
    {
        CSafePtr<CImageSeries> series;
        TRQLiteDBFile& file = File(index);
        TRQLitePreparedSeries* ahead = file.PreparedSeries.get();
        if (ahead && !ahead->Packed.empty() && GuidOf(study) == ahead->StudyGuid) {
            // Made and packed ahead on the read thread with this study: the
            // record is made without its XML node, which the packed form
            // (made to its size there) stands for.
            series = RemakeScanSeries(ahead->Guid, tXmlTreeNodePtr());
            TRQLiteDBSeries* node = nullptr;
            const int before = study->GetSeriesCount();
            study->FindOrAddSeries(thumbFile, true, series, node);
            if (node && study->GetSeriesCount() > before) {
                NoteSeriesDate(study, ahead->Date);
                node->AdoptPackedInfo(std::move(ahead->Packed), ahead->Modality);
            }
            DropPreparedSeries(file, index);
            return node;
        }
        if (ahead && ahead->Info.Get()) {
            // Made ahead on the read thread: only its study is written now.
            series = RemakeScanSeries(ahead->Guid, ahead->Info);
            ahead->Info.Reset();
            DropPreparedSeries(file, index);
            series->SetInfoValue("study_guid", study->GetGuid());
        } else if (ahead && ahead->Block != CXmlFlatBlock::kNone) {
            // Made and packed ahead for the study the export names, and
            // placed in another: made again, with this study, from the block
            // of the description it was made from.
            const int block = ahead->Block;
            const TRQImageType modality = file.PreparedImageModality;
            DropPreparedSeries(file, index);
            if (file.ExportBlock) {
                file.ExportBlock->Restore(block);
            }
            ReadSeries(file, study->GetGuid(), modality, series);
        } else {
            ReadSeries(file, study->GetGuid(), series);
        }
        TRQLiteDBSeries* node = nullptr;
        const int before = study->GetSeriesCount();
        study->FindOrAddSeries(thumbFile, true, series, node);
        if (node && study->GetSeriesCount() > before) {
            // A new series: its date is noted for the patient's newest
            // image, and its XML packed until a record of it is asked for.
            std::string date, time, kind;
            TDateTime value{};
            GetSeriesDateTime(series->GetInfo(), date, time, kind);
            NoteSeriesDate(study, TryIsoTextToDate(date, value) ? date : std::string());
            series.Reset();
            tXmlTreeNodePtr info = node->PackInfo();
            if (info.Get() && Discard) {
                Discard(info, static_cast<std::size_t>(index));  // freed by the thread that made it
            }
        }
        return node;
    }

    // The study's identity as text, worked out once for the files of a study
    // placed one after another (a study's identity stays as it was made).
    const std::string& GuidOf(const TRQLiteDBStudy* study)
    {
        if (study != LastStudy) {
            LastStudyGuid = study->GetGuid();
            LastStudy = study;
        }
        return LastStudyGuid;
    }

    // `date` is the new series' date when it is valid, else empty.
    void NoteSeriesDate(const TRQLiteDBStudy* study, const std::string& date)
    {
        // The series of a study mostly come one after another: its entry
        // is looked up once for them (the map's entries stay in place).
        if (study != LastNotedStudy || !LastNoted) {
            LastNoted = &NewestOfStudy[study];
            LastNotedStudy = study;
        }
        TStudyDates& noted = *LastNoted;
        ++noted.Count;
        if (!date.empty() && date > noted.Date) {
            noted.Date = date;
        }
    }

    // Frees what the read thread made of the file's series, on that thread.
    void DropPreparedSeries(TRQLiteDBFile& file, int index)
    {
        if (!file.PreparedSeries) {
            return;
        }
        if (DiscardSeries) {
            // Freed whole (its XML node and texts with it) by the thread
            // that made it.
            DiscardSeries(file.PreparedSeries, static_cast<std::size_t>(index));
        }
        DropPreparedSeriesPack(file);
    }

    void PlaceSingle(int index)
    {
        TRQLiteDBPatient* patient = PatientOf(index);
        if (!patient) {
            return;
        }
        TRQLiteDBStudy* study = StudyOf(patient, index);
        if (!study) {
            return;
        }
        TRQLiteDBSeries* series = SeriesOf(study, index, std::string());
        if (!series) {
            return;
        }
        std::string scout;
        const TRQImageType modality = Place(series, index, false, true, scout);
        if (modality == rqitProjection || modality == rqitReconstruction) {
            TRQLiteDBVTStudy* vt = nullptr;
            Root.FindOrAddVTStudy(CGuid(0).GetString(), true, vt);
            vt->AddSeries(series);
        }
    }

    // The entries of the file's export index: current_series first, then series.
    std::vector<TRQLiteExportElement> Entries(int index)
    {
        std::vector<TRQLiteExportElement> entries;
        const TRQLiteExportElement exported = GetExportElement(File(index), std::string());
        if (!exported.IsValid()) {
            return entries;
        }
        // Room for the entries of an export of a few series (counting the
        // children first would walk them once more).
        entries.reserve(8);
        if (TRQLiteExportElement current = exported.GetChild("current_series"); current.IsValid()) {
            entries.push_back(current);
        }
        exported.ForEachChild("series", [&](const TRQLiteExportElement& entry) {
            entries.push_back(entry);
            return true;
        });
        return entries;
    }

    void PlaceFMSExport(int index)
    {
        // The full-mouth series is read from the XML itself.
        ExpandExportBlock(File(index));
        const std::string& folder = File(index).GetPath();
        std::vector<TRQLiteFMSImageInfo> infos;
        for (const TRQLiteExportElement& entry : Entries(index)) {
            const std::vector<std::string> files = GetExportEntryFiles(entry, true);
            if (files.empty()) {
                continue;
            }
            const int found = Lookup.Find(Files, folder, files[0]);
            NoteIfMissing(found, folder, files[0]);
            if (found < 0) {
                continue;
            }
            TRQLiteFMSImageInfo info;
            info.Modality = TextToImageType(entry.AttributeValue("modality"));
            info.FileIndex = found;
            info.FileName = files[0];
            infos.push_back(info);
        }
        // The full-mouth series is read before the files are placed: placing
        // the export's first file takes its XML.
        tXmlTreeNodePtr fmsXml;
        GetExportedFullMouthSeries(File(index).Xml, fmsXml);
        TRQLiteDBPatient* patient = PatientOf(index);
        if (!patient) {
            return;
        }
        TRQLiteDBStudy* fmsStudy = nullptr;
        for (TRQLiteFMSImageInfo& info : infos) {
            if (Stopped()) {
                break;
            }
            if (File(info.FileIndex).Used) {
                continue;  // named twice in this index: placed once
            }
            TRQLiteDBStudy* study = StudyOf(patient, info.FileIndex);
            if (!study) {
                continue;
            }
            if (!fmsStudy) {
                fmsStudy = study;
            }
            TRQLiteDBSeries* series = SeriesOf(study, info.FileIndex, std::string());
            if (series) {
                info.SeriesGuid = series->GetGuid();
                std::string scout;
                Place(series, info.FileIndex, false, true, scout);
            }
        }
        if (fmsStudy) {
            CSafePtr<CFMSeries> fms;
            if (ReadFMS(fmsXml, fmsStudy->GetGuid(), fms, infos)) {
                TRQLiteDBFMS* node = nullptr;
                fmsStudy->FindOrAddFMS(std::string(), true, fms, node);
            }
        }
    }

    // File indices of an entry (-1 for a file that is not there) and names.
    // A name the index gives that no listed file has: the file is not there.
    void NoteIfMissing(int found, const std::string& folder, const std::string& name)
    {
        if (found >= 0 || name.empty() || Lookup.Lists(Files, folder, name)) {
            return;
        }
        // A name with separators or ".." names nothing in the folder.
        const std::string path = SafeJoinPath(folder, name);
        if (!path.empty()) {
            Thread.NoteMissingExportFile(path);
        }
    }

    void EntryFiles(const TRQLiteExportElement& entry, const std::string& folder, std::vector<int>& indices,
                    std::vector<std::string>& names)
    {
        names = GetExportEntryFiles(entry, false);
        indices.clear();
        // A file named twice by one index is placed once: the files found
        // are marked with the entry's number (a look at every earlier file
        // took a time that grew with the square of the entry's files).
        if (NamedInEntry.size() != Files.size()) {
            NamedInEntry.assign(Files.size(), 0);
        }
        if (++EntryMark == 0) {
            std::fill(NamedInEntry.begin(), NamedInEntry.end(), 0);
            EntryMark = 1;
        }
        for (const std::string& name : names) {
            int found = Lookup.Find(Files, folder, name);
            NoteIfMissing(found, folder, name);
            if (found >= 0) {
                std::uint32_t& mark = NamedInEntry[static_cast<std::size_t>(found)];
                if (mark == EntryMark) {
                    found = -1;
                } else {
                    mark = EntryMark;
                }
            }
            indices.push_back(found);
        }
    }

    // The series entries of the file's export index that name at least one
    // file (found or not), in index order; namesOf gives where an entry's
    // file names go.
    template <class TInfo, class TNames>
    std::vector<TInfo> SeriesEntries(int index, TNames namesOf)
    {
        const std::string& folder = File(index).GetPath();
        const std::vector<TRQLiteExportElement> entries = Entries(index);
        std::vector<TInfo> infos;
        infos.reserve(entries.size());
        for (const TRQLiteExportElement& entry : entries) {
            TInfo info;
            EntryFiles(entry, folder, info.FileIndices, namesOf(info));
            info.Modality = TextToImageType(entry.AttributeValue("modality"));
            if (!info.FileIndices.empty()) {
                infos.push_back(std::move(info));
            }
        }
        return infos;
    }

    void PlaceVTExport(int index)
    {
        if (ImageModalityOf(File(index)) == rqitUnknown) {
            return;
        }
        std::vector<std::string> names;
        const std::vector<TRQLiteVTSeriesInfo> infos = SeriesEntries<TRQLiteVTSeriesInfo>(
            index, [&](TRQLiteVTSeriesInfo&) -> std::vector<std::string>& { return names; });
        TRQLiteDBPatient* patient = PatientOf(index);
        if (!patient) {
            return;
        }
        TRQLiteDBVTStudy* vt = nullptr;
        Root.FindOrAddVTStudy(CGuid(0).GetString(), true, vt);
        for (const TRQLiteVTSeriesInfo& info : infos) {
            if (Stopped()) {
                break;
            }
            PlaceSeriesFiles(
                info.FileIndices,
                [&](int fileIndex) -> TRQLiteDBSeries* {
                    TRQLiteDBStudy* study = StudyOf(patient, fileIndex);
                    TRQLiteDBSeries* series = study ? SeriesOf(study, fileIndex, std::string()) : nullptr;
                    if (series) {
                        vt->AddSeries(series);
                    }
                    return series;
                },
                [&](TRQLiteDBSeries* series, int fileIndex) {
                    std::string scout;
                    Place(series, fileIndex, true, false, scout);
                    if (series->GetModality() == rqitReconstruction) {
                        SliceScoutStep(series, fileIndex, scout);
                    }
                });
        }
    }

    // Places the files of one exported series in order: the series is made
    // from the first file that gives one; a file that is not there, or that
    // comes before the series exists, is stood in for by a placeholder, so the
    // positions of the others stay.
    template <class TMake, class TPlace>
    TRQLiteDBSeries* PlaceSeriesFiles(const std::vector<int>& fileIndices, TMake makeSeries, TPlace placeFile)
    {
        TRQLiteDBSeries* series = nullptr;
        int pending = 0;
        for (int fileIndex : fileIndices) {
            if (Stopped()) {
                break;
            }
            if (fileIndex >= 0 && !series) {
                series = makeSeries(fileIndex);
            }
            if (fileIndex < 0 || !series) {
                if (series) {
                    AddPlaceholder(series);
                } else {
                    ++pending;
                }
            } else {
                for (; pending > 0; --pending) {
                    AddPlaceholder(series);
                }
                placeFile(series, fileIndex);
            }
            if (fileIndex >= 0) {
                File(fileIndex).Used = true;
            }
        }
        return series;
    }

    std::string ThumbPath(const std::string& folder, const TRQLiteExportElement& holder)
    {
        const TRQLiteExportElement thumb = holder.IsValid() ? holder.GetChild("thumb_file") : TRQLiteExportElement();
        const std::string name = thumb.IsValid() ? TrimBlanks(thumb.GetValue()) : std::string();
        if (name.empty()) {
            return std::string();
        }
        // Only a plain name beside the images is taken.
        return SafeJoinPath(folder, name);
    }

    void LinkVTStudies(TRQLiteDBSeries* series, const TRQLiteExportElement& current)
    {
        current.ForEachChild("vt_study_guid", [&](const TRQLiteExportElement& link) {
            const std::string mapped = Thread.GetGuidMapper().GetMappedGuid(0, TrimBlanks(link.GetValue()));
            if (!mapped.empty()) {
                TRQLiteDBVTStudy* vt = nullptr;
                Root.FindOrAddVTStudy(mapped, true, vt);
                vt->AddSeries(series);
            }
            return true;
        });
    }

    void PlacePatientExport(int index)
    {
        if (ImageModalityOf(File(index)) == rqitUnknown) {
            return;
        }
        std::vector<TRQLitePatientImageInfo> infos = SeriesEntries<TRQLitePatientImageInfo>(
            index, [](TRQLitePatientImageInfo& info) -> std::vector<std::string>& { return info.FileNames; });
        TRQLiteDBPatient* patient = PatientOf(index);
        if (!patient) {
            return;
        }
        std::vector<TRQLitePatientFMSInfo> fmsInfos;
        for (TRQLitePatientImageInfo& info : infos) {
            if (Stopped()) {
                break;
            }
            if (info.FileIndices.size() == 1) {
                PlacePatientSingle(patient, info, fmsInfos);
            } else {
                PlacePatientMulti(patient, info);
            }
        }
        TRQLiteSeriesByFileName series;
        if (!fmsInfos.empty()) {
            for (const TRQLitePatientImageInfo& info : infos) {
                for (const std::string& fileName : info.FileNames) {
                    series.Add(fileName, info.Series ? info.Series->GetGuid() : std::string());
                }
            }
        }
        for (TRQLitePatientFMSInfo& fmsInfo : fmsInfos) {
            if (Stopped()) {
                break;
            }
            RepointFmsSlots(fmsInfo.Xml, [&](const std::string& name) { return series.Find(name); });
            CSafePtr<CFMSeries> fms;
            if (MakeFMS(fmsInfo.Study->GetGuid(), fms, fmsInfo.Xml)) {
                TRQLiteDBFMS* node = nullptr;
                fmsInfo.Study->FindOrAddFMS(fmsInfo.ThumbFile, true, fms, node);
            }
        }
    }

    void PlacePatientSingle(TRQLiteDBPatient* patient, TRQLitePatientImageInfo& info,
                            std::vector<TRQLitePatientFMSInfo>& fmsInfos)
    {
        const int fileIndex = info.FileIndices.front();
        if (fileIndex < 0) {
            return;
        }
        const std::string& folder = File(fileIndex).GetPath();
        const TRQLiteExportElement current = GetExportElement(File(fileIndex), "current_series");
        // Which children the entry holds, as far as the read thread noted
        // them (taken now: placing the file below takes its XML).
        const TRQLiteDBFile::TExportPlaces holds = ExportPlacesOf(File(fileIndex));
        TRQLiteDBStudy* study = StudyOf(patient, fileIndex);
        if (!study) {
            return;
        }
        const std::string thumb = current.IsValid() && holds.ThumbFile ? ThumbPath(folder, current) : std::string();
        if (TRQLiteDBSeries* series = SeriesOf(study, fileIndex, thumb)) {
            info.Series = series;
            std::string scout;
            // The entry looked up above: finding the study and the series
            // only reads the description, or takes the series block out of it,
            // which leaves the entry where it was.
            const TRQImageType modality = Place(series, fileIndex, true, true, scout, &current);
            if (modality == rqitReconstruction) {
                SliceScoutStep(series, fileIndex, scout);
            }
            if (current.IsValid() && holds.VtStudyLinks) {
                LinkVTStudies(series, current);
            }
        }
        if (current.IsValid() && holds.FullMouthSeries) {
            current.ForEachChild("full_mouth_series", [&](const TRQLiteExportElement& element) {
                TRQLitePatientFMSInfo fmsInfo;
                fmsInfo.Xml = tXmlTreeNodePtr(new CXmlTreeNode());
                fmsInfo.Xml->ParseXml(element.GetNode()->GetXml(), false);
                fmsInfo.ThumbFile = ThumbPath(folder, TRQLiteExportElement(fmsInfo.Xml));
                fmsInfo.Xml->RemoveMatchingChildren("thumb_file");
                fmsInfo.Study = study;
                fmsInfos.push_back(fmsInfo);
                return true;
            });
        }
        File(fileIndex).Used = true;
    }

    void PlacePatientMulti(TRQLiteDBPatient* patient, TRQLitePatientImageInfo& info)
    {
        TRQLiteExportElement current;
        TRQLiteDBFile::TExportPlaces holds;
        TRQLiteDBSeries* series = PlaceSeriesFiles(
            info.FileIndices,
            [&](int fileIndex) -> TRQLiteDBSeries* {
                TRQLiteDBStudy* study = StudyOf(patient, fileIndex);
                if (!study) {
                    return nullptr;
                }
                current = GetExportElement(File(fileIndex), "current_series");
                holds = ExportPlacesOf(File(fileIndex));
                const std::string thumb =
                    current.IsValid() && holds.ThumbFile ? ThumbPath(File(fileIndex).GetPath(), current) : std::string();
                TRQLiteDBSeries* made = SeriesOf(study, fileIndex, thumb);
                if (made) {
                    info.Series = made;
                } else {
                    current = TRQLiteExportElement();
                }
                return made;
            },
            [&](TRQLiteDBSeries* target, int fileIndex) {
                std::string scout;
                Place(target, fileIndex, false, false, scout);
            });
        if (series && current.IsValid() && holds.VtStudyLinks) {
            LinkVTStudies(series, current);
        }
    }

    TRQLiteDBInitThread& Thread;
    TRQLiteDBFileVector& Files;
    TRQLiteDBRoot& Root;
    TRQLiteFileLookup Lookup;
    std::function<bool(std::size_t)> Ready;
    std::function<void(std::size_t)> Taken;
    std::function<void(tXmlTreeNodePtr&, std::size_t)> Discard;
    std::function<void(TRQLiteExportPtr&, std::size_t)> DiscardDescription;
    std::function<void(std::string&, std::size_t)> DiscardText;
    std::function<void(TRQLitePreparedSeriesPtr&, std::size_t)> DiscardSeries;
    // Files placed in the current step whose flat description is still to free.
    std::vector<std::size_t> Placed;
    // For each file, the number of the last entry that named it (EntryFiles).
    std::vector<std::uint32_t> NamedInEntry;
    std::uint32_t EntryMark = 0;
    // For each study, how many series the builder made in it and the newest
    // valid date among them.
    struct TStudyDates {
        int Count = 0;
        std::string Date;
    };
    std::unordered_map<const TRQLiteDBStudy*, TStudyDates> NewestOfStudy;
    // The study NoteSeriesDate noted last, and its entry.
    const TRQLiteDBStudy* LastNotedStudy = nullptr;
    TStudyDates* LastNoted = nullptr;
    // The folder of the last image placed, shared by the nodes of its files.
    std::shared_ptr<const std::string> LastFolder;
    // The study GuidOf was last asked about, and its identity's text.
    const TRQLiteDBStudy* LastStudy = nullptr;
    std::string LastStudyGuid;
};

}  // namespace

void TRQLiteDBInitThread::PrepareFile(TRQLiteDBFile& file, CXmlFlatBlock* imagePart)
{
    // The image part read flat gets its nodes, the ones reading it as nodes
    // makes, whenever the steps below need them; it is left empty.
    bool flatPart = imagePart && !imagePart->IsEmpty();
    const auto makeNodes = [&] {
        if (flatPart) {
            flatPart = false;
            imagePart->MaterializeInto(*file.Xml, imagePart->GetRoot());
            imagePart->Reset();
        }
    };
    struct TPartReset {
        CXmlFlatBlock* Part;
        ~TPartReset()
        {
            if (Part) {
                Part->Reset();
            }
        }
    } partReset{imagePart};
    if (!file.Valid || !file.Xml.Get() || file.Prepared) {
        if (file.Valid && file.Xml.Get()) {
            makeNodes();
        }
        return;
    }
    if (file.Kind == 1) {
        // A DICOM file is read as nodes, never flat.
        makeNodes();
        try {
            PrepareLiteDicomFile(file);
        } catch (...) {
            // Placing does the whole work itself, on the nodes, unless the
            // failure came after they were changed.
            if (!file.Xml.Get()) {
                file.Valid = false;
            }
            file.Prepared = false;
            file.PreparedDicom.reset();
            DropPreparedSeriesPack(file);
            file.HasPreparedText = false;
            file.PreparedImage = TRQLiteImageXml();
        }
        return;
    }
    try {
        // Placing reads nothing more of the image XML when it takes the text
        // made below and writes no modality into the XML (it has one), and
        // the file is no full-mouth series export (whose blocks placing puts
        // back into the XML to read the series from it): the nodes are then
        // freed here, at once, instead of being compacted and handed on; and
        // the text is packed straight from them, without their writes, when
        // they pack as read. An image part read flat holds no export block
        // (a second one is read as nodes), and is packed as it is, without
        // its nodes, in that case.
        TRQImageType imageModality = rqitUnknown;
        bool withoutBlocks = true;
        bool freeXml = false;
        bool imagePacked = false;
        // The packed image text is made in room the thread keeps, and the
        // file gets a copy of its size (the tree takes it as it is).
        thread_local TRQLiteImageXml packedImage;
        if (flatPart) {
            imageModality = GetFlatImageModality(*imagePart);
            freeXml = imageModality != rqitUnknown && file.Kind != 2;
            imagePacked =
                freeXml && PackPreparedLiteImagePart(*imagePart, file.Name, imageModality, packedImage);
            if (!imagePacked) {
                makeNodes();
            }
        }
        if (!imagePacked) {
            // The image part gets its writes while the export blocks still
            // stand in the XML: it only appends to and edits the image's own
            // groups (not its modality), and the blocks are taken out whole
            // when the file is placed, so the placed XML is the same. Nothing
            // read before placing looks at these values.
            imageModality = GetImageModality(file.Xml);
            std::size_t pos = 0;
            withoutBlocks = !file.Xml->GetChildren() || !file.Xml->FindChildBySpecifier("exported_images", 0, pos);
            freeXml = withoutBlocks && imageModality != rqitUnknown && file.Kind != 2;
            imagePacked =
                freeXml && PackPreparedLiteImagePart(file.Xml, file.Name, imageModality, packedImage);
        }
        if (imagePacked) {
            file.PreparedImage.Data.assign(packedImage.Data);
            file.PreparedImage.Packed = packedImage.Packed;
            file.PreparedImage.SingleFrame = packedImage.SingleFrame;
            KeepSmallRoom(packedImage.Data);
        } else {
            PrepareLiteImagePart(file.Xml, file.Name);
        }
        // Where the entry's patient, study and other children stand in the
        // flat description, noted once for the steps below and for placing
        // (taking the series block out below leaves them where they are);
        // the description is only read from here on.
        NoteExportPlaces(file);
        // The block of the flat description the record is made from.
        const int seriesBlock = ExportSeriesBlock(file);
        // The series XML is packed as placing writes the study to it, when
        // the export names the study (placing checks that the study it finds
        // has that identity, and else writes it itself). A block of the plain
        // shape exporters write is packed straight from the description.
        file.PreparedSeries = std::make_unique<TRQLitePreparedSeries>();
        TRQLitePreparedSeries& ahead = *file.PreparedSeries;
        ahead.StudyGuid = ExportStudyGuid(file);
        // Kept from file to file: its identity's text has room for the next.
        thread_local TRQLitePackedSeries packed;
        const bool packedDirectly =
            !ahead.StudyGuid.empty() &&
            PackSeriesWithoutRecord(file, seriesBlock, imageModality, ahead.StudyGuid, packed);
        // Else the series record as the builder would make it, its study
        // written when it is placed.
        CSafePtr<CImageSeries> series;
        if (!packedDirectly) {
            makeNodes();
            ReadSeriesWithoutStudy(file, imageModality, series);
        }
        if (!freeXml) {
            CompactChildLists(*file.Xml);
        }
        if (!packedDirectly && (!series.Get() || !series->GetInfo().Get())) {
            throw std::runtime_error("no series record");
        }
        // The XML the image node keeps, when placing takes the XML as it
        // stands now (no export blocks to take out of it).
        if (withoutBlocks) {
            if (!imagePacked) {
                file.PreparedImage = MakeLiteImageXml(file.Xml, imageModality);
            }
            file.HasPreparedText = true;
        }
        if (packedDirectly) {
            // Placing takes the packed form, or, in another study, makes the
            // record again from the block.
            // A copy of its size; the room stays for the next file.
            ahead.Packed.assign(packed.Packed);
            KeepSmallRoom(packed.Packed);
            ahead.Modality = packed.Modality;
            ahead.Date = std::move(packed.Date);
            ahead.Guid = packed.Guid;
            ahead.Block = seriesBlock;
        } else {
            const tXmlTreeNodePtr& info = series->GetInfo();
            if (!ahead.StudyGuid.empty()) {
                ahead.Packed = info->PackWithAttributeChildText("study_guid", ahead.StudyGuid);
                ahead.Modality = GetSeriesModality(info);
                std::string date, time, kind;
                TDateTime value{};
                GetSeriesDateTime(info, date, time, kind);
                if (TryIsoTextToDate(date, value)) {
                    ahead.Date = std::move(date);
                }
            }
            ahead.Guid = series->GetGuid();
            if (!ahead.Packed.empty() && seriesBlock != CXmlFlatBlock::kNone) {
                // Placing takes the packed form, or, in another study, makes
                // the record again from the block: the nodes go here, at once.
                ahead.Block = seriesBlock;
            } else {
                ahead.Info = std::move(series->GetInfo());
                series->GetInfo().Reset();
            }
        }
        file.PreparedImageModality = imageModality;
        // The tree takes the packed texts as they are: spare room (of a text
        // made otherwise than above) goes here, while they are in this
        // thread's caches.
        file.PreparedImage.Data.shrink_to_fit();
        ahead.Packed.shrink_to_fit();
        file.Prepared = true;
        if (freeXml && !flatPart) {
            // An image node without content stands for it: the file still
            // has an image XML (its description is read while it has one),
            // and placing takes the text made above in its place (an image
            // part packed flat has had that node from the start).
            file.Xml = tXmlTreeNodePtr(new CXmlTreeNode("image"));
        }
    } catch (...) {
        // Placing does the whole work itself, on the nodes.
        file.ExportPlaces = TRQLiteDBFile::TExportPlaces();
        try {
            makeNodes();
        } catch (...) {
            file.Xml.Reset();
            file.ExportBlock.reset();
            file.Valid = false;
        }
        file.Prepared = false;
        DropPreparedSeriesPack(file);
        file.HasPreparedText = false;
        file.PreparedImage = TRQLiteImageXml();
    }
}

void TRQLiteDBInitThread::BuildTree(TRQLiteDBFileVector& files)
{
    BuildTree(files, std::function<bool(std::size_t)>(), std::function<void(std::size_t)>());
}

void TRQLiteDBInitThread::BuildTree(TRQLiteDBFileVector& files, const std::function<bool(std::size_t)>& ready,
                                    const std::function<void(std::size_t)>& taken,
                                    const std::function<void(tXmlTreeNodePtr&, std::size_t)>& discard,
                                    const std::function<void(TRQLiteExportPtr&, std::size_t)>& discardDescription,
                                    const std::function<void(std::string&, std::size_t)>& discardText,
                                    const std::function<void(TRQLitePreparedSeriesPtr&, std::size_t)>& discardSeries)
{
    if (!Root) {
        Root = std::make_unique<TRQLiteDBRoot>();
    }
    // The DICOM services are set up before the first DICOM file is placed.
    bool dicomReady = false;
    auto readyWithServices = [&](std::size_t index) {
        if (ready && !ready(index)) {
            return false;
        }
        const TRQLiteDBFile& file = files[index];
        if (!dicomReady && file.Valid && file.Kind == 1) {
            EnsureLiteScanDicomServices();
            dicomReady = true;
        }
        return true;
    };
    // The listing's hashes serve the list it made (another list is hashed by
    // the lookup itself).
    std::vector<std::uint64_t> hashes;
    hashes.swap(ListedKeyHashes);
    if (files.data() != ListedKeyHashesFiles || files.size() != hashes.size()) {
        hashes.clear();
    }
    ListedKeyHashesFiles = nullptr;
    CTreeBuilder(*this, files, readyWithServices, taken, discard, discardDescription, discardText, discardSeries,
                 std::move(hashes))
        .Run();
}
