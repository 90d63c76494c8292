// The machine definition's settings on the shipped data folder (the sample machine), for tests that
// load a machine definition.
#pragma once

#include "core/Read_Machinedata_file.h"
#include "platform/rtl/IniFiles.h"
#include "platform/testing/TestRoot.h"

namespace cvtest {

struct ShippedSettings : IMachineDataSettings {
    ShippedSettings() : main((ShippedDataDir() / "Cutvane6.ini").string()) {}
    vcl::TCustomIniFile* MainIni() override { return &main; }
    std::string ProgramFolder() override { return ShippedDataDir().string() + "/"; }
    vcl::TMemIniFile main;
};

} // namespace cvtest
