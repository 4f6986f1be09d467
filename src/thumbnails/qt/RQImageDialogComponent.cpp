/*
 * Connects the shell's image dialog port to TRQImageDialog: settings go into the dialog's fields,
 * while events travel the other way, from the dialog through small lambdas to the handlers the
 * program has assigned. ExecuteDialog binds these lambdas just before the dialog runs, so handlers
 * must be assigned by then. The lambdas hold this or a reference to a member, which ties them to
 * the component's address; a copied component would carry lambdas that still call the first one.
 * Patient and study stay in the dialog until Clear, which Execute calls itself.
 */
#include "thumbnails/qt/RQImageDialogComponent.h"

#include <cctype>
#include <list>

#include "thumbnails/qt/FormImageDialog.h"

// ORs one bit per recognised name, so order and duplicates make no difference: "Panorama", "FMS",
// "fms" gives the bits of rqttPanorama and rqttSeriesMount. An empty list, or one with unknown
// names alone, gives 0.
TRQThumbnailTypes ThumbnailTypesFromNames(const std::vector<std::string>& rows)
{
    static const struct {
        const char* Name;
        int Type;
    } names[] = {{"panorama", rqttPanorama}, {"cephalo", rqttCephalo}, {"intra", rqttIntra},
                 {"fms", rqttSeriesMount},   {"photo", rqttPhoto},     {"vt", rqttVTStudy},
                 {"cbct", rqttCBCTVolume}};
    TRQThumbnailTypes set = 0;
    // Taken by value, since the letters are lowered in place and the caller's list must stay as it
    // is.
    for (std::string row : rows) {
        // std::tolower is undefined for negative values other than EOF, hence the cast through
        // unsigned char for bytes above 127.
        for (char& c : row)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const auto& n : names) {
            if (row == n.Name)
                set |= ThumbnailTypeBit(n.Type);
        }
    }
    return set;
}

TRQImageDialogComponent::TRQImageDialogComponent(const std::string& settingsPath)
{
    FDialog.SettingsPath = settingsPath;
    FDialog.MaximumSlotWHRatio = 2.0;
    FDialog.RunForm = RunImageDialogForm;
    // Bound once here rather than in BindPortEvents: the lambda looks up OnBusyStart at call time,
    // so a handler assigned later is still found. The sender it passes on is the component, not
    // the dialog.
    FDialog.OnBusyStart = [this](void*) {
        if (OnBusyStart)
            OnBusyStart(this);
    };
    FDialog.OnBusyEnd = [this](void*) {
        if (OnBusyEnd)
            OnBusyEnd(this);
    };
}

void TRQImageDialogComponent::SetVisibleRows(const std::vector<std::string>& rows)
{
    FDialog.VisibleRows = ThumbnailTypesFromNames(rows);
}

