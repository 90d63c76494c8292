// The Trio controller's Ethernet settings and the controller program installed beside the program,
// shared by the Ethernet driver, the program update and the Ethernet set-up window.
#pragma once

#include <cstdint>
#include <string>

namespace vcl {
class TCustomIniFile;
}

// Main INI "Trio" "Controller Address" (default 192.168.0.250); may carry ":port" of a simulator.
std::string TrioControllerAddress();
// Main INI "Trio" "Controller Subnet Prefix" (default "192.168.0."): three octets and a point.
std::string TrioSubnetPrefix();
// The same two from the "Trio" section of a given settings INI (a program without the main INI).
std::string TrioControllerAddress(vcl::TCustomIniFile& Ini);
std::string TrioSubnetPrefix(vcl::TCustomIniFile& Ini);
// The folder "triocode" beside the program.
std::string TrioCodeFolder();
// The installed controller program's version from "version.txt" of that folder; false when the file
// is missing or holds no whole number (File names it either way).
bool ReadTrioCodeVersion(int32_t& Version, std::string& File);
