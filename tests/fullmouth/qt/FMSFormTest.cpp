// The full-mouth series window without the program around it: its requests
// answered by recording handlers. Opening a stored series, the caption and
// the actions it offers, the editing marks, saving, the close question and
// the picture it prints.

#include "fullmouth/qt/RQFMSForm.h"

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "documents/DocumentMessages.h"
#include "documents/FormActions.h"
#include "image/Guid.h"
#include "image/Image.h"
#include "metadata/TempData.h"
#include "support/database/SampleData.h"
#include "support/qt/QtTestSupport.h"
#include "view/qt/UberImage.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <cstdlib>
#include "settings/IniWrapper.h"
#include <QMouseEvent>

namespace fms_form_test {

namespace {

CSafePtr<CImageSeries> MakeSeries(unsigned seed, const std::string& studyGuid)
{
    CSafePtr<CImage> image(new CImage(120, 90, 12, 2, 1));
    std::vector<std::uint16_t> pixels(120 * 90);
    for (unsigned i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint16_t>((i * seed) % 4096);
    image->WriteFramePixels(0, pixels.data(), pixels.size(), 0);
    image->orientation = 7;
    CSafePtr<CImageSeries> series(new CImageSeries(CGuid()));
    series->AddImage(image);
    series->SetInfoValue("study_guid", studyGuid);
    SetSeriesSaveStatus(series->GetInfo(), rqsvSaved);
    return series;
}

bool Has(const TRQFormActionSet& actions, const char* name) { return actions.test(FormActionCode(name)); }

class FMSForm : public testing::Test {
protected:
    void SetUp() override
    {
        qttest::EnsureQtApplication();
        docmsg::SetMessageFunction([this](const std::string& text, int, int) {
            messages.push_back(text);
            return answer;
        });
        patient = dbsample::MakePatient("Aino", "Virtanen", "P-1", "1983-01-25", "female");
        study = dbsample::MakeStudy(patient, "2024-05-06", "Full-mouth status");
        for (unsigned k = 0; k < 2; ++k) {
            CSafePtr<CImageSeries> s = MakeSeries(k + 3, study->GetGuid().GetString());
            known[s->GetGuid().GetString()] = s;
            guids.push_back(s->GetGuid().GetString());
        }
        fms = CSafePtr<CFMSeries>(new CFMSeries());
        std::string xml = "<full_mouth_series_template><Attribute name=\"slot_count\">3</Attribute>";
        const std::string slotGuids[] = {guids[0], "missing", guids[1]};
        for (int k = 0; k < 3; ++k) {
            xml += "<slot index=\"" + std::to_string(k + 1) + "\"><Attribute name=\"guid\">" + slotGuids[k] +
                   "</Attribute><Attribute name=\"type\">intraoral</Attribute><Attribute name=\"left\">" +
                   std::to_string(-0.9 + 0.6 * k) + "</Attribute><Attribute name=\"width\">0.5</Attribute>"
                   "<Attribute name=\"height\">0.4</Attribute></slot>";
        }
        xml += "</full_mouth_series_template>";
        EXPECT_TRUE(fms->GetXmlPtr()->GetOrAddChild("full_mouth_series_template")->ParseXml(xml, false));
        fms->GetXmlPtr()->SetAttributeChildValue("date", "2024-05-06");
        fms->GetXmlPtr()->SetAttributeChildValue("time", "08:30:00");
    }
    void TearDown() override { docmsg::SetMessageFunction(nullptr); }

    void Bind(TRQFMSForm& form)
    {
        form.OnLoadSeriesByGuid = [this](TRQImageDocument*, const std::string& guid, CSafePtr<CImageSeries>& series,
                                         bool) {
            auto it = known.find(guid);
            if (it == known.end())
                return false;
            series = it->second;
            return true;
        };
        form.OnSaveFullMouthSeries = [this](TRQImageDocument*, const CSafePtr<CFMSeries>&) {
            ++recordSaves;
            return recordAnswer;
        };
        form.OnUpdateSeries = [this](TRQImageDocument*, const CSafePtr<CImageSeries>&) {
            ++seriesSaves;
            return seriesAnswer;
        };
        form.OnIsDatabaseConnected = [this](TRQImageDocument*) { return connected; };
    }

    CSafePtr<CPatient> patient;
    CSafePtr<CStudy> study;
    CSafePtr<CFMSeries> fms;
    std::map<std::string, CSafePtr<CImageSeries>> known;
    std::vector<std::string> guids;
    std::vector<std::string> messages;
    int answer = docmsg::ResultOk;
    int recordSaves = 0;
    int seriesSaves = 0;
    bool recordAnswer = true;
    bool seriesAnswer = true;
    bool connected = true;
};


TEST_F(FMSForm, NewFormHoldsNothing)
{
    TRQFMSForm form;
    EXPECT_EQ(form.GetFMSGuid(), "");
    EXPECT_FALSE(form.IsFormInitialized());
    EXPECT_TRUE(form.GetFormActions().none());
    EXPECT_EQ(form.GetPrintImageCount(), 0);
    EXPECT_FALSE(form.SaveImages(0u));
    EXPECT_EQ(form.GetSeriesXmlWithReferences(), "");
}

TEST_F(FMSForm, OpensAStoredSeriesWithItsSlotImages)
{
    TRQFMSForm form;
    Bind(form);
    form.resize(600, 300);
    ASSERT_TRUE(form.LoadFullMouthSeries(false, fms, study, patient));
    EXPECT_EQ(form.SeriesView()->GetImageCount(), 2);
    EXPECT_EQ(messages, std::vector<std::string>{"Some images could not be opened."});
    EXPECT_EQ(form.GetFMSGuid(), fms->GetGuid().GetString());
    EXPECT_TRUE(form.ShowsItem(guids[1]));
    EXPECT_TRUE(form.ShowsStudy(study->GetGuid().GetString()));
    EXPECT_FALSE(form.ShowsItem("missing"));
    const std::string caption = form.windowTitle().toStdString();
    EXPECT_EQ(caption.rfind("FMS ", 0), 0u) << caption;
    EXPECT_EQ(caption.find("Read only"), std::string::npos);
    const TRQFormActionSet actions = form.GetFormActions();
    EXPECT_TRUE(Has(actions, "ActionExportFMSWindow"));
    EXPECT_TRUE(Has(actions, "ActionCopyToClipboard_View"));
    EXPECT_FALSE(Has(actions, "ActionSaveImage"));  // a loaded series starts saved
    EXPECT_EQ(form.GetSaveStatus(), rqsvSaved);
    // The status bar's zoom of a series window: its slots are fitted, the
    // window counts as 100 %.
    EXPECT_EQ(static_cast<const IRQDocumentForm&>(form).GetZoom(), 100.0);
    // A second load is refused and changes nothing.
    EXPECT_FALSE(form.LoadFullMouthSeries(false, CSafePtr<CFMSeries>(new CFMSeries()), study, patient));
    EXPECT_EQ(form.GetFMSGuid(), fms->GetGuid().GetString());
    form.show();
    QApplication::processEvents();
    qttest::SaveScreenshot(&form, "fullmouth-form");
}

// The slots' files are asked for, in slot order, before the template builds
// its slot widgets, so that the reads run while it does.
TEST_F(FMSForm, AsksForTheSlotFilesBeforeBuildingTheSlots)
{
    TRQFMSForm form;
    Bind(form);
    form.resize(600, 300);
    std::vector<std::vector<std::string>> asked;
    std::vector<bool> slotsBuilt;
    form.OnReadAheadSeries = [&](TRQImageDocument*, const std::vector<std::string>& seriesGuids) {
        asked.push_back(seriesGuids);
        slotsBuilt.push_back(form.SeriesView()->GetSlot(1) != nullptr);
    };
    ASSERT_TRUE(form.LoadFullMouthSeries(false, fms, study, patient));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::vector<std::string>{guids[0], "missing", guids[1]}));
    EXPECT_FALSE(slotsBuilt[0]);
    ASSERT_NE(form.SeriesView()->GetSlot(3), nullptr);
    EXPECT_EQ(form.SeriesView()->GetImageCount(), 2);
}

// A window sized by its owner before the series loads lays its slots out
// and zooms them as they load; one placed at that size only after the load
// (as the program places its windows) zooms them as it paints. Both ask for
// the slot files once, in slot order, and paint alike.
TEST_F(FMSForm, PaintsAlikeWhetherSizedBeforeOrAfterTheLoad)
{
    std::vector<QImage> painted;
    for (bool sizedFirst : {true, false}) {
        SCOPED_TRACE(sizedFirst ? "sized before the load" : "sized after it");
        TRQFMSForm form;
        Bind(form);
        std::vector<std::vector<std::string>> asked;
        form.OnReadAheadSeries = [&](TRQImageDocument*, const std::vector<std::string>& seriesGuids) {
            asked.push_back(seriesGuids);
        };
        if (sizedFirst)
            form.resize(900, 400);
        ASSERT_TRUE(form.LoadFullMouthSeries(false, fms, study, patient));
        if (!sizedFirst)
            form.resize(900, 400);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], (std::vector<std::string>{guids[0], "missing", guids[1]}));
        EXPECT_EQ(form.SeriesView()->GetImageCount(), 2);
        painted.push_back(form.grab().toImage());
    }
    EXPECT_FALSE(painted[0].isNull());
    EXPECT_EQ(painted[0], painted[1]);
}

