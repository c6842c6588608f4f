/*
 * Translates the permission switch names of --allow into stored permission settings, and explains
 * where level 0 cannot keep the switches a setting grants. SWITCH_NAMES fixes one order: Granted
 * and AllowedAtLevelZero return one flag per name at the same positions, and Names turns such a
 * flag vector back into text. That shared order lets LevelZeroNote compare the two vectors element
 * by element.
 */
#include "cli/allow_list.h"

#include <algorithm>

#include "app/settings_names.h"

namespace {

// Reordering these names requires reordering the vectors built by Granted and AllowedAtLevelZero,
// which Names indexes in step.
const char* const SWITCH_NAMES[] = {"print-low", "print-high", "modify",      "copy",
                                    "annotate",  "fill-forms", "copy-access", "assemble"};

bool Has(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

const char16_t* YesNo(bool yes)
{
    return yes ? u"Yes" : u"No";
}

// The switches as named, in SWITCH_NAMES order.
std::vector<bool> Granted(const LockSettings& s)
{
    // A switch counts as granted only when its setting is exactly 1.
    return {s.Print == 1,   s.PrintHigh == 1, s.Change == 1,     s.Copy == 1,
            s.Comment == 1, s.FormFill == 1,  s.CopyAccess == 1, s.Assemble == 1};
}

// What readers allow for a level 0 file: high-quality printing with print,
// form filling with modify or annotate, assembly with modify, copying for
// accessibility with copy.
std::vector<bool> AllowedAtLevelZero(const LockSettings& s)
{
    const bool print = s.Print == 1;
    const bool modify = s.Change == 1;
    const bool copy = s.Copy == 1;
    const bool annotate = s.Comment == 1;
    // Example: Print 1, Change 0, Copy 0 and Comment 1 give print-low, print-high, annotate and
    // fill-forms.
    return {print, print, modify, copy, annotate, modify || annotate, copy, modify};
}

std::string Names(const std::vector<bool>& on)
{
    std::string names;
    for (size_t i = 0; i < on.size(); ++i) {
        if (!on[i])
            continue;
        if (!names.empty())
            names += ',';
        names += SWITCH_NAMES[i];
    }
    return names.empty() ? "nothing" : names;
}

} // namespace

std::optional<std::vector<std::string>> ParseAllowList(const std::string& list)
{
    std::vector<std::string> names;
    size_t start = 0;
    // Using <= also visits the piece after the last comma, so an empty list or a trailing comma
    // yields an empty name. That name matches no switch, so the whole list is rejected; repeated
    // names are kept.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string name = list.substr(start, end - start);
        if (std::none_of(std::begin(SWITCH_NAMES), std::end(SWITCH_NAMES),
                         [&](const char* known) { return name == known; }))
            return std::nullopt;
        names.push_back(name);
        start = end + 1;
    }
    return names;
}

std::map<std::u16string, std::u16string> AllowOverrides(const std::vector<std::string>& names)
{
    const bool printHigh = Has(names, "print-high");
    const bool printLow = printHigh || Has(names, "print-low");
    // A switch that is not named becomes "No": names {"copy"} give printing "No" and copy "Yes".
    return {
        {SETTING_PRINTING, printHigh ? u"YesHigh" : (printLow ? u"YesLow" : u"No")},
        {SETTING_CHANGING, YesNo(Has(names, "modify"))},
        {SETTING_COPY, YesNo(Has(names, "copy"))},
        {SETTING_COMMENTING, YesNo(Has(names, "annotate"))},
        {SETTING_FORM_FILLING, YesNo(Has(names, "fill-forms"))},
        {SETTING_COPY_ACCESS, YesNo(Has(names, "copy-access"))},
        {SETTING_ASSEMBLY, YesNo(Has(names, "assemble"))},
    };
}

std::string LevelZeroNote(const LockSettings& settings)
{
    const std::vector<bool> granted = Granted(settings);
    const std::vector<bool> allowed = AllowedAtLevelZero(settings);
    if (granted == allowed)
        return std::string();
    return "note: level 0 cannot store every permission switch; a reader will allow: " +
           Names(allowed) + " (granted: " + Names(granted) + ")";
}
