// The events that mean the same on every screen: window keys, the cursor, the settings tabs, the log and the chat line.
#include <string_view>
#include <utility>

#include "client/field/input/handlers.h"
#include "client/net/server_link.h"
#include "content/core_readers.h"
#include "content/deck_store.h"
#include "engine_ext/gui/true_type_font.h"
#include "host/protocol.h"
#include "shell/audio_player.h"
#include "shell/client_app.h"
#include "shell/deck_editor/deck_editor.h"
#include "shell/text_wrap.h"

namespace vantor {
namespace {

using namespace irr::gui;

// Exchanging cards with the side deck does not count as building, even though deck_editing is set
// then too.
bool IsBuildingDeck(const ClientApp& app) { return app.deck_editing && !app.side_editing; }

// A result of true ends the handling of the key in FieldView::OnEvent. Escape, R and F9 are used
// up this way on press and release alike, even when they have no effect, so the chain mode and
// pile handlers never see them.
bool OnKey(ClientApp& app, const KeyInput& key) {
  if (key.Key == irr::KEY_ESCAPE) {
    if (!EditBoxHasFocus()) app.engine_device->minimizeWindow();
    return true;
  }
  if (key.Key != irr::KEY_KEY_R && key.Key != irr::KEY_F9) return false;
  // Rebuilds the glyphs, for when a driver has lost their textures.
  const int mode_of_key = key.Key == irr::KEY_KEY_R ? kKeyboardControl : kMouseControl;
  // Acts on release, so that holding the key down does not rebuild the fonts again and again. Only
  // one of the two keys works at a time: R in keyboard mode, F9 in mouse mode. An R typed into an
  // edit box must stay a letter.
  if (app.config.control_mode == mode_of_key && !key.PressedDown && !EditBoxHasFocus()) {
    app.text_font->EnableAlphaBlend(true);
    app.skin_font->EnableAlphaBlend(true);
  }
  return true;
}

// Leaving either kind of element brings the normal cursor back. For all other elements the result
// is false, which lets the hover events of card buttons and of the pick tip go on to the routes.
bool OnPointerCrossing(ClientApp& app, const IGUIElement& element, bool entered) {
  if (element.getType() == EGUIET_EDIT_BOX) {
    // A disabled edit box takes no text, so it keeps the normal cursor.
    app.SetCursorIcon(entered && element.isEnabled() ? ECI_IBEAM : ECI_NORMAL);
  } else if (&element == app.info.card_picture_image) {
    app.SetCursorIcon(entered && IsBuildingDeck(app) ? ECI_HAND : ECI_NORMAL);
  } else {
    return false;
  }
  return true;
}

// The scale is looked up by the distance from GID_SCALE_080, so the ids must run in the order of
// kScales: the id right after it gives 1.0.
bool OnButton(ClientApp& app, int id) {
  constexpr float kScales[] = {0.8f, 1.0f, 1.25f, 1.5f};
  if (id == GID_LOG_WIPE) {
    PlayClick();
    app.info.duel_log_list->clear();
    // Must be emptied together with the list, because OnLogLine uses the row number of the list as
    // the index into log_codes.
    app.log_codes.clear();
  } else if (id >= GID_SCALE_080 && id <= GID_SCALE_150) {
    app.ApplyScaleChoice(kScales[id - GID_SCALE_080]);
  } else {
    return false;
  }
  return true;
}

// The text is not moved but wrapped anew, with the position of the bar telling where to begin.
// Without a visible bar there is nothing to scroll.
void ScrollCardText(ClientApp& app) {
  if (!app.info.card_text_scroll->isVisible()) return;
  IGUIStaticText* text = app.info.card_description_text;
  // Leaves room at the side, so that the lines do not run under the scroll bar.
  const auto width = static_cast<uint32_t>(text->getRelativePosition().getWidth() - kCardTextScrollRoom);
  WrapTextToWidth(text, width, app.skin_font.get(), app.shown_card_text, app.info.card_text_scroll->getPos());
}

// Reads both bars on each call, whichever of them moved. A position of 50 becomes a level of 0.5,
// which goes both to the settings and to the player.
void ApplyVolumes(ClientApp& app) {
  app.config.sound_volume = app.options.opt_sound_volume_scroll->getPos() / 100.0;
  app.config.music_volume = app.options.opt_music_volume_scroll->getPos() / 100.0;
  audio_player.SetEffectsLevel(app.config.sound_volume);
  audio_player.SetMusicLevel(app.config.music_volume);
}

// Only the upper edge moves. At position 40 the panel begins 40 pixels above its parent, and its
// contents, placed from that corner, go up with it. The lower right corner stays, so the panel
// grows taller instead of leaving a gap below.
void ScrollPanel(IGUIElement& panel, const IGUIScrollBar& scroll) {
  panel.setRelativePosition(Rect({0, -scroll.getPos()}, panel.getRelativePosition().LowerRightCorner));
}

bool OnScrollBar(ClientApp& app, int id) {
  switch (id) {
    case GID_CARD_TEXT_SCROLL: ScrollCardText(app); break;
    case GID_SET_SOUND_LEVEL: ApplyVolumes(app); break;
    case GID_PANEL1_SCROLL: ScrollPanel(*app.options.options_panel1, *app.options.options_panel1_scroll); break;
    case GID_PANEL2_SCROLL: ScrollPanel(*app.options.options_panel2, *app.options.options_panel2_scroll); break;
    // Lets the bars of the option, pick and viewer windows go on to the routes.
    default: return false;
  }
  return true;
}

// The settings tab, the host window and the deck builder all follow one choice.
void SelectBanList(ClientApp& app, int index) {
  // Irrlicht reports -1 for a combo box with no selection, and UseBanList arrives at -1 when no
  // list is loaded. In both cases the former choice stays.
  if (index < 0 || std::cmp_greater_equal(index, deck_store.ban_lists.size())) return;
  app.options.opt_lflist_combo->setSelected(index);
  app.lobby.host_banlist_combo->setSelected(index);
  // Points into deck_store itself, so it is good only as long as that list stays where it is.
  // After ban_lists changes, a list has to be selected again.
  app.deck_editor->ban_limits = &deck_store.ban_lists[index].limits;
}

void UseBanList(ClientApp& app, bool use) {
  app.config.use_lflist = use;
  app.options.opt_lflist_combo->setEnabled(use);
  // Switching the limits off selects the last list: with three lists that is index 2. The setting
  // default_lflist is left alone, so ticking the box again returns to the list that was chosen
  // before.
  SelectBanList(app, use ? app.config.default_lflist : static_cast<int>(deck_store.ban_lists.size()) - 1);
}

// The setting is written first, because the search that may follow is meant to use it. Outside the
// deck builder there are no results to refresh.
void SetSearchOption(ClientApp& app, int32_t& setting, int32_t value) {
  setting = value;
  if (IsBuildingDeck(app)) app.deck_editor->AutoSearch();
}

// The chat window stays hidden in the deck builder even when the opponent is not muted. Hiding it
// also expires the lines that are already there.
void MuteOpponent(ClientApp& app, bool muted) {
  const bool chat_hidden = muted || IsBuildingDeck(app);
  app.controls.chat_window->setVisible(!chat_hidden);
  if (chat_hidden) app.ExpireChatLines();
}

bool OnCheckBox(ClientApp& app, int id, bool ticked) {
  SystemConfig& config = app.config;
  switch (id) {
    // The limit is a number and not a switch: 0 when ticked, -1 when not.
    case GID_SET_AUTO_SEARCH_LIMIT: SetSearchOption(app, config.auto_search_limit, ticked ? 0 : -1); break;
    case GID_SET_SEARCH_MULTIPLE_KEYWORDS: SetSearchOption(app, config.search_multiple_keywords, ticked); break;
    case GID_SET_QUICK_ANIMATION: config.quick_animation = ticked; break;
    case GID_SET_DRAW_SINGLE_CHAIN: config.draw_single_chain = ticked; break;
    case GID_SET_MUTE_OPPONENT: MuteOpponent(app, ticked); break;
    case GID_SET_USE_LFLIST: UseBanList(app, ticked); break;
    case GID_SET_PREFER_EXPANSION_SCRIPT:
      config.prefer_expansion_script = ticked;
      SetPreferExpansionScript(ticked);
      break;
    case GID_SET_MUSIC:
      // Unticking stops the music at once. Ticking starts nothing here.
      if (!ticked) audio_player.HaltMusic();
      break;
    case GID_SET_HIDE_PLAYER_NAME:
      config.hide_player_name = ticked;
      if (ticked) app.ExpireChatLines();
      break;
    default: return false;
  }
  return true;
}

// Any event of the log counts as handled, even if the row shows no card. A code of 0 marks such a
// row. The first click fills the card panel, and a further click on the same row also brings the
// first tab to the front.
bool OnLogLine(ClientApp& app, bool clicked_again) {
  const int line = app.info.duel_log_list->getSelected();
  if (line < 0 || std::cmp_greater_equal(line, app.log_codes.size()) || app.log_codes[line] == 0) return true;
  app.FillCardPanel(app.log_codes[line]);
  if (clicked_again) app.info.info_tabs->setActiveTab(0);
  return true;
}

// Nothing can be said during a replay, as nobody is there to receive it.
bool OnChatEntered(ClientApp& app) {
  const std::wstring_view text = app.controls.chat_edit->getText();
  if (text.empty() || app.screen_info.replay_playing) return false;
  SendToServer(UP_CHAT_LINE, RecordBytes(ChatTextMsg{std::wstring(text)}));
  // Must follow the sending: `text` is only a view of the edit box's own string, which this call
  // replaces.
  app.controls.chat_edit->setText(L"");
  return true;
}

bool OnBanListChosen(ClientApp& app) {
  // Remembered as the default, so that UseBanList can come back to it after the limits were
  // switched off.
  app.config.default_lflist = app.options.opt_lflist_combo->getSelected();
  SelectBanList(app, app.config.default_lflist);
  return true;
}

// The result decides whether the event goes on: with false, FieldView::OnEvent hands it to
// RouteGuiEvent. Each branch must therefore decline the ids it does not know, or the prompts of
// the duel would stop responding.
bool OnGuiEvent(ClientApp& app, const irr::SEvent::SGUIEvent& event) {
  const int id = event.Caller->getID();
  switch (event.EventType) {
    case EGET_ELEMENT_HOVERED: return OnPointerCrossing(app, *event.Caller, true);
    case EGET_ELEMENT_LEFT: return OnPointerCrossing(app, *event.Caller, false);
    case EGET_BUTTON_CLICKED: return OnButton(app, id);
    case EGET_SCROLL_BAR_CHANGED: return OnScrollBar(app, id);
    // The cast holds because Irrlicht sends this event type from check boxes only.
    case EGET_CHECKBOX_CHANGED: return OnCheckBox(app, id, static_cast<IGUICheckBox*>(event.Caller)->isChecked());
    case EGET_LISTBOX_CHANGED: return id == GID_LOG_LIST && OnLogLine(app, false);
    case EGET_LISTBOX_SELECTED_AGAIN: return id == GID_LOG_LIST && OnLogLine(app, true);
    case EGET_EDITBOX_ENTER: return id == GID_CHAT_INPUT && OnChatEntered(app);
    case EGET_COMBO_BOX_CHANGED: return id == GID_SET_LFLIST && OnBanListChosen(app);
    default: return false;
  }
}

}  // namespace

// Mouse input is never claimed here, so it always goes on to the field.
bool FieldView::HandleSharedEvent(const irr::SEvent& event) {
  if (event.EventType == irr::EET_KEY_INPUT_EVENT) return OnKey(*client_app, event.KeyInput);
  return event.EventType == irr::EET_GUI_EVENT && OnGuiEvent(*client_app, event.GUIEvent);
}

}  // namespace vantor