// The form paints its own background only where no opaque widget inside it
// (the template's background, the slots) paints over: the window drawn so
// is the window drawn with the whole form filled first, as Qt fills a
// window's background, hidden or shown, with the template bar, under a
// style sheet (with the bar, so that some of the form's own background
// shows).
TEST_F(FMSForm, OwnBackgroundLeavesOutOnlyWhatOpaqueWidgetsPaint)
{
    enum class Case { Hidden, TemplateBar, StyleSheet, Shown };
    for (Case which : {Case::Hidden, Case::TemplateBar, Case::StyleSheet, Case::Shown}) {
        SCOPED_TRACE(static_cast<int>(which));
        TRQFMSForm form;
        Bind(form);
        form.resize(900, 400);
        ASSERT_TRUE(form.LoadFullMouthSeries(false, fms, study, patient));
        if (which == Case::TemplateBar || which == Case::StyleSheet)
            form.ShowTemplateBar(true);
        if (which == Case::StyleSheet)
            form.setStyleSheet("TRQFMSForm { background: rgb(20, 160, 40); }");
        if (which == Case::Shown)
            form.show();
        const QImage own = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Not opaque, the form has Qt fill all of it before it paints.
        form.setAttribute(Qt::WA_OpaquePaintEvent, false);
        const QImage filled = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
        form.setAttribute(Qt::WA_OpaquePaintEvent, true);
        ASSERT_FALSE(own.isNull());
        EXPECT_EQ(own, filled);
        // The template's place is left to its own background.
        TRQTemplateSlot* slot = form.SeriesView()->GetSlot(1);
        ASSERT_NE(slot, nullptr);
        ASSERT_NE(slot->parentWidget(), nullptr);
        const QWidget* templ = slot->parentWidget();
        const QRect place(templ->mapTo(&form, QPoint(0, 0)), templ->size());
        ASSERT_FALSE(place.isEmpty());
        EXPECT_FALSE(form.OwnBackgroundRegion().intersects(place));
        if (which == Case::TemplateBar || which == Case::StyleSheet) {
            // The bar is no opaque widget: the form's background shows under it.
            auto* bar = form.findChild<QToolBar*>();
            ASSERT_NE(bar, nullptr);
            const QRect barPlace(bar->mapTo(&form, QPoint(0, 0)), bar->size());
            EXPECT_TRUE(form.OwnBackgroundRegion().intersects(barPlace));
        }
    }
}

