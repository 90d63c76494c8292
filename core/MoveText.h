// The short display text of a move, written into a string the caller keeps, so a record's text is
// rebuilt in the room it already has.
#pragma once

#include <cstdint>
#include <string>

// text := ConvertToString(G, Metric, X, Y, Z, F) (data_types.h), reusing text's buffer.
void WriteMoveText(std::string& text, int32_t G, bool Metric, double X, double Y, double Z, double F);
