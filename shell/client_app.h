// The client's one application object: the engine, every window, and the state that the screens and threads share.
// Its operations are spread over shell/ and client/draw/ by topic.
//
// The main thread holds `gui_mutex` while it delivers events and while it draws. Every other thread takes it before it
// touches anything here, and releases it before it waits.
#pragma once

#include <irrlicht.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "client/draw/screen_scale.h"
#include "client/draw/window_fade.h"
#include "common/engine_ref.h"
#include "content/ban_list.h"
#include "content/system_config.h"
#include "shell/animation_state.h"
#include "shell/bot_entry.h"
#include "shell/duel_screen_info.h"
#include "shell/event_flag.h"
#include "shell/gui_ids.h"
#include "shell/windows/deck_windows.h"
#include "shell/windows/dialogs.h"
#include "shell/windows/duel_controls.h"
#include "shell/windows/info_panels.h"
#include "shell/windows/lobby_windows.h"
#include "shell/windows/main_menu.h"
#include "shell/windows/option_panels.h"
#include "shell/windows/prompt_windows.h"
#include "shell/windows/search_windows.h"
#include "shell/windows/solo_windows.h"
#include "shell/windows/window_layout.h"

namespace vantor {

class CardView;
class CGUITrueTypeFont;
class DeckEditor;
class DuelScreen;
class FieldView;
class MenuEventReceiver;
class PuzzleMode;
class ReplayPlayer;
class RoomServer;
struct CardRecord;

// Who a chat line is from. 0 to 3 are the entries of `player_names`.
enum ChatSender : int {
  kChatSelf = 7,
  kChatSystem = 8,
  kChatScriptError = 9,
  kChatAnonymous = 10,
  kChatFirstColoured = 11,  // these are the server's own lines: a colour each, and no prefix
  kChatLastColoured = 19,
};

inline constexpr int kChatLines = 8;
inline constexpr int kOwnSlotBit = 0x10;        // in the result of MapPlayerSlot
inline constexpr int kWaitTextOff = -1;         // for `wait_text_counter`
inline constexpr int kCardTextScrollRoom = 25;  // pixels that the card text leaves free for its scroll bar

struct StartOptions {
  std::filesystem::path game_folder;  // becomes the working folder; empty keeps the present one
  bool headless = false;              // no window, and a driver that draws nothing
};

class ClientApp : public ScreenScale {
 public:
  ClientApp();
  ~ClientApp();

  // Life of the program. A failed start-up has logged its reason.
  bool StartUp(const StartOptions& start_options = {});
  void MountExpansions();
  void LoadSystemConfig();
  void SaveSystemConfig();
  static void AppendErrorLog(std::string_view text);
  void RunFrames();
  // Delivers events and draws one frame, without pacing. False once the device has stopped.
  bool StepFrame();
  // Wakes, stops and joins every other thread. Called without `gui_mutex`.
  void StopThreads();
  void PostButtonClick(irr::gui::IGUIElement* button);
  // Closes the program if it was started for the action that has just ended.
  void ExitIfDone();
  [[nodiscard]] std::unique_lock<std::recursive_mutex> LockGui() { return std::unique_lock(gui_mutex); }

  // Opening and closing windows.
  WindowFade& ShowWithFade(irr::gui::IGUIElement* element, int auto_close_frames = 0);
  WindowFade& PopupWithFade(irr::gui::IGUIElement* element, int auto_close_frames = 0);
  void HideWithFade(irr::gui::IGUIElement* element, bool send_reply_when_closed = false);
  void StepWindowFades();
  // `id` names the box in the event that its OK sends.
  void ShowMessageBox(const std::wstring& text, int id = -1);
  void ShowErrorBox(const std::wstring& text, int id = -1);  // a message box with the warning sound
  void ShowBriefHint(const std::wstring& text);
  void ShowQuery(std::wstring_view text);
  // Gives the notice or the question its text, with a window as tall as the text needs.
  void SetNoticeText(std::wstring_view text);
  void SetQueryText(std::wstring_view text);
  void HideChainButtons();
  void HideAllDuelWindows();
  void TearDownDuelScreen();
  void Relayout();
  void PlaceChatBar();
  void SetCursorIcon(irr::gui::ECURSOR_ICON icon);

