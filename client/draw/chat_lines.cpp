// The latest chat lines, stacked upwards from the bottom of the window until they expire.
#include <algorithm>

#include "client/draw/painting.h"
#include "engine_ext/gui/true_type_font.h"
#include "shell/client_app.h"
#include "shell/text_wrap.h"

namespace vantor {
namespace {

// From kChatSystem on; the players write in white.
constexpr uint32_t kSenderColours[] = {0xff8080ff, 0xffff4040, 0xffff4040, 0xffff4040, 0xff40ff40, 0xff4040ff,
                                       0xff40ffff, 0xffff40ff, 0xffffff40, 0xffffffff, 0xff808080, 0xff404040};
static_assert(std::size(kSenderColours) == kChatLastColoured - kChatSystem + 1);

constexpr int kLinesInDuel = 5;
constexpr int kLinesOverHand = 3;
constexpr int kHandLingerFrames = 10;
constexpr int kWidth = 705;
constexpr int kDeckScreenWidth = 205;
constexpr int kDeckScreenLeft = 810;
constexpr int kBottomMargin = 25;
constexpr int kPadding = 2;

uint32_t SenderColour(int sender) {
  return sender >= kChatSystem && sender <= kChatLastColoured ? kSenderColours[sender - kChatSystem] : kInkWhite;
}

// The chat gives way to the hand while the pointer is there, and for a moment longer.
bool StepHandHover(ClientApp& app) {
  const bool give_way = app.hand_hovered || app.hand_hover_linger > 0;
  app.hand_hover_linger = app.hand_hovered ? kHandLingerFrames : std::max(app.hand_hover_linger - 1, 0);
  return give_way;
}

int LinesShown(const ClientApp& app, bool give_way) {
  if (app.deck_editing) return kChatLines;
  if (give_way) return kLinesOverHand;
  return app.screen_info.duel_running ? kLinesInDuel : kChatLines;
}

// Answers where the line's box begins, which is the bottom of the next.
int DrawLine(ClientApp& app, int line, int bottom) {
  CGUITrueTypeFont* font = app.skin_font.get();
  const int width = (app.deck_editing ? kDeckScreenWidth : kWidth) * app.width_ratio;
  const int left = app.deck_editing ? static_cast<int>(kDeckScreenLeft * app.width_ratio)
                                    : app.controls.chat_window->getRelativePosition().UpperLeftCorner.X;
  const std::wstring text = WrapTextToWidth(nullptr, width, font, app.chat_lines[line]);
  const irr::core::dimension2di size(font->getDimension(text.c_str()));
  const Rect box(left, bottom - size.Height - kPadding, left + size.Width + kPadding, bottom);
  app.video_driver->draw2DRectangle(kInkShade, box);
  app.DrawEmbossedText(font, text, box + Point(1, 1), Rect(1, 1, 1, 1), SenderColour(app.chat_senders[line]),
                       kInkBlack);
  return box.UpperLeftCorner.Y;
}

}  // namespace

void DrawChatLines(ClientApp& app) {
  const int shown = LinesShown(app, StepHandHover(app));
  int bottom = static_cast<int>(app.screen_height) - kBottomMargin;
  for (int line = 0; line < kChatLines; ++line) {
    if (app.chat_frames_left[line] == 0) continue;
    --app.chat_frames_left[line];
    if (line < shown) bottom = DrawLine(app, line, bottom);
  }
}

}  // namespace vantor