TEST_F(FMSForm, ReadOnlySeriesSaysSoAndNeverOffersSave)
{
    TRQFMSForm form;
    Bind(form);
    ASSERT_TRUE(form.LoadFullMouthSeries(true, fms, study, patient));
    EXPECT_NE(form.windowTitle().toStdString().find(" - Read only"), std::string::npos);
    SetSeriesSaveStatus(known[guids[0]]->GetInfo(), rqsvChanged);
    form.UpdateActionStates();
    EXPECT_EQ(form.GetSaveStatus(), rqsvChanged);
    EXPECT_FALSE(Has(form.GetFormActions(), "ActionSaveImage"));
    // Saving a read-only series saves its slot series but never the record.
    EXPECT_TRUE(form.SaveImages(0u));
    EXPECT_EQ(seriesSaves, 1);
    EXPECT_EQ(recordSaves, 0);
}

TEST_F(FMSForm, LoadNeedsAllThreeRecords)
{
    TRQFMSForm form;
    Bind(form);
    EXPECT_FALSE(form.LoadFullMouthSeries(false, fms, CSafePtr<CStudy>(), patient));
    EXPECT_FALSE(form.LoadFullMouthSeries(false, fms, study, CSafePtr<CPatient>()));
    EXPECT_FALSE(form.LoadFullMouthSeries(false, CSafePtr<CFMSeries>(), study, patient));
    EXPECT_FALSE(form.IsFormInitialized());
}

