// The file manager's place in the container: its creation, its settings,
// and the answers to its events. Patients, studies, series, full-mouth
// series and tomography studies go to the database; progress and busy
// state to the container's own handlers; an imported series, once stored,
// to the shell's import handler.

#include "container/RQComponentContainer.h"

#include <algorithm>

#include "database/FMSeries.h"
#include "database/Patient.h"
#include "database/Study.h"
#include "database/VTStudy.h"
#include "image/Image.h"
#include "image/ImageSeries.h"
#include "shell/DocumentFormPort.h"
#include "shell/ExportPorts.h"
#include "shell/QuickExportSourcePort.h"
#include "settings/IniWrapper.h"
#include "shell/RoutinePorts.h"

namespace {

using TSender = IRQFileManagerComponent*;

std::string StudyGuidOf(const CSafePtr<CImageSeries>& series)
{
    return series.Get() ? series->GetInfoValue("study_guid") : std::string();
}

}  // namespace

void TRQComponentContainer::CreateFileManager()
{
    if (Creators.FileManager) {
        FileManager = Creators.FileManager(*this, SectionKeys("FileManager\\"));
    }
    if (!FileManager) {
        return;
    }
    BindFileManagerEvents();
    Components.Routines.FileManager = FileManager->AsActions();
    QuickExportTarget = FileManager.get();
    if (FormManager) {
        FormManager->Exports.FileManager = FileManager->AsFileManager();
    }
    // The settings file is written with the file manager's node in it.
    Components.SaveSettingsFile = [this] {
        if (FileManager) {
            FileManager->SaveSettings();
        }
        SaveIniWrapper();
    };
}

void TRQComponentContainer::LoadFileManagerSettings()
{
    if (!FileManager) {
        return;
    }
    // The quick-export values come first, so that the deletion rule "when
    // the program starts", which runs with the settings, sees the configured
    // rule and folder.
    TRQOptionsSnapshot options;
    const bool haveOptions = OnReadOptions && OnReadOptions(options);
    if (haveOptions) {
        FileManager->SetQuickExportPath(options.QuickExportPath);
        FileManager->SetQuickExportSettings(options.QuickExportSettings);
    }
    FileManager->LoadSettings();
    if (haveOptions) {
        FileManager->SetExportFlags(options.ExportFlags);
    }
}

void TRQComponentContainer::UpdateFileManagerFilters()
{
    if (FileManager) {
        FileManager->UpdateImportFilters();
    }
}

