/*
 * Exercises TRQFormManager against fakes: CFakeArea holds the open forms and the space they are
 * placed in, CFakeForm logs the calls it receives, and a map serves as the settings store. A
 * typical test lists forms from its own stack in area.Forms, calls the manager, then reads back
 * logs, bounds, zoom and closed flags. The manager carries state between calls, such as cascade
 * positions and the tiling row, so a new fixture is used wherever a case must start from the
 * defaults. Zoom choice, owner lookup and template choice are static functions and are called
 * without a manager.
 */
#include "shell/RQFormManager.h"

#include "database/FMSeries.h"
#include "shell/RQState.h"

#include "ShellFakes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// A saver over a map of "section|key" values.
class CMapSaver : public TRQCustomSettingSaver {
public:
    // The default is written to value on a miss as well, while the result tells whether the key
    // was stored. LoadSettings can thus carry on with usable values and still report that
    // something was missing.
    bool ReadString(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) override
    {
        auto it = Values.find(section + "|" + key);
        value = it == Values.end() ? defaultValue : it->second;
        return it != Values.end();
    }
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override
    {
        Values[section + "|" + key] = value;
        return true;
    }
    // Keyed by section and key joined with a bar, for example
    // "Settings\FormManager\panorama|zoom". Public so that a test can fill it directly.
    std::map<std::string, std::string> Values;
};

struct FormManagerFixture {
    CFakeArea area;
    CFakeMetrics metrics;
    // Declared last because it is built from the addresses of area and metrics; members are
    // destroyed in reverse order, so both also outlive it. The null argument is the form factory,
    // which is not needed where ready-made forms are placed or queried.
    TRQFormManager manager{&area, nullptr, &metrics};
};

}  // namespace

TEST(FormManager, LoadSettingsNeedsAPathAndReportsMissingValues)
{
    FormManagerFixture f;
    // With neither a saver nor a path set, loading fails and the zoom stays at its default of 25.
    EXPECT_FALSE(f.manager.LoadSettings());
    EXPECT_EQ(f.manager.PanoramaZoom, 25);
    // The raw pointer is kept so that more values can be added after the manager has been given
    // the saver. It may be used only while the manager still holds that saver.
    auto* saver = new CMapSaver();
    saver->Values["Settings\\FormManager\\panorama|zoom"] = "40";
    f.manager.SetSettingSaver(TRQSettingSaverPtr(saver));
    f.manager.SettingsPath = "Settings\\FormManager";
    // One missing value is enough for false, yet the value that was found is applied: the panorama
    // zoom becomes 40 while the other two stay at 33 and 100.
    EXPECT_FALSE(f.manager.LoadSettings());
    EXPECT_EQ(f.manager.PanoramaZoom, 40);
    EXPECT_EQ(f.manager.ProjectionZoom, 33);
    EXPECT_EQ(f.manager.ReconstructionZoom, 100);
    // Three values for each of three groups complete the set, so the next load returns true. The
    // general group is not among them and keeps its position of 0, 0.
    for (const char* group : {"panorama", "projection", "reconstruction"}) {
        std::string section = std::string("Settings\\FormManager\\") + group;
        saver->Values[section + "|cascade_position_x"] = "7";
        saver->Values[section + "|cascade_position_y"] = "9";
        saver->Values[section + "|zoom"] = "50";
    }
    EXPECT_TRUE(f.manager.LoadSettings());
    EXPECT_EQ(f.manager.CascadePosition[TRQFormManager::pgProjection], (TRQPoint{7, 9}));
    EXPECT_EQ(f.manager.CascadePosition[TRQFormManager::pgGeneral], (TRQPoint{0, 0}));
}

TEST(FormManager, OptionsReachEveryFormOnlyWhenChanged)
{
    FormManagerFixture f;
    CFakeForm a, b(rqfkFMS);
    f.area.Forms = {&a, &b};
    // Sets the value the option already has, so nothing is sent to the forms.
    f.manager.SetShowSlotTitle(false);
    EXPECT_TRUE(a.Log.empty());
    f.manager.SetShowSlotTitle(true);
    // Changing a single option sends the whole set again, six entries in a fixed order, and not
    // just the slot title.
    EXPECT_EQ(a.Log, (std::vector<std::string>{"unit", "teeth", "bypass", "slot", "brightness", "sensor:Zenta"}));
    EXPECT_EQ(b.Log.size(), 6u);
}

