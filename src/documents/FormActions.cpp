/*
 * Decides which shared form actions a document window allows. A rule table, built once, gives
 * every code one rule; the single-image and the stack window judge that same rule differently
 * against a capability state. Their step functions list the verdicts in the order the window sets
 * them, and the set functions fold those steps into bits, so the two forms of the answer agree.
 * The name functions translate between codes and the texts of the shared table.
 */
#include "documents/FormActions.h"

#include <array>
#include <initializer_list>

namespace {

// The shared table of form-action names, as texts.
const std::array<std::string, kFormActionCount>& Names()
{
    // Filled on the first call and kept for the life of the program, so the references
    // FormActionName hands out stay valid.
    static const std::array<std::string, kFormActionCount> names = [] {
        std::array<std::string, kFormActionCount> texts;
        for (std::size_t code = 0; code < kFormActionCodes; ++code)
            texts[code] = kFormActionNames[code];
        return texts;
    }();
    return names;
}

// The groups of codes that share one rule.
enum class Rule {
    // As the first enumerator this is also what a value-initialised table holds.
    On,
    Off,
    Savable,
    Grayscale,
    NotEProgram,
    NotTomography,
    Measurable,
    ImplantCapable,
    MoveToPatient,
    NotFitted,
    StackOnly,
    VtsPanorama,
    VtsFirstCalibration,
    CephaloOrPhoto,
};

struct RuleTable {
    std::array<Rule, kFormActionCount> rules{};

    // Codes index the array unchecked, so they must lie within the table; a later call overwrites
    // the rule an earlier one gave.
    void Put(std::initializer_list<int> codes, Rule rule)
    {
        for (int code : codes)
            rules[code] = rule;
    }
    // Both ends are included: 9 to 25 sets seventeen codes.
    void PutRange(int first, int last, Rule rule)
    {
        for (int code = first; code <= last; ++code)
            rules[code] = rule;
    }
};

RuleTable MakeRules()
{
    RuleTable t;
    // Codes not listed below, such as 26 or 125, must end up refused; without this fill they would
    // keep the zero value, which is On.
    t.rules.fill(Rule::Off);
    t.Put({0, 1, 2, 29, 30, 39, 41, 42, 45, 65, 68, 70, 71, 72, 74, 75, 76, 85, 86, 88, 89, 90, 94}, Rule::On);
    t.PutRange(32, 36, Rule::On);
    t.PutRange(47, 50, Rule::On);
    t.PutRange(54, 56, Rule::On);
    t.Put({3}, Rule::Savable);
    t.Put({4, 31, 46, 52, 53, 64, 66, 67, 77, 78}, Rule::Grayscale);
    t.PutRange(9, 25, Rule::Grayscale);
    t.PutRange(57, 62, Rule::Grayscale);
    t.PutRange(80, 84, Rule::Grayscale);
    t.PutRange(5, 8, Rule::NotEProgram);
    t.Put({40, 79}, Rule::NotTomography);
    t.Put({43, 87, 91, 92, 93}, Rule::Measurable);
    t.Put({44, 51, 95, 96}, Rule::ImplantCapable);
    t.Put({69}, Rule::MoveToPatient);
    t.Put({73}, Rule::NotFitted);
    t.Put({102}, Rule::StackOnly);
    t.Put({118, 120, 121, 122}, Rule::VtsPanorama);
    t.Put({119}, Rule::VtsFirstCalibration);
    t.Put({123, 124}, Rule::CephaloOrPhoto);
    return t;
}

const RuleTable& Rules()
{
    static const RuleTable table = MakeRules();
    return table;
}

bool IsTomography(int modality) { return modality == 5 || modality == 6; }

bool SingleAllows(Rule rule, const TRQCapabilityState& s)
{
    const bool measurable = s.Measurable;
    switch (rule) {
    case Rule::On: return true;
    case Rule::Off: return false;
    case Rule::Savable: return s.Savable;
    case Rule::Grayscale: return s.Grayscale;
    case Rule::NotEProgram: return !s.EProgram;
    case Rule::NotTomography: return !IsTomography(s.Modality);
    case Rule::Measurable: return measurable;
    // Narrower than Measurable: modality 8 is refused even when the image can be measured.
    case Rule::ImplantCapable: return measurable && s.Modality != 8;
    case Rule::MoveToPatient: return !IsTomography(s.Modality) && !s.VtsPanorama;
    case Rule::NotFitted: return !s.FitToView;
    case Rule::StackOnly: return false;
    case Rule::VtsPanorama: return s.VtsPanorama;
    case Rule::VtsFirstCalibration: return s.VtsPanorama && s.FirstCalibrationKept;
    case Rule::CephaloOrPhoto: return s.Modality == 2 || s.Modality == 4;
    }
    return false;
}

bool StackAllows(int code, Rule rule, const TRQCapabilityState& s)
{
    // Tested ahead of the rule because the table would let both through: 45 is On and 19 is
    // Grayscale, which a stack allows.
    if (code == fac_ToggleMarkers || code == fac_FilterUnsharpMasking3)
        return false;
    // Grayscale, modality and measurability of the state are not consulted for a stack; only
    // Savable and FitToView still decide.
    switch (rule) {
    case Rule::On:
    case Rule::Grayscale:
    case Rule::NotEProgram:
    case Rule::NotTomography:
    case Rule::Measurable:
    case Rule::ImplantCapable:
    case Rule::MoveToPatient:
    case Rule::StackOnly:
        return true;
    case Rule::Savable: return s.Savable;
    case Rule::NotFitted: return !s.FitToView;
    // Off, the two Vts rules and CephaloOrPhoto land here, so a stack refuses 118 to 124.
    default: return false;
    }
}

// A code without a step stays cleared, so a window that is not loaded yields an empty set.
TRQFormActions ToSet(const std::vector<std::pair<int, bool>>& steps)
{
    TRQFormActions set;
    for (const auto& [code, on] : steps)
        set.set(static_cast<std::size_t>(code), on);
    return set;
}

}  // namespace

