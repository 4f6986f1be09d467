/*
 * Keeps track of the document forms open in an MDI area: finds, activates and closes them, pushes
 * shared options to them, and opens new ones with a size and place. Lookups walk the children of
 * Area and use GetFormKind to leave out children that are not image forms. Opening a series runs
 * from the study check through locking, form creation, options and loading to PlaceForm, and ends
 * with showing the form. PlaceForm reads and advances the shared cascade and tile positions, so
 * the place of a form depends on the ones placed before it. Loops that call into forms first
 * collect guarded pointers, because such a call can remove forms from the area.
 */
#include "shell/RQFormManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/FMSeries.h"
#include "image/ImageSeries.h"
#include "metadata/SeriesInfo.h"
#include "metadata/TempData.h"
#include "settings/RQRegistry.h"
#include "settings/ValueConversions.h"

// SettingSaver starts as a do-nothing object, so LoadSettings can call it without a null test.
// Area, Factory and Metrics may be null; the methods that use them check first.
TRQFormManager::TRQFormManager(IRQDocumentArea* area, IRQDocumentFormFactory* factory, const IRQFrameMetrics* metrics)
    : Area(area), Factory(factory), Metrics(metrics), SettingSaver(new TRQNullSettingSaver())
{
}

TRQFormManager::~TRQFormManager() = default;

// A null saver is swapped for the do-nothing one, which keeps the rule that SettingSaver points to
// an object.
void TRQFormManager::SetSettingSaver(const TRQSettingSaverPtr& saver)
{
    if (saver.Get()) {
        SettingSaver = saver;
    } else {
        SettingSaver = TRQSettingSaverPtr(new TRQNullSettingSaver());
    }
}

// Returns true only when all six values were read: three cascade positions and three zooms. A
// failed read does not stop the others, so after false some values may be new and the rest
// unchanged. An empty SettingsPath returns false before anything is read.
bool TRQFormManager::LoadSettings()
{
    if (SettingsPath.empty()) {
        return false;
    }
    static const char* const kSections[3] = {"\\panorama", "\\projection", "\\reconstruction"};
    bool all = true;
    for (int i = 0; i < 3; ++i) {
        // Section i belongs to cascade slot i + 1, so "\\panorama" fills slot 1 and
        // "\\reconstruction" slot 3. Slot 0 is not loaded here and keeps its value.
        TPoint value{CascadePosition[i + 1].X, CascadePosition[i + 1].Y};
        TPoint def = value;
        // The current position serves as the default, and the result is copied back only on
        // success, so a missing entry leaves the slot as it was.
        if (SettingSaver->ReadPoint(SettingsPath + kSections[i], "cascade_position", value, def)) {
            CascadePosition[i + 1] = value;
        } else {
            all = false;
        }
    }
    // The order must match kSections, since the same index picks both the section and the zoom it
    // fills.
    int* zooms[3] = {&PanoramaZoom, &ProjectionZoom, &ReconstructionZoom};
    for (int i = 0; i < 3; ++i) {
        int value = *zooms[i];
        if (SettingSaver->ReadInteger(SettingsPath + kSections[i], "zoom", value, *zooms[i])) {
            *zooms[i] = value;
        } else {
            all = false;
        }
    }
    return all;
}

// Like the option setters below, this stores the value before pushing, because
// ApplyOptionsToAllForms reads the members. Setting the same value again does not touch the forms.
void TRQFormManager::SetMeasurementUnit(unsigned char unit)
{
    if (unit != MeasurementUnit) {
        MeasurementUnit = unit;
        ApplyOptionsToAllForms();
    }
}

void TRQFormManager::SetShowTeethNumbers(bool value)
{
    if (value != ShowTeethNumbers) {
        ShowTeethNumbers = value;
        ApplyOptionsToAllForms();
    }
}

void TRQFormManager::SetBypassSaveDialogs(bool value)
{
    if (value != BypassSaveDialogs) {
        BypassSaveDialogs = value;
        ApplyOptionsToAllForms();
    }
}

void TRQFormManager::SetShowSlotTitle(bool value)
{
    if (value != ShowSlotTitle) {
        ShowSlotTitle = value;
        ApplyOptionsToAllForms();
    }
}

void TRQFormManager::SetCalcBrightnessFromContrast(bool value)
{
    if (value != CalcBrightnessFromContrast) {
        CalcBrightnessFromContrast = value;
        ApplyOptionsToAllForms();
    }
}

// Accepts null because ApplyOptionsToAllForms passes what a guarded pointer returns, which is null
// once the form has gone. All options are sent together, so a change to one also resends the
// others.
void TRQFormManager::ApplyOptionsToForm(IRQDocumentForm* form)
{
    if (!form) {
        return;
    }
    form->SetMeasurementUnit(MeasurementUnit);
    form->SetShowTeethNumbers(ShowTeethNumbers);
    form->SetBypassSaveDialogs(BypassSaveDialogs);
    form->SetShowSlotTitle(ShowSlotTitle);
    form->SetCalcBrightnessFromContrast(CalcBrightnessFromContrast);
    form->SetSensorImageSetName(SensorImageSetName);
}