TEST(FormManager, EveryFormOfTheAreaGetsTheActiveTool)
{
    FormManagerFixture f;
    f.manager.SetActiveToolOfForms(rqatCB);  // no forms: nothing to tell
    CFakeForm a, b(rqfkImageStack);
    f.area.Forms = {&a, &b};
    f.manager.SetActiveToolOfForms(rqatCB);
    EXPECT_EQ(a.Log, (std::vector<std::string>{"SetActiveTool(6)"}));
    EXPECT_EQ(b.Log, (std::vector<std::string>{"SetActiveTool(6)"}));
}

TEST(FormManager, QueriesCompareGuidsWithoutLetterCase)
{
    FormManagerFixture f;
    CFakeForm image, fms(rqfkFMS), other(rqfkNone);
    image.Patient = "ab-cd";
    image.Items = {"series-1"};
    fms.Items = {"series-2"};
    fms.Fms = "fms-9";
    f.area.Forms = {&other, &image, &fms};
    // The form of kind rqfkNone is left out of the count; the full-mouth series is included.
    EXPECT_EQ(f.manager.GetImageFormCount(), 2);
    EXPECT_TRUE(f.manager.IsPatientOpen("AB-CD"));
    // This query does look inside a full-mouth series, unlike FindFormOf below, which passes over
    // it for the same item.
    EXPECT_TRUE(f.manager.IsItemOpen("SERIES-2"));
    IRQDocumentForm* found = nullptr;
    EXPECT_FALSE(f.manager.FindFormOf("series-2", found));  // never a full-mouth series
    EXPECT_TRUE(f.manager.FindFormOf("Series-1", found));
    EXPECT_EQ(found, &image);
    EXPECT_TRUE(f.manager.FindFMSForm("FMS-9", found));
    EXPECT_TRUE(f.manager.ActivateFormOf("series-1", found));
    // Only ActivateFormOf restores a form. The lookups before it found forms too but left no entry
    // here.
    EXPECT_EQ(f.area.Restored, std::vector<CFakeForm*>{&image});
    f.area.Active = &other;
    // An active form that is not an image form counts as no active image form.
    EXPECT_EQ(f.manager.GetActiveImageForm(), nullptr);
    EXPECT_EQ(TRQFormManager::GetFormKind(nullptr), 0);
    f.area.Active = &image;
    f.manager.ForwardToActiveForm(-2);
    EXPECT_EQ(image.Wheel, std::vector<int>{-2});
}

TEST(FormManager, CloseFormsClosesFullMouthSeriesLastAndStopsOnCancel)
{
    FormManagerFixture f;
    CFakeForm fms(rqfkFMS), one, two(rqfkImageStack), linked;
    linked.Linked = true;
    linked.SaveAnswer = false;  // never asked
    f.area.Forms = {&fms, &one, &linked, &two};
    std::vector<CFakeForm*> order;
    for (CFakeForm* form : f.area.Forms) {
        // Records the real closing sequence, which the Closed flags alone could not show.
        form->OnClosed = [&](CFakeForm* closed) { order.push_back(closed); };
    }
    EXPECT_TRUE(f.manager.CloseForms(""));
    // The series stands first in the area but closes last; the other three keep their area order.
    EXPECT_EQ(order, (std::vector<CFakeForm*>{&one, &linked, &two, &fms}));
    EXPECT_TRUE(linked.Log.empty());
    EXPECT_TRUE(f.manager.CloseForms(""));  // nothing left

    FormManagerFixture g;
    CFakeForm first, refusing, last;
    refusing.SaveAnswer = false;
    first.Patient = refusing.Patient = last.Patient = "p";
    g.area.Forms = {&first, &refusing, &last};
    // The patient matches despite the letter case. The first form is already closed when the
    // second refuses, and it stays closed; the third is not reached.
    EXPECT_FALSE(g.manager.CloseForms("P"));
    EXPECT_TRUE(first.Closed);
    EXPECT_FALSE(refusing.Closed);
    EXPECT_FALSE(last.Closed);
}

