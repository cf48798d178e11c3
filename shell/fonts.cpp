/*
 * Creates the fonts from the first usable file and makes them again when the window changes size.
 * LoadFonts must come first: it writes the paths that worked and a usable text size back into the
 * settings, and ResizeFonts builds its fonts from those same settings. A font that cannot be made
 * is null, which the search takes as a sign to try the next file and the resizing as a sign to
 * keep the old font.
 */
#include "shell/fonts.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.h"
#include "content/file_system.h"
#include "engine_ext/gui/true_type_font.h"
#include "shell/client_app.h"
#include "shell/replaced_settings.h"

namespace vantor {
namespace {

using Font = EngineRef<CGUITrueTypeFont>;

// Beyond these, the text of the windows cannot be read, or its glyphs no longer fit the pages that they are drawn from.
constexpr int kSmallestTextSize = 6;
constexpr int kLargestTextSize = 48;

constexpr int kNumberSize = 16;
constexpr int kSmallNumberSize = 12;
constexpr int kLargeNumberSize = 48;

// Tried from top to bottom, so the order is the order of preference.
constexpr const wchar_t* kNumberFontPaths[] = {
    L"C:/Windows/Fonts/arialbd.ttf",
    L"/usr/share/fonts/truetype/DroidSansFallbackFull.ttf",
    L"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
    L"/usr/share/fonts/google-noto-cjk/NotoSansCJK-Bold.ttc",
    L"/usr/share/fonts/noto-cjk/NotoSansCJK-Bold.ttc",
    L"/System/Library/Fonts/SFNSTextCondensed-Bold.otf",
    L"/System/Library/Fonts/SFNS.ttf",
    L"./fonts/numFont.ttf",
    L"./fonts/numFont.ttc",
    L"./fonts/numFont.otf",
};

constexpr const wchar_t* kTextFontPaths[] = {
    L"C:/Windows/Fonts/msyh.ttc",
    L"C:/Windows/Fonts/msyh.ttf",
    L"C:/Windows/Fonts/simsun.ttc",
    L"C:/Windows/Fonts/YuGothM.ttc",
    L"C:/Windows/Fonts/meiryo.ttc",
    L"C:/Windows/Fonts/msgothic.ttc",
    L"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    L"/usr/share/fonts/google-noto-cjk/NotoSansCJK-Regular.ttc",
    L"/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
    L"/System/Library/Fonts/PingFang.ttc",
    L"./fonts/textFont.ttf",
    L"./fonts/textFont.ttc",
    L"./fonts/textFont.otf",
};

// The lock lasts until the font has been created, because `files` is destroyed only after the
// return value is built.
Font MakeFont(const ClientApp& app, const std::wstring& path, int size) {
  const auto files = LockEngineFiles();
  return Font(CGUITrueTypeFont::CreateFont(app.gui_environment, WideToUtf8(path).c_str(), size));
}

// Each match overwrites the one before, so the last file visited wins. The result is empty when
// the folder holds no font, and is cut to the length that the settings can hold.
std::wstring LastFileOfFontFolder() {
  std::wstring found;
  FileSystem::WalkDirectoryWide(L"./fonts", [&found](const std::wstring& name, bool is_dir) {
    for (const wchar_t* extension : {L".ttf", L".ttc", L".otf"}) {
      if (!is_dir && EndsWithIgnoringCase(name, extension)) found = L"./fonts/" + name;
    }
  });
  return found.substr(0, SystemConfig::kMaxFontPathLength);
}

// `path` is tried first, and ends as the file that worked.
Font FindFont(const ClientApp& app, std::wstring& path, std::span<const wchar_t* const> usual_paths, int size) {
  if (Font font = MakeFont(app, path, size)) return font;
  for (const wchar_t* usual : usual_paths) {
    path = usual;
    if (Font font = MakeFont(app, path, size)) return font;
  }
  // The last resort stays in `path` even if it fails too; the null result is what tells the
  // caller.
  path = LastFileOfFontFolder();
  return MakeFont(app, path, size);
}

}  // namespace

bool LoadFonts(ClientApp& app) {
  SystemConfig& config = app.config;
  std::vector<std::string_view> replaced;
  if (config.textfont_size < kSmallestTextSize || config.textfont_size > kLargestTextSize) {
    // A freshly made SystemConfig supplies the default size. This has to happen before the text
    // font is made with it.
    config.textfont_size = SystemConfig().textfont_size;
    replaced.push_back("textfont size");
  }
  // Copied now because FindFont overwrites the settings; the comparison below shows whether a
  // configured file gave way.
  const std::wstring wanted_number_font = config.numfont;
  const std::wstring wanted_text_font = config.textfont;
  app.number_font = FindFont(app, config.numfont, kNumberFontPaths, kNumberSize);
  app.text_font = FindFont(app, config.textfont, kTextFontPaths, config.textfont_size);
  // An empty name asks for the usual font.
  if (!wanted_number_font.empty() && config.numfont != wanted_number_font) replaced.push_back("numfont");
  if (!wanted_text_font.empty() && config.textfont != wanted_text_font) replaced.push_back("textfont");
  // FindFont has settled the paths by now, so the remaining fonts come from the same files without
  // another search.
  app.small_number_font = MakeFont(app, config.numfont, kSmallNumberSize);
  app.large_number_font = MakeFont(app, config.numfont, kLargeNumberSize);
  app.skin_font = MakeFont(app, config.textfont, config.textfont_size);
  const bool loaded =
      app.number_font && app.text_font && app.small_number_font && app.large_number_font && app.skin_font;
  if (loaded && !replaced.empty()) LogReplacedSettings("load the fonts", "loaded them", replaced);
  return loaded;
}

void ResizeFonts(ClientApp& app) {
  const auto resize = [&app](Font& font, const std::wstring& path, int size) {
    if (Font resized = MakeFont(app, path, size)) font = std::move(resized);
  };
  const float ratio = app.height_ratio;
  // The fraction is cut off: 16 at a ratio of 0.7 gives 11.
  const auto scaled = [ratio](int size) { return static_cast<int>(static_cast<float>(size) * ratio); };
  // In a very low window the small fonts stop shrinking, to stay legible.
  resize(app.number_font, app.config.numfont, ratio > 0.5 ? scaled(kNumberSize) : 8);
  // The limit meets the scaled size without a jump, as 12 * 0.75 = 9.
  resize(app.small_number_font, app.config.numfont, ratio > 0.75 ? scaled(kSmallNumberSize) : 9);
  resize(app.large_number_font, app.config.numfont, scaled(kLargeNumberSize));
  resize(app.text_font, app.config.textfont, ratio > 0.642 ? scaled(app.config.textfont_size) : 9);
  const int skin_size = SkinFontSize(app.config.textfont_size, app.width_ratio, app.height_ratio);
  // The window's font is made again only when its whole pixel size changes. The skin has to be
  // handed the new object, since it was using the old one.
  if (skin_size != static_cast<int>(app.skin_font->PixelSize())) {
    resize(app.skin_font, app.config.textfont, skin_size);
    app.gui_environment->getSkin()->setFont(app.skin_font.get());
  }
}

// The smaller ratio decides, and 1 is its ceiling. A size of 14 with ratios 0.8 and 0.5 gives 7,
// with 1.5 and 1.2 it stays 14, and with 0.3 the result of 4 is raised to 6.
int SkinFontSize(int configured_size, float width_ratio, float height_ratio) {
  const float ratio = std::min({width_ratio, height_ratio, 1.0f});
  return std::max(static_cast<int>(static_cast<float>(configured_size) * ratio), kSmallestTextSize);
}

}  // namespace vantor