// Unlike the lookups, this does not filter by GetFormKind: each child that is a document form gets
// the options.
void TRQFormManager::ApplyOptionsToAllForms()
{
    if (!Area) {
        return;
    }
    // Guarded pointers taken first: a form may go away while it is told.
    std::vector<TRQGuardedPtr<IRQDocumentForm>> forms;
    for (int i = 0; i < Area->GetChildCount(); ++i) {
        if (IRQDocumentForm* form = Area->GetChildForm(i)) {
            forms.emplace_back(form);
        }
    }
    for (auto& form : forms) {
        ApplyOptionsToForm(form.Get());
    }
}

// Drawing colour and line width are set here and not in ApplyOptionsToForm, so a later option
// change does not reset them in forms that are already open.
void TRQFormManager::InitializeFormOptions(IRQDocumentForm* form)
{
    ApplyOptionsToForm(form);
    if (form) {
        form->SetDrawingColor(static_cast<unsigned>(GetRQRegistry().GetDefaultDrawingColor()));
        form->SetLineWidth(GetRQRegistry().GetDefaultDrawingLineWidth());
    }
}

// Returns null when the active child is a document form of some other kind, so callers need no
// kind test of their own.
IRQDocumentForm* TRQFormManager::GetActiveImageForm() const
{
    if (!Area) {
        return nullptr;
    }
    IRQDocumentForm* form = Area->GetActiveForm();
    return form && GetFormKind(form) != rqfkNone ? form : nullptr;
}

int TRQFormManager::GetImageFormCount() const
{
    int count = 0;
    if (Area) {
        for (int i = 0; i < Area->GetChildCount(); ++i) {
            if (GetFormKind(Area->GetChildForm(i)) != rqfkNone) {
                ++count;
            }
        }
    }
    return count;
}

// Maps null and any kind outside rqfkImage to rqfkRecoSeries to rqfkNone. A result other than
// rqfkNone therefore also proves that the pointer is not null, and the lookups rely on this when
// they call the form straight after the test. A new image kind must lie within that range to be
// seen by them.
int TRQFormManager::GetFormKind(const IRQDocumentForm* form)
{
    if (!form) {
        return rqfkNone;
    }
    int kind = form->GetFormKind();
    return kind >= rqfkImage && kind <= rqfkRecoSeries ? kind : rqfkNone;
}

// GUIDs are compared without regard to case. The loop condition tests Area, so with no area the
// answer is false.
bool TRQFormManager::IsPatientOpen(const std::string& patientGuid) const
{
    for (int i = 0; Area && i < Area->GetChildCount(); ++i) {
        IRQDocumentForm* form = Area->GetChildForm(i);
        if (GetFormKind(form) != rqfkNone && SameTextIgnoringCase(form->GetPatientGuid(), patientGuid)) {
            return true;
        }
    }
    return false;
}

bool TRQFormManager::HasImageForms() const { return GetImageFormCount() > 0; }

bool TRQFormManager::IsItemOpen(const std::string& guid) const
{
    for (int i = 0; Area && i < Area->GetChildCount(); ++i) {
        IRQDocumentForm* form = Area->GetChildForm(i);
        if (GetFormKind(form) != rqfkNone && form->ShowsItem(guid)) {
            return true;
        }
    }
    return false;
}

bool TRQFormManager::IsStudyOpen(const std::string& studyGuid) const
{
    for (int i = 0; Area && i < Area->GetChildCount(); ++i) {
        IRQDocumentForm* form = Area->GetChildForm(i);
        if (GetFormKind(form) != rqfkNone && form->ShowsStudy(studyGuid)) {
            return true;
        }
    }
    return false;
}

// Full-mouth-series forms are passed over even when they show the item; ActivateFormOf deals with
// them in a second step. The out parameter is null whenever the result is false.
bool TRQFormManager::FindFormOf(const std::string& guid, IRQDocumentForm*& found) const
{
    found = nullptr;
    for (int i = 0; Area && i < Area->GetChildCount(); ++i) {
        IRQDocumentForm* form = Area->GetChildForm(i);
        int kind = GetFormKind(form);
        if (kind != rqfkNone && kind != rqfkFMS && form->ShowsItem(guid)) {
            found = form;
            return true;
        }
    }
    return false;
}

