// What the deck builder shows without GUI elements: the parts of the deck, the search results and the dragged card.
#include <array>
#include <optional>
#include <string>

#include "client/draw/painting.h"
#include "common/wide_format.h"
#include "content/card_database.h"
#include "core/constants/cards.h"
#include "shell/card_texts.h"
#include "shell/client_app.h"
#include "shell/deck_editor/deck_editor.h"
#include "shell/picture_cache.h"

namespace vantor {
namespace {

// Colours are ARGB. A box fades from blue at its top to black at its bottom, both about a quarter
// opaque (0x40 of 0xff), so what was painted before shows through.
constexpr uint32_t kBoxTop = 0x400000ff;
constexpr uint32_t kBoxBottom = 0x40000000;
constexpr uint32_t kHoveredRow = 0x80000000;

// One picture of a texture that holds several.
struct Mark {
  // May be null: DrawDeckThumbnail then leaves the mark out.
  irr::video::ITexture* texture;
  Rect cell;
};

// By row of their texture.
enum PoolMark { kOutsideInA, kOutsideInB, kInsideOnlyA, kInsideOnlyB };

// Each count below kMaxCardCopies has a cell in a sheet two cells wide. A card allowed in full, or
// a negative count, gets no mark.
std::optional<Mark> LimitMark(int copies) {
  constexpr int kSize = 64;
  if (copies < 0 || copies >= kMaxCardCopies) return std::nullopt;
  // Two copies give Point(0, 1) * 64, the cell from (0, 64) to (64, 128).
  return Mark{picture_cache.lim_texture, Rect(0, 0, kSize, kSize) + Point(copies % 2, copies / 2) * kSize};
}

// The enumerator is the row, so kInsideOnlyA cuts (0, 128) to (128, 192). Reordering PoolMark
// would change which pictures are shown.
Mark MarkOf(PoolMark mark) { return {picture_cache.ot_texture, Rect(0, 0, 128, 64) + Point(0, 64 * mark)}; }

// Tells how a card stands to the pool that is searched for, or else to the player's usual pool.
std::optional<Mark> PoolMarkOf(const ClientApp& app, const CardRecord& card) {
  const uint32_t searched = PoolBitsOf(LimitFilter{app.search.filter_limit_combo->getSelected()});
  const uint32_t a_and_b = card.ot & (kPoolBitA | kPoolBitB);
  // Without a search, sharing one bit with the usual pool is enough, while a search wants all of
  // its bits. If both A and B are searched for, a card of A alone fails the next test and is
  // marked kOutsideInA.
  if (searched == 0 && (card.ot & app.config.default_ot)) return std::nullopt;
  if (searched != 0 && (card.ot & searched) == searched) {
    if (a_and_b == kPoolBitA) return MarkOf(kInsideOnlyA);
    if (a_and_b == kPoolBitB) return MarkOf(kInsideOnlyB);
    return std::nullopt;
  }
  // A card that belongs to both A and B, but not to the pool in question, gets the mark of A.
  if (a_and_b != 0) return MarkOf(a_and_b & kPoolBitA ? kOutsideInA : kOutsideInB);
  return searched != 0 ? LimitMark(0) : std::nullopt;
}

void DrawBox(ClientApp& app, const Rect& box) {
  app.video_driver->draw2DRectangle(app.ScaleRect(box), kBoxTop, kBoxTop, kBoxBottom, kBoxBottom);
  // The fill stops short of its lower right corner but the outline passes through it, so only the
  // upper left corner has to move for the frame to lie outside the fill.
  app.video_driver->draw2DRectangleOutline(
      app.ScaleRect(Rect(box.UpperLeftCorner - Point(1, 1), box.LowerRightCorner)));
}

// The offsets shift the whole box, not just its left edge. Vertical centring is unaffected, since
// both offsets have a y of 0.
void DrawHeader(ClientApp& app, const Rect& box, SystemStringId label, size_t count) {
  const auto draw = [&](CGUITrueTypeFont* font, std::wstring_view text, Point offset) {
    app.DrawEmbossedText(font, text, app.ScaleRect(box + offset), app.ScaleRect(1, 1, 1, 1), kInkWhite, kInkBlack,
                         /*centre_x=*/false, /*centre_y=*/true);
  };
  DrawBox(app, box);
  draw(app.text_font.get(), card_database.SystemString(label), {5, 0});
  draw(app.number_font.get(), std::to_wstring(count), {70, 0});
}

void DrawPart(ClientApp& app, DeckPart part, SystemStringId label, int top, int bottom) {
  const DeckEditor& editor = *app.deck_editor;
  const DeckList::Cards& cards = editor.CardsShownIn(part);
  // The header is 20 units high and ends 3 above the part: a top of 160 puts it at 137 to 157,
  // level with the header of the results.
  DrawHeader(app, {310, top - 23, 410, top - 3}, label, cards.size());
  DrawBox(app, {310, top, 797, bottom});
  const CardGrid grid = editor.Grid().GridOf(part);
  const Rect outline(-1, -1, kThumbnailWidth + 1, part == DeckPart::kMain ? kThumbnailHeight : kThumbnailHeight + 1);
  // The grid supplies the indices and places, the list supplies the cards. The two must agree,
  // because cards[index] is not range-checked.
  for (int index = grid.first; index < grid.end; ++index) {
    const Point corner = grid.CornerOf(index);
    app.DrawDeckThumbnail(*cards[index], corner, *editor.ban_limits);
    // Both have to match, as the same index occurs in several parts. The frame follows its own
    // thumbnail, which would otherwise cover its marks' surroundings.
    if (editor.hover.part != part || editor.hover.index != index) continue;
    app.video_driver->draw2DRectangleOutline(app.ScaleRect(outline + corner));
  }
}

// A tag names a pool only if the card is in exactly one of A and B, and that goes before the
// custom bit. A card in both has no tag unless it is custom.
std::wstring PoolTag(const CardRecord& card) {
  const uint32_t a_and_b = card.ot & (kPoolBitA | kPoolBitB);
  if (a_and_b == kPoolBitA) return L"[Pool A]";
  if (a_and_b == kPoolBitB) return L"[Pool B]";
  return card.ot & kPoolBitCustom ? L"[Custom]" : L"";
}

std::array<std::wstring, 3> ResultLines(const CardRecord& card) {
  const std::wstring name = card_database.CardName(card.code);
  if (!(card.type & CTYPE_MONSTER)) return {name, card_database.TypeText(card.type), PoolTag(card)};
  // The leading blank sets the scales off from the attack and defence they follow: scales of 4 and
  // 4 add " 4/4".
  const std::wstring scales =
      card.type & CTYPE_PENDULUM ? FormatWide(L" %d/%d", card.left_scale, card.right_scale) : L"";
  return {name,
          FormatWide(L"%ls/%ls %ls", card_database.AttributeText(card.attribute), card_database.RaceText(card.race),
                     LevelText(card)),
          AttackDefenseText(card) + scales + L" " + PoolTag(card)};
}

void DrawResultRow(ClientApp& app, const CardRecord& card, Point corner, bool hovered) {
  constexpr size_t kMaxLineLength = 63;
  // Painted first, so that it darkens the background and not the thumbnail or the text.
  if (hovered) app.video_driver->draw2DRectangle(kHoveredRow, app.ScaleRect(Rect(-4, -1, 209, 65) + corner));
  app.DrawDeckThumbnail(card, corner, *app.deck_editor->ban_limits);
  Rect line = Rect(47, 0, 145, 20) + corner;
  // The views point into the array that ResultLines returns, which the loop keeps alive until it
  // ends. Lines are 20 high and start every 22, so three of them take 64 units and stay within the
  // highlight.
  for (const std::wstring_view text : ResultLines(card)) {
    app.DrawEmbossedText(app.text_font.get(), text.substr(0, kMaxLineLength), app.ScaleRect(line),
                         app.ScaleRect(1, 1, 0, 0), kInkWhite, kInkBlack);
    line += Point(0, 22);
  }
}

void DrawResults(ClientApp& app) {
  const DeckEditor& editor = *app.deck_editor;
  const DeckList::Cards& cards = editor.CardsShownIn(DeckPart::kResults);
  DrawHeader(app, {805, 137, 926, 157}, kTextResults, cards.size());
  DrawBox(app, {805, 160, 1020, 630});
  const CardGrid grid = editor.Grid().GridOf(DeckPart::kResults);
  for (int index = grid.first; index < grid.end; ++index) {
    const bool hovered = editor.hover.part == DeckPart::kResults && editor.hover.index == index;
    DrawResultRow(app, *cards[index], grid.CornerOf(index), hovered);
  }
  // Asked for now, the next thumbnail has been loaded by the time the list scrolls.
  if (grid.end < std::ssize(cards)) picture_cache.CardThumbnail(cards[grid.end]->code);
}

}  // namespace

void ClientApp::DrawDeckScreen() {
  // A pack takes the whole column down to 630, so the extra and side parts are not drawn.
  if (deck_editor->Grid().pack_view) {
    DrawPart(*this, DeckPart::kMain, kTextPackPart, 160, 630);
  } else {
    DrawPart(*this, DeckPart::kMain, kTextMainPart, 160, 436);
    DrawPart(*this, DeckPart::kExtra, kTextExtraPart, 463, 533);
    DrawPart(*this, DeckPart::kSide, kTextSidePart, 560, 630);
  }
  // An empty box replaces the results here, and starts higher because it covers the space above
  // them too.
  if (side_editing) {
    DrawBox(*this, {805, 10, 1020, 630});
  } else {
    DrawResults(*this);
  }
  // The dragged card comes last so that it lies over everything else.
  if (!deck_editor->is_dragging) return;
  // The pointer is in pixels, so half the thumbnail's size is scaled before it is subtracted. That
  // centres the card on the pointer.
  const Point corner = deck_editor->pointer_pos - ScalePoint(kThumbnailWidth / 2, kThumbnailHeight / 2);
  DrawDeckThumbnail(*deck_editor->dragged_card, corner, *deck_editor->ban_limits, /*dragging=*/true);
}

// A dragged card's position is in pixels, any other's in the coordinates of the design.
void ClientApp::DrawDeckThumbnail(const CardRecord& card, Point position, const BanList::Limits& limits,
                                  bool dragging) {
  irr::video::ITexture* thumbnail = picture_cache.CardThumbnail(card.code);
  // Without a picture the limit and pool marks are left out as well.
  if (!thumbnail) return;
  const auto place = [&](const Rect& on_card) {
    // A position in pixels is added after scaling, or it would be scaled a second time.
    return dragging ? ScaleRect(on_card) + position : ScaleRect(on_card + position);
  };
  const auto draw_mark = [&](const std::optional<Mark>& mark, const Rect& on_card) {
    if (!mark || !mark->texture) return;
    video_driver->draw2DImage(mark->texture, place(on_card), mark->cell, nullptr, nullptr,
                              /*useAlphaChannelOfTexture=*/true);
  };
  video_driver->draw2DImage(thumbnail, place({0, 0, kThumbnailWidth, kThumbnailHeight}),
                            Rect(Point(), thumbnail->getOriginalSize()));
  // On the picture's upper right corner, clear of the name above it and the level at its left.
  constexpr int kLimitSize = 16, kNameBand = 10;
  // Looked up by the code that the card's copies are counted under, not by its own. A card missing
  // from the list gets no limit mark.
  if (const auto limit = limits.find(card.CountedCode()); limit != limits.end()) {
    draw_mark(LimitMark(limit->second),
              {kThumbnailWidth - kLimitSize - 1, kNameBand, kThumbnailWidth - 1, kNameBand + kLimitSize});
  }
  // The 128 by 64 cell shrinks to 30 by 15, which keeps its proportions.
  draw_mark(PoolMarkOf(*this, card), {7, 50, 37, 65});
}

}  // namespace vantor
