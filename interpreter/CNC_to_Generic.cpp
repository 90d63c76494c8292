/*
 * Builds the script in memory: each operation appends assignments for its values, then a verb such
 * as LINEAR_TRAV that acts on them. Statements reach GNCStrings through Add, which drops them
 * unless working is set, so the block handlers need no check for a missing file. The last* fields
 * carry values from block to block so that repeats can be left out.
 */
#include "interpreter/CNC_to_Generic.h"

#include "platform/rtl/NumberText.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"

#include <ctime>

namespace {

std::string Fixed(double value) {
    return vcl::Format("%8.4f", value);
}

} // namespace

std::string GenericPostDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon counts from 0 and tm_year from 1900, so month 2 of year 124 prints as 03 and 2024.
    return vcl::Format("%.2d/%.2d/%.4d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

TCNC_to_Generic::TCNC_to_Generic() : GNCStrings(std::make_unique<vcl::TStringList>()) {}

// Defined here, where TStringList is a complete type, as the unique_ptr needs to delete it.
TCNC_to_Generic::~TCNC_to_Generic() = default;

bool TCNC_to_Generic::Initialise() {
    return true;
}

void TCNC_to_Generic::Execute() {
    // Must be read before stopped is cleared below, or a stopped run would count as resumed.
    const bool resumed = FRunOpen && !stopped;
    if (!resumed) {
        FRunOpen = true;
        working = false;
        if (ChooseOutputFile("GNC Folder", "GNC", GenericFileFilter)) write_header();
    }
    stopped = false;
    TBasicOutput::Execute();
}

void TCNC_to_Generic::Rewind() {
    TBasicOutput::Rewind();
    if (working) write_footer();
    lastS = 0;
    lastT = 0;
    lastF = 0;
    FRunOpen = false;
}

void TCNC_to_Generic::write_header() {
    lastS = 0;
    lastT = 0;
    lastF = 0;
    FToolWord = NotGivenWord;
    // Set before the first Add, which would otherwise drop the header.
    working = true;
    GNCStrings->Clear();
    Add("string machine_type (4) = \"MILL\"");
    Add("repeat");
    Add("metric = true");
    Add("DATE = " + GenericPostDate());
    Add("PROLOGUE");
}

void TCNC_to_Generic::write_footer() {
    Add("EPILOGUE");
    Add("until last_pass");
    working = false;
    GNCStrings->SetLineBreak("\r\n");
    if (!GNCStrings->SaveToFile(NCFileName))
        RaiseError("Post Output Error", "Could not write the post file: " + NCFileName);
}

void TCNC_to_Generic::Add(std::string Line) {
    if (working) GNCStrings->Add(std::move(Line));
}

// ---- Statements --------------------------------------------------------------------------------

void TCNC_to_Generic::DoTCode(TCNC_data& Data) {
    // A TOOLDEF directive's T names the tool it defines, not a tool to change to.
    if (Data.T != NotGivenWord && Data.G != ToolDef) FToolWord = Data.T;
    // T5 on one line and M6 on a later one still selects tool 5; a repeated M6 for the tool
    // already in lastT writes nothing.
    if (Data.M != 6 || FToolWord == NotGivenWord || FToolWord == lastT) return;
    Add("tool = " + vcl::IntToStr(FToolWord));
    Add("CHANGE_TOOL");
    lastT = FToolWord;
}

void TCNC_to_Generic::DoSCode(TCNC_data& Data) {
    if (Data.S == lastS) return;
    // A missing S is written as 0, but lastS keeps NotGivenWord, so further blocks without S stay
    // silent.
    Add("spindle = " + vcl::IntToStr(Data.S == NotGivenWord ? 0 : Data.S));
    Add("CHANGE_SPINDLE");
    lastS = Data.S;
}

void TCNC_to_Generic::DoFCode(TCNC_data& Data) {
    // The negated comparison also turns away a NaN feed.
    if (!(Data.F < NotGivenReal) || Data.F == lastF) return;
    Add("feed = " + Fixed(Data.F));
    lastF = Data.F;
}

// M codes write nothing here; M6 is handled in DoTCode.
void TCNC_to_Generic::DoMCode(int32_t&) {}

void TCNC_to_Generic::DoGCode(TCNC_data& Data) {
    if (Data.Skip && skippy) return;
    if (Data.G != BilletDef) {
        // Moves, dwells and reference runs go to the operations above.
        TBasicOutput::DoGCode(Data);
        return;
    }
    Add("real x_dimension = " + vcl::FloatToStr(Data.X));
    Add("real y_dimension = " + vcl::FloatToStr(Data.Y));
    Add("real z_dimension = " + vcl::FloatToStr(Data.Z));
}

void TCNC_to_Generic::DoRapid(double x, double y, double z) {
    WriteXYZ(x, y, z);
    Add("FAST_TRAV");
}

void TCNC_to_Generic::DoLinear(double x, double y, double z) {
    WriteXYZ(x, y, z);
    Add("LINEAR_TRAV");
}

void TCNC_to_Generic::DoArc(double x, double y, double z, double i, double j, double, long double arcAngle,
                            long double) {
    WriteXYZ(x, y, z);
    if (i != NotGivenReal) Add("cx = " + Fixed(i));
    if (j != NotGivenReal) Add("cy = " + Fixed(j));
    if (arcAngle != NotGivenReal) Add("angle = " + Fixed(static_cast<double>(arcAngle)));
    Add("CIRC_TRAV");
}

void TCNC_to_Generic::DoReference(double, double, double) {
    Add("TRAV_HOME");
    // Forgets the position, so the next move writes its given coordinates even if they equal those
    // before the reference run.
    lastX = lastY = lastZ = NotGivenReal;
}

void TCNC_to_Generic::DoDwell(double dwellTime) {
    Add("dwelltime = " + Fixed(dwellTime));
    Add("DWELL");
}

void TCNC_to_Generic::WriteXYZ(double x, double y, double z) {
    if (x != NotGivenReal && x != lastX) Add("x = " + Fixed(x));
    if (y != NotGivenReal && y != lastY) Add("y = " + Fixed(y));
    if (z != NotGivenReal && z != lastZ) Add("z = " + Fixed(z));
    // An axis left out is stored as not given: X10, then Y5 alone, then X10 writes x again.
    lastX = x;
    lastY = y;
    lastZ = z;
}

void TCNC_to_Generic::PostNextBlock() {
    ReportBlockDone(oGeneric);
}
