// The machine models' pictures of the machine picker: one table of component name, hint and drawing,
// the pictures painted from it at any size.
#pragma once

#include <QImage>

#include <cstdint>
#include <span>
#include <string>

namespace rigchooser {

// The shape a picture draws.
enum class TMachineShape { Lathe, BedMill, Router, Bench };

struct TMachinePicture {
    // The machine's list name without blanks; the picker finds a picture by it, ignoring letter case.
    const char* Name;
    // The model's display text.
    const char* Hint;
    TMachineShape Shape;
    // The colour of the machine's guards and column (0xRRGGBB).
    uint32_t Colour;
};

// Every picture the picker holds, in panel order.
std::span<const TMachinePicture> MachinePictures();

// The picture drawn square, Size pixels wide, on white, with its hint along the foot.
QImage DrawMachinePicture(const TMachinePicture& Picture, int Size);

} // namespace rigchooser
