/*
 * Keeps a stored placement for each kind of window content and works out which placement, size
 * limits and curve marks apply in a given mode. TRQScoutPlacementModel holds the shared state:
 * Mode and NavigatorKind together pick a slot through ForMode, and changes of mode, image kind or
 * curve display write into those slots. Loading and saving use the same keys for the same slots,
 * while the constraints and indicators are calculated from their arguments alone. Mode and
 * NavigatorKind must be current before MarkShown or MarkPlaced is called, since both record
 * against them.
 */
#include "volume/ScoutWindowModel.h"

namespace {

// Indexed by navigator kind. The strings are part of the stored setting keys, so changing one cuts
// the link to placements saved under the old key.
const char* const kKindSuffix[] = {"", "_panorama", "_cephalo", "_intra", "_photo"};

// Kinds such as -1 or 7 fall back to 0, which keeps both the suffix table and the Navigator array
// within bounds.
int ClampKind(int kind) { return kind >= 0 && kind <= 4 ? kind : 0; }

}  // namespace

TRQSizeInfo CentredScoutPlacement(int screenWidth, int screenHeight)
{
    // A 1920 x 1080 screen gives left 870 and top 450; a screen side below 180 gives a negative
    // coordinate.
    return TRQSizeInfo((screenWidth - 180) / 2, (screenHeight - 180) / 2, 180, 180, false);
}

TRQScoutPlacements TRQScoutPlacements::Centred(int screenWidth, int screenHeight)
{
    TRQScoutPlacements p;
    const TRQSizeInfo centred = CentredScoutPlacement(screenWidth, screenHeight);
    p.Empty = centred;
    p.Navigator.fill(centred);
    p.Projection = centred;
    p.Slice = centred;
    return p;
}

TRQSizeInfo& TRQScoutPlacements::ForMode(TRQScoutMode mode, int navigatorKind)
{
    switch (mode) {
    case smNavigator:
    case smStackNavigator:
        return Navigator[std::size_t(ClampKind(navigatorKind))];
    case smProjection:
        return Projection;
    case smSlice:
        return Slice;
    default:
        return Empty;
    }
}

const TRQSizeInfo& TRQScoutPlacements::ForMode(TRQScoutMode mode, int navigatorKind) const
{
    // The cast is sound because the other overload writes nothing; it only picks a slot, which
    // goes out again as const.
    return const_cast<TRQScoutPlacements*>(this)->ForMode(mode, navigatorKind);
}

std::string ScoutNavigatorPrefix(int kind) { return std::string("DialogNavigator") + kKindSuffix[ClampKind(kind)]; }

int ScoutNavigatorKind(int modality) { return modality >= 1 && modality <= 4 ? modality : 0; }

bool LoadScoutSettings(const TRQSettingSaverPtr& saver, const std::string& path, TRQScoutPlacements& placements,
                       TRQScoutFlags& flags)
{
    if (path.empty() || !saver.Get()) {
        return false;
    }
    bool ok = true;
    auto read = [&](const std::string& prefix, TRQSizeInfo& slot) {
        // The slot is also the output argument, so its old value is copied first and handed over
        // separately.
        const TRQSizeInfo present = slot;
        // The read stands left of && so that it still runs after an earlier failure; with ok
        // first, one failed read would skip all later ones.
        ok = saver->ReadSizeInfo(path, prefix, slot, present) && ok;
    };
    read("DialogEmpty", placements.Empty);
    for (int kind = 0; kind < 5; ++kind) {
        read(ScoutNavigatorPrefix(kind), placements.Navigator[std::size_t(kind)]);
    }
    read("DialogProjection", placements.Projection);
    read("DialogSlice", placements.Slice);
    auto readBool = [&](const char* key, bool& value) {
        const bool present = value;
        ok = saver->ReadBool(path, key, value, present) && ok;
    };
    readBool("ShowSliceMeasurements", flags.ShowSliceMeasurements);
    readBool("ShowSliceBookmarks", flags.ShowSliceBookmarks);
    readBool("ShowSliceLocks", flags.ShowSliceLocks);
    return ok;
}

bool SaveScoutSettings(const TRQSettingSaverPtr& saver, const std::string& path, const TRQScoutPlacements& placements,
                       const TRQScoutFlags& flags)
{
    if (path.empty() || !saver.Get()) {
        return false;
    }
    // As in loading, a failure does not stop the later writes, so false can mean that part of the
    // settings was stored.
    bool ok = saver->WriteSizeInfo(path, "DialogEmpty", placements.Empty);
    for (int kind = 0; kind < 5; ++kind) {
        ok = saver->WriteSizeInfo(path, ScoutNavigatorPrefix(kind), placements.Navigator[std::size_t(kind)]) && ok;
    }
    ok = saver->WriteSizeInfo(path, "DialogProjection", placements.Projection) && ok;
    ok = saver->WriteSizeInfo(path, "DialogSlice", placements.Slice) && ok;
    ok = saver->WriteBool(path, "ShowSliceMeasurements", flags.ShowSliceMeasurements) && ok;
    ok = saver->WriteBool(path, "ShowSliceBookmarks", flags.ShowSliceBookmarks) && ok;
    ok = saver->WriteBool(path, "ShowSliceLocks", flags.ShowSliceLocks) && ok;
    return ok;
}

