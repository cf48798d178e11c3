// The panel that shows the card under the pointer, and the duel log beside it.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "client/field/field_geometry.h"
#include "common/wide_format.h"
#include "content/card_database.h"
#include "core/constants/cards.h"
#include "engine_ext/gui/picture_button.h"
#include "engine_ext/gui/true_type_font.h"
#include "shell/card_texts.h"
#include "shell/client_app.h"
#include "shell/picture_cache.h"
#include "shell/system_strings.h"
#include "shell/text_wrap.h"

namespace vantor {
namespace {

constexpr int kTextLeft = 15;
constexpr int kFirstLineTop = 37;
constexpr int kLineHeight = 23;

// An alternate artwork has a code close to its original's, and goes by the original's name and number.
uint32_t DisplayedCode(const CardRecord& card) {
  constexpr uint32_t kArtworkCodeRange = 20;
  constexpr uint32_t kCloseToItsAliasByChance = 5405695;
  const bool is_artwork = card.alias_code != 0 && card.code != kCloseToItsAliasByChance &&
                          card.alias_code < card.code + kArtworkCodeRange &&
                          card.code < card.alias_code + kArtworkCodeRange;
  return is_artwork ? card.alias_code : card.code;
}

std::wstring SetNamesLine(const CardRecord& card) {
  const CardRecord* original = card.alias_code != 0 ? card_database.FindCardRecord(card.alias_code) : nullptr;
  const SetCodeList& set_codes = original ? original->set_codes : card.set_codes;
  if (set_codes[0] == 0) return {};
  return card_database.SystemString(kTextSetNames) + card_database.SetNamesText(set_codes);
}

std::wstring MonsterValuesLine(const CardRecord& card) {
  std::wstring line = FormatWide(L"[%ls] %ls", LevelText(card), AttackDefenseText(card));
  if (card.type & CTYPE_LINK) line += L"   " + card_database.LinkMarkerText(card.link_marker);
  if (card.type & CTYPE_PENDULUM) line += FormatWide(L"   %d/%d", card.left_scale, card.right_scale);
  return line;
}

// Sets and places one line of the panel, as tall as its words need once they wrap, and answers where the next one
// starts. An empty line takes no room.
int PlaceInfoLine(irr::gui::IGUIStaticText* line, const std::wstring& text, int top, int right) {
  line->setText(text.c_str());
  line->setRelativePosition(Rect(kTextLeft, top, right, top + kLineHeight));
  if (text.empty()) return top;
  // The line breaks its words for the width just given, so its height is known only now.
  const int bottom = top + std::max(kLineHeight, line->getTextHeight());
  line->setRelativePosition(Rect(kTextLeft, top, right, bottom));
  return bottom;
}

// Fills the lines between the name and the card's text, and answers where that text starts.
int FillInfoLines(const ClientApp& app, const CardRecord& card) {
  const InfoPanels& info = app.info;
  const int right = static_cast<int>(300 * app.width_ratio - 13);
  const std::wstring types = FormatWide(L"[%ls]", card_database.TypeText(card.type));
  int top = kFirstLineTop;
  if (card.type & CTYPE_MONSTER) {
    const std::wstring kinds = FormatWide(L"%ls %ls/%ls", types, card_database.RaceText(card.race),
                                          card_database.AttributeText(card.attribute));
    top = PlaceInfoLine(info.card_info_line1_text, kinds, top, right);
    top = PlaceInfoLine(info.card_info_line2_text, MonsterValuesLine(card), top, right);
  } else {
    top = PlaceInfoLine(info.card_info_line1_text, types, top, right);
    info.card_info_line2_text->setText(L"");
  }

  const std::wstring set_names = app.config.hide_setname ? std::wstring() : SetNamesLine(card);
  return PlaceInfoLine(info.card_info_line3_text, set_names, top, app.ScalePoint(296, 0).X);
}

}  // namespace

void ClientApp::FillCardPanel(uint32_t code, bool force) {
  if (code == shown_card_code && !force) return;
  const CardRecord* record = card_database.FindCardRecord(code);
  const CardRecord card = record ? *record : CardRecord{.code = code};
  const uint32_t displayed_code = DisplayedCode(card);
  info.card_picture_image->setImage(picture_cache.CardPicture(code, /*fit=*/true));
  info.card_name_text->setText(
      FormatWide(L"%ls[%08d]", card_database.CardName(displayed_code), displayed_code).c_str());

  const int top = FillInfoLines(*this, card);
  const Point corner = ScalePoint(287, 324);
  const Rect text_rect(Point(kTextLeft, top), corner);
  info.card_description_text->setRelativePosition(text_rect);
  info.card_text_scroll->setRelativePosition(Rect(Point(corner.X - 20, top), corner));

  shown_card_code = code;
  shown_card_text = card_database.CardDescription(code);
  WrapText(info.card_description_text, text_rect.getWidth(), text_rect.getHeight(), skin_font.get(), shown_card_text);
}

void ClientApp::WrapText(irr::gui::IGUIElement* element, int width, int height, CGUITrueTypeFont* font,
                         std::wstring_view text) {
  const auto height_of = [font](const std::wstring& lines) {
    return static_cast<int>(font->getDimension(lines.c_str()).Height);
  };
  irr::gui::IGUIScrollBar* scroll = info.card_text_scroll;
  const bool fits = height_of(WrapTextToWidth(element, width, font, text)) <= height;
  scroll->setVisible(!fits);
  if (fits) {
    if (gui_environment->hasFocus(scroll)) gui_environment->removeFocus(scroll);
    return;
  }
  const int hidden_height = height_of(WrapTextToWidth(element, width - kCardTextScrollRoom, font, text)) - height;
  scroll->setMin(0);
  scroll->setMax(hidden_height / (height_of(L"A") + font->getKerningHeight()) + 1);
  scroll->setPos(0);
}

void ClientApp::BlankCardPanel(int side) {
  info.card_picture_image->setImage(picture_cache.scaled_card_backs[side == 0 ? 0 : 1]);
  shown_card_code = 0;
  for (auto* text : {info.card_name_text, info.card_info_line1_text, info.card_info_line2_text,
                     info.card_info_line3_text, info.card_description_text}) {
    text->setText(L"");
  }
  info.card_text_scroll->setVisible(false);
}

void ClientApp::ResetInfoPanels() {
  field_geometry.card_material.setTexture(0, nullptr);
  BlankCardPanel();
  for (const int face_up : {GID_POS_UP_ATTACK, GID_POS_UP_DEFENSE}) {
    prompts.position_buttons[face_up - GID_POS_UP_ATTACK]->setImage(nullptr);
  }
  for (CGUIPictureButton* button : prompts.pick_cards) button->setImage(nullptr);
  for (CGUIPictureButton* button : prompts.view_cards) button->setImage(nullptr);
  picture_cache.ClearAll();
}

namespace {

// The list moves every line below one it removes, so the oldest half goes at once, and no line moves more than once.
void DropOldestLogLines(irr::gui::IGUIListBox& list, std::vector<uint32_t>& codes) {
  const size_t dropped = codes.size() - ClientApp::kDuelLogLines;
  std::vector<std::wstring> kept;
  for (auto line = static_cast<irr::u32>(dropped); line < list.getItemCount(); ++line) {
    kept.emplace_back(list.getListItem(line));
  }
  list.clear();
  for (const std::wstring& line : kept) list.addItem(line.c_str());
  codes.erase(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(dropped));
}

}  // namespace

void ClientApp::AppendDuelLog(const std::wstring& text, uint32_t code) {
  constexpr int kScrollBarRoom = 24;
  const int width = info.duel_log_list->getRelativePosition().getWidth() - kScrollBarRoom;
  const std::wstring wrapped = WrapTextToWidth(nullptr, std::max(width, 0), skin_font.get(), text);
  // A line too long for the list goes on in the items below it, which lead to the same card.
  for (size_t start = 0; start <= wrapped.size();) {
    const size_t end = std::min(wrapped.find(L'\n', start), wrapped.size());
    log_codes.push_back(code);
    info.duel_log_list->addItem(wrapped.substr(start, end - start).c_str());
    start = end + 1;
  }
  if (log_codes.size() >= 2 * kDuelLogLines) DropOldestLogLines(*info.duel_log_list, log_codes);
  // Selecting nothing scrolls to the newest line, which must not happen while the player reads the log.
  if (!gui_environment->hasFocus(info.duel_log_list)) info.duel_log_list->setSelected(-1);
}

}  // namespace vantor
