// The 3D view's own settings file "MorvisM.ini": the view keys of section "Morvis", the camera
// positions of each machine and the work area of each machine. The view frame and the view control
// both keep their settings through these routines.
#pragma once

#include "sim3d/MorvisTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcl {
class TCustomIniFile;
}

inline constexpr const char* kMorvisSection = "Morvis";
inline constexpr int32_t NumPosBtns = 8;

// The settings file beside an existing file (the main INI); empty when that file does not exist.
std::string MorvisIniBeside(const std::string& existingFile);

// Reals are written with "." and read with "." or "," (files of earlier versions may carry the
// user's decimal comma); text that is no number gives the default.
double ReadMorvisReal(vcl::TCustomIniFile& ini, const std::string& section, const std::string& key,
                      double def);
void WriteMorvisReal(vcl::TCustomIniFile& ini, const std::string& section, const std::string& key,
                     double value);

// The view keys. DatumShiftX is the value the datum dialog shows; the file holds its negative.
struct TMorvisViewSettings {
    double NavigationSpeed = 0.5;
    bool NavigationPanel = true;
    int32_t AutoDatumPos = 3; // TDatumPos, adFrontLeft
    bool AutoDatumUpperPos = true;
    double DatumShiftX = 0, DatumShiftY = 0, DatumShiftZ = 0;
    bool AutoDatumShifted = false;
    bool AutoDatum = false;
    int32_t TurboCount = 100;
    int32_t AskShowPos = 0; // TAsk_ShowPos
    bool ShowOptionButtons = false;
    bool operator==(const TMorvisViewSettings&) const = default;
};

// The defaults when the file is empty or missing.
TMorvisViewSettings ReadMorvisViewSettings(const std::string& iniFile);
// Writes the twelve keys in their order; nothing without a file. False when the file could not be written.
bool WriteMorvisViewSettings(const std::string& iniFile, const TMorvisViewSettings& s);

// Camera positions of one machine: section machineName + " Camera Positions", NumPosBtns entries a view.
std::string CameraSectionName(const std::string& machineName);
using TPosList = std::vector<std::unique_ptr<TPosObj>>;
// Fills both lists with NumPosBtns entries each; without a file every entry is empty with its default hint.
void LoadCameraPositions(const std::string& iniFile, const std::string& machineName, TPosList& vr,
                         TPosList& d3);
// Writes the entries that hold a position and deletes the ten keys of every other one.
bool SaveCameraPositions(const std::string& iniFile, const std::string& machineName, const TPosList& vr,
                         const TPosList& d3);

// The work area of one machine (keys machineName + "_BaseType", "_BaseHeight", "_WorkHolder").
struct TWorkAreaSettings {
    TBaseType BaseType = btNone;
    double BaseHeight = 10;
    TxWorkHolder WorkHolder = whTape;
    bool operator==(const TWorkAreaSettings&) const = default;
};
// The base the work area's role gives when nothing is stored.
TBaseType DefaultBaseType(TWorkArea role);
// Reads the stored work area; a fixed T-slot table (waSlot) always keeps its T-slot base. Without a
// file or machine name the defaults stand.
TWorkAreaSettings ReadWorkAreaSettings(const std::string& iniFile, const std::string& machineName,
                                       TWorkArea role);
// Nothing without a file or a machine name.
bool WriteWorkAreaSettings(const std::string& iniFile, const std::string& machineName,
                           const TWorkAreaSettings& s);