TEST(FormManager, CascadePlacementStepsAndWraps)
{
    FormManagerFixture f;
    CFakeForm pan;
    pan.ImageWidth = 2000;
    pan.ImageHeight = 1000;
    f.manager.PlaceForm(&pan, false);
    EXPECT_EQ(pan.Zoom, 25);
    // 25 % of 2000 by 1000 is 500 by 250. The last two numbers of a Rect are width and height, not
    // right and bottom.
    EXPECT_EQ(pan.Bounds, (CFakeForm::Rect{0, 0, 500, 250}));
    CFakeForm second;
    second.ImageWidth = 2000;
    second.ImageHeight = 1000;
    f.manager.PlaceForm(&second, false);
    // Each placement moves the next one of the group by 23 in both directions.
    EXPECT_EQ(second.Bounds, (CFakeForm::Rect{23, 23, 500, 250}));
    // Reaching the edge exactly starts over at the origin.
    f.manager.CascadePosition[TRQFormManager::pgPanorama] = {500, 0};
    CFakeForm third;
    third.ImageWidth = 2000;
    third.ImageHeight = 1000;
    // The area is 1000 wide, so a form 500 wide placed at 500 would end exactly on its edge. That
    // already counts as not fitting.
    f.manager.PlaceForm(&third, false);
    EXPECT_EQ(third.Bounds, (CFakeForm::Rect{0, 0, 500, 250}));
}

