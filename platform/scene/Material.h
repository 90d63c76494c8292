// Materials of scene objects: colours, shininess, transparency, wire frame, JPEG textures, and the
// named material libraries that objects bind to.
#pragma once

#include "platform/scene/VectorGeometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gls {

// An RGBA picture, rows from the top, 8 bits per channel.
struct TGLImage {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Pixels; // Width * Height * 4
    // Mean colour of every pixel (alpha 1); black for an empty picture.
    TColorVector MeanColor() const;
};

// Decodes a JPEG picture through libjpeg. Returns false with a reason on bad or truncated data; never
// reads past the buffer.
bool DecodeJPEG(const uint8_t* data, size_t size, TGLImage& out, std::string* error = nullptr);
bool LoadJPEGFile(const std::string& fileName, TGLImage& out, std::string* error = nullptr);

enum TBlendingMode { bmOpaque, bmTransparency, bmAdditive };
enum TPolygonMode { pmFill, pmLines, pmPoints };

struct TGLFaceProperties {
    TColorVector Ambient{0.2f, 0.2f, 0.2f, 1};
    TColorVector Diffuse{0.8f, 0.8f, 0.8f, 1};
    TColorVector Specular{0, 0, 0, 1};
    TColorVector Emission{0, 0, 0, 1};
    int32_t Shininess = 0; // 0..128
    bool operator==(const TGLFaceProperties&) const = default;
};

// How a texture meets the lit colour: decal and replace show the picture as it is, modulate
// multiplies it by the lit material colour.
enum TGLTextureMode { tmDecal, tmModulate, tmReplace };

struct TGLTexture {
    std::shared_ptr<const TGLImage> Image; // shared between copies; replaced, never changed in place
    bool Disabled = true;
    TGLTextureMode TextureMode = tmDecal;
    bool Enabled() const { return !Disabled && Image && Image->Width > 0; }
};

class TGLMaterialLibrary;

struct TGLMaterial {
    TGLFaceProperties FrontProperties;
    TBlendingMode BlendingMode = bmOpaque;
    TPolygonMode PolygonMode = pmFill;
    TGLTexture Texture;
    // Binding to a library material: when set and found, it replaces the properties above.
    TGLMaterialLibrary* MaterialLibrary = nullptr;
    std::string LibMaterialName;

    // Transparency as the alpha of the diffuse colour: 0 opaque .. 1 invisible; a value above 0 turns
    // blending on.
    void SetTransparency(float t);
    float Transparency() const { return 1 - FrontProperties.Diffuse.W; }
    // The material to draw with: the bound library material when there is one, else this one.
    const TGLMaterial& Effective() const;
};

class TGLLibMaterial {
public:
    std::string Name;
    TGLMaterial Material;
    int32_t Tag = 0;
};

class TGLMaterialLibrary {
public:
    TGLLibMaterial* AddTextureMaterial(const std::string& name); // a new plain material, or the existing one
    TGLLibMaterial* LibMaterialByName(const std::string& name);  // case-insensitive; nullptr when absent
    const TGLLibMaterial* LibMaterialByName(const std::string& name) const;
    int Count() const { return static_cast<int>(materials_.size()); }
    TGLLibMaterial& Materials(int i) { return *materials_[i]; }
    void Clear() { materials_.clear(); }
    // Loads a JPEG texture into the named material (created when absent) and enables it.
    bool LoadTexture(const std::string& name, const std::string& jpegFile, std::string* error = nullptr);
    // Binds a material to a library entry; false when the name is not in the library.
    bool ApplyTo(TGLMaterial& material, const std::string& name);

private:
    std::vector<std::unique_ptr<TGLLibMaterial>> materials_;
};

} // namespace gls
