/*
 * Drives the slice model of a reconstruction window with a recording viewer, a switchable OpenGL
 * description and a scripted message box around it. A test compares up to three traces: the
 * strings the viewer logged in call order, the state codes raised through the callback, and the
 * texts shown to the user. Registry and message function are shared by the whole process, so the
 * helpers that replace them reset them in their destructors and have to live as long as the model
 * is being driven. Where setup leaves entries of its own, a test clears the logs just before the
 * step it checks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "documents/DocumentMessages.h"
#include "metadata/ImageStorage.h"
#include "metadata/SeriesInfo.h"
#include "metadata/VTImageInfo.h"
#include "metadata/XmlFields.h"
#include "platform/Registry.h"
#include "settings/RQRegistry.h"
#include "shell/ShellPorts.h"
#include "tomo/RecoSliceModel.h"

namespace reco_slice_model_test {

namespace {

// Records what the model asks of the reconstruction viewer.
class FakeRecoViewer : public IRQRecoSliceViewer
{
public:
    // Selected starts at 1, so with fewer than two slices the lock methods below throw from at()
    // unless a test moves the selection first.
    explicit FakeRecoViewer(int count) : Angles(count, 0.0), Suggestions(count, 0.0), Locked(count, false),
                                         Bookmarked(count, false) {}
    int GetSliceCount() const override { return static_cast<int>(Angles.size()); }
    double GetSliceAngle(int i) const override { return Angles.at(std::size_t(i)); }
    double GetSliceAngleSuggestion(int i) const override { return Suggestions.at(std::size_t(i)); }
    bool GetSliceLocked(int i) const override { return Locked.at(std::size_t(i)); }
    bool GetImageBookmarked(int i) const override { return Bookmarked.at(std::size_t(i)); }
    bool GetLastSelectedSliceLocked() const override { return Locked.at(std::size_t(Selected)); }
    // Changes the flag as well as logging, because the model reads it back: a second lock request
    // can only be dropped if the first one is visible here.
    void SetLastSelectedSliceLocked(bool v) override
    {
        Calls.push_back(v ? "lock" : "unlock");
        Locked.at(std::size_t(Selected)) = v;
    }
    // Sets the same flag as the plain setter but logs another text, which is the only way a test
    // can tell the two ways of locking apart.
    void LockLastSelectedSlice() override
    {
        Calls.push_back("lock-adjusted");
        Locked.at(std::size_t(Selected)) = true;
    }
    bool EnterAngleAdjustment() override
    {
        Calls.push_back("enter");
        return AcceptAdjustment;
    }
    void LeaveAngleAdjustment() override { Calls.push_back("leave"); }
    bool ResetAnglesToZero() override
    {
        Calls.push_back("zero");
        return true;
    }
    bool ResetAnglesToSuggestions() override
    {
        Calls.push_back("suggestions");
        return true;
    }
    void SetShowCubeView(bool show) override { Calls.push_back(show ? "cube-on" : "cube-off"); }
    void SetSliceSumThickness(int n) override { Calls.push_back("sum " + std::to_string(n)); }
    void DeleteGraphics(bool all) override { Calls.push_back(all ? "delete-all" : "delete-current"); }
    bool HasSelectedImage() const override { return Selected >= 0; }
    // Only logs and leaves Selected alone, so HasSelectedImage still answers false after the model
    // asked for a selection.
    void SelectFirstVisibleImage() override { Calls.push_back("select-first"); }
    void RequestTool(int tool) override { Calls.push_back("tool " + std::to_string(tool)); }

    std::vector<double> Angles, Suggestions;
    std::vector<bool> Locked, Bookmarked;
    int Selected = 1;
    bool AcceptAdjustment = true;
    std::vector<std::string> Calls;
};

// One flag drives both answers, so extension and texture size cannot contradict each other. Any
// name other than GL_EXT_texture3D counts as unsupported even when the flag is set.
class FakeGL : public IRQOpenGLInfo
{
public:
    explicit FakeGL(bool texture3D) : Texture3D(texture3D) {}
    bool IsOpenGLExtensionSupported(const std::string& name) override { return Texture3D && name == "GL_EXT_texture3D"; }
    bool GetMax3DTextureSize(int& size) override
    {
        size = Texture3D ? 256 : 0;
        return Texture3D;
    }
    bool Texture3D;
};

// Answers every question with the given result and records the texts.
struct SliceModelAnswers
{
    // The installed function captures this, so the object must stay where it was built, and a
    // second one must not be nested inside its lifetime: the inner destructor would take the
    // function away from the outer one.
    explicit SliceModelAnswers(int answer)
    {
        docmsg::SetMessageFunction([this, answer](const std::string& text, int, int) {
            Texts.push_back(text);
            return answer;
        });
    }
    ~SliceModelAnswers() { docmsg::SetMessageFunction({}); }
    std::vector<std::string> Texts;
};

// The model gets the addresses of the two fakes and lambdas that capture this, so a Model must not
// be copied or moved. Both fakes are declared before the model, which means they are built first
// and destroyed after it.
struct Model
{
    explicit Model(int count = 5, bool gl = true) : viewer(count), openGL(gl)
    {
        model.Viewer = &viewer;
        model.OpenGL = &openGL;
        model.OnStateChanged = [this](int code) { codes.push_back(code); };
        model.OnUpdateEnabledActions = [this] { ++actionUpdates; };
        model.OnMarkSeriesChanged = [this] { ++marked; };
    }
    FakeRecoViewer viewer;
    FakeGL openGL;
    TRQRecoSliceModel model;
    std::vector<int> codes;
    int actionUpdates = 0;
    int marked = 0;
};

// The program-wide registry in memory for one test, enabled.
struct MemoryRegistryScope
{
    MemoryRegistryScope() : memory(std::make_shared<platform::MemoryRegistry>())
    {
        platform::SetRegistry(memory);
        // Read before the next line overwrites it; the destructor needs the old value so that
        // later tests in the same process find the flag as it was.
        wasDisabled = GetRQRegistry().Disabled.load();
        GetRQRegistry().Disabled = false;
    }
    ~MemoryRegistryScope()
    {
        GetRQRegistry().Disabled = wasDisabled;
        platform::SetRegistry(nullptr);
    }
    // The value name picks the thickness class, while the key path is fixed. Writing after the
    // scope was set up works because the scope shares ownership of the registry it handed over.
    void SetOverride(const std::string& name, std::uint32_t value)
    {
        memory->WriteValue(platform::RegistryRoot::LocalMachine,
                           GetRQRegistry().GetRootKeyPath(0) + "\\PostProcessing\\Filters", name,
                           platform::RegistryValue::MakeDWord(value));
    }
    std::shared_ptr<platform::MemoryRegistry> memory;
    bool wasDisabled = false;
};

}  // namespace

TEST(RecoSliceModel, AnglesCountAsAdjustedOnlyBeyondTheTolerance)
{
    struct Case {
        double angle;
        double suggestion;
        bool adjusted;
    };
    // The limit is 0.05 in either direction. In doubles both 1.05 - 1.0 and 1.0 - 0.95 come out
    // slightly above 0.05, so the comparison needs a little slack for rounding, yet less than
    // 0.0001, because 1.0501 has to count as adjusted.
    for (const Case& c : std::vector<Case>{{1.05, 1.0, false},
                                           {0.95, 1.0, false},
                                           {1.0501, 1.0, true},
                                           {-0.06, 0.0, true},
                                           {12.0, 12.0, false}}) {
        // The first slice agrees in both lists, so the answer rests on the second one: a single
        // slice beyond the limit is enough.
        EXPECT_EQ(ZQMAreSliceAnglesAdjusted({0.0, c.angle}, {0.0, c.suggestion}), c.adjusted)
            << c.angle << " against " << c.suggestion;
    }
    Model m(3);
    m.viewer.Suggestions = {0.0, 2.0, 0.0};
    m.viewer.Angles = {0.0, 2.05, 0.0};
    EXPECT_FALSE(m.model.AreSliceAnglesAdjusted());
    m.viewer.Angles[2] = 0.2;
    EXPECT_TRUE(m.model.AreSliceAnglesAdjusted());
}

TEST(RecoSliceModel, ThicknessClassesWithTheirOverrides)
{
    // An empty registry in memory keeps overrides stored on the test machine from shifting the
    // class counts.
    MemoryRegistryScope registry;
    // Without overrides: 1, 9, 15, 21; a count between two classes goes to
    // the nearer one, a tie to the thinner one.
    struct Case {
        int count;
        TRQSliceSumThickness thickness;
    };
    // The ties are 5 (between 1 and 9), 12 (between 9 and 15) and 18 (between 15 and 21), each
    // followed by the next count, which tips to the thicker class. 40 lies beyond the last class
    // and stays there.
    for (const Case& c : std::vector<Case>{{1, sstMinimum}, {5, sstMinimum}, {6, sstModerate}, {12, sstModerate},
                                           {13, sstThick}, {18, sstThick}, {19, sstMaximum}, {40, sstMaximum}}) {
        EXPECT_EQ(TRQRecoSliceModel::NearestThickness(c.count), c.thickness) << c.count;
    }
    // A cast value that names none of the classes falls back to 1 slice.
    EXPECT_EQ(TRQRecoSliceModel::SliceCount(static_cast<TRQSliceSumThickness>(7)), 1);

    Model m;
    // 12 is a tie between 9 and 15 and goes to moderate, so both the model and the viewer end up
    // with 9 and the requested 12 is not kept.
    m.model.SetSliceSumCount(12);
    EXPECT_EQ(m.model.GetSliceSumThickness(), sstModerate);
    EXPECT_EQ(m.model.GetSliceSumCount(), 9);
    EXPECT_EQ(m.viewer.Calls.back(), "sum 9");
    EXPECT_EQ(m.codes, (std::vector<int>{43, 8}));
    // The same class again changes nothing.
    m.model.SetSliceSumCount(10);
    // 10 is 1 away from 9 and 5 away from 15, so the class is still moderate and the two codes of
    // the first call remain the only ones.
    EXPECT_EQ(m.codes.size(), 2u);

    // An override of 0 keeps the default; a positive one replaces it and is
    // read on every use.
    registry.SetOverride("3DSliceThicknessThickOverride", 0);
    EXPECT_EQ(TRQRecoSliceModel::SliceCount(sstThick), 15);
    registry.SetOverride("3DSliceThicknessThickOverride", 17);
    EXPECT_EQ(TRQRecoSliceModel::SliceCount(sstThick), 17);
    EXPECT_EQ(TRQRecoSliceModel::NearestThickness(17), sstThick);
    // The nearest class is sought among the overridden counts: with 1 and 5 as neighbours the tie
    // moves to 3, which goes to the thinner class, and 4 is already moderate.
    registry.SetOverride("3DSliceThicknessModerateOverride", 5);
    EXPECT_EQ(TRQRecoSliceModel::NearestThickness(3), sstMinimum);
    EXPECT_EQ(TRQRecoSliceModel::NearestThickness(4), sstModerate);
    m.model.SetSliceSumThickness(sstThick);
    EXPECT_EQ(m.model.GetSliceSumCount(), 17);
    EXPECT_EQ(m.viewer.Calls.back(), "sum 17");
}

TEST(RecoSliceModel, OpeningTakesTheStoredThicknessAndWritesBackItsClassCount)
{
    MemoryRegistryScope registry;
    struct Case {
        const char* stored;  // nullptr: missing
        TRQSliceSumThickness thickness;
        int count;
        bool written;
    };
    // A stored count that is exactly a class count (9, 21) is left alone. 12 is read, snapped to 9
    // and written back. A missing or unreadable value takes the default passed in, thick, and its
    // 15 is written.
    for (const Case& c : std::vector<Case>{{"9", sstModerate, 9, false},
                                           {"12", sstModerate, 9, true},
                                           {"21", sstMaximum, 21, false},
                                           {nullptr, sstThick, 15, true},
                                           {"many", sstThick, 15, true}}) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        tXmlTreeNodePtr source(new CXmlTreeNode("image_series"));
        tXmlTreeNodePtr view(new CXmlTreeNode("image_series"));
        if (c.stored) {
            xmlfields::WriteAttr(source, "slice_sum_thickness", c.stored);
        }
        Model m;
        // The window's default thickness is thick here.
        m.model.InitSliceSumThickness(source, view, sstThick);
        EXPECT_EQ(m.model.GetSliceSumThickness(), c.thickness);
        EXPECT_EQ(m.model.GetSliceSumCount(), c.count);
        EXPECT_EQ(m.viewer.Calls.back(), "sum " + std::to_string(c.count));
        int inSource = 0;
        int inView = 0;
        const bool sourceRead = GetSeriesSliceSumThickness(source, inSource);
        const bool viewRead = GetSeriesSliceSumThickness(view, inView);
        if (c.written) {
            EXPECT_TRUE(sourceRead && viewRead);
            EXPECT_EQ(inSource, c.count);
            EXPECT_EQ(inView, c.count);
        } else {
            // With nothing to correct, the source keeps its number and the view's node, created
            // without one, is not filled in either.
            EXPECT_EQ(inSource, c.count);
            EXPECT_FALSE(viewRead);
        }
    }
}

TEST(RecoSliceModel, ThicknessInMillimetresFromTheVoxelDepth)
{
    Model m;
    m.model.SetSliceSumThickness(sstModerate);
    tXmlTreeNodePtr image(new CXmlTreeNode("image"));
    // Without a voxel size each slice counts 0.234 mm.
    EXPECT_NEAR(m.model.GetSliceSumThicknessMm(image), 9 * 0.234, 1e-9);
    EXPECT_NEAR(m.model.GetSliceSumThicknessMm(tXmlTreeNodePtr()), 9 * 0.234, 1e-9);
    // Three different edge lengths show which one is used: the depth gives 9 * 0.3 = 2.7 mm,
    // whereas width or height would give 0.9 or 1.8.
    SetVoxelSize(image, 0.1, 0.2, 0.3, true);
    EXPECT_NEAR(m.model.GetSliceSumThicknessMm(image), 9 * 0.3, 1e-9);
}

TEST(RecoSliceModel, MarkerColoursAngleTextsAndLockFlags)
{
    // Bookmarked red (locked or not), locked inner slices blue, a locked
    // first or last slice none.
    const std::vector<bool> bookmarked{false, true, false, true, false};
    // Read by index with the bookmarks: 0 is locked but first, so no marker; 1 is bookmarked and
    // locked, and the bookmark wins; 2 is a locked inner slice; 3 is bookmarked only; 4 is locked
    // but last. The colours carry red in the low byte, hence 255 for red and 0xFF0000 for blue.
    const std::vector<bool> locked{true, true, true, false, true};
    EXPECT_EQ(ZQMSliceMarkerColors(bookmarked, locked),
              (std::vector<std::int32_t>{ZQMMarkerNone, 255, 0xFF0000, 255, ZQMMarkerNone}));
    // The value lies above the 24-bit colour range, so no real colour can be mistaken for it.
    EXPECT_EQ(ZQMMarkerNone, 0x1FFFFFFF);

    Model m(3);
    m.viewer.Angles = {0.0, -12.5, 0.125};
    m.viewer.Suggestions = {1.0, 2.0, 3.25};
    m.viewer.Locked = {false, true, false};
    // The leftover entry proves that the list is replaced and not appended to.
    std::vector<std::string> angles{"old"}, suggestions;
    ASSERT_TRUE(m.model.GetSliceAngleTexts(&angles, &suggestions));
    EXPECT_EQ(angles, (std::vector<std::string>{"0", "-12.5", "0.125"}));
    EXPECT_EQ(suggestions, (std::vector<std::string>{"1", "2", "3.25"}));
    ASSERT_TRUE(m.model.GetSliceAngleTexts(&angles, nullptr));
    EXPECT_EQ(angles.size(), 3u);
    EXPECT_FALSE(m.model.GetSliceAngleTexts(nullptr, nullptr));
    EXPECT_EQ(m.model.GetSliceLockedFlags(), (std::vector<bool>{false, true, false}));
    // Without a viewer the call fails but still empties the list, so a caller cannot go on showing
    // the angles of an earlier call.
    m.model.Viewer = nullptr;
    EXPECT_FALSE(m.model.GetSliceAngleTexts(&angles, nullptr));
    EXPECT_TRUE(angles.empty());
    EXPECT_TRUE(m.model.GetSliceMarkerColors().empty());
}

TEST(RecoSliceModel, AcceptedFlagsPerFrame)
{
    auto frame = [](const char* value) {
        tXmlTreeNodePtr xml(new CXmlTreeNode("image"));
        const std::string inner = value ? std::string("<slice_in_acceptable_range>") + value +
                                              "</slice_in_acceptable_range>"
                                        : std::string();
        xml->ParseXml("<image><image_processing><reco_slice>" + inner +
                      "</reco_slice></image_processing></image>");
        return xml;
    };
    // A number other than 0 counts as accepted, so 7 does too. Text that is no number, a missing
    // element and a null frame all count as not accepted, and each still takes its place in the
    // result so that indexes match the frames.
    EXPECT_EQ(ZQMSliceAcceptedFlags({frame("1"), frame("0"), frame(nullptr), frame("x"), frame("7"), tXmlTreeNodePtr()}),
              (std::vector<bool>{true, false, false, false, true, false}));
}

TEST(RecoSliceModel, EnteringAngleAdjustmentNeedsThreeDimensionalTextures)
{
    {
        // Without them: one warning, the mode stays off, the viewer is not asked.
        SliceModelAnswers answers(docmsg::ResultOk);
        Model m(5, false);
        m.model.SetAngleAdjustMode(true);
        EXPECT_FALSE(m.model.GetAngleAdjustMode());
        EXPECT_EQ(answers.Texts, (std::vector<std::string>{
                                     "Angles cannot be adjusted on this computer. Display adapter doesn't support "
                                     "3D textures."}));
        // The tool is released before the texture check, so its entry appears even on refusal; the
        // absence of "enter" shows that the viewer was not asked.
        EXPECT_EQ(m.viewer.Calls, (std::vector<std::string>{"tool 0"}));
        EXPECT_TRUE(m.codes.empty());
        // Without any adapter information the same.
        m.model.OpenGL = nullptr;
        m.model.SetAngleAdjustMode(true);
        EXPECT_FALSE(m.model.GetAngleAdjustMode());
    }
    {
        // With them the viewer decides; a refusal is undone.
        SliceModelAnswers answers(docmsg::ResultOk);
        Model m;
        m.viewer.AcceptAdjustment = false;
        m.model.SetAngleAdjustMode(true);
        EXPECT_FALSE(m.model.GetAngleAdjustMode());
        EXPECT_EQ(m.viewer.Calls, (std::vector<std::string>{"tool 0", "enter", "leave"}));
        m.viewer.AcceptAdjustment = true;
        m.viewer.Calls.clear();
        m.model.SetAngleAdjustMode(true);
        EXPECT_TRUE(m.model.GetAngleAdjustMode());
        EXPECT_EQ(m.viewer.Calls, (std::vector<std::string>{"tool 0", "enter"}));
        // Only the viewer's log was cleared after the refused attempt. That the codes and the
        // action counter show one entry's worth therefore also proves that the refusal raised
        // nothing.
        EXPECT_EQ(m.codes, (std::vector<int>{24, 33}));
        EXPECT_EQ(m.actionUpdates, 1);
        EXPECT_TRUE(answers.Texts.empty());
    }
}

TEST(RecoSliceModel, LeavingAngleAdjustmentAsksFirst)
{
    for (int answer : {docmsg::ResultNo, docmsg::ResultYes}) {
        SliceModelAnswers answers(answer);
        Model m;
        m.model.SetAngleAdjustMode(true);
        // Sets the locked-slice flag that has to fall whichever answer is given.
        m.model.ViewerStartAdjustingLockedSlice();
        m.codes.clear();
        m.viewer.Calls.clear();
        m.model.SetAngleAdjustMode(false);
        ASSERT_EQ(answers.Texts.size(), 1u);
        EXPECT_EQ(answers.Texts[0], "Are you sure you want to exit angle adjustment mode? Any unlocked slice angle "
                                    "adjustments will be lost.");
        // Either way the locked-slice adjustment is over.
        EXPECT_FALSE(m.model.GetAdjustingLockedSlice());
        if (answer == docmsg::ResultYes) {
            EXPECT_FALSE(m.model.GetAngleAdjustMode());
            EXPECT_EQ(m.viewer.Calls, (std::vector<std::string>{"leave"}));
            EXPECT_EQ(m.codes, (std::vector<int>{24, 33, 25}));
        } else {
            EXPECT_TRUE(m.model.GetAngleAdjustMode());
            EXPECT_TRUE(m.viewer.Calls.empty());
            // Declining raises no code, even though the locked-slice adjustment has just ended.
            EXPECT_TRUE(m.codes.empty());
        }
    }
}

TEST(RecoSliceModel, LockingAndUnlockingTheCurrentSlice)
{
    const std::string question = "Are you sure you want to unlock slice angle? Unlocking the angle will remove all "
                                 "overlay graphics and measurements drawn on the image.";
    {
        // Refusing the unlock keeps the slice locked and its graphics.
        SliceModelAnswers answers(docmsg::ResultNo);
        Model m;
        m.viewer.Locked[1] = true;
        m.model.SetSliceAngleLocked(false);
        EXPECT_TRUE(m.viewer.Locked[1]);
        EXPECT_TRUE(m.viewer.Calls.empty());
        EXPECT_EQ(answers.Texts, std::vector<std::string>{question});
        EXPECT_TRUE(m.codes.empty());
    }
    {
        SliceModelAnswers answers(docmsg::ResultYes);
        Model m;
        m.viewer.Locked[1] = true;
        m.model.SetSliceAngleLocked(false);
        EXPECT_FALSE(m.viewer.Locked[1]);
        // The graphics go before the lock does, and only those of the current slice.
        EXPECT_EQ(m.viewer.Calls, (std::vector<std::string>{"delete-current", "unlock"}));
        EXPECT_EQ(m.codes, (std::vector<int>{25, 34, 35, 8}));
        // Locking asks nothing; locking a locked slice does nothing.
        m.codes.clear();
        m.viewer.Calls.clear();
        m.model.SetSliceAngleLocked(true);
        m.model.SetSliceAngleLocked(true);
        EXPECT_EQ(m.viewer.Calls, (std::vector<std::string>{"lock"}));
        EXPECT_EQ(answers.Texts.size(), 1u);
    }
    {
        // In adjustment mode the slice locks at its adjusted angle, and a
        // locked slice being moved does not read as locked.
        SliceModelAnswers answers(docmsg::ResultYes);
        Model m;
        m.model.SetAngleAdjustMode(true);
        m.viewer.Calls.clear();
        m.model.SetSliceAngleLocked(true);
        EXPECT_EQ(m.viewer.Calls, (std::vector<std::string>{"lock-adjusted"}));
        EXPECT_TRUE(m.model.GetSliceAngleLocked());
        // The viewer's own flag stays true here; the model masks it while the slice is being
        // moved, until a change of selection ends the adjustment.
        m.model.ViewerStartAdjustingLockedSlice();
        EXPECT_FALSE(m.model.GetSliceAngleLocked());
        m.codes.clear();
        m.model.SelectionChanged();
        EXPECT_TRUE(m.model.GetSliceAngleLocked());
        EXPECT_EQ(m.codes, std::vector<int>{25});
        // No adjustment is left to end, so a repeated selection change stays silent.
        m.model.SelectionChanged();
        EXPECT_EQ(m.codes.size(), 1u);
    }
}

TEST(RecoSliceModel, ResettingTheAnglesRemovesTheGraphicsWhenConfirmed)
{
    struct Case {
        int answer;
        int kind;
        bool result;
        std::vector<std::string> calls;
    };
    // Kind 0 resets to zero and kind 1 to the suggestions. Kind 5 is neither, but the graphics are
    // deleted before the kind is looked at, so its call fails with the deletion already done.
    for (const Case& c : std::vector<Case>{{docmsg::ResultNo, 0, false, {}},
                                           {docmsg::ResultYes, 0, true, {"delete-all", "zero"}},
                                           {docmsg::ResultYes, 1, true, {"delete-all", "suggestions"}},
                                           {docmsg::ResultYes, 5, false, {"delete-all"}}}) {
        SCOPED_TRACE(c.kind);
        SliceModelAnswers answers(c.answer);
        Model m;
        int cleared = 0;
        int measurementSlices = 0;
        m.model.OnClearMeasurementSelection = [&] { ++cleared; };
        m.model.OnUpdateMeasurementSlices = [&] { ++measurementSlices; };
        EXPECT_EQ(m.model.ResetSliceAngles(c.kind), c.result);
        EXPECT_EQ(m.viewer.Calls, c.calls);
        // The measurement selection is cleared once in every case, the declined one included.
        EXPECT_EQ(cleared, 1);
        EXPECT_EQ(measurementSlices, c.kind == 1 && c.answer == docmsg::ResultYes ? 1 : 0);
        EXPECT_EQ(m.marked, c.result ? 1 : 0);
        EXPECT_EQ(m.codes, (c.result ? std::vector<int>{25, 34, 35, 8} : std::vector<int>{}));
    }
}

TEST(RecoSliceModel, CubeViewNeedsThreeDimensionalTextures)
{
    {
        SliceModelAnswers answers(docmsg::ResultOk);
        Model m(5, false);
        m.model.SetCubeViewVisible(true);
        EXPECT_FALSE(m.model.GetCubeViewVisible());
        EXPECT_EQ(answers.Texts, (std::vector<std::string>{"Cube view cannot be used on this computer. Display "
                                                           "adapter doesn't support 3D textures."}));
        EXPECT_TRUE(m.viewer.Calls.empty());
    }
    SliceModelAnswers answers(docmsg::ResultOk);
    Model m;
    // With nothing selected the model first asks for a selection and only then shows the cube, in
    // that order.
    m.viewer.Selected = -1;
    m.model.SetCubeViewVisible(true);
    EXPECT_TRUE(m.model.GetCubeViewVisible());
    EXPECT_EQ(m.viewer.Calls, (std::vector<std::string>{"select-first", "cube-on"}));
    EXPECT_EQ(m.codes, (std::vector<int>{33, 42}));
    m.model.SetCubeViewVisible(false);
    EXPECT_EQ(m.viewer.Calls.back(), "cube-off");
    EXPECT_TRUE(answers.Texts.empty());
    m.model.SetCubeViewVisible(true);
    m.model.ResetContents();
    EXPECT_FALSE(m.model.GetCubeViewVisible());
    EXPECT_FALSE(m.model.GetAngleAdjustMode());
}

TEST(RecoSliceModel, FilterDescriptionLines)
{
    EXPECT_EQ(ZQMRecoFilterDescription(false, sstMinimum, false, ""), "Unfiltered");
    // Each part that applies adds a line, joined by CR LF. Minimum thickness and unadjusted angles
    // add none, which is why the plain case above is the single word.
    EXPECT_EQ(ZQMRecoFilterDescription(true, sstThick, false, ""),
              "Slice angles adjusted\r\nThick slice thickness\r\nUnfiltered");
    EXPECT_EQ(ZQMRecoFilterDescription(false, sstModerate, true, "Sharpen\r\nSmooth"),
              "Moderate slice thickness\r\nFiltered:\r\nSharpen\r\nSmooth");
}

}  // namespace reco_slice_model_test
