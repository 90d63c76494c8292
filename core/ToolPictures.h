// The small pictures of the tool editors: one side view per cutter type, drawn here rather than kept
// as bitmaps.
#pragma once

#include <QPixmap>

#include <string>

// The picture named "TOOL1".."TOOL10" (a cutter type's ordinal + 1); an empty picture for any other
// name, the undefined type's "TOOL11" included.
QPixmap ToolPicture(const std::string& Name);

// Where a datum lies from the tool for an axis (0 X, 1 Y, 2 Z) on its minus or plus side: the tool
// seen from the front (from the side for Y) with the datum face and an arrow towards it.
QPixmap DatumPicture(int Axis, bool Plus);
