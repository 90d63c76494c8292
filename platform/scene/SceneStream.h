// Scenes from component streams: every streamed object is made by its registered class and given its
// properties; node lists ("Nodes") and movement paths ("Movement") come as collections.
#pragma once

#include "platform/scene/SceneObject.h"
#include "platform/win/ComponentStream.h"

#include <memory>
#include <string>

namespace gls {

// The object tree of a stream. False with a reason (an unknown class, a property the class lacks, a
// value that does not fit) and no object.
bool BuildSceneObject(const win::TStreamObject& stream, std::unique_ptr<TGLBaseSceneObject>& out,
                      std::string* error = nullptr);

} // namespace gls
