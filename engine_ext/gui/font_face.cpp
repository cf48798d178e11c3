/*
 * Opens font files with FreeType and gives callers that name the same file one shared face. Open
 * first looks in a cache, and otherwise reads the whole file into memory, from an archive or from
 * disk, and lets FreeType parse it there. The loading steps pass a message up on failure, which
 * Open logs before it returns null; a failed file is not cached, so a later call tries again. The
 * cache and the library pointer are weak, so neither keeps anything open by itself.
 */
#include "engine_ext/gui/font_face.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "common/engine_ref.h"
#include "common/plain_file.h"
#include "engine_ext/gui/utf16_string.h"

namespace vantor {
namespace {

std::weak_ptr<FT_LibraryRec_> freetype_library;
std::map<irr::io::path, std::weak_ptr<FontFace>> face_cache;

std::shared_ptr<FT_LibraryRec_> ShareLibrary() {
  if (auto running = freetype_library.lock()) return running;
  FT_Library handle = nullptr;
  if (FT_Init_FreeType(&handle) != 0) return nullptr;
  std::shared_ptr<FT_LibraryRec_> library(handle, FT_Done_FreeType);
  freetype_library = library;
  return library;
}

}  // namespace

void LogFontMessage(irr::ILogger* logger, const wchar_t* message) {
  if (logger) logger->log(L"CGUITrueTypeFont", message, irr::ELL_INFORMATION);
}

std::shared_ptr<FontFace> FontFace::Open(const irr::io::path& file_name, irr::io::IFileSystem* files,
                                         irr::ILogger* logger) {
  // Must come before the lookup: an expired entry would be found and lock to null, and the emplace
  // below would not replace it.
  std::erase_if(face_cache, [](const auto& entry) { return entry.second.expired(); });
  if (const auto found = face_cache.find(file_name); found != face_cache.end()) return found->second.lock();

  auto library = ShareLibrary();
  if (!library) return nullptr;
  // The constructor is private, so std::make_shared cannot be used here.
  std::shared_ptr<FontFace> opened(new FontFace(std::move(library), file_name));
  if (const wchar_t* failure = files ? opened->LoadThrough(files) : opened->LoadByPath()) {
    LogFontMessage(logger, failure);
    return nullptr;
  }
  face_cache.emplace(file_name, opened);
  return opened;
}

FontFace::FontFace(std::shared_ptr<FT_LibraryRec_> library, const irr::io::path& file_name)
    : library(std::move(library)), file_name(file_name) {}

// The face is closed in the body, while the members it depends on, the file's bytes and the
// library, still exist.
FontFace::~FontFace() {
  if (face) FT_Done_Face(face);
}

// Fonts may come in an archive of expansions/, which holds the names that it lists before the disk does.
const wchar_t* FontFace::LoadThrough(irr::io::IFileSystem* files) {
  for (irr::u32 index = 0; index < files->getFileArchiveCount(); ++index) {
    irr::io::IFileArchive* archive = files->getFileArchive(index);
    // The first archive that lists the name decides. If the font then fails to load from it, the
    // disk is not tried.
    if (archive->getFileList()->findFile(file_name) >= 0) return LoadFromArchive(*archive);
  }
  return LoadByPath();
}

const wchar_t* FontFace::LoadFromArchive(irr::io::IFileArchive& archive) {
  const EngineRef<irr::io::IReadFile> file(archive.createAndOpenFile(file_name));
  // A folder opens too, and claims an absurd size.
  const bool readable = file && file->getSize() >= 0 && static_cast<size_t>(file->getSize()) <= kMaxFontFileSize;
  if (!readable) return L"Failed to open the file.";
  file_data.resize(file->getSize());
  // Cuts the buffer to what was really read. A negative result counts as 0 and leaves it empty,
  // for FreeType to refuse.
  file_data.resize(std::max(0, file->read(file_data.data(), file_data.size())));
  return LoadFace();
}

const wchar_t* FontFace::LoadByPath() {
  const std::string path = Utf16String().AppendUtf8(file_name.c_str()).ToUtf8();
  auto bytes = ReadWholeFile(path, kMaxFontFileSize);
  if (!bytes) return L"Failed to open the file.";
  file_data = std::move(*bytes);
  return LoadFace();
}

const wchar_t* FontFace::LoadFace() {
  const FT_Error error = FT_New_Memory_Face(library.get(), file_data.data(), file_data.size(), 0, &face);
  return error ? L"FT_New_Memory_Face failed." : nullptr;
}

// The size belongs to the shared face, so fonts of 16 and 24 pixels keep switching it, and each
// has to ask again before it loads a glyph.
FT_Face FontFace::AtSize(uint32_t pixel_size) {
  if (pixel_size != current_size) FT_Set_Pixel_Sizes(face, 0, pixel_size);
  current_size = pixel_size;
  return face;
}

}  // namespace vantor
