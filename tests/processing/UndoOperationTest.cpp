/*
 * Checks undo records by applying them to two recording targets, one for the image display and one
 * for the ROI master, and comparing the calls they log. A record is filled with the state to
 * restore and passed to UndoImageOperation or UndoRoiOperation, which translates it into setter
 * calls. Most image tests compare the full call list, so order is part of what they verify. The
 * ROI tests also check that a record gives up its pointers once applied. Captions, types and time
 * stamps are tested separately from the undo path.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "coretal/Clock.h"
#include "coretal/UndoTimeStamp.h"
#include "processing/RQUndoOperation.h"

namespace {

// Records what undoing does to a display.
class RecordingDisplay : public TRQUndoImageTarget
{
public:
    // Setters append one entry in call order, with enum arguments written as numbers. The getters
    // add nothing, so reading state during an undo does not disturb the expected list.
    std::vector<std::string> calls;
    bool inverted = false;
    TWindowingPriority priority = wpKeepContrastBrightness;
    TColorMapPtr colorMap;

    void RotateLeft() override { calls.push_back("RotateLeft"); }
    void RotateRight() override { calls.push_back("RotateRight"); }
    void FlipVertical() override { calls.push_back("FlipVertical"); }
    void FlipHorizontal() override { calls.push_back("FlipHorizontal"); }
    bool GetInverted() override { return inverted; }
    void SetInverted(bool v) override
    {
        // The value is stored as well as logged, so a later GetInverted sees the result of the
        // undo.
        inverted = v;
        calls.push_back(std::string("SetInverted ") + (v ? "1" : "0"));
    }
    void SetContrast(int c) override { calls.push_back("SetContrast " + std::to_string(c)); }
    void SetBrightness(int b) override { calls.push_back("SetBrightness " + std::to_string(b)); }
    void SetCB(int b, int c) override { calls.push_back("SetCB " + std::to_string(b) + " " + std::to_string(c)); }
    void SetAutoWindowWidthPercent(int p) override { calls.push_back("SetAutoWindowWidthPercent " + std::to_string(p)); }
    // Some records choose what to restore from this answer, so tests set the priority field before
    // undoing.
    TWindowingPriority GetWindowingPriority() override { return priority; }
    void SetWindowingPriority(TWindowingPriority p) override
    {
        priority = p;
        calls.push_back("SetWindowingPriority " + std::to_string(p));
    }
    void SetLogarithmOffset(int o) override { calls.push_back("SetLogarithmOffset " + std::to_string(o)); }
    void SetBaseOperation(TBaseOperation o) override { calls.push_back("SetBaseOperation " + std::to_string(o)); }
    // Currency amounts are logged as whole ten-thousandths: a gamma of 1.2345 appears as 12345.
    void SetGamma(Currency g) override { calls.push_back("SetGamma " + std::to_string(g)); }
    void SetSqueeze(Currency s) override { calls.push_back("SetSqueeze " + std::to_string(s)); }
    void SetColorMap(TColorMapPtr m) override
    {
        colorMap = m;
        calls.push_back("SetColorMap");
    }
};

// A stand-in lens and rectangle bookkeeping of the ROI master.
class RecordingRoiMaster : public TRQRoiUndoTarget
{
public:
    std::vector<TRQRoiRect*> rects;
    std::vector<std::string> calls;

    // Compares addresses without reading the rectangle, so a pointer can be looked up even if the
    // rectangle it once named is gone.
    bool HasRectRecord(const TRQRoiRect* rect) override
    {
        for (auto* r : rects)
            if (r == rect)
                return true;
        return false;
    }
    void AddRoi(TRQRoiTool*, TRQRoiRect* rect) override
    {
        // Adding lists the rectangle, so HasRectRecord finds it afterwards. DeleteRoi takes no
        // rectangle and leaves this list alone.
        rects.push_back(rect);
        calls.push_back("AddRoi");
    }
    void DeleteRoi(TRQRoiTool*) override { calls.push_back("DeleteRoi"); }
    void SetRoiVisible(TRQRoiTool*, bool visible) override { calls.push_back(visible ? "Show" : "Hide"); }
};

// Makes distinct non-null pointers without creating lens objects: n = 2 gives address 0x2000. They
// serve for identity and null checks and must not be dereferenced.
TRQRoiTool* FakeLens(int n) { return reinterpret_cast<TRQRoiTool*>(static_cast<std::uintptr_t>(0x1000 * n)); }

} // namespace

TEST(UndoOperation, TypesAndCaptions)
{
    struct Case
    {
        // The owning pointer makes a case movable but not copyable. The cases are therefore added
        // with push_back, since an initializer list would need to copy them.
        std::unique_ptr<TRQUndoOperation> record;
        TRQUndoOperationType type;
        const char* caption;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<TRQUndoRotate>(), uotRotate, "rotate"});
    cases.push_back({std::make_unique<TRQUndoFlip>(), uotFlip, "flip"});
    cases.push_back({std::make_unique<TRQUndoInvert>(), uotInvert, "invert"});
    cases.push_back({std::make_unique<TRQUndoContrast>(), uotContrast, "contrast"});
    cases.push_back({std::make_unique<TRQUndoBrightness>(), uotBrightness, "brightness"});
    cases.push_back({std::make_unique<TRQUndoCB>(), uotCB, "contrast/brightness"});
    // Captions are not unique: this type shares its text with uotContrast, and the two preset
    // types share theirs, so a record must be identified by its type.
    cases.push_back({std::make_unique<TRQUndoAutoWindowing>(), uotAutoWindowing, "contrast"});
    cases.push_back({std::make_unique<TRQUndoLogarithmOffset>(), uotLogarithmOffset, "logarithm offset"});
    cases.push_back({std::make_unique<TRQUndoBaseOperation>(), uotBaseOperation, "base operation"});
    cases.push_back({std::make_unique<TRQUndoWindowingPriority>(), uotWindowingPriority, "toggle autobrightness"});
    cases.push_back({std::make_unique<TRQUndoPreset>(), uotPreset, "image preset"});
    cases.push_back({std::make_unique<TRQUndoFreePreset>(), uotFreePreset, "image preset"});
    cases.push_back({std::make_unique<TRQUndoMoveRoi>(), uotMoveRoi, "move ROI"});
    cases.push_back({std::make_unique<TRQUndoDropRoi>(), uotDropRoi, "drop ROI"});
    cases.push_back({std::make_unique<TRQUndoDeleteRoi>(), uotDeleteRoi, "delete ROI"});
    cases.push_back({std::make_unique<TRQUndoGamma>(), uotGamma, "gamma"});
    cases.push_back({std::make_unique<TRQUndoSqueeze>(), uotSqueeze, "squeeze"});
    cases.push_back({std::make_unique<TRQUndoQAWindowing>(), uotQAWindowing, "Q/A windowing"});
    cases.push_back({std::make_unique<TRQUndoColorMapChange>(), uotColorMapChange, "colormap change"});
    cases.push_back({std::make_unique<TRQUndoDeleteAllRois>(), uotDeleteAllRois, "delete all ROIs"});
    for (const Case& c : cases) {
        EXPECT_EQ(c.record->GetType(), c.type);
        EXPECT_EQ(c.record->GetCaption(), c.caption);
        EXPECT_EQ(c.record->Tag, 0);
    }
    // These types are queried by value, without a record. An empty string is the answer for types
    // that have no caption.
    EXPECT_EQ(UndoOperationCaption(uotRemoveFilters), "remove filters");
    EXPECT_EQ(UndoOperationCaption(uotFilter), "");
    EXPECT_EQ(UndoOperationCaption(uotGraphics), "");
}

TEST(UndoOperation, TimeStampsComeFromTheMonotonicClock)
{
    // The clock must exist before the first record, because a record takes its stamp when it is
    // constructed.
    CManualClock clock;
    TRQUndoInvert first;
    clock.Advance(std::chrono::microseconds(3));
    TRQUndoInvert second;
    // Stamps count nanoseconds, so advancing by 3 microseconds gives a difference of 3000.
    EXPECT_EQ(second.TimeStamp - first.TimeStamp, 3000);
    // The clock has not moved since the second record, so a fresh stamp equals that record's
    // stamp.
    EXPECT_EQ(first.TimeStamp, UndoTimeStamp() - 3000);
}

TEST(UndoOperation, RealClockStampsDoNotDecrease)
{
    TRQUndoGamma a;
    TRQUndoGamma b;
    // Equality is allowed because two records can be created within the same clock tick.
    EXPECT_LE(a.TimeStamp, b.TimeStamp);
}

TEST(UndoOperation, SimpleRecordsRestoreTheirValue)
{
    RecordingDisplay d;
    // A rotation is undone by turning the other way: Direction 0 leads to RotateRight and 1 to
    // RotateLeft. A flip is its own inverse, so undoing it repeats the same flip.
    TRQUndoRotate left;
    left.Direction = 0;
    TRQUndoRotate right;
    right.Direction = 1;
    TRQUndoFlip vertical;
    vertical.Axis = 0;
    TRQUndoFlip horizontal;
    horizontal.Axis = 1;
    // The invert record is given no value to restore. The display starts out not inverted, and the
    // undo switches it to 1.
    TRQUndoInvert invert;
    TRQUndoCB cb;
    // SetCB takes brightness first, so contrast 10 and brightness 70 are logged as "SetCB 70 10".
    cb.Contrast = 10;
    cb.Brightness = 70;
    TRQUndoGamma gamma;
    // This field already holds scaled units, so 15000 reaches the display unchanged. The preset
    // records further down take fractional values instead.
    gamma.Gamma = 15000;
    TRQUndoSqueeze squeeze;
    squeeze.Squeeze = -2500;
    TRQUndoBaseOperation op;
    op.BaseOperation = boLogarithmic;
    TRQUndoLogarithmOffset log;
    log.LogarithmOffset = 9;
    // The vector borrows addresses of local records and owns none of them. Its order fixes the
    // order of the expected calls.
    for (TRQUndoOperation* r : std::vector<TRQUndoOperation*>{&left, &right, &vertical, &horizontal, &invert, &cb,
                                                              &gamma, &squeeze, &op, &log})
        EXPECT_TRUE(UndoImageOperation(*r, d));
    const std::vector<std::string> expected = {"RotateRight",  "RotateLeft",          "FlipVertical",
                                               "FlipHorizontal", "SetInverted 1",     "SetCB 70 10",
                                               "SetGamma 15000", "SetSqueeze -2500",  "SetBaseOperation 1",
                                               "SetLogarithmOffset 9"};
    EXPECT_EQ(d.calls, expected);
}

TEST(UndoOperation, WindowingPriorityRestoresContrastOnlyForKeepContrastBrightness)
{
    RecordingDisplay d;
    TRQUndoWindowingPriority autoRecord;
    autoRecord.WindowingPriority = wpKeepAutoWindowing;
    // Contrast and brightness are filled in on purpose: under wpKeepAutoWindowing they must not
    // reach the display.
    autoRecord.Contrast = 5;
    autoRecord.Brightness = 6;
    UndoImageOperation(autoRecord, d);
    EXPECT_EQ(d.calls, std::vector<std::string>{"SetWindowingPriority 0"});

    d.calls.clear();
    TRQUndoWindowingPriority cbRecord;
    cbRecord.WindowingPriority = wpKeepContrastBrightness;
    cbRecord.Contrast = 5;
    cbRecord.Brightness = 6;
    UndoImageOperation(cbRecord, d);
    // The priority is restored first, followed by the two values that apply under it.
    EXPECT_EQ(d.calls, (std::vector<std::string>{"SetWindowingPriority 1", "SetContrast 5", "SetBrightness 6"}));
}

TEST(UndoOperation, AutoWindowingAndPresetFollowThePriorityInForce)
{
    RecordingDisplay d;
    // The choice depends on the display's current priority, as this record is given none of its
    // own. With auto windowing in force the percentage is sent, and the stored contrast and
    // brightness are left out.
    d.priority = wpKeepAutoWindowing;
    TRQUndoAutoWindowing aw;
    aw.AutoWindowWidthPercent = 40;
    aw.Contrast = 1;
    aw.Brightness = 2;
    UndoImageOperation(aw, d);
    EXPECT_EQ(d.calls, std::vector<std::string>{"SetAutoWindowWidthPercent 40"});

    d.calls.clear();
    d.priority = wpKeepContrastBrightness;
    TRQUndoPreset preset;
    preset.BaseOperation = boEqualisation;
    preset.AutoWindowWidthPercent = 70;
    preset.Contrast = 30;
    preset.Brightness = 40;
    preset.LogarithmOffset = 3;
    // Gamma and squeeze are plain numbers here and are scaled by 10000 on the way out: 1.2345
    // becomes 12345 and -0.5 becomes -5000.
    preset.Gamma = 1.2345;
    preset.Squeeze = -0.5;
    UndoImageOperation(preset, d);
    // With wpKeepContrastBrightness in force the preset sends contrast and brightness too, after
    // the auto window width. It does not set the priority itself.
    const std::vector<std::string> expected = {"SetBaseOperation 2", "SetLogarithmOffset 3", "SetGamma 12345",
                                               "SetSqueeze -5000",   "SetAutoWindowWidthPercent 70",
                                               "SetContrast 30",     "SetBrightness 40"};
    EXPECT_EQ(d.calls, expected);
}

TEST(UndoOperation, FreePresetAndQAWindowingRestoreInOrder)
{
    // Both record types share the TRQFreePresetValues part and must produce identical calls, so
    // one body fills and checks either of them.
    for (bool qa : {false, true}) {
        RecordingDisplay d;
        std::unique_ptr<TRQUndoOperation> record;
        TRQFreePresetValues* values = nullptr;
        if (qa) {
            auto r = std::make_unique<TRQUndoQAWindowing>();
            // The pointer is taken before ownership moves to record. Moving a unique_ptr does not
            // relocate the object, so values stays valid while record lives.
            values = r.get();
            record = std::move(r);
        } else {
            auto r = std::make_unique<TRQUndoFreePreset>();
            values = r.get();
            record = std::move(r);
        }
        values->BaseOperation = boLogarithmic;
        values->WindowingPriority = wpKeepContrastBrightness;
        values->Contrast = 11;
        values->Brightness = 22;
        values->AutoWindowWidthPercent = 89;
        values->LogarithmOffset = 4;
        values->Gamma = 0.5;
        values->Squeeze = 0.25;
        values->Inverted = 1;
        EXPECT_TRUE(UndoImageOperation(*record, d));
        // Unlike the plain preset, these records carry a priority and an inverted state. The
        // priority is restored near the start, and contrast and brightness come last.
        const std::vector<std::string> expected = {
            "SetBaseOperation 1", "SetWindowingPriority 1",       "SetLogarithmOffset 4", "SetGamma 5000",
            "SetSqueeze 2500",    "SetAutoWindowWidthPercent 89", "SetInverted 1",        "SetContrast 11",
            "SetBrightness 22"};
        EXPECT_EQ(d.calls, expected) << qa;
    }
}

TEST(UndoOperation, ColorMapRecordHandsItsCopyBack)
{
    RecordingDisplay d;
    {
        // The inner block destroys both the record and the source map before the checks, so the
        // display must hold a share that outlives them.
        TRQUndoColorMapChange record;
        CColorMap before;
        before.Name = "before";
        record.ColorMap = CloneColorMap(before);
        EXPECT_TRUE(UndoImageOperation(record, d));
    }
    ASSERT_TRUE(d.colorMap.IsValid());
    EXPECT_EQ(d.colorMap->Name, "before");
    EXPECT_EQ(d.colorMap.GetRingSize(), 1u); // the record released its share
}

TEST(UndoOperation, RoiRecordsAreRejectedByTheDisplayAndDisplayRecordsByTheMaster)
{
    RecordingDisplay d;
    RecordingRoiMaster m;
    TRQUndoDropRoi drop;
    TRQUndoGamma gamma;
    // A record of the wrong family is reported through a false result, and the target receives no
    // call at all.
    EXPECT_FALSE(UndoImageOperation(drop, d));
    EXPECT_FALSE(UndoRoiOperation(gamma, m));
    EXPECT_TRUE(d.calls.empty());
    EXPECT_TRUE(m.calls.empty());
}

TEST(UndoOperation, MoveRoiWritesBackOnlyWhileTheRecordIsListed)
{
    RecordingRoiMaster m;
    TRQRoiRect rect{10, 10, 20, 20};
    TRQUndoMoveRoi move;
    move.PreviousRect = {1, 2, 3, 4};
    move.RectRecord = &rect;
    UndoRoiOperation(move, m);
    // The undo looks the rectangle up in the master before writing. While it is unlisted, Left
    // stays at 10; once it is listed, the same record writes 1, 2, 3, 4 into it.
    EXPECT_EQ(rect.Left, 10); // not in the master's list
    m.rects.push_back(&rect);
    UndoRoiOperation(move, m);
    EXPECT_EQ(rect.Left, 1);
    EXPECT_EQ(rect.Bottom, 4);
}

TEST(UndoOperation, DeleteRoiHandsBackAndForgets)
{
    RecordingRoiMaster m;
    TRQRoiRect rect;
    TRQUndoDeleteRoi record;
    record.Roi = FakeLens(1);
    record.RectRecord = &rect;
    UndoRoiOperation(record, m);
    // The lens must be handed back to the master before it is shown.
    EXPECT_EQ(m.calls, (std::vector<std::string>{"AddRoi", "Show"}));
    // Clearing the pointers marks the lens as handed back, so the record no longer refers to
    // something the master now manages.
    EXPECT_EQ(record.Roi, nullptr);
    EXPECT_EQ(record.RectRecord, nullptr);

    TRQUndoDropRoi drop;
    drop.Roi = FakeLens(2);
    m.calls.clear();
    UndoRoiOperation(drop, m);
    // The second undo finds the lens pointer already cleared and does nothing, so a single
    // DeleteRoi is logged.
    UndoRoiOperation(drop, m);
    EXPECT_EQ(m.calls, std::vector<std::string>{"DeleteRoi"});
}

TEST(UndoOperation, DeleteAllRoisNeedsParallelLists)
{
    RecordingRoiMaster m;
    TRQRoiRect r1, r2;
    TRQUndoDeleteAllRois uneven;
    // Two lenses with one rectangle can't be paired. Nothing is restored, not even the first pair,
    // but both lists are still emptied.
    uneven.Rois = {FakeLens(1), FakeLens(2)};
    uneven.RectRecords = {&r1};
    UndoRoiOperation(uneven, m);
    EXPECT_TRUE(m.calls.empty());
    EXPECT_TRUE(uneven.Rois.empty());
    EXPECT_TRUE(uneven.RectRecords.empty());

    TRQUndoDeleteAllRois even;
    even.Rois = {FakeLens(1), FakeLens(2)};
    even.RectRecords = {&r1, &r2};
    // Lenses and rectangles are paired by index from front to back, and a lens is added and shown
    // before the next one follows. The master's list therefore ends up in the recorded order.
    UndoRoiOperation(even, m);
    EXPECT_EQ(m.calls, (std::vector<std::string>{"AddRoi", "Show", "AddRoi", "Show"}));
    EXPECT_EQ(m.rects, (std::vector<TRQRoiRect*>{&r1, &r2}));
    EXPECT_TRUE(even.Rois.empty());
}