// A dialog event is replaced only when the port has a handler at this moment; otherwise it stays
// as it was. The lambdas test the handler again when called, because it may have been cleared
// since; a bool answer then keeps the value the dialog gave it. Binding again before each run just
// replaces the lambdas with equal ones.
void TRQImageDialogComponent::BindPortEvents()
{
    // The program binds the port's events; each one that is bound answers the
    // dialog's event of the same name (the parameter orders differ).
    if (OnBeginOpen) {
        FDialog.OnBeginOpen = [this](void* sender, int count) {
            if (OnBeginOpen)
                OnBeginOpen(sender, count);
        };
    }
    if (OnEndOpen) {
        FDialog.OnEndOpen = [this](void* sender) {
            if (OnEndOpen)
                OnEndOpen(sender);
        };
    }
    if (OnSeriesOpen) {
        // Patient and series change places between the dialog's event and the port's. Several
        // events below reorder their arguments in the same way, so check both signatures before
        // changing either.
        FDialog.OnSeriesOpen = [this](void* sender, TPatientPtr patient, TSeriesPtr series, bool& ok) {
            if (OnSeriesOpen)
                OnSeriesOpen(sender, series, patient, ok);
        };
    }
    if (OnGetTransferTarget) {
        FDialog.OnGetTransferTarget = [this](void* sender, TPatientPtr& target, bool& ok) {
            if (OnGetTransferTarget)
                OnGetTransferTarget(sender, target, ok);
        };
    }
    if (OnSeriesTransfer) {
        FDialog.OnSeriesTransfer = [this](void* sender, TSeriesPtr series, TPatientPtr target, bool& ok) {
            if (OnSeriesTransfer)
                OnSeriesTransfer(sender, ok, target, series);
        };
    }
    if (OnSeriesRestore) {
        FDialog.OnSeriesRestore = [this](void* sender, TSeriesPtr series, bool& ok) {
            if (OnSeriesRestore)
                OnSeriesRestore(sender, ok, series);
        };
    }
    if (OnSeriesDelete) {
        FDialog.OnSeriesDelete = [this](void* sender, TSeriesPtr series, bool& ok) {
            if (OnSeriesDelete)
                OnSeriesDelete(sender, ok, series);
        };
    }
    // Makes the forwarder for ports whose parameters already come in the dialog's order. The inner
    // lambda captures port by reference, which stays valid after query returns because it refers
    // to the component's member, not to a local.
    auto query = [](auto& port) {
        return [&port](void* sender, TSeriesPtr series, bool& answer) {
            if (port)
                port(sender, series, answer);
        };
    };
    if (OnSeriesArchivedQuery)
        FDialog.OnSeriesArchivedQuery = query(OnSeriesArchivedQuery);
    if (OnSeriesOpenQuery)
        FDialog.OnSeriesOpenQuery = query(OnSeriesOpenQuery);
    if (OnSeriesLock)
        FDialog.OnSeriesLock = query(OnSeriesLock);
    if (OnSeriesUnlock)
        FDialog.OnSeriesUnlock = query(OnSeriesUnlock);
    if (OnGetBelongsToVTStudy) {
        FDialog.OnGetBelongsToVTStudy = [this](void* sender, TSeriesPtr series, TStringList& guids) {
            if (OnGetBelongsToVTStudy)
                OnGetBelongsToVTStudy(sender, series, &guids);
        };
    }
    if (OnGetVTStudySeries) {
        FDialog.OnGetVTStudySeries = [this](void* sender, const std::string& study, TStringList& guids) {
            if (OnGetVTStudySeries)
                OnGetVTStudySeries(sender, study, &guids);
        };
    }
    if (OnGetSeriesList) {
        // The port fills a std::list, so the series are gathered in found and then copied over.
        // assign replaces the former contents: when nothing is found, the dialog's list ends up
        // empty.
        FDialog.OnGetSeriesList = [this](void* sender, TPatientPtr patient, TStudyPtr study, TSeriesList& list) {
            std::list<CSafePtr<CImageSeries>> found;
            if (OnGetSeriesList)
                OnGetSeriesList(sender, found, study, patient);
            list.assign(found.begin(), found.end());
        };
    }
    if (OnExport) {
        FDialog.OnExport = [this](void* sender, TPatientPtr patient, TSeriesPtr series) {
            if (OnExport)
                OnExport(sender, patient, series);
        };
    }
    if (OnGetExportParameters) {
        FDialog.OnGetExportParameters = [this](void* sender, TRQExportParams& params, bool& confirmed) {
            if (OnGetExportParameters)
                OnGetExportParameters(sender, params, confirmed);
        };
    }
    if (OnExportSingleImage) {
        FDialog.OnExportSingleImage = [this](void* sender, TPatientPtr patient, TSeriesPtr series,
                                             CSafePtr<CImage> image, const std::string& fileName,
                                             TRQExportParams& params, bool& exported) {
            if (OnExportSingleImage)
                OnExportSingleImage(sender, patient, series, image, fileName, params, exported);
        };
    }
    if (OnStoreSeries) {
        FDialog.OnStoreSeries = [this](void* sender, TPatientPtr patient, TStudyPtr study, TSeriesList series) {
            if (OnStoreSeries)
                OnStoreSeries(sender, patient, study, series);
        };
    }
    if (OnGetFMSList) {
        FDialog.OnGetFMSList = [this](void* sender, TPatientPtr patient, TStudyPtr study, TFMSList& list) {
            std::list<CSafePtr<CFMSeries>> found;
            if (OnGetFMSList)
                OnGetFMSList(sender, found, study, patient);
            list.assign(found.begin(), found.end());
        };
    }
    if (OnFMSOpen) {
        FDialog.OnFMSOpen = [this](void* sender, TPatientPtr patient, TFMSPtr fms, bool& ok) {
            if (OnFMSOpen)
                OnFMSOpen(sender, ok, fms, patient);
        };
    }
    if (OnFMSArchivedQuery) {
        FDialog.OnFMSArchivedQuery = [this](void* sender, TPatientPtr patient, TFMSPtr fms, bool& ok) {
            if (OnFMSArchivedQuery)
                OnFMSArchivedQuery(sender, fms, patient, ok);
        };
    }
    auto fmsQuery = [](auto& port) {
        return [&port](void* sender, TFMSPtr fms, bool& answer) {
            if (port)
                port(sender, fms, answer);
        };
    };
    if (OnFMSRestore)
        FDialog.OnFMSRestore = fmsQuery(OnFMSRestore);
    if (OnFMSDelete)
        FDialog.OnFMSDelete = fmsQuery(OnFMSDelete);
    if (OnFMSOpenQuery)
        FDialog.OnFMSOpenQuery = fmsQuery(OnFMSOpenQuery);
    if (OnFMSLock)
        FDialog.OnFMSLock = fmsQuery(OnFMSLock);
    if (OnFMSUnlock)
        FDialog.OnFMSUnlock = fmsQuery(OnFMSUnlock);
    if (OnFMSTransfer) {
        FDialog.OnFMSTransfer = [this](void* sender, TFMSPtr fms, TPatientPtr target, bool& ok) {
            if (OnFMSTransfer)
                OnFMSTransfer(sender, ok, target, fms);
        };
    }
    if (OnRefreshFMS) {
        FDialog.OnRefreshFMS = [this](void* sender, TFMSPtr fms) {
            if (OnRefreshFMS)
                OnRefreshFMS(sender, fms);
        };
    }
    if (OnFMSExists) {
        FDialog.OnFMSExists = [this](void* sender, const std::string& guid, bool& ok) {
            if (OnFMSExists)
                OnFMSExists(sender, guid, ok);
        };
    }
}

bool TRQImageDialogComponent::Execute(const CSafePtr<CPatient>& patient)
{
    FDialog.Patient = patient;
    const bool result = ExecuteDialog();
    FDialog.Clear();
    return result;
}

// Stores both without running anything. ExecuteDialog is a separate call that does not call Clear
// itself, so the caller has to do so when done.
void TRQImageDialogComponent::SetPatientAndStudy(const CSafePtr<CPatient>& patient, const CSafePtr<CStudy>& study)
{
    FDialog.Patient = patient;
    FDialog.Study = study;
}

bool TRQImageDialogComponent::ExecuteDialog()
{
    BindPortEvents();
    // An error handler set directly on the dialog through Dialog() takes precedence over the
    // port's. Once bound, the lambda itself fills the dialog's OnError, so later runs skip this
    // step.
    if (!FDialog.OnError && OnError) {
        FDialog.OnError = [this](void*, TRQError& error) {
            if (OnError)
                OnError(this, error);
        };
    }
    return FDialog.Execute();
}
