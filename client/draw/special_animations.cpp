// What plays over all windows: a card shown large, the hand game's signs, a banner, the attack arrow. Each advances one
// step a drawn frame.
#include <algorithm>
#include <cmath>

#include "client/draw/painting.h"
#include "engine_ext/gui/textured_quad.h"
#include "engine_ext/gui/true_type_font.h"
#include "shell/client_app.h"
#include "shell/picture_cache.h"

namespace vantor {
namespace {

using irr::video::ITexture;

// A card shown large in the middle of the field.
class CardShow {
 public:
  // A CardShow lives for one drawn frame. `progress_` refers to the counter in ClientApp, so a
  // step taken here is still there when the next frame builds a new one.
  explicit CardShow(ClientApp& app)
      : app_(app), progress_(app.anim_progress), picture_(picture_cache.CardPicture(app.anim_code, true)) {}

  // A band of light slides in from the left ...
  void WipeIn() {
    DrawPicture();
    // The band may be wider than the card, so its covered part stops at the card's right edge
    // while the mask goes on sliding beneath that limit.
    const int covered = std::min(progress_, kCardPictureWidth);
    // At progress 15, card columns 0 to 15 show mask columns 239 to 254, so the mask's right end
    // leads the way in.
    DrawMask(0, covered, kMaskSize - progress_);
    progress_ += kWipeStep;
    // From 0, seventeen steps of 15 reach 255 and end the wipe. WipeOut shares the counter and has
    // to start at 0, where the mask begins at its own column 0.
    if (progress_ < kMaskSize) return;
    app_.anim_state = AnimationState::kWipeOut;
    progress_ = 0;
  }

  // ... and out to the right.
  void WipeOut() {
    DrawPicture();
    // The left edge of the covered part moves right, uncovering the card behind it.
    DrawMask(progress_, kCardPictureWidth, 0);
    progress_ += kWipeStep;
    if (progress_ >= kCardPictureWidth) app_.anim_state = AnimationState::kNone;
  }

  // The stamps, Grow and StandUp leave `anim_state` alone, so they are drawn until other code
  // changes it.
  void StampNegated() { Stamp(picture_cache.negated_texture, Rect(0, 0, kStampSize, kStampSize)); }

  void StampNumber() {
    // Here `anim_counter` is the index of the number, not a frame count. Index 7 gives column 2
    // and row 1, the cell from (128, 64) to (192, 128), which shows 8.
    const Point cell(app_.anim_counter % kNumberAtlasColumns, app_.anim_counter / kNumberAtlasColumns);
    Stamp(picture_cache.number_texture, Rect(cell * kNumberCell, (cell + Point(1, 1)) * kNumberCell));
  }

  // `progress_` is half the card's height in design units, and the half width follows from it, so
  // the card grows evenly about its centre.
  void Grow() {
    const irr::video::SColor colour = WithAlpha(kInkWhite, 2 * progress_);
    const irr::video::SColor corners[] = {colour, colour, colour, colour};
    const double half_width = kWidthToHeight * progress_;
    const Rect area =
        Anchored(kCentreX - half_width, kCentreY - progress_, kCentreX + half_width, kCentreY + progress_);
    app_.video_driver->draw2DImage(picture_, area, WholePicture(), nullptr, corners, true);
    if (progress_ < kCardPictureHeight / 2) progress_ += kGrowStep;
  }