// First looks for a form that shows the item directly and brings it forward. Only if there is none
// are the open forms asked, in child order, to open the item themselves, and the first one that
// returns a form ends the search. On failure the out parameter is null.
bool TRQFormManager::ActivateFormOf(const std::string& guid, IRQDocumentForm*& form)
{
    if (FindFormOf(guid, form)) {
        Area->ActivateChild(form);
        Area->RestoreChild(form);
        return true;
    }
    // A full-mouth-series form holding the item opens it in a form of its
    // own; that form is left as the full-mouth series made it.
    std::vector<TRQGuardedPtr<IRQDocumentForm>> forms;
    for (int i = 0; Area && i < Area->GetChildCount(); ++i) {
        IRQDocumentForm* child = Area->GetChildForm(i);
        if (GetFormKind(child) != rqfkNone) {
            forms.emplace_back(child);
        }
    }
    // OpenItemForm can add or remove children, so the loop runs over the collected pointers and
    // not over the live child list.
    for (auto& guarded : forms) {
        if (IRQDocumentForm* child = guarded.Get()) {
            if (IRQDocumentForm* opened = child->OpenItemForm(guid)) {
                form = opened;
                return true;
            }
        }
    }
    form = nullptr;
    return false;
}

// The pointer is only compared with the children and is not dereferenced here.
bool TRQFormManager::IsChildForm(const IRQDocumentForm* form) const
{
    for (int i = 0; form && Area && i < Area->GetChildCount(); ++i) {
        if (Area->GetChildForm(i) == form) {
            return true;
        }
    }
    return false;
}

bool TRQFormManager::ActivateIfChild(IRQDocumentForm* form)
{
    if (!IsChildForm(form)) {
        return false;
    }
    Area->ActivateChild(form);
    return true;
}

// The order of the tests matters: GetFormKind calls into the form, so membership in the area is
// checked first.
IRQDocumentForm* TRQFormManager::FindChildImageForm(IRQDocumentForm* form) const
{
    return IsChildForm(form) && GetFormKind(form) != rqfkNone ? form : nullptr;
}

bool TRQFormManager::ActivateFMSForm(const std::string& guid)
{
    IRQDocumentForm* form = nullptr;
    if (!FindFMSForm(guid, form)) {
        return false;
    }
    Area->ActivateChild(form);
    Area->RestoreChild(form);
    return true;
}

// The search starts at the component itself and climbs the owner chain, so a form passed in is its
// own answer. Owners that are not image forms are stepped over.
IRQDocumentForm* TRQFormManager::FindOwnerImageForm(const IRQOwnedComponent* component)
{
    for (const IRQOwnedComponent* c = component; c; c = c->GetOwner()) {
        IRQDocumentForm* form = c->AsDocumentForm();
        if (GetFormKind(form) != rqfkNone) {
            return form;
        }
    }
    return nullptr;
}

// The kind test comes first, so GetFMSGuid is asked only of full-mouth-series forms.
bool TRQFormManager::FindFMSForm(const std::string& guid, IRQDocumentForm*& found) const
{
    found = nullptr;
    for (int i = 0; Area && i < Area->GetChildCount(); ++i) {
        IRQDocumentForm* form = Area->GetChildForm(i);
        if (GetFormKind(form) == rqfkFMS && SameTextIgnoringCase(form->GetFMSGuid(), guid)) {
            found = form;
            return true;
        }
    }
    return false;
}

// An empty patientGuid selects the image forms of all patients. Closing stops at the first form
// whose QuerySave returns false: with three forms and a refusal at the second, the first is
// already closed, the other two stay open and the result is false. With no area there is nothing
// to close and the result is true.
bool TRQFormManager::CloseForms(const std::string& patientGuid)
{
    if (!Area) {
        return true;
    }
    std::vector<TRQGuardedPtr<IRQDocumentForm>> forms;
    std::vector<TRQGuardedPtr<IRQDocumentForm>> fmsForms;
    for (int i = 0; i < Area->GetChildCount(); ++i) {
        IRQDocumentForm* form = Area->GetChildForm(i);
        int kind = GetFormKind(form);
        if (kind == rqfkNone) {
            continue;
        }
        if (!patientGuid.empty() && !SameTextIgnoringCase(form->GetPatientGuid(), patientGuid)) {
            continue;
        }
        (kind == rqfkFMS ? fmsForms : forms).emplace_back(form);
    }
    // Full-mouth-series forms go last, so the image forms are asked and closed while those are
    // still there.
    forms.insert(forms.end(), fmsForms.begin(), fmsForms.end());
    bool ok = true;
    try {
        for (auto& guarded : forms) {
            IRQDocumentForm* form = guarded.Get();
            if (!form) {
                continue;  // went away with another form
            }
            // The form is brought forward before QuerySave, so any question it asks appears with
            // the form it concerns.
            Area->ActivateChild(form);
            // A form with linked forms is closed without its own save query. In that case ok still
            // holds true from the previous round, since a false would have ended the loop.
            if (!form->HasLinkedForms()) {
                ok = form->QuerySave();
            }
            if (!ok) {
                break;
            }
            // The guarded pointer is read again because the form may have gone away during
            // QuerySave.
            if (IRQDocumentForm* still = guarded.Get()) {
                still->CloseForm();
            }
        }
    } catch (...) {
        // An exception counts as a refusal: the remaining forms stay open and the caller gets
        // false.
        ok = false;
    }
    return ok;
}

