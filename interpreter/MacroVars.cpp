/*
 * Stores the numbered macro variables in separate arrays, one per number range, and picks the
 * array by testing the number. A token becomes a number in GetMacroIndex and is read through
 * GetValue; assignments end in SetValue, which raises OnVarChanged after storing. The saved range
 * is loaded when a settings file is attached and written back by SaveSavedVars, also on
 * destruction, so an attached file must outlive the store or be detached first.
 */
#include "interpreter/MacroVars.h"

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <limits>

namespace {

// A variable number is written as plain decimal digits, optionally signed; anything else is no
// number at all (so "1.0", "1#2" and "" are not variable numbers).
bool ReadIndex(std::string_view tok, int32_t& index) {
    index = -1;
    size_t p = 0;
    bool negative = false;
    if (p < tok.size() && (tok[p] == '+' || tok[p] == '-')) negative = tok[p++] == '-';
    if (p == tok.size()) return false;
    int64_t v = 0;
    for (; p < tok.size(); ++p) {
        const char c = tok[p];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Tested after each digit, so v stays below 2.2e10 and cannot overflow however long the
        // token is.
        if (v > std::numeric_limits<int32_t>::max()) return false;
    }
    index = static_cast<int32_t>(negative ? -v : v);
    return true;
}

} // namespace

TMacroVarsForm::TMacroVarsForm() {
    ClearVars();
}

TMacroVarsForm::~TMacroVarsForm() {
    SaveSavedVars();
}

void TMacroVarsForm::SetSettings(vcl::TCustomIniFile* settings) {
    FSettings = settings;
    // Values not yet saved are not written to the previous file; with nullptr nothing is loaded
    // and the values in memory stay.
    LoadSavedVars();
}

void TMacroVarsForm::LoadSavedVars() {
    if (!FSettings) return;
    for (int32_t i = FSaved.Low(); i <= FSaved.High(); ++i) {
        const double v = FSettings->ReadFloat(SettingsSection, vcl::IntToStr(i), 0.0);
        // NaN or infinity from the file becomes 0, as SetValue also keeps non-finite values out.
        FSaved[i] = std::isfinite(v) ? v : 0.0;
        if (OnVarChanged) OnVarChanged(this, i);
    }
}

void TMacroVarsForm::SaveSavedVars() {
    if (!FSettings) return;
    for (int32_t i = FSaved.Low(); i <= FSaved.High(); ++i)
        FSettings->WriteFloat(SettingsSection, vcl::IntToStr(i), static_cast<double>(FSaved[i]));
}

bool TMacroVarsForm::IsVariable(int32_t Index) {
    // 4029 to 4099 count as variables too, though FillInSystemVars does not write them.
    return (Index >= 0 && Index <= 33) || (Index >= 100 && Index <= 149) || (Index >= 500 && Index <= 531) ||
           (Index >= 4000 && Index <= 4137) || (Index >= 5001 && Index <= 5084);
}

bool TMacroVarsForm::IsUserVariable(int32_t Index) {
    return (Index >= 1 && Index <= 33) || (Index >= 100 && Index <= 149) || (Index >= 500 && Index <= 531);
}

bool TMacroVarsForm::GetMacroIndex(std::string_view Tok, int32_t& Index) const {
    if (!ReadIndex(Tok, Index)) Index = -1;
    // On false, Index may still hold a parsed number: "200" gives 200, "1.0" gives -1.
    return IsVariable(Index);
}

long double TMacroVarsForm::GetValue(int32_t Index) const {
    if (Index >= 1 && Index <= 33) return FLocal[Index];
    if (Index >= 100 && Index <= 149) return FCommon[Index];
    if (Index >= 500 && Index <= 531) return FSaved[Index];
    if (Index >= 4000 && Index <= 4137) return MacroVarsGroups[Index];
    if (Index >= 5001 && Index <= 5084) return MacroVarsPosition[Index];
    return 0;
}

void TMacroVarsForm::SetValue(int32_t Index, long double Value) {
    if (!std::isfinite(Value)) return;
    if (Index >= 1 && Index <= 33)
        FLocal[Index] = Value;
    else if (Index >= 100 && Index <= 149)
        FCommon[Index] = Value;
    else if (Index >= 500 && Index <= 531)
        FSaved[Index] = Value;
    else
        return;
    // Runs before SetValue returns, and also when the new value equals the old one.
    if (OnVarChanged) OnVarChanged(this, Index);
}

int32_t TMacroVarsForm::GetIntVar(std::string_view Tok) const {
    int32_t index;
    if (!GetMacroIndex(Tok, index)) return NotGivenCount;
    // Rounding to 64 bits first lets the limits be tested before narrowing: 3000000000 becomes
    // 2147483647.
    const int64_t v = vcl::Round(static_cast<double>(GetValue(index)));
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

long double TMacroVarsForm::GetRealVar(std::string_view Tok) const {
    int32_t index;
    if (!GetMacroIndex(Tok, index)) return NotGivenReal;
    return GetValue(index);
}

bool TMacroVarsForm::SetRealVar(int32_t Index, long double Value) {
    if (!IsVariable(Index)) return false;
    // The result tells only that the number exists: for #0, #4001 or a non-finite value nothing is
    // stored, yet true is returned.
    SetValue(Index, Value);
    return true;
}

void TMacroVarsForm::ClearVars() {
    MacroVarsGroups.items.fill(0);
    MacroVarsPosition.items.fill(0);
}

void TMacroVarsForm::FillInSystemVars(const TCNC_Groups& ops) {
    // Writes the array directly, since SetValue refuses these numbers; OnVarChanged is not raised.
    for (int k = 0; k <= 28; ++k)
        MacroVarsGroups[4000 + k] = ops.groups[k];
    for (int k = 0; k <= 37; ++k)
        MacroVarsGroups[4100 + k] = static_cast<double>(ops.Values[k]);
}