TEST(FormManager, PlacementByKind)
{
    struct Row {
        const char* name;
        TRQFormKind kind;
        TRQImageType type;
        int width, height;
        bool panMaximized;
        CFakeForm::Rect bounds;
        double zoom;
    };
    // Fitting uses the smaller of the two ratios in an area of 1000 by 700. For 500 by 200 these
    // are 2 and 3.5, giving 1000 by 400; for 4000 by 1400 they are 0.25 and 0.5, giving 1000 by
    // 350. The zoom stays at 100 in these rows although the bounds were scaled. The last row keeps
    // an empty image from being divided by its zero size.
    const Row rows[] = {
        {"pan maximized grows", rqfkImage, rqitPanorama, 500, 200, true, {0, 0, 1000, 400}, 100},
        {"pan maximized shrinks", rqfkImage, rqitPanorama, 4000, 1400, true, {0, 0, 1000, 350}, 100},
        {"photo at 100 fitted", rqfkImage, rqitPhoto, 3000, 1000, false, {0, 0, 1000, 333}, 100},
        {"ceph at 25", rqfkImage, rqitCephalo, 1600, 1200, false, {0, 0, 400, 300}, 25},
        {"stack maximized", rqfkImageStack, rqitIntra, 500, 700, true, {0, 0, 500, 700}, 100},
        {"fms covers the area", rqfkFMS, rqitIntra, 10, 10, false, {0, 0, 1000, 700}, 0},
        {"other class", rqfkNone, rqitPhoto, 0, 0, false, {0, 0, 640, 480}, 0},
        {"no image keeps 0 x 0", rqfkImage, rqitPanorama, 0, 0, true, {0, 0, 0, 0}, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new manager for each row, since a shared one would shift later forms by the cascade
        // step.
        FormManagerFixture f;
        f.manager.OpenPanMaximized = row.panMaximized;
        CFakeForm form(row.kind, row.type);
        form.ImageWidth = row.width;
        form.ImageHeight = row.height;
        f.manager.PlaceForm(&form, false);
        EXPECT_EQ(form.Bounds, row.bounds);
        EXPECT_EQ(form.Zoom, row.zoom);
    }
    // Another class is clamped side by side.
    FormManagerFixture small;
    small.area.Width = 600;
    small.area.Height = 300;
    CFakeForm other(rqfkNone);
    // 640 by 480 is cut to 600 by 300, each side on its own. Keeping the proportions would have
    // given 400 by 300.
    small.manager.PlaceForm(&other, false);
    EXPECT_EQ(other.Bounds, (CFakeForm::Rect{0, 0, 600, 300}));
}

TEST(FormManager, IntraoralZoomTable)
{
    struct Row {
        int sensor, model;
        bool big;
        int pixel;
        // Expected zoom when tiling, when large without tiling, and with neither.
        int tile, large, normal;
    };
    // Model 49 shows the effect of big: 15, 38 and 31 with it, 30, 75 and 62 without. The last row
    // has no sensor or model and gets the same 30, 75 and 60 as sensor 18 and model 9.
    const Row rows[] = {
        {11, 0, false, 0, 15, 38, 30}, {16, 0, true, 0, 15, 38, 30},  {18, 0, false, 0, 30, 75, 60},
        {0, 49, true, 0, 15, 38, 31},  {0, 49, false, 0, 30, 75, 62}, {0, 12, false, 1, 28, 37, 28},
        {0, 13, false, 2, 56, 74, 56}, {0, 9, false, 0, 30, 75, 60},  {0, 0, false, 0, 30, 75, 60},
    };
    for (const Row& r : rows) {
        // Both flags are set here, and the tile value must win over the large one.
        EXPECT_EQ(TRQFormManager::IntraZoom(r.sensor, r.model, r.big, r.pixel, true, true), r.tile);
        EXPECT_EQ(TRQFormManager::IntraZoom(r.sensor, r.model, r.big, r.pixel, false, true), r.large);
        EXPECT_EQ(TRQFormManager::IntraZoom(r.sensor, r.model, r.big, r.pixel, false, false), r.normal);
    }
}

TEST(FormManager, FreshIntraoralImagesTileInRows)
{
    FormManagerFixture f;
    f.area.Width = 700;
    f.area.Height = 500;
    f.manager.TileCapturedIntraoral = true;
    std::vector<std::unique_ptr<CFakeForm>> forms;
    for (int i = 0; i < 4; ++i) {
        forms.push_back(std::make_unique<CFakeForm>(rqfkImage, rqitIntra));
    }
    std::vector<int> heights = {300, 400, 200, 200};
    for (std::size_t i = 0; i < forms.size(); ++i) {
        forms[i]->Source = 2;         // a capture device
        forms[i]->ImageWidth = 1000;  // 300 wide at 30 %
        // Integer division gives 1000, 1333, 666 and 666. At 30 % the last is 199.8, so the
        // expected height of 200 below relies on rounding rather than truncation.
        forms[i]->ImageHeight = heights[i] * 10 / 3;
        // The calls must run in this order on one manager, as each form is placed after the one
        // before. The third would span 600 to 900 in a width of 700; a row starting at 400 would
        // end at 600 in a height of 500.
        f.manager.PlaceForm(forms[i].get(), false);
        EXPECT_EQ(forms[i]->Zoom, 30);
    }
    EXPECT_EQ(forms[0]->Bounds.Left, 0);
    EXPECT_EQ(forms[1]->Bounds.Left, 300);
    // The third would pass the right edge: a new row below the tallest (400);
    // it would pass the bottom, so the tiling starts over.
    EXPECT_EQ(forms[2]->Bounds, (CFakeForm::Rect{0, 0, 300, 200}));
    EXPECT_EQ(forms[3]->Bounds.Left, 300);
    EXPECT_EQ(forms[3]->Bounds.Top, 0);
}

TEST(FormManager, CloseStudyFormsClosesSingleImagesAndReleasesTheStudyFromFullMouthSeries)
{
    FormManagerFixture f;
    CFakeForm image, otherStudy, stack(rqfkImageStack), ownFms(rqfkFMS), foreignFms(rqfkFMS);
    image.Study = stack.Study = ownFms.Study = "study-1";
    otherStudy.Study = "study-2";
    foreignFms.Study = "study-3";
    f.area.Forms = {&ownFms, &image, &otherStudy, &stack, &foreignFms};
    // The study matches without regard to letter case, but the forms receive the text as the
    // caller wrote it, as the release entries below show.
    EXPECT_TRUE(f.manager.CloseStudyForms("STUDY-1"));
    EXPECT_TRUE(image.Closed);
    EXPECT_FALSE(otherStudy.Closed);
    EXPECT_FALSE(stack.Closed);  // stacks, projections and reconstructions stay open
    EXPECT_TRUE(ownFms.Closed);
    EXPECT_FALSE(foreignFms.Closed);
    // Every full-mouth series is asked to release the study, even one belonging to another study,
    // which then stays open. The study's own series is released first and closed afterwards.
    EXPECT_EQ(foreignFms.Log, std::vector<std::string>{"release:STUDY-1"});
    EXPECT_EQ(ownFms.Log, (std::vector<std::string>{"release:STUDY-1", "close-without-query"}));
    EXPECT_TRUE(image.Log == std::vector<std::string>{"close-without-query"});  // no save question

    // A refusing form makes the answer false, but the walk goes on.
    FormManagerFixture g;
    CFakeForm refusing, later, fms(rqfkFMS), fms2(rqfkFMS);
    refusing.Study = later.Study = "s";
    // An image that will not close and a series that will not release are both set up. Unlike
    // CloseForms, neither stops the walk: later is still closed and fms2 is still asked.
    refusing.CloseAnswer = false;
    fms.ReleaseAnswer = false;
    g.area.Forms = {&refusing, &later, &fms, &fms2};
    EXPECT_FALSE(g.manager.CloseStudyForms("s"));
    EXPECT_FALSE(refusing.Closed);
    EXPECT_TRUE(later.Closed);
    EXPECT_EQ(fms2.Log, std::vector<std::string>{"release:s"});

    FormManagerFixture empty;
    EXPECT_TRUE(empty.manager.CloseStudyForms("s"));
}

TEST(FormManager, ActivateFormOfFallsBackToTheFullMouthSeriesOpeningTheItem)
{
    FormManagerFixture f;
    CFakeForm fms(rqfkFMS), opened, other;
    fms.Items = {"series-7"};
    // The form this fake hands back when asked to open its item.
    fms.ItemForm = &opened;
    f.area.Forms = {&other, &fms};
    IRQDocumentForm* found = nullptr;
    EXPECT_TRUE(f.manager.ActivateFormOf("series-7", found));
    EXPECT_EQ(found, &opened);
    EXPECT_TRUE(f.area.Activated.empty());  // the opened form is not activated by the manager
    // The request to open the item reaches this form too, although it does not hold the item.
    EXPECT_EQ(other.Log, std::vector<std::string>{"open-item:series-7"});
    fms.ItemForm = nullptr;
    EXPECT_FALSE(f.manager.ActivateFormOf("series-7", found));
    // A failed call clears the result, so the form found by the previous call does not linger in
    // it.
    EXPECT_EQ(found, nullptr);
}

TEST(FormManager, ActivateFMSFormActivatesAndRestoresTheSeriesForm)
{
    FormManagerFixture f;
    CFakeForm image, fms(rqfkFMS);
    image.Fms = "fms-1";  // only full-mouth-series forms count
    fms.Fms = "fms-1";
    f.area.Forms = {&image, &fms};
    // The image form comes first and carries the same identifier, so a search that ignored the
    // kind would pick it.
    EXPECT_TRUE(f.manager.ActivateFMSForm("FMS-1"));
    EXPECT_EQ(f.area.Activated, std::vector<CFakeForm*>{&fms});
    EXPECT_EQ(f.area.Restored, std::vector<CFakeForm*>{&fms});
    EXPECT_FALSE(f.manager.ActivateFMSForm("fms-2"));
    EXPECT_EQ(f.area.Activated.size(), 1u);
}

namespace {

// A link in an owner chain. A non-null Form marks the component as a document form, where the
// search can end.
struct CFakeComponent : IRQOwnedComponent {
    const IRQOwnedComponent* Owner = nullptr;
    IRQDocumentForm* Form = nullptr;
    const IRQOwnedComponent* GetOwner() const override { return Owner; }
    IRQDocumentForm* AsDocumentForm() const override { return Form; }
};

}  // namespace

TEST(FormManager, FindOwnerImageFormFollowsTheOwnerChain)
{
    CFakeForm form, notImage(rqfkNone);
    CFakeComponent formComponent, panel, control, plainOwner, lonely;
    formComponent.Form = &form;
    panel.Owner = &formComponent;
    control.Owner = &panel;
    // The walk goes from control to panel to formComponent, two owners up.
    EXPECT_EQ(TRQFormManager::FindOwnerImageForm(&control), &form);
    EXPECT_EQ(TRQFormManager::FindOwnerImageForm(&formComponent), &form);  // a form is its own owner form
    plainOwner.Form = &notImage;
    lonely.Owner = &plainOwner;
    // The chain does lead to a form, but one of kind rqfkNone, which is not accepted as an image
    // form.
    EXPECT_EQ(TRQFormManager::FindOwnerImageForm(&lonely), nullptr);
    EXPECT_EQ(TRQFormManager::FindOwnerImageForm(nullptr), nullptr);
}

TEST(FormManager, StartingTemplateOfAFullMouthSeries)
{
    // Four separate objects, compared by address below, so a different template with equal content
    // would not pass.
    CSafePtr<CFMSTemplate> a(new CFMSTemplate()), b(new CFMSTemplate()), c(new CFMSTemplate()),
        outside(new CFMSTemplate());
    const std::vector<CSafePtr<CFMSTemplate>> list = {a, b, c};
    const CSafePtr<CFMSTemplate> none;
    struct Row {
        const char* name;
        CSafePtr<CFMSTemplate> caller, formDefault, expected;
    };
    const Row rows[] = {
        {"the caller's, when listed", c, b, c},
        {"the form's default, when the caller's is not listed", outside, b, b},
        {"the form's default without a caller", none, b, b},
        {"else the first", none, none, a},
        {"a default outside the list is not taken", outside, outside, a},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TRQFormManager::ChooseStartingTemplate(list, row.caller, row.formDefault).Get(), row.expected.Get());
    }
    // An empty list gives null even though both the caller and the form name a template.
    EXPECT_EQ(TRQFormManager::ChooseStartingTemplate({}, a, a).Get(), nullptr);
    // A null entry in the list is skipped, so "the first" means the first real template.
    EXPECT_EQ(TRQFormManager::ChooseStartingTemplate({none, b}, none, none).Get(), b.Get());
}