  // The card rises from lying flat; until it stands, its top edge is nearer and so looks wider.
  void StandUp() {
    // `progress_` is an angle in degrees. At 0 the card has no height and its top edge sticks out
    // by 0.3 of the full height on either side; at 90 it has its full height and the flare is
    // gone.
    const float ratio = app_.UniformRatio();
    const float full_height = kCardPictureHeight * ratio;
    const float height = full_height * std::sin(progress_ * irr::core::DEGTORAD);
    const float flare = kStandUpFlare * (full_height - height);
    // This is the scaling about an anchor that Anchored does, but worked out in floating point, so
    // that the flare and the height are truncated only once they are in the corners.
    const int left = kCentreX * app_.width_ratio - (kCentreX - kLeft) * ratio;
    const int right = kCentreX * app_.width_ratio + (kLeft + kCardPictureWidth - kCentreX) * ratio;
    // The bottom edge does not depend on the angle, so the card turns up about it.
    const int bottom = kCentreY * app_.height_ratio + full_height / 2;
    const int top = bottom - height;
    // The corners go in the order upper left, upper right, lower left, lower right.
    RenderTextureIntoQuad(
        app_.video_driver, picture_, WholePicture(),
        {Point(left - flare, top), Point(right + flare, top), Point(left, bottom), Point(right, bottom)}, true,
        kInkWhite);
    // From 0, ten steps of 9 degrees bring the card upright, and it stays so for the rest of the
    // 60 frames. Then angle and counter both return to 0 and the card rises again.
    progress_ = std::min(progress_ + kStandUpStep, kUpright);
    if (++app_.anim_counter >= kStandUpFrames) progress_ = app_.anim_counter = 0;
  }

 private:
  static constexpr int kLeft = 574;
  static constexpr int kTop = 150;
  static constexpr int kCentreX = 662;
  static constexpr int kCentreY = 277;
  static constexpr double kWidthToHeight = 0.69685;
  static constexpr int kMaskSize = 254;
  static constexpr int kWipeStep = 15;
  static constexpr int kStampCentreX = 664;
  static constexpr int kStampCentreY = 269;
  static constexpr int kStampSize = 128;
  static constexpr int kStampStep = 4;
  static constexpr int kNumberCell = 64;
  static constexpr int kGrowStep = 9;
  static constexpr int kStandUpStep = 9;  // degrees
  static constexpr int kUpright = 90;
  static constexpr int kStandUpFrames = 60;
  static constexpr float kStandUpFlare = 0.3f;

  // Mask, stamp and growing card share one anchor, so they keep their places relative to each
  // other when the window's two ratios differ.
  Rect Anchored(int x1, int y1, int x2, int y2) const {
    return app_.ScaleRectUniformAtAnchor(x1, y1, x2, y2, kCentreX, kCentreY);
  }
  // Without a picture there is no size to ask for, and the source is empty.
  Rect WholePicture() const { return picture_ ? Rect(Point(0, 0), picture_->getOriginalSize()) : Rect(); }

  // Stretched, because with `use_image_scale` off the picture has whatever size its file has.
  void DrawPicture() {
    // The rectangle is scaled at the origin to get the size alone, and then moved to the picture's
    // corner.
    const Rect size = app_.ScaleRectUniform(0, 0, kCardPictureWidth, kCardPictureHeight);
    app_.video_driver->draw2DImage(picture_, size + app_.CardImagePosition(kLeft, kTop), WholePicture());
  }

  // Covers the card's columns `from` to `to` with the mask's columns from `mask_left` on.
  void DrawMask(int from, int to, int mask_left) {
    // One mask column goes to one design column of the card, while the mask's full height is
    // fitted to that of the card.
    app_.video_driver->draw2DImage(picture_cache.mask_texture,
                                   Anchored(kLeft + from, kTop, kLeft + to, kTop + kCardPictureHeight),
                                   Rect(mask_left, 0, mask_left + to - from, kMaskSize), nullptr, nullptr, true);
  }

  // The stamp comes down on the card from twice its size.
  void Stamp(ITexture* texture, const Rect& source) {
    DrawPicture();
    // `reach` is half the stamp's side. From progress 0 it shrinks from 128 by 4 a frame and rests
    // at 64 after sixteen steps, which makes the stamp 128 wide.
    const int reach = kStampSize - progress_;
    const Rect area =
        Anchored(kStampCentreX - reach, kStampCentreY - reach, kStampCentreX + reach, kStampCentreY + reach);
    app_.video_driver->draw2DImage(texture, area, source, nullptr, nullptr, true);
    if (reach > kStampSize / 2) progress_ += kStampStep;
  }