TRQScoutConstraints ScoutConstraints(TRQScoutMode mode, bool updating, const TRQScoutContentSizes& sizes)
{
    TRQScoutConstraints c;
    if (updating) {
        // The defaults are the relaxed state: no minimum size, no margins and no fixed aspect.
        return c;
    }
    switch (mode) {
    case smNavigator:
    case smStackNavigator: {
        const int w = sizes.NavigatorWidth, h = sizes.NavigatorHeight;
        const bool known = w >= 1 && h >= 1;
        c.AspectWidth = known ? w : 100;
        c.AspectHeight = known ? h : 100;
        // Images more than six times as long as wide get a minimum of 5 on the short side, so the
        // aspect can be kept. 100 x 700 qualifies (600 < 700), 100 x 600 does not. The long long
        // factor keeps the product from overflowing.
        if (6LL * c.AspectWidth < c.AspectHeight) {
            c.MinWidth = 5;
            c.MinHeight = 150;
        } else if (6LL * c.AspectHeight < c.AspectWidth) {
            c.MinWidth = 150;
            c.MinHeight = 5;
        } else {
            c.MinWidth = c.MinHeight = 150;
        }
        c.KeepAspect = known;
        break;
    }
    case smProjection:
        c.AspectWidth = sizes.ProjectionWidth;
        c.AspectHeight = sizes.ProjectionHeight;
        c.MarginBottom = sizes.ProjectionStatusHeight;
        c.MinWidth = c.MinHeight = 170;
        c.KeepAspect = true;
        break;
    case smSlice:
        // Both sides must be positive, otherwise both fall back to 100; replacing just one would
        // mix a real side with a placeholder.
        c.AspectWidth = sizes.SliceWidth > 0 && sizes.SliceHeight > 0 ? sizes.SliceWidth : 100;
        c.AspectHeight = sizes.SliceWidth > 0 && sizes.SliceHeight > 0 ? sizes.SliceHeight : 100;
        c.MarginBottom = sizes.SliceStripHeight;
        c.MarginTop = sizes.ShowAngleViewer ? 100 : 0;
        c.MinWidth = c.MinHeight = 150;
        c.KeepAspect = true;
        break;
    default:
        c.MinWidth = c.MinHeight = 150;
        break;
    }
    return c;
}

TRQAngleIndicators AngleIndicators(int sliceCount, int activeSlice, int firstVisible, int lastVisible)
{
    TRQAngleIndicators a;
    if (sliceCount >= 2) {
        // Positions are fractions of the last index: with 5 slices, active slice 2 gives 0.5 and
        // visible slices 1 to 3 give 0.25 to 0.75. Fewer than two slices keep the defaults, which
        // also avoids dividing by zero.
        const double d = sliceCount - 1;
        a.HighLight = activeSlice / d;
        a.Begin = firstVisible / d;
        a.End = lastVisible / d;
    }
    return a;
}

TRQSizeInfo TRQScoutPlacementModel::ChangeMode(TRQScoutMode mode, const TRQSizeInfo& present)
{
    if (mode == Mode) {
        return Current();
    }
    // This must run before Mode changes, because Current() resolves through Mode and would
    // otherwise overwrite the slot being entered.
    Current() = present;
    if (mode == smClear) {
        Placements.Empty = present;
    }
    Mode = mode;
    return Current();
}

bool TRQScoutPlacementModel::ToggleAngleViewer(const TRQSizeInfo& present, TRQSizeInfo& apply)
{
    ShowAngleViewer = !ShowAngleViewer;
    const int delta = ShowAngleViewer ? 100 : -100;
    if (Mode == smSlice) {
        // The live placement is the base, not the stored slot, which may be older than the user's
        // last move. A height of 180 becomes 280 and returns to 180 on the next toggle.
        apply = present;
        apply.Height += delta;
        Placements.Slice = apply;
        return true;
    }
    Placements.Slice.Height += delta;
    return false;
}

void TRQScoutPlacementModel::MarkPlaced()
{
    // Kinds outside the array are ignored here, not mapped to 0 as in ForMode.
    if ((Mode == smNavigator || Mode == smStackNavigator) && NavigatorKind >= 0 &&
        NavigatorKind < static_cast<int>(PlacedKinds.size()))
        PlacedKinds[static_cast<std::size_t>(NavigatorKind)] = true;
}

bool TRQScoutPlacementModel::CurrentPlaced() const
{
    return (Mode == smNavigator || Mode == smStackNavigator) && NavigatorKind >= 0 &&
           NavigatorKind < static_cast<int>(PlacedKinds.size()) && PlacedKinds[static_cast<std::size_t>(NavigatorKind)];
}

bool TRQScoutPlacementModel::HasOwnPlace(int kind) const
{
    return kind >= 0 && kind < static_cast<int>(OwnPlaces.size()) &&
           (OwnPlaces[static_cast<std::size_t>(kind)] || PlacedKinds[static_cast<std::size_t>(kind)]);
}

void TRQScoutPlacementModel::MarkShown()
{
    if ((Mode == smNavigator || Mode == smStackNavigator) && NavigatorKind >= 0 &&
        NavigatorKind < static_cast<int>(OwnPlaces.size()))
        OwnPlaces[static_cast<std::size_t>(NavigatorKind)] = true;
}

void TRQScoutPlacementModel::ChangeNavigatorKind(int kind, bool shown, const TRQSizeInfo& present)
{
    if (kind == NavigatorKind)
        return;
    // The new kind is recorded even when no placement is taken over. The slot of the kind being
    // left is not written here, so a caller that wants the present placement kept there must store
    // it through Current() first.
    NavigatorKind = kind;
    if (!shown || kind < 0 || kind >= static_cast<int>(PlacedKinds.size()) || HasOwnPlace(kind))
        return;
    TRQSizeInfo& slot = Placements.Navigator[static_cast<std::size_t>(kind)];
    slot.Left = present.Left;
    slot.Top = present.Top;
}
