// Writes 3D Studio files for tests with lib3ds itself: one mesh of the given facets, three points each.
#pragma once

#include "core/tests/support/STLBuilder.h"

#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include <cstring>
#include <string>
#include <vector>

namespace cvtest {

// False when the library could not write the file.
inline bool Write3DS(const std::string& path, const std::vector<STLFacet>& facets,
                     const char* meshName = "part") {
    Lib3dsFile* file = lib3ds_file_new();
    Lib3dsMesh* mesh = lib3ds_mesh_new(meshName);
    const auto n = static_cast<Lib3dsDword>(facets.size());
    lib3ds_mesh_new_point_list(mesh, 3 * n);
    lib3ds_mesh_new_face_list(mesh, n);
    for (Lib3dsDword f = 0; f < n; ++f) {
        const gls::TAffineVector* corners[3] = {&facets[f].A, &facets[f].B, &facets[f].C};
        for (int k = 0; k < 3; ++k) {
            float* p = mesh->pointL[3 * f + k].pos;
            p[0] = corners[k]->X;
            p[1] = corners[k]->Y;
            p[2] = corners[k]->Z;
            mesh->faceL[f].points[k] = static_cast<Lib3dsWord>(3 * f + k);
        }
    }
    lib3ds_file_insert_mesh(file, mesh);
    const bool ok = lib3ds_file_save(file, path.c_str());
    lib3ds_file_free(file);
    return ok;
}

} // namespace cvtest