// Closes without save queries and, unlike CloseForms, carries on after a failure; the result is
// true only if each step succeeded. Image forms of the study go first, then the full-mouth-series
// forms release the study, and last those that belong to the study themselves are closed.
bool TRQFormManager::CloseStudyForms(const std::string& studyGuid)
{
    bool result = true;
    if (!Area) {
        return result;
    }
    std::vector<TRQGuardedPtr<IRQDocumentForm>> images;
    std::vector<TRQGuardedPtr<IRQDocumentForm>> fmsForms;
    for (int i = 0; i < Area->GetChildCount(); ++i) {
        IRQDocumentForm* form = Area->GetChildForm(i);
        int kind = GetFormKind(form);
        if (kind == rqfkImage && SameTextIgnoringCase(form->GetStudyGuid(), studyGuid)) {
            images.emplace_back(form);
        } else if (kind == rqfkFMS) {
            fmsForms.emplace_back(form);
        }
    }
    for (auto& guarded : images) {
        if (IRQDocumentForm* form = guarded.Get()) {
            // The call stands left of && on purpose. With the operands swapped, one failure would
            // keep the remaining forms from being closed at all.
            result = form->CloseFormWithoutQuery() && result;
        }
    }
    std::vector<TRQGuardedPtr<IRQDocumentForm>> ownFms;
    for (auto& guarded : fmsForms) {
        if (IRQDocumentForm* form = guarded.Get()) {
            // Each full-mouth-series form is asked, whatever its own study, because it can hold
            // images from several studies.
            result = form->ReleaseStudy(studyGuid) && result;
            if (SameTextIgnoringCase(form->GetStudyGuid(), studyGuid)) {
                ownFms.push_back(guarded);
            }
        }
    }
    for (auto& guarded : ownFms) {
        if (IRQDocumentForm* form = guarded.Get()) {
            result = form->CloseFormWithoutQuery() && result;
        }
    }
    return result;
}

// The tool goes to each document form in the area, not just to the active one.
void TRQFormManager::SetActiveToolOfForms(int tool)
{
    // Guarded pointers taken first: switching a tool may close or free a form.
    std::vector<TRQGuardedPtr<IRQDocumentForm>> forms;
    for (int i = 0; Area && i < Area->GetChildCount(); ++i) {
        if (IRQDocumentForm* form = Area->GetChildForm(i)) {
            forms.emplace_back(form);
        }
    }
    for (auto& form : forms) {
        if (IRQDocumentForm* f = form.Get()) {
            f->Perform("SetActiveTool", tool);
        }
    }
}

void TRQFormManager::RepaintForms()
{
    std::vector<TRQGuardedPtr<IRQDocumentForm>> forms;
    for (int i = 0; Area && i < Area->GetChildCount(); ++i) {
        if (IRQDocumentForm* form = Area->GetChildForm(i)) {
            forms.emplace_back(form);
        }
    }
    for (auto& form : forms) {
        if (IRQDocumentForm* f = form.Get()) {
            f->RepaintForm();
        }
    }
}

void TRQFormManager::UpdateMDIParent()
{
    if (Area) {
        Area->Update();
    }
}

// Wheel movement is dropped when the active child is not an image form.
void TRQFormManager::ForwardToActiveForm(int notches)
{
    if (IRQDocumentForm* form = GetActiveImageForm()) {
        form->MouseWheel(notches);
    }
}

// Types without a case of their own, such as rqitCephalo and rqitIntra, share the general cascade.
TRQFormManager::PlacementGroup TRQFormManager::GroupOfType(TRQImageType type)
{
    switch (type) {
    case rqitPanorama:
        return pgPanorama;
    case rqitProjection:
        return pgProjection;
    case rqitReconstruction:
        return pgReconstruction;
    default:
        return pgGeneral;
    }
}