TEST_F(FMSForm, EditingMarksFollowTheOtherWindow)
{
    TRQFMSForm form;
    Bind(form);
    form.resize(700, 400);
    ASSERT_TRUE(form.LoadFullMouthSeries(false, fms, study, patient));
    TRQTemplateSlot* slot = nullptr;
    ASSERT_TRUE(form.SeriesView()->FindSlotOfSeries(guids[0], slot));
    // The red caption's pixels over the slot's picture, as the window draws it.
    const auto redInSlot = [&form, &slot] {
        const QImage shot = form.grab().toImage();
        const QRect place(slot->mapTo(&form, QPoint(0, 0)), slot->size());
        int red = 0;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
            }
        return red;
    };
    EXPECT_EQ(redInSlot(), 0);
    form.MarkSeriesEditing(guids[0]);
    form.MarkSeriesEditing(guids[0]);
    EXPECT_EQ(slot->Dressing()->GetCaption(), "EDITING");
    EXPECT_GT(redInSlot(), 20);
    EXPECT_EQ(form.GetEditingImages().size(), 2);
    form.SeriesClosed(guids[0]);
    EXPECT_EQ(form.GetEditingImages().size(), 1);
    EXPECT_EQ(slot->Dressing()->GetCaption(), "");
    EXPECT_EQ(redInSlot(), 0);
    // Marks are hidden and shown again around every picture.
    form.SetShowEditingMarks(false);
    EXPECT_EQ(slot->Dressing()->GetCaption(), "");
    form.SetShowEditingMarks(true);
    EXPECT_EQ(slot->Dressing()->GetCaption(), "EDITING");
    form.MarkSeriesEditing("not-in-a-slot");
    EXPECT_EQ(form.GetEditingImages().size(), 1);
}

TEST_F(FMSForm, SaveStoresTheRecordOnlyWhenEverySlotSeriesSaved)
{
    TRQFMSForm form;
    Bind(form);
    ASSERT_TRUE(form.LoadFullMouthSeries(false, fms, study, patient));
    // Saved: nothing to do.
    EXPECT_TRUE(form.SaveImages(0u));
    EXPECT_EQ(recordSaves + seriesSaves, 0);

    // A slot image is modified (its view reports it): the series and the
    // window count as changed.
    CSafePtr<CImageSeries> shown;
    TRQUberImage* view = nullptr;
    ASSERT_TRUE(form.SeriesView()->FindSeries(guids[1], shown, view));
    form.SeriesView()->OnImageModified(form.SeriesView(), view);
    EXPECT_EQ(GetSeriesSaveStatus(known[guids[1]]->GetInfo()), rqsvChanged);
    EXPECT_EQ(form.GetSaveStatus(), rqsvChanged);
    EXPECT_TRUE(Has(form.GetFormActions(), "ActionSaveImage"));
    seriesAnswer = false;
    EXPECT_FALSE(form.SaveImages(0u));
    EXPECT_EQ(seriesSaves, 1);
    EXPECT_EQ(recordSaves, 0);  // the record would name a series that is not saved
    EXPECT_NE(form.GetSaveStatus(), rqsvSaved);

    seriesAnswer = true;
    recordAnswer = false;  // the database refuses the record (the viewer's folder database)
    EXPECT_FALSE(form.SaveImages(0u));
    EXPECT_EQ(recordSaves, 1);
    EXPECT_NE(form.GetSaveStatus(), rqsvSaved);

    recordAnswer = true;
    EXPECT_TRUE(form.SaveImages(0u));
    EXPECT_EQ(form.GetSaveStatus(), rqsvSaved);
    EXPECT_FALSE(Has(form.GetFormActions(), "ActionSaveImage"));
}

