/*
 * Loads the description of the active milling machine from INI files into plain records that hold
 * feeds, travels, tool change, communications and M codes. The main INI names the machine and a
 * list file, the list gives the machine's folder, and the definition file found there is read
 * section by section through one reader. That reader remembers the chosen section and replaces
 * unusable values, with a message in several cases. Order matters, because some defaults come from
 * values read earlier and the active travel limits are copied from one of two sets. Required keys
 * that are absent are collected in MissingKeys while loading continues with defaults.
 */
#include "core/Read_Machinedata_file.h"

#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "platform/app/Dialogs.h"
#include "platform/rtl/FileNames.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "platform/win/WinPaths.h"

namespace {

// Used when there is no main INI, when it has no active machine entry, and when that entry is
// empty.
constexpr const char* DefaultMachine = "QUILLBED";

// Reads the keys of one definition file, one reader per type, in the section last chosen.
class TDefinitionReader {
public:
    // The INI is held by reference and must outlive the reader. The program folder is joined to
    // names by plain concatenation, so unless it is empty it has to end with a separator.
    TDefinitionReader(vcl::TCustomIniFile& ini, std::string programFolder)
        : ini_(ini), programFolder_(std::move(programFolder)) {}

    // The name is copied and stays in force for all later reads until the next call, so a caller
    // may reuse its buffer.
    void Section(const char* name) { section_ = name; }
    const std::string& SectionName() const { return section_; }

    bool Bool(const char* key, bool def) {
        // Just the word TRUE, in any case, counts as true. A number such as "1" reads as false
        // even where the default is true, unlike in ReadMainBool.
        return vcl::UpperCase(ini_.ReadString(section_, key, def ? "TRUE" : "FALSE")) == "TRUE";
    }
    std::string Text(const char* key, const std::string& def) { return ini_.ReadString(section_, key, def); }
    int32_t Int(const char* key, int32_t def) { return ini_.ReadInteger(section_, key, def); }
    // A value that is no number falls back to the default with a warning: 0 would be a feed ceiling of
    // 0 or a count factor of 0 for the machine.
    double Real(const char* key, double def) {
        // The default travels through the INI call as text, so an absent key is parsed like a
        // written one and causes no warning. The finite check also turns away an infinity or NaN,
        // which would spread through later arithmetic.
        const std::string text = ini_.ReadString(section_, key, vcl::FloatToStr(def));
        double value = 0;
        if (vcl::TryStrToFloat(text, value) && std::isfinite(value)) return value;
        vcl::ShowMessage("Could not read machine parameter: " + section_ + " " + key);
        return def;
    }
    // Counts per millimetre: 0 would make every count of the axis 0 and every reading an infinity.
    double Steps(const char* key, double def) {
        const double value = Real(key, def);
        // Negative factors pass. Text that is no number has already been reported and replaced by
        // Real, so with a default other than 0 it causes no second message.
        if (value != 0) return value;
        Invalid(key, "0", vcl::FloatToStr(def));
        return def;
    }
    // Motor direction: 0 would zero every count sent for the axis.
    int32_t Direction(const char* key) {
        const int32_t value = Int(key, 1);
        // Any value other than 0 is kept as it is, not reduced to 1 or -1.
        if (value != 0) return value;
        Invalid(key, "0", "1");
        return 1;
    }
    // A file name that has no existing folder is taken from the program's folder.
    std::string FileName(const char* key, const std::string& def) {
        std::string name = Text(key, def);
        if (name.empty()) name = def;
        // Without this exit an empty name with an empty default would turn into the path of the
        // program folder itself.
        if (name.empty()) return name;
        const std::string posix = win::ToPosixText(name);
        const std::string folder = vcl::ExtractFilePath(posix);
        // A relative folder that lies beside the program ("Mint\ROUTER.mnt") is kept.
        if (!folder.empty() && folder[0] != '/' &&
            vcl::DirectoryExists(win::ResolvePath(programFolder_ + folder)))
            return win::ResolvePath(programFolder_ + posix);
        // Reached when the folder is not found beside the program. If it does not exist on its own
        // either, it is dropped and the bare file name is kept: "Gone\R.mnt" becomes R.mnt in the
        // program folder. The file itself is not checked.
        if (folder.empty() || !vcl::DirectoryExists(win::ResolvePath(folder))) {
            return win::ResolvePath(programFolder_ + vcl::ExtractFileName(posix));
        }
        return win::ResolvePath(posix);
    }

private:
    // Tells the user which value was replaced and by what; it does not throw, so the rest of the
    // definition is still read.
    void Invalid(const char* key, const std::string& value, const std::string& used) {
        vcl::ShowMessage("Invalid machine parameter: " + section_ + " " + key + " = " + value + ", " + used +
                         " used instead");
    }

