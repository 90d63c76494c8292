// The macro variable store: the numbered variables ("#" + number) that NC programs read and assign.
#pragma once

#include "core/data_types.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace vcl {
class TCustomIniFile;
}

// Holds every macro variable of a run:
//   #0            constant 0 (assignments are ignored)
//   #1..#33       local, 0 at start
//   #100..#149    common, 0 at start
//   #500..#531    saved: read from and written to the main settings file, section "Macro Variables"
//   #4000..#4028  the modal groups of the record, #4100..#4137 its last word values (read only)
//   #5001..#5084  position variables: accepted, read 0 (read only)
// Any other number is not a variable. The window that shows and edits the user variables is
// TMacroVarsWindow (MacroVarsWindow.h); it works on this store.
class TMacroVarsForm {
public:
    static constexpr const char* SettingsSection = "Macro Variables";

    TMacroVarsForm();
    // Writes the saved variables to the settings file when one is attached.
    ~TMacroVarsForm();
    TMacroVarsForm(const TMacroVarsForm&) = delete;
    TMacroVarsForm& operator=(const TMacroVarsForm&) = delete;

    // The settings file that keeps #500..#531 (not owned; the control core passes the main INI held
    // in memory, which its owner writes to disk). Attaching reads the saved variables from it;
    // nullptr detaches.
    void SetSettings(vcl::TCustomIniFile* settings);
    vcl::TCustomIniFile* Settings() const { return FSettings; }
    // Reads #500..#531 from the settings file (a missing or unreadable key reads 0).
    void LoadSavedVars();
    // Writes #500..#531 into the settings file, the value as a real, the key the number as text.
    void SaveSavedVars();

    // Index := Tok as an integer (-1 when it is not one); true when Index is a variable number.
    bool GetMacroIndex(std::string_view Tok, int32_t& Index) const;
    static bool IsVariable(int32_t Index);
    // #1..#33, #100..#149, #500..#531: the variables a program or the window may change.
    static bool IsUserVariable(int32_t Index);

    // The value of a variable number (0 for #0 and for a number that is no variable).
    long double GetValue(int32_t Index) const;
    // Sets a user variable; #0, the system and position variables and other numbers stay unchanged,
    // and so does any variable when Value is not a finite number.
    void SetValue(int32_t Index, long double Value);

    // The variable's value rounded to the nearest integer (halves to even, clamped to 32 bits), or
    // 9999999 when Tok is not a variable number.
    int32_t GetIntVar(std::string_view Tok) const;
    // The variable's value, or 9e9 when Tok is not a variable number.
    long double GetRealVar(std::string_view Tok) const;
    // False when Index is not a variable number; otherwise SetValue and true.
    bool SetRealVar(int32_t Index, long double Value);

    // #4000..#4137 and #5001..#5084 := 0.
    void ClearVars();
    // Copies groups[0..28] to #4000..#4028 and Values[0..37] to #4100..#4137.
    void FillInSystemVars(const TCNC_Groups& ops);

    // Raised after a user variable was set (Sender, the variable number), so that a window showing
    // the variables can follow.
    std::function<void(void* Sender, int32_t Index)> OnVarChanged;

    TRangeArray<double, 4000, 4137> MacroVarsGroups;
    TRangeArray<double, 5001, 5084> MacroVarsPosition;

private:
    TRangeArray<long double, 0, 33> FLocal;
    TRangeArray<long double, 100, 149> FCommon;
    TRangeArray<long double, 500, 531> FSaved;
    vcl::TCustomIniFile* FSettings = nullptr;
};
