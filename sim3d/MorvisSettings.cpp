/*
 * Moves the view's settings, camera positions and work areas between plain records and the INI
 * file. Each public reader or writer opens the file for itself, so nothing is cached between
 * calls; the writers change the copy in memory and put it on disk once, at the end, through Save.
 * Real numbers pass through ReadMorvisReal and WriteMorvisReal. An empty file name gives defaults
 * when reading and false when writing. A reader and its writer must agree on key names and signs,
 * so change them in pairs.
 */
#include "sim3d/MorvisSettings.h"

#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

namespace {

// The order is tied to PosVector: three keys each for Position, Direction and Up, with k % 3 as
// the component. So k = 4 is "_DY", the Y of Direction.
const char* const kPosKeys[9] = {"_PX", "_PY", "_PZ", "_DX", "_DY", "_DZ", "_UX", "_UY", "_UZ"};

gls::TVector* PosVector(TPosObj& p, int k) {
    return k < 3 ? &p.Position : (k < 6 ? &p.Direction : &p.Up);
}

std::string DefaultHint(int n) {
    return "Position " + std::to_string(n);
}

// Gives an entry in every case, never null, so a list index always matches its position number.
// The caller looks the section up once and passes the result in.
std::unique_ptr<TPosObj> ReadEntry(vcl::TCustomIniFile* ini, const std::string& section, bool sectionExists,
                                   const std::string& prefix, int n) {
    auto p = std::make_unique<TPosObj>();
    p->Hint = DefaultHint(n);
    if (!ini) return p;
    p->Hint = ini->ReadString(section, prefix + "_Hint", p->Hint);
    // The "_PX" key alone decides whether a position is stored; when it is there, any of the other
    // eight that is missing reads as 0. A stored hint is kept even without a position.
    p->HasValue = sectionExists && ini->ValueExists(section, prefix + "_PX");
    if (!p->HasValue) return p;
    for (int k = 0; k < 9; ++k)
        (*PosVector(*p, k))[k % 3] = float(ReadMorvisReal(*ini, section, prefix + kPosKeys[k], 0));
    // The file holds only X, Y and Z; W = 1 makes the vector a point in homogeneous coordinates,
    // which a translation moves.
    p->Position.W = 1;
    return p;
}

void WriteEntry(vcl::TCustomIniFile& ini, const std::string& section, const std::string& prefix, TPosObj* p) {
    if (p && p->HasValue) {
        for (int k = 0; k < 9; ++k)
            WriteMorvisReal(ini, section, prefix + kPosKeys[k], (*PosVector(*p, k))[k % 3]);
        ini.WriteString(section, prefix + "_Hint", p->Hint);
        return;
    }
    // Deleting the keys keeps a cleared position from coming back at the next load. The hint goes
    // too, so the entry then loads with its default hint.
    for (const char* key : kPosKeys)
        ini.DeleteKey(section, prefix + key);
    ini.DeleteKey(section, prefix + "_Hint");
}

bool Save(vcl::TMemIniFile& ini) {
    return ini.UpdateFile();
}

} // namespace

std::string MorvisIniBeside(const std::string& existingFile) {
    if (existingFile.empty() || !vcl::FileExists(existingFile)) return {};
    return vcl::IncludeTrailingPathDelimiter(vcl::ExtractFileDir(existingFile)) + "MorvisM.ini";
}

double ReadMorvisReal(vcl::TCustomIniFile& ini, const std::string& section, const std::string& key,
                      double def) {
    std::string text = ini.ReadString(section, key, "");
    // "12,5" becomes "12.5". A comma used to group thousands is not supported: "1,234.5" turns
    // into "1.234.5", which is no number and gives the default.
    std::replace(text.begin(), text.end(), ',', '.');
    return vcl::StrToFloatDef(vcl::Trim(text), def);
}

void WriteMorvisReal(vcl::TCustomIniFile& ini, const std::string& section, const std::string& key,
                     double value) {
    ini.WriteString(section, key, vcl::FloatToStr(value));
}

TMorvisViewSettings ReadMorvisViewSettings(const std::string& iniFile) {
    TMorvisViewSettings s;
    if (iniFile.empty()) return s;
    vcl::TMemIniFile ini(iniFile);
    const std::string sec = kMorvisSection;
    s.NavigationSpeed = ReadMorvisReal(ini, sec, "Navigation Speed", s.NavigationSpeed);
    s.NavigationPanel = ini.ReadBool(sec, "Navigation Panel", s.NavigationPanel);
    // Out-of-range numbers move to the nearest end, so a stored 9 gives 4 and a stored -2 gives 0.
    s.AutoDatumPos = std::clamp(ini.ReadInteger(sec, "AutoDatum Pos", s.AutoDatumPos), 0, 4);
    s.AutoDatumUpperPos = ini.ReadBool(sec, "AutoDatum UpperPos", s.AutoDatumUpperPos);
    // The sign is turned on the way in and again on the way out: a stored -12.5 is shown as 12.5.
    // The default is negated as well, so that a missing key leaves it unchanged.
    s.DatumShiftX = -ReadMorvisReal(ini, sec, "AutoDatum ShiftX", -s.DatumShiftX);
    s.DatumShiftY = ReadMorvisReal(ini, sec, "AutoDatum ShiftY", s.DatumShiftY);
    s.DatumShiftZ = ReadMorvisReal(ini, sec, "AutoDatum ShiftZ", s.DatumShiftZ);
    s.AutoDatumShifted = ini.ReadBool(sec, "AutoDatum Shifted", s.AutoDatumShifted);
    s.AutoDatum = ini.ReadBool(sec, "AutoDatum", s.AutoDatum);
    s.TurboCount = ini.ReadInteger(sec, "TurboCount", s.TurboCount);
    s.AskShowPos = std::clamp(ini.ReadInteger(sec, "AskShowPos", s.AskShowPos), 0, 2);
    s.ShowOptionButtons = ini.ReadBool(sec, "Show Option Buttons", s.ShowOptionButtons);
    return s;
}

