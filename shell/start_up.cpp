// From a fresh application object to the main menu: settings, device, content, fonts and windows.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <new>
#include <span>
#include <system_error>

#include "common/safe_file.h"
#include "common/text.h"
#include "content/card_database.h"
#include "content/core_readers.h"
#include "content/deck_store.h"
#include "content/file_system.h"
#include "content/package_archive.h"
#include "content/text_lines.h"
#include "engine_ext/device/window_device.h"
#include "engine_ext/gui/true_type_font.h"
#include "host/replay_file.h"
#include "shell/audio_player.h"
#include "shell/client_app.h"
#include "shell/deck_editor/deck_editor.h"
#include "shell/fonts.h"
#include "shell/frame_loop.h"
#include "shell/menus/file_lists.h"
#include "shell/menus/menu_event_receiver.h"
#include "shell/picture_cache.h"
#include "shell/replaced_settings.h"
#include "shell/window_settings.h"
#include "shell/windows/flat_skin.h"
#include "shell/windows/widget_builder.h"

namespace vantor {
namespace {

bool Fail(std::string_view reason) {
  std::cerr << reason << '\n';
  ClientApp::AppendErrorLog(reason);
  return false;
}

void AdoptDevice(ClientApp& app) {
  irr::IrrlichtDevice* device = app.engine_device.get();
  device->getLogger()->setLogLevel(irr::ELL_ERROR);
  app.video_driver = device->getVideoDriver();
  app.video_driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
  app.video_driver->setTextureCreationFlag(irr::video::ETCF_OPTIMIZED_FOR_QUALITY, true);
  app.scene_manager = device->getSceneManager();
  app.gui_environment = device->getGUIEnvironment();
  engine_file_system = device->getFileSystem();
  picture_cache.AttachDevice(device, app.config.use_image_scale);
}

// Windows made later lie on top.
void BuildWindows(ClientApp& app) {
  InstallFlatSkin(app.gui_environment, app.skin_font.get());
  const WidgetBuilder screen(app.gui_environment, app.window_layout);
  app.main_menu.Build(screen);
  app.lobby.Build(screen, app.config);
  app.solo.Build(screen, app.config);
  app.info.Build(screen);
  app.options.Build(screen, app.info.info_tabs, app.config);
  app.controls.Build(screen);
  app.prompts.Build(screen);
  app.decks.Build(screen);
  app.search.Build(screen, app.config);  // its lists open over the pack's scroll bar
  app.dialogs.Build(screen);
  irr::gui::IGUIElement* root = app.gui_environment->getRootGUIElement();
  root->bringToFront(app.controls.command_menu_window);
  root->bringToFront(app.controls.hover_tip_text);
}

// What error.log says of a file in expansions/ that is left out, in whole or in part. The path stands for the '%'.
constexpr std::string_view kDamagedPackageLine = "Skipped a damaged package (%)!";
constexpr std::string_view kLargePackageLine =
    "Skipped a package that unpacks to over 64 MiB a file or 256 MiB in all (%)!";
static_assert(kMaxMemberUnpackedSize == uint64_t{64} << 20 && kMaxPackageUnpackedSize == uint64_t{256} << 20);
constexpr std::string_view kCrowdedPackageLine = "Skipped a package of over 65,536 files (%)!";
static_assert(kMaxPackageMembers == 65536);
constexpr std::string_view kUnreadableMemberLine = "Skipped a file packed in a way this program cannot unpack (%)!";
constexpr std::string_view kDamagedDatabaseLine = "Skipped a damaged card database (%)!";
constexpr std::string_view kFullDatabaseLine =
    "Stopped reading a card database at 200,000 cards or 32 Mi characters of text in all; the cards read before "
    "stay (%)!";
static_assert(CardDatabase::kMaxCards == 200'000 && CardDatabase::kMaxTextCharacters == size_t{32} << 20);
constexpr std::string_view kUnreadLogLine =
    "Read a card database without its write-ahead log, so the cards changed since the log was last merged are "
    "missing (%)!";

constexpr std::string_view kContentBoundLine =
    "Skipped the card databases and text tables from here on, past 1,000 such files or 256 MiB of them in all (%)!";

// What the start reads of card databases and text tables, over every package and plain file: each package keeps
// within its own bounds, but many small packages together could hold the start for minutes. A game folder holds a
// few dozen such files of a few MB, far below these.
constexpr size_t kMaxContentFiles = 1000;
constexpr uint64_t kMaxContentSize = kMaxPackageUnpackedSize;

struct ContentRead {
  size_t files = 0;
  uint64_t size = 0;
  bool full = false;  // then no further one is read, and the first left out is named
};

void LogSkipped(std::string_view line, std::string_view path) {
  const size_t name_at = line.find('%');
  ClientApp::AppendErrorLog(std::string(line.substr(0, name_at)).append(path).append(line.substr(name_at + 1)));
}

// What error.log says of a text file of the game folder that holds more than is read of it.
constexpr std::string_view kLongTextFileLine = "Read only the first 64 MiB of %; the rest is left out!";
static_assert(kMaxTextFileSize == uint64_t{64} << 20);

void LoadBanLists(SystemConfig& config) {
  for (const std::string& path : deck_store.LoadBanLists()) LogSkipped(kLongTextFileLine, path);
  if (config.default_lflist < 0 || config.default_lflist >= std::ssize(deck_store.ban_lists)) config.default_lflist = 0;
}

void LogCardFileRead(const CardDatabase::FileRead& read, std::string_view shown) {
  if (read.end == CardDatabase::FileEnd::kDamaged) LogSkipped(kDamagedDatabaseLine, shown);
  if (read.end == CardDatabase::FileEnd::kAtBound) LogSkipped(kFullDatabaseLine, shown);
  if (read.log_left_out) LogSkipped(kUnreadLogLine, shown);
}

bool IsContentFile(const std::wstring& path) {
  return EndsWithIgnoringCase(path, L".cdb") || EndsWithIgnoringCase(path, L".conf");
}

// Loads a card database or a text table of `size` bytes, be it a plain file or a member of a package, unless the
// start has read its fill of them. `shown` names it in the log.
void LoadContentFile(const std::wstring& path, uint64_t size, std::string_view shown, ContentRead& read) {
  if (!IsContentFile(path) || read.full) return;
  if (read.files >= kMaxContentFiles || size > kMaxContentSize - read.size) {
    read.full = true;
    LogSkipped(kContentBoundLine, shown);
    return;
  }
  ++read.files;
  read.size += size;
  if (EndsWithIgnoringCase(path, L".cdb")) LogCardFileRead(card_database.LoadCardFile(path), shown);
  if (EndsWithIgnoringCase(path, L".conf")) card_database.LoadStringStream(OpenEngineFile(path));
}

// A damaged download costs the player that one package, or those of its files that cannot be unpacked; the rest
// still loads. Should a package run out of memory all the same, it is left out too.
bool MountExpansionPackage(const std::string& path) {
  OpenedPackage package;
  try {
    package = MountPackage(path);
  } catch (const std::bad_alloc&) {
    package = {.problem = PackageProblem::kDamaged};
  }
  if (package.problem == PackageProblem::kDamaged) LogSkipped(kDamagedPackageLine, path);
  if (package.problem == PackageProblem::kTooLarge) LogSkipped(kLargePackageLine, path);
  if (package.problem == PackageProblem::kTooManyMembers) LogSkipped(kCrowdedPackageLine, path);
  for (const std::string& member : package.unreadable_members) LogSkipped(kUnreadableMemberLine, path + ": " + member);
  return package.problem == PackageProblem::kNone;
}

void LoadPackageMembers(DeckEditor& deck_editor, irr::io::IFileArchive& archive, const std::string& package_path,
                        ContentRead& read) {
  const irr::io::IFileList* members = archive.getFileList();
  for (irr::u32 member = 0; member < members->getFileCount(); ++member) {
    const std::string name = members->getFullFileName(member).c_str();
    const std::wstring path = Utf8ToWide(name);
    LoadContentFile(path, members->getFileSize(member), package_path + ": " + name, read);
    if (EndsWithIgnoringCase(path, kDeckExtension)) deck_editor.pack_deck_paths.push_back(path);
  }
}

// A program killed while it saved left its temporary files in the folders that it saves into: the game folder, the
// replays, and the decks with their categories one level down.
void RemoveAbandonedSaves() {
  RemoveAbandonedTemporaryFiles(".");
  RemoveAbandonedTemporaryFiles(WideToUtf8(kReplayFolder));
  RemoveAbandonedTemporaryFiles("./deck", /*subfolder_depth=*/1);
}

}  // namespace

bool ClientApp::StartUp(const StartOptions& start_options) {
  // If the folder cannot be entered, the files that are then missing say so.
  std::error_code ignored;
  if (!start_options.game_folder.empty()) std::filesystem::current_path(start_options.game_folder, ignored);
  LoadSystemConfig();
  RemoveAbandonedSaves();

  engine_device = OpenWindow(config, start_options.headless);
  if (!engine_device) return Fail("Failed to create Irrlicht Engine device!");
  AdoptDevice(*this);

  LoadBanLists(config);
  picture_cache.LoadStockTextures(width_ratio, height_ratio);
  const CardDatabase::FileRead cards = card_database.LoadCardFile(L"cards.cdb");
  if (cards.end == CardDatabase::FileEnd::kDamaged) return Fail("Failed to load card database (cards.cdb)!");
  LogCardFileRead(cards, "cards.cdb");
  const TextFileEnd strings = card_database.LoadStringFile("strings.conf");
  if (strings == TextFileEnd::kUnreadable) return Fail("Failed to load strings!");
  if (strings == TextFileEnd::kAtBound) LogSkipped(kLongTextFileLine, "strings.conf");
  MountExpansions();
  if (!LoadFonts(*this)) return Fail("Failed to load font(s)!");

  engine_device->setWindowCaption(L"Vantor");
  engine_device->setResizable(true);
  if (config.window_maximized) engine_device->maximizeWindow();
  BuildWindows(*this);
  engine_device->setEventReceiver(menu_receiver.get());
  if (!audio_player.StartBackend()) options.HideSoundControls();
  gui_environment->setFocus(main_menu.main_menu_window);
  SetUpCamera(*this);
  FollowWindowSize(*this);
  return true;
}

void ClientApp::MountExpansions() {
  const auto files = LockEngineFiles();
  // By the engine's archive index. Any archive mounted before this has no name here.
  std::vector<std::string> package_names(engine_file_system->getFileArchiveCount());
  ContentRead read;
  FileSystem::WalkDirectoryWide(L"./expansions", [&package_names, &read](const std::wstring& name, bool is_dir) {
    if (is_dir) return;
    const std::wstring path = L"./expansions/" + name;
    std::error_code unknown_size;
    const uint64_t size = std::filesystem::file_size(WideToUtf8(path), unknown_size);
    LoadContentFile(path, unknown_size ? 0 : size, WideToUtf8(path), read);
    if (!EndsWithIgnoringCase(name, L".zip") && !EndsWithIgnoringCase(name, L".vtp")) return;
    if (MountExpansionPackage(WideToUtf8(path))) package_names.push_back(WideToUtf8(path));
  });

  for (irr::u32 archive = 0; archive < engine_file_system->getFileArchiveCount(); ++archive) {
    const std::string name = archive < package_names.size() ? package_names[archive] : "";
    try {
      LoadPackageMembers(*deck_editor, *engine_file_system->getFileArchive(archive), name, read);
    } catch (const std::bad_alloc&) {
      LogSkipped(kDamagedPackageLine, name);
    }
  }
}

void ClientApp::LoadSystemConfig() {
  const UnreadSettings unread = ReadSystemConfig(config);
  if (const std::string keys = JoinKeys(unread.too_long); !keys.empty()) {
    AppendErrorLog("Could not read the lines of " + keys + " in system.conf, which are too long.");
  }
  if (const std::string keys = JoinKeys(unread.incomplete); !keys.empty()) {
    AppendErrorLog("Ignored " + keys + " in system.conf, whose line gives no size after the font.");
  }
  if (unread.past_bound) LogSkipped(kLongTextFileLine, "system.conf");
  SetPreferExpansionScript(config.prefer_expansion_script);
}

void ClientApp::SaveSystemConfig() {
  config.nickname = std::wstring(lobby.lan_nickname_edit->getText()).substr(0, SystemConfig::kMaxNameLength);
  options.StoreInto(config);
  if (!WriteSystemConfig(config)) AppendErrorLog("Failed to save the settings (system.conf)!");
}

}  // namespace vantor