  ClientApp& app_;
  int& progress_;
  ITexture* picture_;
};

// The two signs slide towards each other, ever more slowly.
void DrawHandSigns(ClientApp& app) {
  constexpr int kFrames = 60;
  constexpr int kSlidingFrames = 29;
  constexpr double kFirstStep = 10;
  constexpr double kSlowing = 0.333333;
  constexpr double kMiddleX = 659.5;
  constexpr double kHalfWidth = 44.5;
  constexpr int kHalfHeight = 64;
  constexpr int kLocalStartY = 604;

  // The signs are drawn for 60 frames, of which the first 29 can move them; for the others they
  // stand still.
  if (app.anim_counter >= kFrames) {
    app.anim_state = AnimationState::kNone;
    return;
  }
  const auto draw = [&](uint32_t sign, int centre_y) {
    // A sign number without a texture draws nothing, but the animation still runs its course.
    if (sign >= picture_cache.hand_sign_textures.size()) return;
    // The centre moves with the window, but the half sizes are real pixels, as the textures are
    // drawn unscaled.
    app.video_driver->draw2DImage(
        picture_cache.hand_sign_textures[sign],
        Point(kMiddleX * app.width_ratio - kHalfWidth, centre_y * app.height_ratio - kHalfHeight));
  };
  // One code carries both signs: 0x00020001 puts sign 2 at the top and sign 1 at the bottom, on
  // the local side.
  draw(app.anim_code >> 16, kHalfHeight + app.anim_progress);
  draw(app.anim_code & 0xffff, kLocalStartY - app.anim_progress);
  // The steps truncate to 10, 9, 9, 9, 8 and so on down to 0, 145 in sum. From progress 0, the
  // centres go from 64 to 209 and from 604 to 459. Without the limit on frames the step would turn
  // negative from frame 34 on, and the signs would part again.
  if (app.anim_counter < kSlidingFrames) {
    app.anim_progress += static_cast<int>(kFirstStep - kSlowing * app.anim_counter);
  }
  ++app.anim_counter;
}

const wchar_t* BannerText(uint32_t banner) {
  constexpr const wchar_t* kTexts[] = {L"",
                                       L"You Win!",
                                       L"You Lose!",
                                       L"Draw Game",
                                       L"Draw Phase",
                                       L"Standby Phase",
                                       L"Main Phase 1",
                                       L"Battle Phase",
                                       L"Main Phase 2",
                                       L"End Phase",
                                       L"Next Players Turn",
                                       L"Duel Start",
                                       L"Duel1 Start",
                                       L"Duel2 Start",
                                       L"Duel3 Start"};
  // The table is indexed by banner code, so a new code needs its text at the matching place. A
  // table of another length does not compile.
  static_assert(std::size(kTexts) == kBannerDuel3Start + 1);
  // An unknown code gives an empty text, so callers need no null check.
  return banner < std::size(kTexts) ? kTexts[banner] : L"";
}

// The reason stands in a strip below the banner's letters, `banner_bottom` being where they end.
void DrawVictoryText(ClientApp& app, int banner_bottom) {
  constexpr int kLeastWidth = 200, kGap = 6, kPadding = 2;
  const std::wstring& text = app.screen_info.victory_text;
  if (text.empty()) return;
  const auto size = app.skin_font->getDimension(text.c_str());
  // Short reasons still get a strip for a text 200 pixels wide.
  const int half = std::max<int>(kLeastWidth, size.Width) / 2;
  // Only the horizontal part of this rectangle is kept: 250 pixels for the least width, or 50 more
  // than the text. Top and bottom are replaced below, since they depend on the fonts.
  Rect box = app.ScaleRectKeepSize(640 - half, 320, 690 + half, 340);
  box.UpperLeftCorner.Y = banner_bottom + kGap;
  box.LowerRightCorner.Y = box.UpperLeftCorner.Y + static_cast<int>(size.Height) + 2 * kPadding;
  app.video_driver->draw2DRectangle(kInkShade, box);
  app.DrawEmbossedText(app.skin_font.get(), text, box, app.ScaleRect(-2, -1, 0, 0), kInkWhite, kInkBlack, true, true);
}

// The banner fades in from the left, stands until frame `anim_progress`, and fades out to the right.
void DrawBanner(ClientApp& app) {
  constexpr int kSlideFrames = 10;
  constexpr int kSlideStep = 40;
  constexpr int kAlphaStep = 25;
  constexpr int kStandingX = 660;

  const wchar_t* text = BannerText(app.anim_code);
  // Gives the banner's place, `steps_right` steps from where it stands; negative steps lie to the
  // left. The victory text uses it as well, to find the banner's lower edge.
  const auto rect_at = [&](int steps_right) {
    const int width = app.large_number_font->getDimension(text).Width;
    return app.ScaleRectShiftLeft(kStandingX + kSlideStep * steps_right, 290, 960, 370, width);
  };
  const auto draw = [&](int steps_right, int alpha) {
    const Rect rect = rect_at(steps_right);
    app.DrawEmbossedText(app.large_number_font.get(), text, rect, app.ScaleRect(-1, -1, 0, 0),
                         WithAlpha(kInkWhite, alpha), WithAlpha(kInkBlack, alpha));
  };
  // The counter goes up even in frames that draw nothing. After fading out, the banner stays the
  // current animation and is invisible until other code changes `anim_state`.
  const int frame = app.anim_counter++;
  const int frames_leaving = frame - app.anim_progress;
  if (frame < kSlideFrames) {
    // Frame 0 is nine steps to the left with alpha 0, and frame 9 is in place with alpha 225. The
    // next frame is fully opaque.
    draw(frame + 1 - kSlideFrames, kAlphaStep * frame);
  } else if (frames_leaving < 0) {
    draw(0, 0xff);
    if (app.anim_code == kBannerWin || app.anim_code == kBannerLose) {
      DrawVictoryText(app, rect_at(0).UpperLeftCorner.Y + app.large_number_font->getDimension(text).Height);
    }
  } else if (frames_leaving < kSlideFrames) {
    // The first frame of leaving is still in place with alpha 250; the tenth is nine steps to the
    // right with alpha 25.
    draw(frames_leaving, kAlphaStep * (kSlideFrames - frames_leaving));
  }
}

// Only a band of the arrow shows at a time, running from the attacker to its target.
void DrawAttackArrow(ClientApp& app) {
  // Twelve vertices make a strip of ten triangles. The band moves on by four, so it shares eight
  // vertices with the one before.
  constexpr int kBandVertices = 12;
  constexpr int kBandStep = 4;

  irr::core::matrix4 world;
  world.setRotationRadians(app.attack_arrow_turn).setTranslation(app.attack_arrow_place);
  app.video_driver->setTransform(irr::video::ETS_WORLD, world);
  app.video_driver->setMaterial(field_geometry.effect_material);
  // The vertex pointer moves along the arrow rather than the indices, so the same first indices
  // serve each band.
  app.video_driver->drawVertexPrimitiveList(&field_geometry.attack_arrow[app.attack_arrow_step], kBandVertices,
                                            field_geometry.arrow_indices.data(), kBandVertices - 2,
                                            irr::video::EVT_STANDARD, irr::scene::EPT_TRIANGLE_STRIP);
  app.attack_arrow_step += kBandStep;
  // The next band has to fit into the vertex array as a whole, or the driver would read past its
  // end. If it does not, the run begins again.
  if (app.attack_arrow_step + kBandVertices > FieldGeometry::kArrowVertices) app.attack_arrow_step = 0;
}

}  // namespace

// Has to be called once a drawn frame, as the call itself moves the animation on.
void ClientApp::DrawSpecialAnimation() {
  switch (anim_state) {
    case AnimationState::kNone: break;
    case AnimationState::kWipeIn: CardShow(*this).WipeIn(); break;
    case AnimationState::kWipeOut: CardShow(*this).WipeOut(); break;
    case AnimationState::kNegatedStamp: CardShow(*this).StampNegated(); break;
    case AnimationState::kGrow: CardShow(*this).Grow(); break;
    case AnimationState::kNumberStamp: CardShow(*this).StampNumber(); break;
    case AnimationState::kStandUp: CardShow(*this).StandUp(); break;
    case AnimationState::kHandSigns: DrawHandSigns(*this); break;
    case AnimationState::kBanner: DrawBanner(*this); break;
  }
  // The arrow has its own flag and step, so it can run alongside an animation and is painted over
  // it. The chat lines come last, above both.
  if (attack_arrow_shown) DrawAttackArrow(*this);
  DrawChatLines(*this);
}

}  // namespace vantor