namespace {

class CFakeFmsForm : public CFakeForm {
public:
    CFakeFmsForm() : CFakeForm(rqfkFMS) {}
    void SetTemplateList(const std::vector<CSafePtr<CFMSTemplate>>& templates) override { Templates = templates; }
    CSafePtr<CFMSTemplate> GetDefaultTemplate() const override { return Default; }
    bool InitializeFromTemplate(const CSafePtr<CFMSTemplate>& start, const CSafePtr<CStudy>&,
                                const CSafePtr<CPatient>&) override
    {
        Started = start;
        return true;
    }
    std::vector<CSafePtr<CFMSTemplate>> Templates;
    CSafePtr<CFMSTemplate> Default, Started;
};

// Hands out the same member form on every call, so the factory owns it and must outlive its use by
// the manager.
struct CFmsFactory : IRQDocumentFormFactory {
    IRQDocumentForm* CreateForm(TRQFormKind kind) override
    {
        Kinds.push_back(kind);
        // Copied at creation, so a test must set the factory's Default before it asks the manager
        // for a form.
        Form.Default = Default;
        return &Form;
    }
    void ShowForm(IRQDocumentForm*) override { ++Shown; }
    CFakeFmsForm Form;
    CSafePtr<CFMSTemplate> Default;
    std::vector<TRQFormKind> Kinds;
    int Shown = 0;
};

}  // namespace

