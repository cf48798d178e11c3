// An opened font file, shared by all the fonts made from it whatever their size. A face closes with its last font,
// and FreeType shuts down with the last face.
#pragma once

#include <ft2build.h>
#include <irrlicht.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include FT_FREETYPE_H

namespace vantor {

// The largest font files in use, collections of every weight of a script with tens of thousands of glyphs, hold some
// 120 MB. A larger file is refused by its size, before any of it is read.
inline constexpr size_t kMaxFontFileSize = size_t{128} << 20;

void LogFontMessage(irr::ILogger* logger, const wchar_t* message);

class FontFace {
 public:
  // The face of a file, read through `files` if there is one, unless it is open already. Null when it is no font.
  static std::shared_ptr<FontFace> Open(const irr::io::path& file_name, irr::io::IFileSystem* files,
                                        irr::ILogger* logger);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  FT_Face Handle() const { return face; }
  // The handle set to a size, which holds until another font of this file asks for its own.
  FT_Face AtSize(uint32_t pixel_size);

 private:
  FontFace(std::shared_ptr<FT_LibraryRec_> library, const irr::io::path& file_name);

  // Each returns what went wrong, or null. A file on disk is read only if it is a plain file.
  const wchar_t* LoadThrough(irr::io::IFileSystem* files);
  const wchar_t* LoadByPath();
  const wchar_t* LoadFromArchive(irr::io::IFileArchive& archive);
  const wchar_t* LoadFace();

  std::shared_ptr<FT_LibraryRec_> library;
  irr::io::path file_name;
  std::vector<FT_Byte> file_data;  // FreeType reads from it for as long as the face is open
  FT_Face face = nullptr;
  uint32_t current_size = 0;
};

}  // namespace vantor
