/*
 * Decodes JPEG data into RGBA pictures and keeps the named materials that hold them. Bytes pass
 * from LoadJPEGFile through DecodeJPEG into a TGLImage, which LoadTexture hands to a library entry
 * as a shared pointer. ApplyTo stores just the library's address and the entry's name, and
 * Effective looks that name up on each call, so a library has to outlive the materials bound to
 * it.
 */
#include "platform/scene/Material.h"

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <strings.h>

#include <jpeglib.h>

namespace gls {

// A pixel buffer shorter than Width * Height * 4 also counts as empty. Two pixels with red 255 and
// 0 sum to 255, and 255 / 2 / 255 gives 0.5.
TColorVector TGLImage::MeanColor() const {
    const size_t n = static_cast<size_t>(Width) * Height;
    if (n == 0 || Pixels.size() < n * 4) return {0, 0, 0, 1};
    double s[3] = {0, 0, 0};
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            s[c] += Pixels[i * 4 + c];
    return {float(s[0] / n / 255), float(s[1] / n / 255), float(s[2] / n / 255), 1};
}

namespace {

// mgr has to stay the first member: libjpeg hands back a pointer to it, which OnJpegError casts to
// the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, err->text);
    // libjpeg does not expect error_exit to return, so control jumps back to the setjmp in
    // DecodeJPEG.
    longjmp(err->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {} // warnings are not worth a console line

} // namespace

bool DecodeJPEG(const uint8_t* data, size_t size, TGLImage& out, std::string* error) {
    jpeg_decompress_struct info{};
    JpegError err{};
    info.err = jpeg_std_error(&err.mgr);
    // The handlers go in after jpeg_std_error, which fills the whole table with its defaults.
    err.mgr.error_exit = OnJpegError;
    err.mgr.emit_message = OnJpegMessage;
    // Every object with a destructor exists before setjmp, so the error jump skips no destructor.
    TGLImage img;
    std::vector<uint8_t> row;
    // Zero on the direct call, 1 when OnJpegError jumps here; out is still untouched then.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        if (error) *error = err.text;
        return false;
    }
    jpeg_create_decompress(&info);
    if (size == 0) {
        jpeg_destroy_decompress(&info);
        if (error) *error = "empty picture";
        return false;
    }
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Set between reading the header, which picks a default, and starting, which fixes the
    // conversion. Grey pictures are widened to three channels.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    img.Width = static_cast<int>(info.output_width);
    img.Height = static_cast<int>(info.output_height);
    // The fill value makes alpha opaque; the loop below writes just the first three bytes of a
    // pixel.
    img.Pixels.assign(static_cast<size_t>(img.Width) * img.Height * 4, 255);
    row.assign(static_cast<size_t>(img.Width) * info.output_components, 0);
    while (info.output_scanline < info.output_height) {
        // Taken before the read, which advances output_scanline. At width 4, row 1, x 2 is pixel 6
        // and starts at byte 24.
        const size_t y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < img.Width; ++x)
            for (int c = 0; c < 3; ++c)
                img.Pixels[(y * img.Width + x) * 4 + c] = row[x * info.output_components + c];
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out = std::move(img);
    return true;
}

bool LoadJPEGFile(const std::string& fileName, TGLImage& out, std::string* error) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + fileName;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodeJPEG(bytes.data(), bytes.size(), out, error);
}

// For example, 0.25 gives alpha 0.75 and blending; 0 goes back to bmOpaque, even from bmAdditive.
void TGLMaterial::SetTransparency(float t) {
    FrontProperties.Diffuse.W = 1 - t;
    BlendingMode = t > 0 ? bmTransparency : bmOpaque;
}

// Follows one level: a binding inside the library's own material is not looked up.
const TGLMaterial& TGLMaterial::Effective() const {
    if (MaterialLibrary && !LibMaterialName.empty())
        if (const auto* lib =
                static_cast<const TGLMaterialLibrary*>(MaterialLibrary)->LibMaterialByName(LibMaterialName))
            return lib->Material;
    return *this;
}

TGLLibMaterial* TGLMaterialLibrary::AddTextureMaterial(const std::string& name) {
    if (auto* m = LibMaterialByName(name)) return m;
    // Entries are held by pointer, so addresses already given out survive growth of the vector,
    // until Clear.
    materials_.push_back(std::make_unique<TGLLibMaterial>());
    materials_.back()->Name = name;
    return materials_.back().get();
}

TGLLibMaterial* TGLMaterialLibrary::LibMaterialByName(const std::string& name) {
    for (auto& m : materials_)
        if (strcasecmp(m->Name.c_str(), name.c_str()) == 0) return m.get();
    return nullptr;
}

const TGLLibMaterial* TGLMaterialLibrary::LibMaterialByName(const std::string& name) const {
    return const_cast<TGLMaterialLibrary*>(this)->LibMaterialByName(name);
}

bool TGLMaterialLibrary::LoadTexture(const std::string& name, const std::string& jpegFile,
                                     std::string* error) {
    auto img = std::make_shared<TGLImage>();
    // Decoding comes first, so a failed load neither adds an entry nor disturbs an existing
    // texture.
    if (!LoadJPEGFile(jpegFile, *img, error)) return false;
    auto* m = AddTextureMaterial(name);
    m->Material.Texture.Image = std::move(img);
    m->Material.Texture.Disabled = false;
    return true;
}

bool TGLMaterialLibrary::ApplyTo(TGLMaterial& material, const std::string& name) {
    if (!LibMaterialByName(name)) return false;
    material.MaterialLibrary = this;
    material.LibMaterialName = name;
    return true;
}

} // namespace gls