TEST_F(FMSForm, CloseQuestionWithTheDatabaseUpAndDown)
{
    TRQFMSForm form;
    Bind(form);
    ASSERT_TRUE(form.LoadFullMouthSeries(false, fms, study, patient));
    EXPECT_TRUE(form.QuerySaveChanges());  // saved: no question
    EXPECT_TRUE(messages.size() == 1);     // only the load's message

    SetSeriesSaveStatus(known[guids[0]]->GetInfo(), rqsvChanged);
    messages.clear();
    answer = docmsg::ResultCancel;
    EXPECT_FALSE(form.QuerySaveChanges());
    EXPECT_EQ(messages, std::vector<std::string>{"Do you want to save the changes?"});
    answer = docmsg::ResultNo;
    EXPECT_TRUE(form.QuerySaveChanges());
    EXPECT_EQ(recordSaves, 0);
    // Answered: the close that follows asks nothing more.
    messages.clear();
    EXPECT_TRUE(form.QuerySaveChanges());
    EXPECT_TRUE(messages.empty());

    // A changed series of a form whose database is down.
    TRQFMSForm down;
    Bind(down);
    ASSERT_TRUE(down.LoadFullMouthSeries(false, fms, study, patient));
    SetSeriesClosingAccepted(fms->GetXmlNode(), false);
    SetSeriesSaveStatus(known[guids[0]]->GetInfo(), rqsvChanged);
    connected = false;
    messages.clear();
    answer = docmsg::ResultNo;
    EXPECT_FALSE(down.QuerySaveChanges());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Do you want to close without saving?"), std::string::npos);
}

TEST_F(FMSForm, PrintsOnePictureWithTheSeriesRecords)
{
    TRQFMSForm form;
    Bind(form);
    form.resize(600, 300);
    ASSERT_TRUE(form.LoadFullMouthSeries(false, fms, study, patient));
    form.MarkSeriesEditing(guids[0]);
    EXPECT_EQ(form.GetPrintImageCount(), 1);
    TRQPrintBitmap picture;
    ASSERT_TRUE(form.GetPrintImage(0, picture));
    EXPECT_EQ(picture.Kind, 1);
    ASSERT_TRUE(picture.Bitmap.Get());
    EXPECT_LE(picture.Bitmap->width, 1024u);
    EXPECT_TRUE(picture.Bitmap->width == 1024u || picture.Bitmap->height == 1024u);
    EXPECT_NE(picture.Xml.find("<referencies>"), std::string::npos);
    EXPECT_NE(picture.Xml.find("<patient_data>"), std::string::npos);
    EXPECT_NE(picture.Xml.find("<study_data>"), std::string::npos);
    EXPECT_FALSE(form.GetPrintImage(1, picture));
    // The mark is back on screen after the picture.
    TRQTemplateSlot* slot = nullptr;
    ASSERT_TRUE(form.SeriesView()->FindSlotOfSeries(guids[0], slot));
    EXPECT_EQ(slot->Dressing()->GetCaption(), "EDITING");
    // The whole-image variants are not offered for a series.
    EXPECT_TRUE(form.RenderPicture(true).isNull());
    EXPECT_FALSE(form.RenderPicture(false).isNull());
}

#endif

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)