    vcl::TCustomIniFile& ini_;
    std::string programFolder_;
    std::string section_;
};

// A Boolean of the main INI: "TRUE"/"FALSE", or a number as the main window stores the units (1 metric,
// 0 inch; not 0 is true).
bool ReadMainBool(vcl::TCustomIniFile* mainIni, const char* section, const char* key, bool def) {
    if (mainIni == nullptr) return def;
    // The empty default lets a missing key fall through both word tests. Text that is neither word
    // nor number then yields the caller's default, while "0" gives false and "2" gives true.
    const std::string text = vcl::UpperCase(vcl::Trim(mainIni->ReadString(section, key, "")));
    if (text == "TRUE") return true;
    if (text == "FALSE") return false;
    int32_t number = 0;
    return vcl::TryStrToInt(text, number) ? number != 0 : def;
}

std::string ReadMainString(vcl::TCustomIniFile* mainIni, const char* section, const char* key,
                           const std::string& def) {
    return mainIni != nullptr ? mainIni->ReadString(section, key, def) : def;
}

void ReadPostProcess(TDefinitionReader& r, Tpost_Process& p) {
    // The section has to be chosen before the first key, otherwise the reads would go to whatever
    // section the previous function left selected.
    r.Section("Post Process");
    p.Library_name = r.Text("Library", "");
    p.File_Extension = r.Text("File Extension", "");
    p.Morvane_Directives = r.Bool("Morvane Directives", false);
    p.Add_Comments = r.Bool("Add Comments", false);
    p.Add_Percents = r.Bool("Add Percents", false);
    p.Force_Points = r.Bool("Force Points", false);
}

void ReadProbing(TDefinitionReader& r, TProbing& p) {
    r.Section("Probing");
    p.Probing_Feed = r.Real("Probing Feed", 1000);
    p.Probe_Height = r.Real("Probe Height", 0);
    p.Probe_Pos_X = r.Real("Probe Position X", 0);
    p.Probe_Pos_Y = r.Real("Probe Position Y", 0);
}

void ReadMaterial(TDefinitionReader& r, TMaterial& m) {
    r.Section("Material");
    // A 0 here also means "not given": FixMaterialSize later replaces it from the travel limits,
    // which have not been read at this point.
    m.maxX = r.Real("Maximum X", 0);
    m.maxY = r.Real("Maximum Y", 0);
    m.maxZ = r.Real("Maximum Z", 0);
    m.Default_X = r.Real("Default X", 0);
    m.Default_Y = r.Real("Default Y", 0);
    m.Default_Z = r.Real("Default Z", 0);
    m.Position_X = r.Real("Position X", 0);
    m.Position_Y = r.Real("Position Y", 0);
    m.Position_Z = r.Real("Position Z", 0);
}

void ReadHome(TDefinitionReader& r, THome& h) {
    r.Section("Home");
    h.X = r.Real("X", 0);
    h.Y = r.Real("Y", 0);
    h.Z = r.Real("Z", 0);
    h.IV = r.Real("IV", 0);
    h.Feed = r.Real("Feed", 0);
    h.StyleX = r.Int("Home Style X", 2);
    h.StyleY = r.Int("Home Style Y", 2);
    h.StyleZ = r.Int("Home Style Z", 2);
    h.StyleIV = r.Int("Home Style IV", 2);
    h.HomeTimeOut = r.Int("Home Time Out", 30000);
}

void ReadFeed(TDefinitionReader& r, TFeed& f) {
    r.Section("Feed");
    f.Default_Rate = r.Real("Default", 1000);
    f.Maximum_Rate_X = r.Real("Maximum Rate X", 1000);
    f.Maximum_Rate_Y = r.Real("Maximum Rate Y", 1000);
    f.Maximum_Rate_Z = r.Real("Maximum Rate Z", 1000);
    f.Maximum_Rate_IV = r.Real("Maximum Rate IV", 1000);
    f.Minimum_Rate = r.Real("Minimum Rate", 1000);
    // Despite the field names these hold counts per millimetre, not millimetres per count: at 200,
    // a move of 10 mm is 2000 counts.
    f.MMPerStepX = r.Steps("Steps per mill X", 200);
    f.MMPerStepY = r.Steps("Steps per mill Y", 200);
    f.MMPerStepZ = r.Steps("Steps per mill Z", 200);
    // A machine without a fourth axis may leave its factor at 0: it takes the X factor.
    f.MMPerStepIV = r.Real("Steps per mill IV", 200);
    // Depends on the X factor having been read above. Real is used instead of Steps so that a 0 is
    // accepted without a message.
    if (f.MMPerStepIV == 0) f.MMPerStepIV = f.MMPerStepX;
    f.MMPerStepF = r.Steps("Steps per mill F", 200);
    // Not a key of the definition: each load sets this multiplier back to 1.
    f.MMPerStepMul = 1.0;
    f.MotorDirX = r.Direction("Motor Direction X");
    f.MotorDirY = r.Direction("Motor Direction Y");
    f.MotorDirZ = r.Direction("Motor Direction Z");
    // Read with Int and corrected below, so a 0 for the fourth axis becomes 1 silently, whereas
    // Direction would show a message.
    f.MotorDirIV = r.Int("Motor Direction IV", 1);
    if (f.MotorDirIV == 0) f.MotorDirIV = 1;
    f.BacklashX = r.Int("Backlash X", 0);
    f.BacklashY = r.Int("Backlash Y", 0);
    f.BacklashZ = r.Int("Backlash Z", 0);
    f.BacklashIV = r.Int("Backlash IV", 0);
    f.ContourFeed = r.Real("Max Contour Feed", 1000);
    f.ContourAngle = r.Real("Max Contour Angle", 30);
    // For both angles and the creep factor a written 0 means the default and is replaced without a
    // message; other numbers, including negative ones, are kept.
    if (f.ContourAngle == 0) f.ContourAngle = 30;
    f.MaxContourAngle = r.Real("Upper Contour Angle", 60);
    if (f.MaxContourAngle == 0) f.MaxContourAngle = 60;
    f.CreepFactor = r.Real("Contour Creep Mul", 0.1);
    if (f.CreepFactor == 0) f.CreepFactor = 0.1;
    f.AccelProgram = r.Int("Acceleration in program", 375);
    f.AccelJog = r.Int("Acceleration in jog", 600);
    f.RapidFeedJog = r.Int("Jog Rapid Feed", 600);
    f.shortestMove = r.Real("Shortest Contour", 0);
    f.shortestTime = r.Real("Shortest Time", 0);
}

void ReadSpindle(TDefinitionReader& r, TSpindle& s) {
    r.Section("Spindle");
    s.Maximum_Speed = r.Int("Maximum Speed", 0);
    s.Minimum_Speed = r.Int("Minimum Speed", 0);
    s.Manual = r.Bool("Manual", false);
}

// Reads everything of "Machine Capability" except the active limits, which the caller sets.
void ReadCapability(TDefinitionReader& r, TMachine_Capability& c) {
    r.Section("Machine Capability");
    c.Max_Cut_Depth = r.Real("Maximum Cut Depth", 20);
    c.cutter_comp = r.Bool("Cutter Compensation", false);
    c.program_info = r.Bool("Program Info", true);
    c.High_Speed_Machining = r.Bool("High Speed Machining", false);
    // The first limit set. It must be read before the second, which uses these results as its
    // defaults.
    c.Travel_X1_pos = r.Real("Travel X+", 0);
    c.Travel_Y1_pos = r.Real("Travel Y+", 0);
    c.Travel_Z1_pos = r.Real("Travel Z+", 0);
    c.Travel_IV1_pos = r.Real("Travel IV+", 360);
    c.Travel_X1_neg = r.Real("Travel X-", -200);
    c.Travel_Y1_neg = r.Real("Travel Y-", -200);
    c.Travel_Z1_neg = r.Real("Travel Z-", -200);
    c.Travel_IV1_neg = r.Real("Travel IV-", 0);
    // A definition with a single limit set gets two equal ones: with "Travel X+" at 600 and no
    // "Travel2 X+", both hold 600, so switching sets changes nothing for that limit.
    c.Travel_X2_pos = r.Real("Travel2 X+", c.Travel_X1_pos);
    c.Travel_Y2_pos = r.Real("Travel2 Y+", c.Travel_Y1_pos);
    c.Travel_Z2_pos = r.Real("Travel2 Z+", c.Travel_Z1_pos);
    c.Travel_IV2_pos = r.Real("Travel2 IV+", c.Travel_IV1_pos);
    c.Travel_X2_neg = r.Real("Travel2 X-", c.Travel_X1_neg);
    c.Travel_Y2_neg = r.Real("Travel2 Y-", c.Travel_Y1_neg);
    c.Travel_Z2_neg = r.Real("Travel2 Z-", c.Travel_Z1_neg);
    c.Travel_IV2_neg = r.Real("Travel2 IV-", c.Travel_IV1_neg);
}

// Chooses no section itself and relies on "Machine Capability" still being selected by
// ReadCapability, so no other section may be read between the two calls.
void ReadCapabilityRest(TDefinitionReader& r, TMachine_Capability& c) {
    c.Table_X = r.Real("Table Size X", 200);
    c.Table_Y = r.Real("Table Size Y", 200);
    c.Table_Z = r.Real("Table Size Z", 20);
    c.Under_Inspection = r.Bool("Under Inspection", false);
    c.Feed_pot = r.Bool("Feed Pot", false);
    c.Speed_Pot = r.Bool("Speed Pot", false);
    c.ExternalSpeedPot = r.Bool("External Speed Pot", false);
    c.RealMachineAvailable = r.Bool("Real Machine Available", true);
    c.Expand_Arcs = r.Bool("Expand Arcs", false);
    c.Min_Chord_Length = r.Real("Min Chord Length", 0);
    c.IVLetter = r.Int("IV axis - A,B,C (1,2 or 3)", 0);
    // Values above 3 are cut to 3, so 5 becomes 3; the default 0 stays and lies outside the three
    // letters that the key offers.
    if (c.IVLetter > 3) c.IVLetter = 3;
    c.IVHome = r.Bool("IV Home Switch", false);
    c.HandWheel = r.Bool("HandWheel", false);
}

// The largest billet defaults to the first limit set's span of each axis.
void FixMaterialSize(TMaterial& m, const TMachine_Capability& c) {
    // The X size alone decides for all three axes: if it is 0, Y and Z are replaced too, even
    // where the definition gave them. Limits of 0 and -200 give a size of 200, and fabs keeps it
    // positive if the two are swapped.
    if (m.maxX != 0) return;
    m.maxX = std::fabs(c.Travel_X1_pos - c.Travel_X1_neg);
    m.maxY = std::fabs(c.Travel_Y1_pos - c.Travel_Y1_neg);
    m.maxZ = std::fabs(c.Travel_Z1_pos - c.Travel_Z1_neg);
}

void ReadToolChange(TDefinitionReader& r, TTool_Change& t) {
    r.Section("Tool Change");
    t.Auto = r.Bool("Auto Changer", false);
    t.Maximum_number = r.Int("Maximum number", 32);
    t.X = r.Real("X", 0);
    t.Y = r.Real("Y", 0);
    t.Z = r.Real("Z", 0);
    t.IV = r.Real("IV", 0);
    t.TCHeightAdjust = r.Real("TC Height Adjust", 0);
    t.ToolRack = r.Bool("Tool Rack", false);
    t.Pot1X = r.Real("Pot1 X", 0);
    t.Pot1Y = r.Real("Pot1 Y", 0);
    t.Pot1Z = r.Real("Pot1 Z", 0);
    t.RackAlignedTo = r.Int("Rack Aligned To Axis", 1);
    t.NumberOfPots = r.Int("Number Of Pots", 5);
    t.PotSpacing = r.Real("Pot Spacing", -30);
    t.BackPlateSpacing = r.Real("Back Plate Spacing", 35);
    t.BackPlatePosition = r.Int("Back Plate Position", 1);
    t.ToolchangeFeedrate = r.Real("Toolchange Feedrate", 1000);
}

void ReadCommunications(TDefinitionReader& r, TCommunications& c, const std::string& machine) {
    r.Section("Communications");
    c.Baud_rate = r.Int("Baud rate", 57600);
    c.Com_Port = r.Int("Com Port", 1);
    c.Stop_bits = r.Int("Stop Bits", 2);
    c.HardwareHandshaking = r.Bool("Hardware Handshaking", false);
    c.ControlType = r.Int("Control Type", 7);
    c.Node = r.Int("Node", 2);
    // The default follows the machine's name, for example QUILLBED.mnt. Having no folder, it
    // resolves to the program folder.
    c.Mint_File = r.FileName("Mint File", machine + ".mnt");
    c.PollingDelay = r.Int("Polling Delay", 70);
    c.MCodeTimeOut = r.Int("M Code TimeOut", 10000);
    c.TCodeTimeOut = r.Int("T Code TimeOut", 60000);
}

void ReadInputDevices(TDefinitionReader& r, TInputDevices& d) {
    r.Section("Input/Output Devices");
    d.TutorFile = r.FileName("Tutor File", "CutvaneTutor.keys");
    d.Com_Port = r.Int("Com Port", 2);
    d.MorvisDLL = r.FileName("Morvane VR DLL", "Router.dll");
    d.CIMRS232 = r.Bool("CIM RS232 Input", false);
    d.CIMComPort = r.Int("CIM RS232 Com Port", 3);
    d.CIMBaudRate = r.Int("CIM Baud Rate", 7);
    d.CIMDDE = r.Bool("CIM DDE Input", false);
    d.RemoteControl = r.Bool("Remote control cycle", false);
    d.RemoteVice = r.Bool("Remote control vice", false);
    d.EditLines = r.Int("Editor Lines", 11);
    // A count outside 3 to 50 returns to the default, not to the nearest bound: 60 gives 11, not
    // 50.
    if (d.EditLines < 3 || d.EditLines > 50) d.EditLines = 11;
    d.EditColor = r.Int("Editor Colour Scheme", 1);
}

void ReadMCodes(TDefinitionReader& r, TRangeArray<TMCodeData, 0, Max_M_code>& codes) {
    std::string name;
    // The range includes Max_M_code, matching the array's bounds, and each code has its own
    // section, M0, M1 and so on. A code without a section is still written, as disabled with a
    // timeout of 5000, so nothing of a previously loaded machine remains in it.
    for (int n = 0; n <= Max_M_code; ++n) {
        name = "M" + std::to_string(n);
        r.Section(name.c_str());
        TMCodeData& m = codes[n];
        m.Name = r.SectionName();
        m.Description = r.Text("Description", "");
        m.TimeOut = r.Int("Timeout", 5000);
        m.enabled = r.Bool("Enabled", false);
        m.code = r.Int("Code", 0);
    }
}

// The keys a definition must hold for the machine it describes to be driven at all: the defaults of
// these (200 counts per millimetre, a travel of 0 to -200, 1000 mm/min, control type 7) are no
// machine's, and a machine run on them moves by the wrong distances on the wrong controller.
constexpr std::pair<const char*, const char*> RequiredKeys[] = {
    {"Feed", "Maximum Rate X"},          {"Feed", "Maximum Rate Y"},
    {"Feed", "Maximum Rate Z"},          {"Feed", "Steps per mill X"},
    {"Feed", "Steps per mill Y"},        {"Feed", "Steps per mill Z"},
    {"Machine Capability", "Travel X+"}, {"Machine Capability", "Travel Y+"},
    {"Machine Capability", "Travel Z+"}, {"Machine Capability", "Travel X-"},
    {"Machine Capability", "Travel Y-"}, {"Machine Capability", "Travel Z-"},
    {"Communications", "Control Type"},
};

// The required keys that Definition lacks or leaves empty; all of them without a definition.
std::vector<std::string> FindMissingKeys(vcl::TCustomIniFile* definition) {
    std::vector<std::string> missing;
    // Presence is what counts here, not validity: "abc" as a feed rate passes this test and is
    // caught later by Real. An entry of blanks counts as missing.
    for (const auto& [section, key] : RequiredKeys)
        if (definition == nullptr || vcl::Trim(definition->ReadString(section, key, "")).empty())
            missing.push_back(std::string("\"") + section + "\" \"" + key + "\"");
    return missing;
}

} // namespace