bool WriteMorvisViewSettings(const std::string& iniFile, const TMorvisViewSettings& s) {
    if (iniFile.empty()) return false;
    vcl::TMemIniFile ini(iniFile);
    const std::string sec = kMorvisSection;
    WriteMorvisReal(ini, sec, "Navigation Speed", s.NavigationSpeed);
    ini.WriteBool(sec, "Navigation Panel", s.NavigationPanel);
    ini.WriteInteger(sec, "AutoDatum Pos", s.AutoDatumPos);
    ini.WriteBool(sec, "AutoDatum UpperPos", s.AutoDatumUpperPos);
    WriteMorvisReal(ini, sec, "AutoDatum ShiftX", -s.DatumShiftX);
    WriteMorvisReal(ini, sec, "AutoDatum ShiftY", s.DatumShiftY);
    WriteMorvisReal(ini, sec, "AutoDatum ShiftZ", s.DatumShiftZ);
    ini.WriteBool(sec, "AutoDatum Shifted", s.AutoDatumShifted);
    ini.WriteBool(sec, "AutoDatum", s.AutoDatum);
    ini.WriteBool(sec, "Show Option Buttons", s.ShowOptionButtons);
    ini.WriteInteger(sec, "TurboCount", s.TurboCount);
    ini.WriteInteger(sec, "AskShowPos", s.AskShowPos);
    return Save(ini);
}

std::string CameraSectionName(const std::string& machineName) {
    return machineName + " Camera Positions";
}

void LoadCameraPositions(const std::string& iniFile, const std::string& machineName, TPosList& vr,
                         TPosList& d3) {
    // The lists own their entries, so clearing them destroys the old ones, and pointers taken from
    // them earlier are no longer valid.
    vr.clear();
    d3.clear();
    std::unique_ptr<vcl::TMemIniFile> ini;
    if (!iniFile.empty()) ini = std::make_unique<vcl::TMemIniFile>(iniFile);
    const std::string section = CameraSectionName(machineName);
    const bool exists = ini && ini->SectionExists(section);
    for (int n = 0; n < NumPosBtns; ++n) {
        vr.push_back(ReadEntry(ini.get(), section, exists, "VR_" + std::to_string(n), n));
        d3.push_back(ReadEntry(ini.get(), section, exists, "3D_" + std::to_string(n), n));
    }
}

bool SaveCameraPositions(const std::string& iniFile, const std::string& machineName, const TPosList& vr,
                         const TPosList& d3) {
    // The loop below indexes both lists with one counter, so they must be equally long; otherwise
    // nothing is written.
    if (iniFile.empty() || vr.size() != d3.size()) return false;
    vcl::TMemIniFile ini(iniFile);
    const std::string section = CameraSectionName(machineName);
    for (size_t n = 0; n < vr.size(); ++n) {
        WriteEntry(ini, section, "VR_" + std::to_string(n), vr[n].get());
        WriteEntry(ini, section, "3D_" + std::to_string(n), d3[n].get());
    }
    return Save(ini);
}

TBaseType DefaultBaseType(TWorkArea role) {
    switch (role) {
    case waMDFSlot:
    case waMDFSlotNone:
        return btMDF;
    case waSlot:
        return btSlot;
    default:
        return btNone;
    }
}

TWorkAreaSettings ReadWorkAreaSettings(const std::string& iniFile, const std::string& machineName,
                                       TWorkArea role) {
    TWorkAreaSettings s;
    s.BaseType = DefaultBaseType(role);
    if (iniFile.empty() || machineName.empty()) return s;
    vcl::TMemIniFile ini(iniFile);
    const std::string sec = kMorvisSection;
    // The role's own base serves as the default for a missing key, and a stored number is brought
    // into 0 to 2 before the cast. For waSlot the stored key is not read at all.
    if (role != waSlot)
        s.BaseType = TBaseType(std::clamp(ini.ReadInteger(sec, machineName + "_BaseType", s.BaseType), 0, 2));
    s.BaseHeight = ReadMorvisReal(ini, sec, machineName + "_BaseHeight", s.BaseHeight);
    s.WorkHolder = TxWorkHolder(std::clamp(ini.ReadInteger(sec, machineName + "_WorkHolder", whTape), 0, 4));
    return s;
}

bool WriteWorkAreaSettings(const std::string& iniFile, const std::string& machineName,
                           const TWorkAreaSettings& s) {
    if (iniFile.empty() || machineName.empty()) return false;
    vcl::TMemIniFile ini(iniFile);
    const std::string sec = kMorvisSection;
    // The role is not known here, so the base type is written for a waSlot table too;
    // ReadWorkAreaSettings ignores it there. The machine name is part of the key because all
    // machines share one section, unlike the camera positions.
    ini.WriteInteger(sec, machineName + "_BaseType", s.BaseType);
    ini.WriteInteger(sec, machineName + "_WorkHolder", s.WorkHolder);
    WriteMorvisReal(ini, sec, machineName + "_BaseHeight", s.BaseHeight);
    return Save(ini);
}
