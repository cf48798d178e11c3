/*
 * Turns image files into driver textures and keeps them by card code. A request builds a list of
 * candidate paths, decodes the first usable file under the engine's file lock, resamples the image
 * if scaling is on, and hands it to the driver. Thumbnails are decoded through the loader's
 * callback instead, and become textures when CardThumbnail next asks for them. AttachDevice must
 * come first, since loading needs the device and driver, and LoadStockTextures sets the window
 * ratios that the other sizes derive from.
 */
#include "shell/picture_cache.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "content/file_system.h"
#include "shell/image_resampling.h"
#include "shell/jpeg_picture.h"
#include "shell/picture_header.h"
#include "shell/thumbnail_loader.h"

namespace vantor {
namespace {

using irr::core::dimension2du;
using ImageRef = EngineRef<irr::video::IImage>;

constexpr int kBackgroundWidth = 1024;
constexpr int kBackgroundHeight = 640;
constexpr int kFieldPictureSide = 512;
const dimension2du kCardSize(kCardPictureWidth, kCardPictureHeight);

constexpr char kCardBackFile[] = "textures/cover.jpg";
constexpr char kOpposingCardBackFile[] = "textures/cover2.jpg";
constexpr char kUnknownCardFile[] = "textures/unknown.jpg";

// Where a card's picture of some kind may be, in the order to try: an expansion overrides the base set.
std::vector<std::string> PathsOf(uint32_t code, const std::string& folder,
                                 std::initializer_list<const char*> extensions = {".jpg"}) {
  std::vector<std::string> paths;
  for (const char* root : {"expansions/", ""}) {
    // For code 5 with the field folder and its two extensions the order is
    // expansions/pics/field/5.png, expansions/pics/field/5.jpg, pics/field/5.png,
    // pics/field/5.jpg.
    for (const char* extension : extensions) paths.push_back(root + folder + std::to_string(code) + extension);
  }
  return paths;
}

std::vector<std::string> CardPicturePaths(uint32_t code) { return PathsOf(code, "pics/"); }

// Never empty, however small the window or the zoom.
dimension2du Scaled(const dimension2du& size, float x_factor, float y_factor) {
  // The products are cut to whole pixels: a width of 44 at a factor of 0.01 would become 0 without
  // the lower bound of 1.
  return dimension2du(std::max(1.0f, size.Width * x_factor), std::max(1.0f, size.Height * y_factor));
}

// A null file means that there is nothing to decode, and the flag then has no meaning.
struct PictureFile {
  EngineRef<irr::io::IReadFile> file;
  bool jpeg = false;
};

// A picture to decode, when it is a JPEG or PNG of a size that can be decoded. Asking the driver to open a missing
// file would log it, through the main thread's event receiver.
PictureFile OpenPicture(irr::IrrlichtDevice* device, const std::string& path) {
  EngineRef<irr::io::IReadFile> file(OpenThroughEngine(*device->getFileSystem(), path));
  if (!file) return {};
  // Only the start is read, enough to judge the header. A negative size counts as 0, and the
  // vector is then cut to what was really read, so a short or failed read never passes leftover
  // zeros off as file content.
  std::vector<uint8_t> start(std::min<size_t>(kPictureHeaderBytes, std::max<long>(file->getSize(), 0)));
  const irr::s32 read = file->read(start.data(), static_cast<irr::u32>(start.size()));
  start.resize(std::max<irr::s32>(read, 0));
  // The check has moved the read position, so the file is rewound for the decoder, which starts
  // from the same handle.
  if (!IsDecodablePicture(start) || !file->seek(0)) return {};
  return {std::move(file), IsJpeg(start)};
}

// Safe on any thread. The lock covers the decoding too, because the engine's file system is shared. A JPEG is decoded
// by our own reader, which gives back all that a damaged file made it hold; the engine's kept it.
ImageRef Decode(irr::IrrlichtDevice* device, const std::string& path) {
  // Declared before the picture, so the file is closed while the lock is still held.
  const auto lock = LockEngineFiles();
  const PictureFile picture = OpenPicture(device, path);
  if (!picture.file) return nullptr;
  irr::video::IVideoDriver& driver = *device->getVideoDriver();
  if (picture.jpeg) return DecodeJpeg(driver, *picture.file);
  return ImageRef(driver.createImageFromFile(picture.file.get()));
}

// A damaged or undecodable file is passed over like a missing one, and the next path gets its
// turn.
ImageRef DecodeFirst(irr::IrrlichtDevice* device, std::span<const std::string> paths) {
  for (const std::string& path : paths) {
    if (ImageRef image = Decode(device, path)) return image;
  }
  return nullptr;
}

// A null image passes through, and one that already has the right size is returned without a copy.
// Otherwise the new image keeps the colour format of the old.
ImageRef Resized(irr::video::IVideoDriver* driver, ImageRef image, const dimension2du& size) {
  if (!image || image->getDimension() == size) return image;
  ImageRef resized(driver->createImage(image->getColorFormat(), size));
  ResampleImage(*image, *resized);
  return resized;
}

// A null image gives a null texture, which lets callers chain the steps without checking whether
// the file was there.
irr::video::ITexture* MakeTexture(irr::video::IVideoDriver* driver, const std::string& name, const ImageRef& image) {
  return image ? driver->addTexture(name.c_str(), image.get()) : nullptr;
}

irr::video::ITexture* FirstOf(irr::video::ITexture* wanted, irr::video::ITexture* fallback) {
  return wanted ? wanted : fallback;
}

}  // namespace

PictureCache picture_cache;

// Both are defined here, where ThumbnailLoader is a complete type, because the unique_ptr member
// cannot destroy the type that the header only declares.
PictureCache::PictureCache() = default;
PictureCache::~PictureCache() = default;

void PictureCache::AttachDevice(irr::IrrlichtDevice* attached, bool scale_images) {
  device = attached;
  driver = device->getVideoDriver();
  use_image_scale = scale_images;
  // Created last, since its callback reads the device, the driver and the scaling flag, which have
  // to be set before any thumbnail is loaded.
  thumbnail_loader =
      std::make_unique<ThumbnailLoader>([this](uint32_t code, Size size) { return LoadThumbnailImage(code, size); });
}

void PictureCache::DetachDevice() {
  // The worker ends first, because its callback still uses the device. ClearAll then runs without
  // a loader, which it allows for.
  thumbnail_loader.reset();
  ClearAll();
  // Assigns only the inherited part, which sets the stock pointers to null without removing those
  // textures from the driver.
  static_cast<StockTextures&>(*this) = {};
  device = nullptr;
  driver = nullptr;
}

void PictureCache::LoadStockTextures(float width_ratio, float height_ratio) {
  card_backs = LoadCardBacks(kCardSize);
  unknown_picture = LoadScaledTexture(kUnknownCardFile, kCardSize);
  const std::pair<Texture&, std::string> unscaled[] = {
      {act_texture, "act.png"},
      {attack_texture, "attack.png"},
      {chain_texture, "chain.png"},
      {negated_texture, "negated.png"},
      {number_texture, "number.png"},
      {lp_texture, "lp.png"},
      {lpf_texture, "lpf.png"},
      {mask_texture, "mask.png"},
      {equip_texture, "equip.png"},
      {target_texture, "target.png"},
      {chaintarget_texture, "chaintarget.png"},
      {lim_texture, "lim.png"},
      {ot_texture, "ot.png"},
      {hand_sign_textures[0], "f1.jpg"},
      {hand_sign_textures[1], "f2.jpg"},
      {hand_sign_textures[2], "f3.jpg"},
      {field_textures[0], "field2.png"},
      {transparent_field_textures[0], "field-transparent2.png"},
      {field_textures[1], "field3.png"},
      {transparent_field_textures[1], "field-transparent3.png"},
  };
  for (const auto& [texture, file] : unscaled) texture = LoadTexture("textures/" + file);
  // The ratios must be set before LoadSizedTextures, which derives its sizes from them. The card
  // backs above use the fixed card size and do not depend on them.
  ratios.set(width_ratio, height_ratio);
  LoadSizedTextures();
}

// Pictures already in the maps are not touched here and keep the size at which they were loaded.
void PictureCache::ReloadSizedTextures(float width_ratio, float height_ratio) {
  if (ratios.X == width_ratio && ratios.Y == height_ratio) return;
  ratios.set(width_ratio, height_ratio);
  // Unscaled textures do not depend on the window, and are shared with the members that are loaded once.
  if (!use_image_scale) return;
  // The released members point to destroyed textures until LoadSizedTextures has assigned each of
  // them again, so nothing may draw in between.
  Release({scaled_card_backs[0], scaled_card_backs[1], fitted_unknown_picture, unknown_thumbnail, card_back_thumbnail,
           background, menu_background, deck_background});
  LoadSizedTextures();
}

void PictureCache::LoadSizedTextures() {
  scaled_card_backs = LoadCardBacks(Stretched(kCardPictureWidth, kCardPictureHeight));
  fitted_unknown_picture = LoadScaledTexture(kUnknownCardFile, FittedCardSize());
  const Size thumbnail = Stretched(kThumbnailWidth, kThumbnailHeight);
  unknown_thumbnail = LoadScaledTexture(kUnknownCardFile, thumbnail);
  card_back_thumbnail = LoadScaledTexture(kCardBackFile, thumbnail);
  // With ratios of 1.5 and 1.25 the backgrounds become 1536 x 800, and the thumbnails 66 x 80.
  const Size window = Stretched(kBackgroundWidth, kBackgroundHeight);
  background = LoadScaledTexture("textures/bg.jpg", window);
  // Without a picture of its own the menu shares the texture of the general background, which
  // therefore has to be loaded first.
  menu_background = FirstOf(LoadScaledTexture("textures/bg_menu.jpg", window), background);
  deck_background = FirstOf(LoadScaledTexture("textures/bg_deck.jpg", window), background);
}

std::array<PictureCache::Texture, 2> PictureCache::LoadCardBacks(Size size) {
  const Texture own = LoadScaledTexture(kCardBackFile, size);
  // Both players share one texture when there is no second file, which is a case that Release has
  // to cope with.
  return {own, FirstOf(LoadScaledTexture(kOpposingCardBackFile, size), own)};
}

PictureCache::Texture PictureCache::CardPicture(uint32_t code, bool fit) {
  const Texture unknown = fit ? fitted_unknown_picture : unknown_picture;
  if (code == 0) return unknown;
  // The new entry starts as null and stays so if no file is found, so a card without a picture
  // costs one search of the files and not one per frame.
  const auto [entry, is_new] = (fit ? fitted_pictures : pictures).try_emplace(code);
  if (is_new) entry->second = LoadFirstTexture(CardPicturePaths(code), fit ? FittedCardSize() : kCardSize);
  if (entry->second) return entry->second;
  // Without scaling the thumbnail stands in for the missing picture. This can be the card back for
  // some frames, until the loader has answered.
  return use_image_scale ? unknown : CardThumbnail(code);
}

PictureCache::Texture PictureCache::CardThumbnail(uint32_t code) {
  if (code == 0) return unknown_thumbnail;
  auto entry = thumbnails.find(code);
  if (entry == thumbnails.end()) {
    const auto image = thumbnail_loader->Fetch(code, Stretched(kThumbnailWidth, kThumbnailHeight));
    // An empty result means that the image is not ready, so nothing is stored and the next call
    // asks again. A finished result that holds a null image is stored as a null texture, and the
    // unknown thumbnail is shown from then on.
    if (!image) return card_back_thumbnail;
    entry =
        thumbnails.emplace(code, MakeTexture(driver, "pics/thumbnail/" + std::to_string(code) + ".jpg", *image)).first;
  }
  return FirstOf(entry->second, unknown_thumbnail);
}

// Runs as the loader's callback, so it only makes images and leaves the textures to CardThumbnail.
// The full picture serves as a source only with scaling on, but the result is brought to the
// requested size in either case.
PictureCache::Image PictureCache::LoadThumbnailImage(uint32_t code, Size size) const {
  Image image = DecodeFirst(device, PathsOf(code, "pics/thumbnail/"));
  if (!image && use_image_scale) image = DecodeFirst(device, CardPicturePaths(code));
  return Resized(driver, std::move(image), size);
}

PictureCache::Texture PictureCache::ZoomedPicture(uint32_t code, float zoom) {
  if (code == 0) return unknown_picture;
  // The member becomes null before the new file is tried, so a card without a picture leaves no
  // pointer to the destroyed texture. Code 0 returns earlier and keeps the last zoomed picture
  // alive.
  Release({std::exchange(zoomed_picture, nullptr)});
  Image image = DecodeFirst(device, CardPicturePaths(code));
  if (!image) return unknown_picture;
  // Taken before the image is moved away below. A file of 177 x 254 at a zoom of 2 gives 354 x
  // 508.
  const Size size = Scaled(image->getDimension(), zoom, zoom);
  // Under the name of its file, the driver would hand this texture out as the card's ordinary picture.
  zoomed_picture = MakeTexture(driver, "zoomed picture", Resized(driver, std::move(image), size));
  return zoomed_picture;
}

PictureCache::Texture PictureCache::FieldPicture(uint32_t code) {
  if (code == 0) return nullptr;
  const auto [entry, is_new] = field_pictures.try_emplace(code);
  if (is_new) {
    entry->second = LoadFirstTexture(PathsOf(code, "pics/field/", {".png", ".jpg"}),
                                     Stretched(kFieldPictureSide, kFieldPictureSide));
  }
  return entry->second;
}

// The entries are taken out of the maps as well, so the next request searches the files again and
// can find a picture added since. A code without an entry is passed over.
void PictureCache::RemovePicture(uint32_t code) {
  std::set<Texture> removed;
  for (TextureMap* map : {&pictures, &fitted_pictures}) {
    if (const auto entry = map->extract(code)) removed.insert(entry.mapped());
  }
  Release(removed);
}

void PictureCache::ClearAll() {
  // There is no loader before AttachDevice and during DetachDevice.
  if (thumbnail_loader) thumbnail_loader->Clear();
  std::set<Texture> removed{std::exchange(zoomed_picture, nullptr)};
  for (TextureMap* map : {&pictures, &fitted_pictures, &thumbnails, &field_pictures}) {
    for (const auto& [code, texture] : *map) removed.insert(texture);
    // Clearing also drops the null entries, so files once found missing are looked for again.
    map->clear();
  }
  Release(removed);
}

void PictureCache::Release(const std::set<Texture>& textures) {
  for (const Texture texture : textures) {
    // Null entries for missing files end up in the set too, and are skipped here.
    if (texture) driver->removeTexture(texture);
  }
}

PictureCache::Size PictureCache::Stretched(int width, int height) const {
  return Scaled(Size(width, height), ratios.X, ratios.Y);
}

// The smaller ratio keeps the card's proportions: with 1.5 and 1.25 both sides use 1.25, which
// gives 221 x 317 after cutting to whole pixels.
PictureCache::Size PictureCache::FittedCardSize() const {
  const float uniform_ratio = std::min(ratios.X, ratios.Y);
  return Scaled(kCardSize, uniform_ratio, uniform_ratio);
}

PictureCache::Texture PictureCache::LoadTexture(const std::string& path) {
  return MakeTexture(driver, path, Decode(device, path));
}

// The size counts only with scaling on; otherwise the texture keeps the size of its file.
PictureCache::Texture PictureCache::LoadScaledTexture(const std::string& path, Size size) {
  return use_image_scale ? MakeTexture(driver, path, Resized(driver, Decode(device, path), size)) : LoadTexture(path);
}

PictureCache::Texture PictureCache::LoadFirstTexture(std::span<const std::string> paths, Size size) {
  for (const std::string& path : paths) {
    if (const Texture texture = LoadScaledTexture(path, size)) return texture;
  }
  return nullptr;
}

}  // namespace vantor