TEST(FormManager, FullMouthSeriesFromATemplateNeedsOfferedTemplates)
{
    CFakeArea area;
    CFmsFactory factory;
    TRQFormManager manager(&area, &factory, nullptr);
    CSafePtr<CFMSTemplate> first(new CFMSTemplate()), second(new CFMSTemplate()), caller(new CFMSTemplate());

    // Nothing offers templates (no intraoral capture dialog): the form is made and closed again.
    EXPECT_EQ(manager.CreateFMSFormFromTemplate(caller, CSafePtr<CStudy>(), CSafePtr<CPatient>()), nullptr);
    EXPECT_EQ(factory.Kinds, std::vector<TRQFormKind>{rqfkFMS});
    EXPECT_TRUE(factory.Form.Closed);
    EXPECT_EQ(factory.Shown, 0);

    // The factory will return the same form again, so the flag left by the first attempt has to be
    // reset.
    factory.Form.Closed = false;
    factory.Default = second;
    manager.OnGetTemplateList = [&](std::vector<CSafePtr<CFMSTemplate>>& list) { list = {first, second}; };
    EXPECT_EQ(manager.CreateFMSFormFromTemplate(caller, CSafePtr<CStudy>(), CSafePtr<CPatient>()), &factory.Form);
    EXPECT_EQ(factory.Form.Templates.size(), 2u);
    EXPECT_EQ(factory.Form.Started.Get(), second.Get());  // the caller's is not offered: the form's default
    EXPECT_EQ(factory.Shown, 1);
    EXPECT_FALSE(factory.Form.Closed);
}

TEST(FormManager, ChildFormQueries)
{
    FormManagerFixture f;
    CFakeForm image, other(rqfkNone), outside;
    f.area.Forms = {&image, &other};
    EXPECT_TRUE(f.manager.IsChildForm(&other));  // any class
    EXPECT_FALSE(f.manager.IsChildForm(&outside));
    EXPECT_FALSE(f.manager.IsChildForm(nullptr));
    EXPECT_EQ(f.manager.FindChildImageForm(&image), &image);
    EXPECT_EQ(f.manager.FindChildImageForm(&other), nullptr);
    // This is an image form but not in the area; the form before it is in the area but no image
    // form. Both conditions must hold.
    EXPECT_EQ(f.manager.FindChildImageForm(&outside), nullptr);
    EXPECT_FALSE(f.manager.ActivateIfChild(&outside));
    // A form outside the area is refused without the area being told to activate anything.
    EXPECT_TRUE(f.area.Activated.empty());
    EXPECT_TRUE(f.manager.ActivateIfChild(&image));
    EXPECT_EQ(f.area.Activated, std::vector<CFakeForm*>{&image});
}