namespace {

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int RoundHalfAway(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

// Only shrinks; a size that already fits is left alone. With keepAspect the tighter side sets the
// factor: 2000 x 1000 in a client area of 1000 x 800 gives min(0.8, 0.5) = 0.5, so 1000 x 500.
// Without it each side is cut on its own. With no area the client counts as 0 x 0.
void TRQFormManager::FitToClient(TRQPoint& size, bool keepAspect) const
{
    int cw = Area ? Area->GetClientWidth() : 0;
    int ch = Area ? Area->GetClientHeight() : 0;
    if (size.X <= cw && size.Y <= ch) {
        return;
    }
    if (keepAspect) {
        // A side of zero or less would make the divisions below meaningless, so such a size is
        // only clipped.
        if (size.X <= 0 || size.Y <= 0) {
            size = {std::min(size.X, cw), std::min(size.Y, ch)};
            return;
        }
        double factor = std::min(static_cast<double>(ch) / size.Y, static_cast<double>(cw) / size.X);
        size = {RoundHalfAway(size.X * factor), RoundHalfAway(size.Y * factor)};
    } else {
        size = {std::min(size.X, cw), std::min(size.Y, ch)};
    }
}

// Unlike FitToClient this also enlarges: 500 x 250 in a client area of 1000 x 800 gives min(3.2,
// 2) = 2, so 1000 x 500.
TRQPoint TRQFormManager::ScaleToFill(TRQPoint size) const
{
    if (size.X <= 0 || size.Y <= 0 || !Area) {
        return size;  // no image: the size stays
    }
    double factor = std::min(static_cast<double>(Area->GetClientHeight()) / size.Y,
                             static_cast<double>(Area->GetClientWidth()) / size.X);
    return {RoundHalfAway(size.X * factor), RoundHalfAway(size.Y * factor)};
}

// Picks the zoom in percent for an intraoral image: a row by device and image size, then a column
// by use. The sensor tests come before the model tests, so sensor 17 with model 49 and a big image
// takes 15/38/30 and not 15/38/31.
int TRQFormManager::IntraZoom(int sensorId, int model, bool big, int pixelClass, bool tile, bool large)
{
    struct Row {
        int tile, large, normal;
    };
    // This row stays in force when no branch below matches, for example model 9 with a pixelClass
    // other than 1 or 2.
    Row row{30, 75, 60};
    bool zentaM = sensorId == 11 || sensorId == 12;
    bool flarixOrPilo = sensorId >= 16 && sensorId <= 19;
    if (zentaM) {
        row = {15, 38, 30};
    } else if (flarixOrPilo && big) {
        row = {15, 38, 30};
    } else if (flarixOrPilo) {
        row = {30, 75, 60};
    } else if (model == 49 && big) {
        row = {15, 38, 31};
    } else if (model == 49) {
        row = {30, 75, 62};
    } else if ((model == 9 || model == 12 || model == 13) && pixelClass == 1) {
        row = {28, 37, 28};
    } else if ((model == 9 || model == 12 || model == 13) && pixelClass == 2) {
        row = {56, 74, 56};
    }
    // Tiling wins over the large size: with the default row, tile and large together give 30,
    // large alone 75, neither 60.
    return tile ? row.tile : (large ? row.large : row.normal);
}

namespace {

// A series form is sized for the view mode and the matrix it shows its
// images in (the ones the manager keeps when the form tells none).
int ShownViewMode(const IRQDocumentForm* form, int kept)
{
    // Only 1 and 2 count as a mode told by the form; any other value falls back to the kept one.
    const int mode = form->GetViewMode();
    return mode == 1 || mode == 2 ? mode : kept;
}

TRQPoint ShownMatrixSize(const IRQDocumentForm* form, TRQPoint kept)
{
    const TRQFormSize matrix = form->GetMatrixSize();
    // Both sides must be at least 1, otherwise the kept pair is used whole: a form that tells 0 x
    // 3 gets the kept width and height, not a mix.
    return matrix.Width >= 1 && matrix.Height >= 1 ? TRQPoint{matrix.Width, matrix.Height} : kept;
}

}  // namespace

// Works in three steps: kind and image type choose the zoom, the size and the placement mode; the
// size is then fitted to the area and raised to the form's minimum; last the position comes from
// the cascade or the tile cursor. Both are advanced here, so calling this twice for one form uses
// up two places. The linked flag matters only for intraoral images, where it can select the large
// zoom.
void TRQFormManager::PlaceForm(IRQDocumentForm* form, bool linked)
{
    if (!form) {
        return;
    }
    enum Mode { mOrigin, mCascade, mTile } mode = mCascade;
    int source = form->GetCaptureSource();
    // Sources 1 to 9 count as a fresh capture; only such images can be tiled.
    bool fresh = source >= 1 && source <= 9;
    TRQPoint size;
    // The defaults give a single view with a 1 x 1 matrix; only the series kinds pass their own.
    auto sizeAt = [&](double zoom, int viewMode = 1, TRQPoint matrix = {1, 1}) {
        TRQFormSize s = form->GetSizeForZoom(zoom, viewMode, matrix.X, matrix.Y);
        return TRQPoint{s.Width, s.Height};
    };
    int kind = GetFormKind(form);
    TRQImageType type = form->GetImageType();
    double zoom = 100;
    switch (kind) {
    case rqfkImage:
        switch (type) {
        case rqitPanorama:
            if (form->IsEProgrammeImage()) {
                mode = mOrigin;
                zoom = 100;
                size = sizeAt(zoom);
            } else if (OpenPanMaximized) {
                mode = mOrigin;
                zoom = 100;
                // The size for zoom 100 is scaled to the client area, up or down, while the zoom
                // handed to the form stays 100.
                size = ScaleToFill(sizeAt(zoom));
            } else {
                zoom = PanoramaZoom;
                size = sizeAt(zoom);
            }
            break;
        case rqitCephalo:
            if (form->IsEProgrammeImage()) {
                mode = mOrigin;
                zoom = 100;
            } else {
                zoom = 25;
            }
            size = sizeAt(zoom);
            break;
        case rqitIntra: {
            bool tile = fresh && TileCapturedIntraoral;
            // Large size needs the option as well as a link, which may be one the form already has
            // or one the caller announces through linked.
            bool large = (form->HasLinkedForms() || linked) && OpenFMSIntraInLargeSize;
            TRQFormSize image = form->GetImageSize();
            // One side over 1000 is enough: 1001 x 800 is big, 1000 x 1000 is not.
            bool big = image.Width > 1000 || image.Height > 1000;
            zoom = IntraZoom(form->GetZorvSourceId(), form->GetXrayModality(), big, form->GetPixelClass(), tile, large);
            mode = tile ? mTile : mCascade;
            size = sizeAt(zoom);
            break;
        }
        case rqitProjection:
            zoom = ProjectionZoom;
            size = sizeAt(zoom);
            break;
        case rqitReconstruction:
            zoom = ReconstructionZoom;
            size = sizeAt(zoom);
            break;
        default:
            zoom = 100;
            size = sizeAt(zoom);
            break;
        }
        FitToClient(size, true);
        break;
    case rqfkImageStack:
        if (OpenPanMaximized) {
            mode = mOrigin;
            zoom = 100;
            size = ScaleToFill(sizeAt(zoom));
        } else {
            zoom = PanoramaZoom;
            size = sizeAt(zoom);
        }
        FitToClient(size, true);
        break;
    case rqfkFMS:
        mode = mOrigin;
        // A full-mouth series takes the whole client area and is left out of the zoom and
        // minimum-size step below.
        size = {Area ? Area->GetClientWidth() : 0, Area ? Area->GetClientHeight() : 0};
        break;
    case rqfkProjSeries:
        zoom = ProjectionZoom;
        size = sizeAt(zoom, ShownViewMode(form, ProjSeriesViewMode), ShownMatrixSize(form, ProjSeriesMatrixSize));
        FitToClient(size, true);
        break;
    case rqfkRecoSeries:
        zoom = ReconstructionZoom;
        size = sizeAt(zoom, ShownViewMode(form, RecoSeriesViewMode), ShownMatrixSize(form, RecoSeriesMatrixSize));
        FitToClient(size, true);
        break;
    default:
        // Children that are not image forms get a fixed size, cut per side to the area: in 600 x
        // 400 it becomes 600 x 400.
        size = {640, 480};
        FitToClient(size, false);
        break;
    }
    if (kind != rqfkFMS && kind != rqfkNone) {
        form->SetZoom(zoom);
        // A small image at a small zoom still gets a window the form can
        // work in (its minimum size), as far as the area holds it.
        TRQFormSize minimum = form->GetMinimumOuterSize();
        int cw = Area ? Area->GetClientWidth() : 0;
        int ch = Area ? Area->GetClientHeight() : 0;
        if (size.X < minimum.Width) {
            // With a minimum of 300, a width of 120 grows to 300 in a client area 1000 wide, but
            // only to 200 in one 200 wide. Without a known client width the full minimum applies.
            size.X = cw > 0 ? std::min(minimum.Width, cw) : minimum.Width;
        }
        if (size.Y < minimum.Height) {
            size.Y = ch > 0 ? std::min(minimum.Height, ch) : minimum.Height;
        }
    }
    int cw = Area ? Area->GetClientWidth() : 0;
    int ch = Area ? Area->GetClientHeight() : 0;
    TRQPoint pos;
    if (mode == mCascade) {
        // The group follows the image type, not the form kind, so a series form and a single image
        // of the same type step through one cascade.
        PlacementGroup group = GroupOfType(type);
        pos = CascadePosition[group];
        // A form that would touch or cross the right or bottom edge restarts the cascade at the
        // corner: a start at 400 with width 700 reaches 1100 in a client area of 1000, so it goes
        // to 0, 0.
        if (pos.X + size.X >= cw || pos.Y + size.Y >= ch) {
            pos = {0, 0};
        }
        // Positions read from the settings can be negative; this keeps the form's top left corner
        // inside the area.
        pos.X = std::max(pos.X, 0);
        pos.Y = std::max(pos.Y, 0);
        int caption = Metrics ? Metrics->CaptionHeight() : 0;
        int fw = Metrics ? Metrics->FrameWidth() : 0;
        int fh = Metrics ? Metrics->FrameHeight() : 0;
        // The next form of the group moves by one caption plus frame, which leaves this caption
        // visible. With a caption of 22 and frames of 4, a form at 0, 0 puts the next at 26, 26.
        // Without Metrics the step is zero.
        CascadePosition[group] = {pos.X + caption + fw, pos.Y + caption + fh};
    } else if (mode == mTile) {
        // Tiles run left to right, then down. In a client area 1000 wide, forms of 400 x 300 go to
        // 0, 0 and 400, 0; the third would reach 1200 and wraps to 0, 300, leaving the cursor at
        // 400, 300.
        pos = TileCursor;
        // The row is as high as its tallest form, so a wrap clears all of them. The new form is
        // counted before it is known whether it stays in this row.
        TileRowHeight = std::max(TileRowHeight, size.Y);
        TileCursor = {pos.X + size.X, pos.Y};
        if (pos.X + size.X >= cw) {
            pos = {0, pos.Y + TileRowHeight};
            TileRowHeight = size.Y;
            TileCursor = {size.X, pos.Y};
        }
        // Tested after the wrap, since only then is the final row known. When the rows run out,
        // tiling starts again at the top left, over earlier tiles.
        if (pos.Y + size.Y >= ch) {
            pos = {0, 0};
            TileRowHeight = size.Y;
            TileCursor = {size.X, 0};
        }
    }
    form->SetBounds(pos.X, pos.Y, size.X, size.Y);
}

// Without an OnError handler the report is dropped; callers signal the failure through their
// return value as well.
void TRQFormManager::ReportError(const std::string& function, const std::string& message, const std::string& details)
{
    TRQError error(message, 2, "TRQFormManager", function, details, false);
    if (OnError) {
        OnError(error);
    }
}

// Returns the shown form, or null on failure. readOnly tells the caller how the series was opened.
// From the lock onwards, a failure caught below closes the form and gives the lock back.
IRQDocumentForm* TRQFormManager::CreateOpenedSeriesForm(TRQFormKind kind, const CSafePtr<CImageSeries>& series,
                                                        bool& readOnly)
{
    // Set before the first exit, so the caller has a defined value even when null is returned.
    readOnly = false;
    if (!Factory || !series.Get()) {
        ReportError("CreateOpenedSeriesForm", "Document forms are not available.", "");
        return nullptr;
    }
    // A stored image or series opens only within its study.
    const bool ofStudy =
        kind == rqfkImage || kind == rqfkImageStack || kind == rqfkProjSeries || kind == rqfkRecoSeries;
    // The full-mouth-series kind is exempt from this check.
    if (ofStudy && !GetStudyOfSeries(series).Get()) {
        const bool image = kind == rqfkImage || kind == rqfkImageStack;
        const char* function = kind == rqfkImage          ? "CreateOpenedImageForm"
                               : kind == rqfkImageStack   ? "CreateOpenedImageStackForm"
                               : kind == rqfkProjSeries   ? "CreateOpenedProjSeriesForm"
                                                          : "CreateOpenedRecoSeriesForm";
        ReportError(function,
                    image ? "Image cannot be opened. Study could not be found."
                          : "Series cannot be opened. Study could not be found.",
                    "");
        return nullptr;
    }
    CSafePtr<CXmlTreeNode>& info = series->GetInfo();
    // A stored series of an image group opens as a stack only when no stack
    // shows the group yet; beside a group form in another view mode it
    // opens in the normal mode.
    int viewMode = StackImageViewMode;
    // This exit gives null without an error report. It comes before the lock is taken, so there is
    // nothing to give back.
    if (kind == rqfkImageStack && GroupStep(series, false, CSafePtr<CStudy>(), viewMode) != gsNewForm) {
        return nullptr;
    }
    bool fromServer = false;
    if (kind == rqfkRecoSeries) {
        if (OnAcknowledgeRecoSeries) {
            OnAcknowledgeRecoSeries(series);
        }
        std::string saver, version;
        GetSeriesLastSaver(info, saver, version);
        // Stays false for kinds other than rqfkRecoSeries, so only reconstruction series can get
        // the automatic operations further down.
        fromServer = saver == "ZuzaZerazu";
    }
    // Only a series of the database is locked there; a captured or imported
    // series keeps its read-only flag as it is.
    bool locked = false;
    // The lock result becomes the read-only flag: no lock means read-only. Since locked starts as
    // false, a database series with no OnLockSeries handler also opens read-only.
    if (GetSeriesReceivedFrom(info) == rqcsDatabase) {
        if (OnLockSeries) {
            OnLockSeries(locked, series);
        }
        SetSeriesReadOnly(info, !locked);
    }
    readOnly = IsSeriesReadOnly(info);
    IRQDocumentForm* form = nullptr;
    try {
        form = Factory->CreateForm(kind);
        if (!form) {
            throw std::runtime_error("The form could not be created.");
        }
        BindFormEvents(form);
        // Options go in before LoadSeries, so the form already has its units, colours and titles
        // when the images arrive.
        InitializeFormOptions(form);
        if (OnFormCreated) {
            OnFormCreated(form);
        }
        if (kind == rqfkImageStack) {
            form->Perform("SetViewMode", viewMode);
        }
        // A warning about the file (a damaged one) comes once the window has
        // its place and size.
        form->Perform("HoldDamageReports", 1);
        if (!form->LoadSeries(series, readOnly)) {
            throw std::runtime_error("The series could not be loaded.");
        }
        // Placing comes after loading, because the size is worked out from image type, image size
        // and zoom.
        PlaceForm(form, false);
        Factory->ShowForm(form);
        if (kind != rqfkFMS && OnGetActiveTool) {
            form->Perform("SetActiveTool", OnGetActiveTool());
        }
        // Must follow HoldDamageReports 1 above once the form is shown, otherwise its damage
        // warnings would stay held.
        form->Perform("HoldDamageReports", 0);
        if (fromServer) {
            form->Perform("ApplyAutoOperations", 0);
        }
        if (readOnly && OnNotice) {
            bool seriesForm = kind == rqfkProjSeries || kind == rqfkRecoSeries;
            OnNotice(seriesForm ? "Series has been locked and will be opened in read-only mode."
                                : "Image has been locked and will be opened in read-only mode.");
        }
        return form;
    } catch (const std::exception& e) {
        // The form is still null if CreateForm itself failed, so there may be nothing to close.
        if (form) {
            form->CloseForm();
        }
        // The lock taken for this form is given back.
        if (locked && OnUnlockSeries) {
            OnUnlockSeries(series);
        }
        ReportError("CreateOpenedSeriesForm", e.what(), "");
        return nullptr;
    }
}

// Order of preference: the caller's template, the form's default, then the first entry that is not
// null. The first two count only if they are in the list. The result is empty when the list holds
// no usable entry.
CSafePtr<CFMSTemplate> TRQFormManager::ChooseStartingTemplate(const std::vector<CSafePtr<CFMSTemplate>>& list,
                                                              const CSafePtr<CFMSTemplate>& callerTemplate,
                                                              const CSafePtr<CFMSTemplate>& formDefault)
{
    auto inList = [&list](const CSafePtr<CFMSTemplate>& wanted) {
        // Templates match by object identity, so an equal copy does not count. The null test keeps
        // an empty wish from matching an empty entry in the list.
        return wanted.Get() && std::any_of(list.begin(), list.end(), [&wanted](const CSafePtr<CFMSTemplate>& entry) {
                   return entry.Get() == wanted.Get();
               });
    };
    if (inList(callerTemplate)) {
        return callerTemplate;
    }
    if (inList(formDefault)) {
        return formDefault;
    }
    for (const CSafePtr<CFMSTemplate>& entry : list) {
        if (entry.Get()) {
            return entry;
        }
    }
    return CSafePtr<CFMSTemplate>();
}

// Returns null without an error report if there is no factory, no form or no usable template, or
// if the form refuses the template.
IRQDocumentForm* TRQFormManager::CreateFMSFormFromTemplate(const CSafePtr<CFMSTemplate>& callerTemplate,
                                                           const CSafePtr<CStudy>& study,
                                                           const CSafePtr<CPatient>& patient)
{
    if (!Factory) {
        return nullptr;
    }
    IRQDocumentForm* form = Factory->CreateForm(rqfkFMS);
    if (!form) {
        return nullptr;
    }
    // The calls that follow can free the form, so the failure path asks this guard before closing
    // it.
    TRQGuardedPtr<IRQDocumentForm> guarded(form);
    BindFormEvents(form);
    InitializeFormOptions(form);
    if (OnFormCreated) {
        OnFormCreated(form);
    }
    std::vector<CSafePtr<CFMSTemplate>> templates;
    if (OnGetTemplateList) {
        OnGetTemplateList(templates);
    }
    form->SetTemplateSettingsPath(TemplateSettingsPath);
    form->SetTemplateList(templates);
    // Without an OnGetTemplateList handler the list is empty, the choice comes back empty, and the
    // new form is closed again below.
    CSafePtr<CFMSTemplate> start = ChooseStartingTemplate(templates, callerTemplate, form->GetDefaultTemplate());
    if (!start.Get() || !form->InitializeFromTemplate(start, study, patient)) {
        if (IRQDocumentForm* made = guarded.Get()) {
            // The form has not been shown or filled yet, so it is closed without a save query.
            made->CloseFormWithoutQuery();
        }
        return nullptr;
    }
    PlaceForm(form, false);
    Factory->ShowForm(form);
    return form;
}