CSafePtr<CFMSTemplate> MakeFormTemplate(const std::string& name, int slotCount)
{
    CSafePtr<CFMSTemplate> templ(new CFMSTemplate());
    tXmlTreeNodePtr& node = templ->GetXmlPtr();
    node->SetAttributeChildValue("template_name", name);
    node->SetAttributeChildValue("slot_count", std::to_string(slotCount));
    for (int k = 1; k <= slotCount; ++k) {
        tXmlTreeNodePtr slot(new CXmlTreeNode("slot"));
        slot->AttributeValueRef("index") = std::to_string(k);
        slot->SetAttributeChildValue("type", "intraoral");
        slot->SetAttributeChildValue("left", std::to_string(-1.0 + 0.3 * k));
        node->AppendNode(slot);
    }
    return templ;
}


TEST_F(FMSForm, NewSeriesFromTheDefaultTemplateAndAnotherChoice)
{
    const std::vector<CSafePtr<CFMSTemplate>> templates = {MakeFormTemplate("Adult", 4), MakeFormTemplate("Child", 2),
                                                           MakeFormTemplate("Bitewings", 3)};
    // The settings file of the test, the section the template select dialog
    // shares with the form.
    char folder[] = "/tmp/fms-settings-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string section = std::string(folder) + "/settings.xml\\Settings\\TemplateSelectDialog\\";
    ASSERT_TRUE(
        GetIniWrapper(rqiwXml)->WriteString(section, "DefaultTemplateID", templates[1]->GetGuid().GetString()));
    ASSERT_TRUE(SaveIniWrapper());
    TRQFMSForm form;
    Bind(form);
    form.SetTemplateSettingsPath(section);
    form.SetTemplateList(templates);
    EXPECT_EQ(form.GetDefaultTemplateIndex(), 1);
    EXPECT_EQ(form.GetDefaultTemplate().Get(), templates[1].Get());
    EXPECT_EQ(form.GetCaptureTemplateInfo().Format, 2);

    ASSERT_TRUE(form.InitializeFromTemplate(form.GetDefaultTemplate(), study, patient));
    EXPECT_EQ(form.GetSaveStatus(), rqsvUnsaved);
    EXPECT_EQ(form.SeriesView()->Template()->GetSlotCount(), 2);
    EXPECT_EQ(form.SeriesView()->GetImageCount(), 0);
    EXPECT_EQ(form.TemplateCombo()->count(), 3);
    EXPECT_EQ(form.TemplateCombo()->currentText(), "Child");
    EXPECT_TRUE(Has(form.GetFormActions(), "ActionSaveImage"));  // new and unsaved
    EXPECT_FALSE(Has(form.GetFormActions(), "ActionImportToCurrentForm"));
    const std::string firstGuid = form.GetFMSGuid();
    // A second Initialize is refused; choosing another template rebuilds.
    EXPECT_FALSE(form.Initialize(patient, study, templates[0]));
    form.TemplateCombo()->setCurrentIndex(2);
    EXPECT_EQ(form.SeriesView()->Template()->GetSlotCount(), 3);
    EXPECT_NE(form.GetFMSGuid(), firstGuid);
    EXPECT_EQ(form.TemplateCombo()->count(), 3);  // filled once

    // "Set as Default" on the third item: written for the next form.
    form.SetDefaultClick();
    EXPECT_EQ(form.GetDefaultTemplateIndex(), 2);
    // The open list draws the default template's item bold, the others as
    // any list item.
    QComboBox* combo = form.TemplateCombo();
    combo->showPopup();
    auto* delegate = qobject_cast<QStyledItemDelegate*>(combo->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QStyledItemDelegate plain;
    QStyleOptionViewItem option;
    option.initFrom(combo->view());
    const QModelIndex defaultItem = combo->model()->index(2, 0);
    const QModelIndex otherItem = combo->model()->index(0, 0);
    EXPECT_GT(delegate->sizeHint(option, defaultItem).width(), plain.sizeHint(option, defaultItem).width());
    EXPECT_EQ(delegate->sizeHint(option, otherItem), plain.sizeHint(option, otherItem));
    combo->hidePopup();
    EXPECT_EQ(form.GetCaptureTemplateInfo().SingleOrientation, 0);
    std::string stored;
    GetIniWrapper(rqiwXml)->ReadString(section, "DefaultTemplateID", stored, "");
    EXPECT_EQ(stored, templates[2]->GetGuid().GetString());
    TRQFMSForm next;
    next.SetTemplateSettingsPath(section);
    next.SetTemplateList(templates);
    EXPECT_EQ(next.GetDefaultTemplate().Get(), templates[2].Get());

    // Cancel without unsaved slot images closes without a question.
    messages.clear();
    form.ButtonCancelClick();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(form.IsClosingWithoutQuery());
}

// A new series shows the template bar (its list and default button) above
// the slots. A stored series' window makes no bar: its slots take the whole
// height, laid out at their size before they load, so that the shown
// window keeps the size its slots were zoomed for.
TEST_F(FMSForm, TemplateBarOnlyForANewSeries)
{
    const std::vector<CSafePtr<CFMSTemplate>> templates = {MakeFormTemplate("Adult", 4),
                                                           MakeFormTemplate("Child", 2)};
    TRQFMSForm fresh;
    Bind(fresh);
    fresh.SetTemplateList(templates);
    ASSERT_TRUE(fresh.InitializeFromTemplate(templates[0], study, patient));
    fresh.resize(900, 400);
    fresh.show();
    QApplication::processEvents();
    auto* bar = fresh.findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(fresh.TemplateCombo()->parentWidget(), bar);
    EXPECT_TRUE(fresh.TemplateCombo()->isVisible());
    EXPECT_EQ(fresh.TemplateCombo()->count(), 2);
    const int freshHeight = fresh.SeriesView()->height();

    // Placed and sized hidden, as the program opens a stored series, and
    // shown before its load.
    for (bool shownFirst : {false, true}) {
        SCOPED_TRACE(shownFirst ? "shown before the load" : "shown after it");
        TRQFMSForm stored;
        Bind(stored);
        stored.SetTemplateList(templates);
        stored.resize(900, 400);
        if (shownFirst) {
            stored.show();
            QApplication::processEvents();
        }
        ASSERT_TRUE(stored.LoadFullMouthSeries(false, fms, study, patient));
        ASSERT_EQ(stored.SeriesView()->GetImageCount(), 2);
        const QRect loadedAt = stored.SeriesView()->GetSlot(1)->geometry();
        const int loadedHeight = stored.SeriesView()->height();
        stored.show();
        QApplication::processEvents();
        if (!shownFirst) {
            EXPECT_EQ(stored.findChild<QToolBar*>(), nullptr);
        } else if (QToolBar* made = stored.findChild<QToolBar*>()) {
            EXPECT_FALSE(made->isVisible());
        }
        EXPECT_FALSE(stored.TemplateCombo()->isVisible());
        EXPECT_EQ(stored.SeriesView()->GetSlot(1)->geometry(), loadedAt);
        EXPECT_EQ(stored.SeriesView()->height(), loadedHeight);
        EXPECT_GT(loadedHeight, freshHeight);
    }
    qttest::SaveScreenshot(&fresh, "fullmouth-new-series-bar");
}

#endif

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)