void TRQComponentContainer::BindFileManagerEvents()
{
    TRQFileManagerEvents& ev = FileManager->Events();
    ev.OnError = [this](TSender, TRQError& error) { DoError(error); };
    ev.OnBusyStart = [this](TSender) { DoBusyStart(); };
    ev.OnBusyEnd = [this](TSender) { DoBusyEnd(); };
    // The status bar's progress of running jobs, with the file manager as
    // the job.
    ev.OnProgressStart = [this](TSender sender) {
        if (ProgressInfo) {
            ProgressInfo->SetProgress(sender, 0);
        }
    };
    ev.OnProgress = [this](TSender sender, int percent) {
        if (ProgressInfo) {
            ProgressInfo->SetProgress(sender, percent);
        }
    };
    ev.OnProgressEnd = [this](TSender sender) {
        if (ProgressInfo) {
            ProgressInfo->RemoveObject(sender);
        }
    };

    // ---- quick export: the forms name their pictures and hand them over ----
    ev.OnGetQuickExportFileNames = [](TSender, void* form, std::vector<std::string>& names) {
        names.clear();
        auto* source = dynamic_cast<IRQQuickExportSource*>(static_cast<IRQDocumentForm*>(form));
        if (source) {
            source->GetQuickExportNames(names);
        }
    };
    ev.OnGetQuickExportImage = [](TSender, void* form, const std::string& name, int kind, CSafePtr<CImage>& image) {
        auto* source = dynamic_cast<IRQQuickExportSource*>(static_cast<IRQDocumentForm*>(form));
        image = source ? source->GetQuickExportImage(name, kind) : CSafePtr<CImage>();
    };

    // ---- patients ----
    ev.OnFindPatient = [this](TSender, CSafePtr<CPatient> patient, CSafePtr<CPatient>& found, bool& success) {
        success = false;
        if (!Database || !patient.Get()) {
            return;
        }
        success = Database->GetPatient(patient->GetGuid().GetString(), found) && found.Get();
        if (!success && !patient->GetPatientId().empty()) {
            success = Database->GetPatientByID(patient->GetPatientId(), found) && found.Get();
        }
    };
    ev.OnAllowPatientUpdate = [this](TSender, CSafePtr<CPatient> patient, bool& success) {
        // A patient another user has locked is not changed.
        success = Database && Database->LockPatient(patient);
        if (success) {
            Database->UnlockPatient(patient);
        }
    };
    ev.OnAddPatient = [this](TSender, CSafePtr<CPatient>& patient, bool& success) {
        success = success && Database && Database->InsertPatient(patient);
    };
    ev.OnPatientUpdated = [this](TSender, CSafePtr<CPatient> patient, bool& success) {
        success = Database && Database->UpdatePatient(patient);
    };
    ev.OnFindPatientBySocialSecurity = [this](TSender, const std::string& number, CSafePtr<CPatient>& patient,
                                              bool& found) {
        found = Database && Database->GetPatientBySocSec(number, patient) && patient.Get();
    };

    // ---- studies ----
    ev.OnGetDefaultStudy = [this](TSender, CSafePtr<CPatient> patient, CSafePtr<CStudy>& study, bool& success) {
        success = Database && Database->GetPatientDefaultStudy(study, patient) && study.Get();
    };
    ev.OnFindStudy = [this](TSender, CSafePtr<CPatient> patient, CSafePtr<CStudy> study, CSafePtr<CStudy>& found,
                            bool& success) {
        success = false;
        if (!Database || !study.Get()) {
            return;
        }
        const std::string uid = study->GetValue("DICOM_instance_uid");
        success = (!uid.empty() && Database->GetStudyByUID(uid, found, patient) && found.Get()) ||
                  (Database->GetStudy(study->GetGuid().GetString(), found) && found.Get());
    };
    ev.OnAddStudy = [this](TSender, CSafePtr<CPatient> patient, CSafePtr<CStudy>& study, bool& success) {
        success = success && Database && Database->InsertStudy(study, patient);
    };
    ev.OnStudyUpdated = [this](TSender, CSafePtr<CPatient>, CSafePtr<CStudy> study, bool& success) {
        success = Database && Database->UpdateStudy(study);
    };

    // ---- series ----
    ev.OnSeriesImported = [this](TSender, CSafePtr<CImageSeries> series, CSafePtr<CImage> image) {
        CSafePtr<CStudy> study;
        if (!Database || !Database->GetStudy(StudyGuidOf(series), study) || !Database->InsertSeries(series, study)) {
            return;
        }
        if (OnSeriesImported) {
            OnSeriesImported(series, image);
        }
    };
    ev.OnAddSeries = [this](TSender, CSafePtr<CImageSeries>& series, CSafePtr<CStudy> study, bool& added) {
        added = Database && study.Get() && Database->InsertSeries(series, study);
    };
    ev.OnAddVTStudy = [this](TSender, CSafePtr<CVTStudy>& study, bool& saved) {
        saved = Database && Database->InsertVTStudy(study);
    };

    // ---- full-mouth series ----
    ev.OnCreateFMS = [this](TSender, void*& context, CSafePtr<CPatient>, CSafePtr<CFMSeries> fms, bool& success) {
        success = false;
        if (!Database || !fms.Get()) {
            return;
        }
        CSafePtr<CStudy> study;
        const std::string studyGuid = fms->GetXmlNode()->GetAttributeChildValue("study_guid");
        if (!Database->GetStudy(studyGuid, study) || !Database->InsertFMS(fms, study)) {
            return;
        }
        ImportedFms.push_back(fms);
        context = fms.Get();
        success = true;
    };
    ev.OnAddFMSImage = [this](TSender, void* context, int slot, CSafePtr<CImageSeries> series, bool& success) {
        success = false;
        auto it = std::find_if(ImportedFms.begin(), ImportedFms.end(),
                               [context](const CSafePtr<CFMSeries>& fms) { return fms.Get() == context; });
        if (!Database || it == ImportedFms.end()) {
            return;
        }
        CSafePtr<CStudy> study;
        if (!Database->GetStudy(StudyGuidOf(series), study) || !Database->InsertSeries(series, study)) {
            return;
        }
        if (slot > 0) {
            const tXmlTreeNodePtr templ = (*it)->GetXmlNode()->GetChild("full_mouth_series_template");
            const tXmlTreeNodePtr place =
                templ.Get() ? templ->GetChild("slot index=\"" + std::to_string(slot) + "\"") : tXmlTreeNodePtr();
            if (place.Get()) {
                place->SetAttributeChildValue("guid", series->GetGuid().GetString());
                Database->UpdateFMS(*it);
            }
        }
        success = true;
    };
}