const std::string& FormActionName(int code)
{
    static const std::string empty;
    if (code < 0 || code >= kFormActionCodes)
        return empty;
    return Names()[static_cast<std::size_t>(code)];
}

int FormActionCode(const std::string& name)
{
    // The comparison is exact and case-sensitive, in code order.
    for (int code = 0; code < kFormActionCodes; ++code)
        if (Names()[static_cast<std::size_t>(code)] == name)
            return code;
    return -1;
}

std::vector<std::pair<int, bool>> ImageFormCapabilitySteps(const TRQCapabilityState& state)
{
    std::vector<std::pair<int, bool>> steps;
    if (!state.Loaded)
        return steps;
    const auto& rules = Rules().rules;
    for (int code : {fac_ExportAndLaunchZovuzRQ, fac_ExportAndLaunchZovuzQN})
        steps.emplace_back(code, SingleAllows(rules[code], state));
    // The two export codes already have their step; skipping them keeps one step per code.
    for (int code = 0; code < kFormActionCodes; ++code)
        if (code != fac_ExportAndLaunchZovuzRQ && code != fac_ExportAndLaunchZovuzQN)
            steps.emplace_back(code, SingleAllows(rules[code], state));
    return steps;
}

std::vector<std::pair<int, bool>> ImageStackFormCapabilitySteps(const TRQCapabilityState& state)
{
    std::vector<std::pair<int, bool>> steps;
    if (!state.Loaded)
        return steps;
    const auto& rules = Rules().rules;
    for (int code = 0; code < kFormActionCodes; ++code)
        steps.emplace_back(code, StackAllows(code, rules[code], state));
    return steps;
}

TRQFormActions ImageFormCapabilities(const TRQCapabilityState& state)
{
    return ToSet(ImageFormCapabilitySteps(state));
}

TRQFormActions ImageStackFormCapabilities(const TRQCapabilityState& state)
{
    return ToSet(ImageStackFormCapabilitySteps(state));
}