// An empty result means that no list is configured, either because there are no settings or main
// INI or because the entry is empty. Callers have to test for that before opening the file.
std::string MachineListPath(IMachineDataSettings* settings) {
    vcl::TCustomIniFile* mainIni = settings != nullptr ? settings->MainIni() : nullptr;
    const std::string programFolder = settings != nullptr ? settings->ProgramFolder() : std::string();
    const std::string listText =
        vcl::UpperCase(ReadMainString(mainIni, "directories", "machine list file", ""));
    return listText.empty() ? std::string() : win::ResolvePath(listText, programFolder);
}

std::string MachineDefinitionPath(const std::string& listPath, const std::string& folder,
                                  const std::string& machine) {
    // Folder and machine are joined without a separator, so the folder text must bring its own:
    // "MILLS\" and "QUILLBED" give "MILLS\QUILLBED.ini", looked up from the list's folder. An
    // empty folder places the definition beside the list.
    return win::ResolvePath(folder + machine + ".ini", vcl::ExtractFilePath(listPath));
}

// Refills the records in place and may be called again for another machine. It works without
// settings too, using the default machine and an empty program folder. Standard exceptions end in
// a message instead of reaching the caller, so success has to be judged from MissingKeys and not
// from a normal return.
void TRead_Machinedata_file::load_active_machine_data() {
    // Until the definition has been read, it holds none of the keys a machine needs.
    MissingKeys = FindMissingKeys(nullptr);
    try {
        // Set before anything that can throw, so that the multiplier is 1 even if the load fails
        // before the feed section.
        Feed.MMPerStepMul = 1.0;
        vcl::TCustomIniFile* mainIni = Settings != nullptr ? Settings->MainIni() : nullptr;
        const std::string programFolder = Settings != nullptr ? Settings->ProgramFolder() : std::string();

        machine =
            vcl::UpperCase(ReadMainString(mainIni, "Default Settings", "Active Machine", DefaultMachine));
        // The default passed above serves a missing entry; this line serves one that is present
        // but empty. The name must not be empty, since it is the lookup key in the list and the
        // stem of the file names.
        if (machine.empty()) machine = DefaultMachine;
        Metric_at_start = ReadMainBool(mainIni, "Default Settings", "Metric", true);

        // The machine list and the folders it names are Windows-style texts. A relative list lies in
        // the program folder and a relative machine folder beside the list, so that the shipped list
        // and its definitions can move together.
        const std::string listPath = MachineListPath(Settings);
        std::string folder;
        if (!listPath.empty()) {
            vcl::TMemIniFile list(listPath);
            // The machine name is the key and its folder the value. An empty result, for an
            // unlisted machine, leads to the fallback below.
            folder = vcl::UpperCase(list.ReadString("Millers", machine, ""));
            if (folder.empty()) {
                // The active machine's file is looked for in the first listed machine's folder.
                vcl::TStringList names;
                list.ReadSection("Millers", names);
                if (names.Count() > 0) folder = vcl::UpperCase(list.ReadString("Millers", names[0], ""));
            }
        }
        // Without a list both the folder and the list path are empty, leaving just the machine
        // name with ".ini" to be resolved.
        Machine_ini_name = MachineDefinitionPath(listPath, folder, machine);

        vcl::TMemIniFile definition(Machine_ini_name);
        // Replaces the full list set at the start with the keys that are really absent. Gaps do
        // not stop the load: the readers below fill them with defaults, and MissingKeys is then
        // what tells such values from real ones.
        MissingKeys = FindMissingKeys(&definition);
        TDefinitionReader reader(definition, programFolder);
        ReadPostProcess(reader, Post_Process);
        ReadProbing(reader, Probing);
        ReadMaterial(reader, Material);
        ReadHome(reader, Home);
        ReadFeed(reader, Feed);
        ReadSpindle(reader, Spindle);
        ReadCapability(reader, Machine_Capability);
        // Needs both limit sets, so it follows ReadCapability. It also puts every load back on the
        // first set, whichever was active before.
        SetSecondLimits(false);
        ReadCapabilityRest(reader, Machine_Capability);
        // Runs once both the material sizes and the first limit set are known; any earlier, the
        // spans would come from the previous machine's travels.
        FixMaterialSize(Material, Machine_Capability);
        ReadToolChange(reader, Tool_Change);
        // Takes the machine name settled above, because the default program file is named after
        // it.
        ReadCommunications(reader, Communications, machine);
        ReadInputDevices(reader, InputDevices);
        ReadMCodes(reader, MCodes);
    } catch (const std::exception& e) {
        // Reading never stops the program: whatever was read stays, the rest keeps its last value.
        vcl::ShowMessage(std::string("Could not read the machine definition: ") + e.what());
    }
}

