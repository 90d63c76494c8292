// TCNC_to_Generic: the output that writes a run as a generic post-processor script (".GNC"): a fixed
// header, one group of statements per block, and the footer when the run is rewound.
#pragma once

#include "interpreter/BasicOutput.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vcl {
class TStringList;
}

inline constexpr const char* GenericFileFilter =
    "Morvane Post Processor File (*.GNC)|*.GNC|All Files (*.*)|*.*";

// Numbers "%8.4f" (right-aligned, 8 wide, 4 decimals) and real text always use "."; lengths are
// millimetres, feeds mm/min, dwell times seconds. Lines end with CR LF.
//
// Execute asks for the file and writes the header; Execute again after a pause (the output not
// stopped meanwhile) goes on with the same statements. A cancelled dialog leaves the run going
// without a file. The file is saved by Rewind while Busy.
class TCNC_to_Generic : public TBasicOutput {
public:
    TCNC_to_Generic();
    ~TCNC_to_Generic() override;

    void DoRapid(double x, double y, double z) override;
    void DoLinear(double x, double y, double z) override;
    // The changed end coordinates, then the centre and the signed sweep, then "CIRC_TRAV".
    void DoArc(double x, double y, double z, double i, double j, double k, long double arcAngle,
               long double ArcRadius) override;
    void DoReference(double x, double y, double z) override;
    void DoDwell(double dwellTime) override;
    void DoGCode(TCNC_data& Data) override;
    void DoMCode(int32_t& MCode) override;
    void DoSCode(TCNC_data& Data) override;
    // A tool change (M6) to the block's T word, or to the last T word given before it.
    void DoTCode(TCNC_data& Data) override;
    void DoFCode(TCNC_data& Data) override;
    void PostNextBlock() override;
    bool Initialise() override;
    void Execute() override;
    void Rewind() override;

    // Writes each given coordinate that differs from the last one written, then keeps x, y, z as
    // the last ones (9e9 included).
    void WriteXYZ(double x, double y, double z);
    void write_header();
    void write_footer();

    bool Busy() const { return working; }
    const vcl::TStringList& Statements() const { return *GNCStrings; }

    std::unique_ptr<vcl::TStringList> GNCStrings;
    bool working = false;
    int32_t lastS = 0;
    int32_t lastT = 0;
    double lastX = 0, lastY = 0, lastZ = 0;
    double lastF = 0;

private:
    void Add(std::string Line);

    int32_t FToolWord = NotGivenWord; // the last T word that selects a tool
    bool FRunOpen = false;
};

// The header's date: the local date as "dd/mm/yyyy".
std::string GenericPostDate();