TEST_F(FMSForm, RightClickedSlotImageLeavesTheSeries)
{
    TRQFMSForm form;
    Bind(form);
    ASSERT_TRUE(form.LoadFullMouthSeries(false, fms, study, patient));
    TRQTemplateSlot* slot = nullptr;
    ASSERT_TRUE(form.SeriesView()->FindSlotOfSeries(guids[1], slot));
    // No slot chosen yet: the extract actions are off and do nothing.
    EXPECT_FALSE(Has(form.GetFormActions(), "ActionExtractAndCloseImageFromCurrentForm"));
    form.Perform("ExtractAndCloseImage", 0);
    EXPECT_EQ(form.SeriesView()->GetImageCount(), 2);
    // The right button goes up over the filled slot.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), slot->mapToGlobal(QPointF(2, 2)), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(slot, &release);
    EXPECT_EQ(form.SeriesView()->LastPopupSlot, slot);
    EXPECT_TRUE(Has(form.GetFormActions(), "ActionExtractAndCloseImageFromCurrentForm"));
    // A changed image asks first; No leaves it unsaved and lets it go.
    SetSeriesSaveStatus(known[guids[1]]->GetInfo(), rqsvChanged);
    messages.clear();
    answer = docmsg::ResultCancel;
    form.Perform("ExtractAndCloseImage", 0);
    EXPECT_EQ(form.SeriesView()->GetImageCount(), 2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Image has been changed. Do you want to save the changes?");
    answer = docmsg::ResultNo;
    form.Perform("ExtractAndCloseImage", 0);
    EXPECT_EQ(form.SeriesView()->GetImageCount(), 1);
    EXPECT_FALSE(form.ShowsItem(guids[1]));
    EXPECT_TRUE(form.SeriesView()->IsSlotEmpty(slot));
    EXPECT_EQ(form.GetSaveStatus(), rqsvChanged);  // the slot change lowers the saved form
}

TEST_F(FMSForm, StoringWithoutImagesSaysSo)
{
    TRQFMSForm form;
    Bind(form);
    known.clear();
    messages.clear();
    ASSERT_TRUE(form.LoadFullMouthSeries(false, fms, study, patient));
    messages.clear();
    EXPECT_FALSE(form.StoreImages());
    EXPECT_EQ(messages, std::vector<std::string>{"There is no images to store in this FMS."});
}

#endif

#if defined(QL_DOCUMENTS_HAVE_SHELL_PORT)

TEST_F(FMSForm, SeriesQueriesAnswerForTheSlots)
{
    TRQFMSForm form;
    Bind(form);
    std::vector<CSafePtr<CImageSeries>> list{MakeSeries(1, "x")};
    EXPECT_FALSE(form.GetSeriesList(list));
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(form.LoadFullMouthSeries(false, fms, study, patient));
    ASSERT_TRUE(form.GetSeriesList(list));
    ASSERT_EQ(list.size(), 2u);  // two filled slots, the missing one left out
    EXPECT_EQ(list[0]->GetGuid().GetString(), guids[0]);
    EXPECT_EQ(form.GetSeriesByGuid(guids[1]).Get(), known[guids[1]].Get());
    EXPECT_EQ(form.GetSeriesByGuid("missing").Get(), nullptr);

    // A raw copy without temporary data; the slot image keeps its own.
    CSafePtr<CImage> shown = known[guids[0]]->GetImage(0);
    SetSeriesSaveStatus(known[guids[0]]->GetInfo(), rqsvSaved);
    std::vector<CSafePtr<CImage>> images{CSafePtr<CImage>()};
    EXPECT_FALSE(form.GetSeriesImages("missing", images));
    EXPECT_TRUE(images.empty());
    ASSERT_TRUE(form.GetSeriesImages(guids[0], images));
    ASSERT_EQ(images.size(), 1u);
    ASSERT_TRUE(images[0].Get());
    EXPECT_NE(images[0].Get(), shown.Get());
    EXPECT_EQ(images[0]->width, shown->width);
    if (images[0]->info.Get()) {
        EXPECT_FALSE(images[0]->info->GetChild("temp_data").Get());
    }
}

#endif

// "Yes" to the close question where the database refuses every save (the
// viewer's folder database): the refusal comes once, not once per changed
// slot, the close goes on and the question is not asked again.
TEST_F(FMSForm, YesWithARefusedSaveClosesAfterOneAttempt)
{
    TRQFMSForm form;
    Bind(form);
    ASSERT_TRUE(form.LoadFullMouthSeries(false, fms, study, patient));
    SetSeriesSaveStatus(known[guids[0]]->GetInfo(), rqsvChanged);
    SetSeriesSaveStatus(known[guids[1]]->GetInfo(), rqsvChanged);
    seriesAnswer = false;
    messages.clear();
    answer = docmsg::ResultYes;
    EXPECT_TRUE(form.QuerySaveChanges());
    EXPECT_EQ(messages, std::vector<std::string>{"Do you want to save the changes?"});
    EXPECT_EQ(seriesSaves, 1) << "every further slot would repeat the refusal";
    EXPECT_EQ(recordSaves, 0);
    messages.clear();
    EXPECT_TRUE(form.QuerySaveChanges());
    EXPECT_TRUE(messages.empty()) << "asked a second time";
}

}  // namespace

}  // namespace fms_form_test