  // For the message threads, which call these without `gui_mutex`.
  void WaitFrames(int frames);
  void RequestScreenClose();  // returns once the main thread has torn the duel screen down
  void AddScriptErrorLine(std::string_view text);

  // The card panel, the duel log and the chat.
  void FillCardPanel(uint32_t code, bool force = false);
  void BlankCardPanel(int side = 0);
  void ResetInfoPanels();
  void WrapText(irr::gui::IGUIElement* element, int width, int height, CGUITrueTypeFont* font, std::wstring_view text);
  // Keeps the newest `kDuelLogLines` at least, and never twice as many.
  void AppendDuelLog(const std::wstring& text, uint32_t code = 0);
  static constexpr size_t kDuelLogLines = 1000;
  void PushChatLine(std::wstring_view text, int sender, bool play_sound = false);
  void ExpireChatLines();

  // Duel players and room seats as they are displayed.
  int ViewSideOf(int player) const;
  int MapPlayerSlot(int seat) const;  // an index into `player_names`, with kOwnSlotBit for the user's own seat
  int OpposingSlot(int seat) const;
  const std::wstring& SideName(int side) const;
  std::wstring ShownSideName(int side) const;  // with a stand-in for an empty name
  // The stand-in for a player who has given no name, wherever a name is shown.
  static std::wstring ShownName(std::wstring_view name);

  // Hooks that the desktop client has no use for: its window is resized by its frame, and shows names as they come.
  void ApplyScaleChoice(float /*scale*/) {}
  void PlayerSlotChangedHook() {}

  // Lists of files.
  void FillDeckLists(irr::gui::IGUIComboBox* categories, irr::gui::IGUIComboBox* deck_names, bool select_last = true);
  void FillDeckList(irr::gui::IGUIComboBox* categories, irr::gui::IGUIComboBox* deck_names);
  void FillReplayList();
  void FillSingleModeList();
  void LoadBotList();

  // Drawing, on the main thread.
  void PaintBackdropImage(irr::video::ITexture* texture);
  void DrawFieldBackdrop();
  void DrawZoneHighlight(const CardView& card);
  void DrawCardViews();
  void RenderCardView(CardView& card);
  void DrawCardView(const CardView& card);  // without a step of its animation
  void DrawQuadOutline(const std::array<irr::video::S3DVertex, 4>& quad, bool animated, int line_width,
                       const irr::video::SColorf& colour);
  void DrawEmbossedText(CGUITrueTypeFont* font, std::wstring_view text, const Rect& rect, const Rect& shadow_offset,
                        irr::video::SColor colour, irr::video::SColor shadow_colour, bool centre_x = false,
                        bool centre_y = false, const Rect* clip = nullptr);
  void DrawDuelOverlays();
  void DrawAttackDefenseText(const CardView& card, int x, int y, int level_x, int card_top);
  void DrawRunningBorder(irr::gui::IGUIElement* element, int width, irr::video::SColor colour);
  void DrawSpecialAnimation();
  void DrawDeckScreen();
  void DrawDeckThumbnail(const CardRecord& card, Point position, const BanList::Limits& limits, bool dragging = false);

  std::recursive_mutex gui_mutex;
  EventFlag frame_tick;          // the frames that WaitFrames asked for have been drawn
  EventFlag user_reply_flag;     // a notice was closed, or the playback controls were used
  EventFlag save_prompt_flag;    // `replay_save_confirmed` holds the player's answer
  EventFlag local_reply_flag;    // the reply to a puzzle's prompt is ready
  EventFlag close_request_flag;  // a message thread asks for TearDownDuelScreen ...
  EventFlag screen_closed_flag;  // ... and this says that it is done
  std::atomic<int> frames_to_wait = 0;
  std::function<void(int frames)> frame_waiter;  // when set, WaitFrames calls this instead of waiting