void TRead_Machinedata_file::show(bool Locked) {
    // Does nothing when no editor has been assigned. The editor receives this object by reference,
    // so its changes apply directly.
    if (SettingsEditor) SettingsEditor(*this, Locked);
}

// Copies the loaded data, including the active travel limits inside Machine_Capability, to an
// existing object. Settings and SettingsEditor are not copied, so Dest keeps its own. A new data
// member has to be added here by hand, or copies will silently lack it.
void TRead_Machinedata_file::AssignTo(TRead_Machinedata_file& Dest) const {
    if (&Dest == this) return;
    Dest.Post_Process = Post_Process;
    Dest.Probing = Probing;
    Dest.Material = Material;
    Dest.Home = Home;
    Dest.Feed = Feed;
    Dest.Spindle = Spindle;
    Dest.Machine_Capability = Machine_Capability;
    Dest.Tool_Change = Tool_Change;
    Dest.Communications = Communications;
    Dest.InputDevices = InputDevices;
    Dest.Machine_ini_name = Machine_ini_name;
    Dest.get_exe_ini = get_exe_ini;
    Dest.machine = machine;
    Dest.Metric_at_start = Metric_at_start;
    Dest.MCodes = MCodes;
    Dest.MissingKeys = MissingKeys;
}

// The active limits are copies, not references, so call this again after changing a value in
// either set. With X- limits of -200 and -350, true makes -350 the active one and false returns to
// -200. Both sets stay untouched, so switching can be repeated freely.
void TRead_Machinedata_file::SetSecondLimits(bool Value) {
    FUseSecondLimits = Value;
    TMachine_Capability& c = Machine_Capability;
    c.Travel_X_pos = Value ? c.Travel_X2_pos : c.Travel_X1_pos;
    c.Travel_Y_pos = Value ? c.Travel_Y2_pos : c.Travel_Y1_pos;
    c.Travel_Z_pos = Value ? c.Travel_Z2_pos : c.Travel_Z1_pos;
    c.Travel_IV_pos = Value ? c.Travel_IV2_pos : c.Travel_IV1_pos;
    c.Travel_X_neg = Value ? c.Travel_X2_neg : c.Travel_X1_neg;
    c.Travel_Y_neg = Value ? c.Travel_Y2_neg : c.Travel_Y1_neg;
    c.Travel_Z_neg = Value ? c.Travel_Z2_neg : c.Travel_Z1_neg;
    c.Travel_IV_neg = Value ? c.Travel_IV2_neg : c.Travel_IV1_neg;
}
