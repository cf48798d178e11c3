// The store of every texture that comes from an image file: the stock textures, card pictures, thumbnails and field
// pictures. It is used on the main thread only.
//
// The textures belong to the video driver, and ClearAll, RemovePicture and ReloadSizedTextures destroy them: whoever
// keeps one past a frame takes a reference. A texture whose file is missing is null, and that is no failure.
#pragma once

#include <irrlicht.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_map>

#include "common/engine_ref.h"

namespace vantor {

class ThumbnailLoader;

// Sizes in the 1024 x 640 window for which the screens are designed.
inline constexpr int kCardPictureWidth = 177;
inline constexpr int kCardPictureHeight = 254;
inline constexpr int kThumbnailWidth = 44;
inline constexpr int kThumbnailHeight = 64;

struct StockTextures {
  using Texture = irr::video::ITexture*;

  // These follow the window's size.
  std::array<Texture, 2> scaled_card_backs{};  // by player
  Texture fitted_unknown_picture = nullptr;
  Texture unknown_thumbnail = nullptr;
  Texture card_back_thumbnail = nullptr;
  Texture background = nullptr;
  Texture menu_background = nullptr;
  Texture deck_background = nullptr;

  // These are loaded once.
  std::array<Texture, 2> card_backs{};  // by player
  Texture unknown_picture = nullptr;
  Texture act_texture = nullptr;
  Texture attack_texture = nullptr;
  Texture negated_texture = nullptr;
  Texture chain_texture = nullptr;
  Texture number_texture = nullptr;
  Texture lpf_texture = nullptr;
  Texture lp_texture = nullptr;
  Texture mask_texture = nullptr;
  Texture equip_texture = nullptr;
  Texture target_texture = nullptr;
  Texture chaintarget_texture = nullptr;
  Texture lim_texture = nullptr;
  Texture ot_texture = nullptr;
  std::array<Texture, 3> hand_sign_textures{};
  std::array<Texture, 2> field_textures{};  // by field layout
  std::array<Texture, 2> transparent_field_textures{};
};

class PictureCache : public StockTextures {
 public:
  PictureCache();
  ~PictureCache();

  // With `use_image_scale` a picture is resampled once to the size at which it is drawn; without, it keeps the size of
  // its file.
  void AttachDevice(irr::IrrlichtDevice* device, bool use_image_scale);
  // Joins the thumbnail worker and forgets every texture. Must run before the device is released.
  void DetachDevice();

  // The ratios are the window's size over 1024 x 640. They also decide the sizes of the pictures loaded afterwards.
  void LoadStockTextures(float width_ratio, float height_ratio);
  void ReloadSizedTextures(float width_ratio, float height_ratio);

  // The card's picture at the card size, or with `fit` at the card size times the smaller ratio. Code 0 and a card
  // without a picture give the unknown picture.
  Texture CardPicture(uint32_t code, bool fit = false);
  // The card back until the worker has loaded the thumbnail.
  Texture CardThumbnail(uint32_t code);
  // The picture at its file's size times `zoom`. It replaces the previous zoomed picture.
  Texture ZoomedPicture(uint32_t code, float zoom);
  // Null when the card has no field picture.
  Texture FieldPicture(uint32_t code);

  // Releases the card's pictures, but not its thumbnail.
  void RemovePicture(uint32_t code);
  // Releases everything but the stock textures.
  void ClearAll();

 private:
  using Size = irr::core::dimension2du;
  using Image = EngineRef<irr::video::IImage>;
  // A null texture records that the card has no such file.
  using TextureMap = std::unordered_map<uint32_t, Texture>;

  Size Stretched(int width, int height) const;
  Size FittedCardSize() const;
  Texture LoadTexture(const std::string& path);
  Texture LoadScaledTexture(const std::string& path, Size size);
  Texture LoadFirstTexture(std::span<const std::string> paths, Size size);
  Image LoadThumbnailImage(uint32_t code, Size size) const;
  std::array<Texture, 2> LoadCardBacks(Size size);
  void LoadSizedTextures();
  // A set, because several members may hold one texture and it must leave the driver once.
  void Release(const std::set<Texture>& textures);

  irr::IrrlichtDevice* device = nullptr;
  irr::video::IVideoDriver* driver = nullptr;
  bool use_image_scale = true;
  irr::core::vector2df ratios{1, 1};
  TextureMap pictures;
  TextureMap fitted_pictures;
  TextureMap thumbnails;
  TextureMap field_pictures;
  Texture zoomed_picture = nullptr;
  std::unique_ptr<ThumbnailLoader> thumbnail_loader;
};

extern PictureCache picture_cache;

}  // namespace vantor