  SystemConfig config;
  DuelScreenInfo screen_info;
  bool deck_editing = false;
  bool side_editing = false;
  bool room_from_bot = false;
  bool replay_save_confirmed = false;
  bool chain_mode_always = false;
  bool chain_mode_never = false;
  bool chain_mode_possible = false;
  std::vector<BotEntry> bot_entries;

  // What the command line asked for.
  bool exit_when_done = false;
  bool open_pending = false;  // the next menu action opens `open_name` instead of its list's selection
  std::wstring open_name;

  uint32_t shown_card_code = 0;  // 0 while the panel shows a card back
  std::wstring shown_card_text;
  std::vector<uint32_t> log_codes;                  // the card that each line of the duel log is about
  std::array<std::wstring, kChatLines> chat_lines;  // newest first
  std::array<int, kChatLines> chat_frames_left{};
  std::array<int, kChatLines> chat_senders{};
  bool hand_hovered = false;  // the chat then stays short, so as not to cover the hand
  int hand_hover_linger = 0;

  // Counters that advance with every drawn frame.
  uint16_t anim_tick = 0;  // 0 to 29
  uint16_t stipple_pattern = 0x0f0f;
  float pulse_phase = 0.1f;
  float pulse_sine = 0.0f;
  int wait_text_counter = 0;
  int hover_pulse_alpha = 255;
  bool hover_pulse_rising = false;
  float mark_spin_angle = 0.0f;

  // The one running special animation, the attack arrow and the running change of life points.
  AnimationState anim_state = AnimationState::kNone;
  uint32_t anim_code = 0;  // a card code, two hand signs or a Banner
  int anim_progress = 0;
  int anim_counter = 0;
  bool attack_arrow_shown = false;
  int attack_arrow_step = 0;
  irr::core::vector3df attack_arrow_turn;
  irr::core::vector3df attack_arrow_place;
  int lp_anim_frames = 0;
  int32_t lp_anim_step = 0;
  int lp_anim_side = 0;
  uint32_t lp_text_colour = 0;
  std::wstring lp_change_text;  // empty when there is none

  // The event receivers of the three screens.
  std::unique_ptr<FieldView> field_view;
  std::unique_ptr<DeckEditor> deck_editor;
  std::unique_ptr<MenuEventReceiver> menu_receiver;

  // The hosts of duels. Each runs its duel on a thread of its own.
  std::unique_ptr<RoomServer> room_server;
  std::unique_ptr<DuelScreen> local_duel_screen;  // outlives the two that use it
  std::unique_ptr<ReplayPlayer> replay_player;
  std::unique_ptr<PuzzleMode> puzzle;

  uint32_t screen_width = 0;
  uint32_t screen_height = 0;
  EngineRef<irr::IrrlichtDevice> engine_device;
  irr::video::IVideoDriver* video_driver = nullptr;
  irr::scene::ISceneManager* scene_manager = nullptr;
  irr::scene::ICameraSceneNode* camera = nullptr;
  irr::gui::IGUIEnvironment* gui_environment = nullptr;
  // They are replaced when the window changes size, so nobody keeps them across frames; the skin is given the new
  // `skin_font` then.
  EngineRef<CGUITrueTypeFont> skin_font;
  EngineRef<CGUITrueTypeFont> text_font;
  EngineRef<CGUITrueTypeFont> number_font;
  EngineRef<CGUITrueTypeFont> small_number_font;
  EngineRef<CGUITrueTypeFont> large_number_font;

  // Every window is built once, at start-up; screens change by showing and hiding them.
  MainMenu main_menu;
  LobbyWindows lobby;
  SoloWindows solo;
  InfoPanels info;
  OptionPanels options;
  Dialogs dialogs;
  PromptWindows prompts;
  DuelControls controls;
  DeckWindows decks;
  SearchWindows search;
  WindowLayout window_layout;
  std::list<WindowFade> window_fades;
  // Only the main thread may make textures, so other threads leave the card code here.
  std::map<CGUIPictureButton*, uint32_t> queued_button_pictures;
};

// The running application, from its construction to its destruction.
inline ClientApp* client_app = nullptr;

}  // namespace vantor
