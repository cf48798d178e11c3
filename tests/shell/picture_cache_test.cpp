/*
 * Checks the picture cache on a real video device with small image files in a temporary folder. A
 * test writes its files, calls Start to attach the device and load the stock textures, and then
 * asks the cache for pictures by card code. Most requests answer at once, while thumbnails come
 * from a worker thread and show the card back until they are ready, so they have to be polled.
 * Fallbacks are recognised by comparing texture pointers, and real pictures by their size or
 * nearest pure colour. The cache must be detached before its device goes.
 */
#include "shell/picture_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <malloc.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "shell/image_resampling.h"
#include "tests/support/files/temp_folder.h"
#include "tests/support/window/test_screen.h"

namespace vantor {
namespace {

using irr::video::ITexture;
using testing::ElementsAre;
using testing::Pair;

std::pair<int, int> SizeOf(const ITexture* texture) {
  return {texture->getOriginalSize().Width, texture->getOriginalSize().Height};
}

// Provides white stock textures and a red picture for card 1. Other stock files are left out on
// purpose, so that their fallbacks can be seen.
class Pictures : public testing::Test, public TestScreen {
 protected:
  Pictures() {
    folder.Enter();
    for (const std::string file : {"cover.jpg", "unknown.jpg", "bg.jpg", "act.png"}) Save("textures/" + file, kWhite);
    Save("pics/1.jpg", kRed);
  }
  // This body runs before the members and the base classes are destroyed, so the cache lets go of
  // its textures and worker while the device and the folder still exist.
  ~Pictures() override { cache.DetachDevice(); }

  void Start(bool use_image_scale = true) {
    cache.AttachDevice(device.get(), use_image_scale);
    cache.LoadStockTextures(1, 1);
  }
  // Writes a 30 x 50 picture.
  void Save(const std::string& file, irr::u32 colour) {
    // Write creates the empty file and gives its path; the driver then fills it in the format that
    // the extension names.
    driver->writeImageToFile(MakeImage(30, 50, colour).get(), folder.Write(file, "").c_str());
  }
  // The nearest pure colour, as JPEG is not exact.
  irr::u32 ColourOf(ITexture* texture) {
    const irr::u32 pixel = Render([&] { driver->draw2DImage(texture, {0, 0}); }).At(5, 5);
    // The top bit of each channel moves to its lowest bit and is spread over the whole byte. For
    // example, 0xFFFE0100 becomes 0x01010000 after the mask and 0xFFFF0000 after the product.
    return (pixel >> 7 & 0x01010101) * 0xFF;
  }
  // The first call orders the thumbnail and the later ones ask whether it has come. After 20000
  // tries the card back itself is returned, so the caller's check fails instead of hanging.
  ITexture* AwaitThumbnail(uint32_t code) {
    for (int tries = 0; tries < 20000 && cache.CardThumbnail(code) == cache.card_back_thumbnail; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cache.CardThumbnail(code);
  }

  TempFolder folder;
  PictureCache cache;
};

TEST_F(Pictures, SizesFollowTheWindowAndMissingStockFilesFallBack) {
  Save("pics/field/1.png", kRed);
  Start();
  // Width and height have factors of their own: a card back of 177 x 254 becomes 354 x 381.
  cache.ReloadSizedTextures(2, 1.5f);
  EXPECT_THAT(SizeOf(cache.card_backs[0]), Pair(177, 254));
  EXPECT_THAT(SizeOf(cache.scaled_card_backs[0]), Pair(354, 381));
  EXPECT_THAT(SizeOf(cache.background), Pair(2048, 960));
  EXPECT_THAT(SizeOf(cache.act_texture), Pair(30, 50));
  EXPECT_THAT(SizeOf(cache.CardPicture(1)), Pair(177, 254));
  // A fitted picture keeps its proportions by using the smaller factor for both sides: 177 * 1.5
  // is 265.5, cut to 265, and 254 * 1.5 is 381.
  EXPECT_THAT(SizeOf(cache.CardPicture(1, true)), Pair(265, 381));
  EXPECT_THAT(SizeOf(AwaitThumbnail(1)), Pair(88, 96));
  EXPECT_THAT(SizeOf(cache.FieldPicture(1)), Pair(1024, 768));
  EXPECT_THAT(SizeOf(cache.ZoomedPicture(1, 0.5f)), Pair(15, 25));
  EXPECT_EQ(cache.scaled_card_backs[1], cache.scaled_card_backs[0]);
  EXPECT_EQ(cache.menu_background, cache.background);
  EXPECT_EQ(cache.chain_texture, nullptr);

  // The sizes would round down to 0 here, and no side may be smaller than one pixel.
  cache.ReloadSizedTextures(0.001f, 0.001f);
  EXPECT_THAT(SizeOf(cache.unknown_thumbnail), Pair(1, 1));
}

TEST_F(Pictures, ExpansionsAndOwnThumbnailsComeFirst) {
  Save("expansions/pics/1.jpg", kGreen);
  Save("pics/thumbnail/1.jpg", kBlue);
  Save("pics/field/1.png", kRed);
  // The folder counts before the extension: this .jpg wins over the .png in pics/field.
  Save("expansions/pics/field/1.jpg", kGreen);
  Start();
  EXPECT_EQ(ColourOf(cache.CardPicture(1)), kGreen);
  EXPECT_EQ(ColourOf(cache.ZoomedPicture(1, 1)), kGreen);
  EXPECT_EQ(ColourOf(cache.FieldPicture(1)), kGreen);
  EXPECT_EQ(cache.CardThumbnail(1), cache.card_back_thumbnail);
  EXPECT_EQ(ColourOf(AwaitThumbnail(1)), kBlue);
}

TEST_F(Pictures, AMissingOrBrokenPictureIsUnknownUntilItIsForgotten) {
  folder.Write("pics/3.jpg", "no picture");
  Start();
  // Cards 0 and 2 have no file, and the file of card 3 is no image. A field picture has no unknown
  // form, so it is null instead.
  for (const uint32_t code : {0, 2, 3}) {
    EXPECT_EQ(cache.CardPicture(code), cache.unknown_picture);
    EXPECT_EQ(cache.CardPicture(code, true), cache.fitted_unknown_picture);
    EXPECT_EQ(cache.ZoomedPicture(code, 1), cache.unknown_picture);
    EXPECT_EQ(AwaitThumbnail(code), cache.unknown_thumbnail);
    EXPECT_EQ(cache.FieldPicture(code), nullptr);
  }
  // The failure is remembered, so a file that appears later is not seen until RemovePicture
  // forgets the card.
  Save("pics/2.jpg", kBlue);
  EXPECT_EQ(cache.CardPicture(2), cache.unknown_picture);
  cache.RemovePicture(2);
  EXPECT_EQ(ColourOf(cache.CardPicture(2)), kBlue);
}

// A header that claims more pixels than any picture holds is refused before the engine makes room for them, and so is
// a kind of picture whose header is not read.
TEST_F(Pictures, APictureThatClaimsTooManyPixelsIsUnknown) {
  Save("pics/4.jpg", kRed);
  std::string bytes = folder.Read("pics/4.jpg");
  const size_t frame = bytes.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  // The height starts 5 bytes into the frame header, after the marker (2), the length (2) and the
  // precision (1), and the width follows it.
  bytes.replace(frame + 5, 4, "\x3E\x80\x3E\x80");  // 16000 x 16000
  folder.Write("pics/4.jpg", bytes);
  driver->writeImageToFile(MakeImage(30, 50, kRed).get(), folder.Write("pics/5.bmp", "").c_str());
  // The driver picks the format by extension, so the bitmap is written as .bmp first and only then
  // renamed.
  std::filesystem::rename("pics/5.bmp", "pics/5.jpg");
  Start();
  for (const uint32_t code : {4, 5}) EXPECT_EQ(cache.CardPicture(code), cache.unknown_picture) << code;
  EXPECT_EQ(ColourOf(cache.CardPicture(1)), kRed);
}

// A damaged JPEG is unknown, and each try at it gives back all that its decoding held: the pictures of a deck are
// decoded again and again as their windows open.
TEST_F(Pictures, ADamagedJpegIsUnknownAndKeepsNothing) {
  constexpr irr::u32 kSide = 1024;  // 3 MiB decoded
  const auto noise = MakeImage(kSide, kSide, 0);
  for (irr::u32 y = 0; y < kSide; ++y) {
    for (irr::u32 x = 0; x < kSide; ++x) noise->setPixel(x, y, irr::video::SColor(0xFF, x * 7, y * 13, x ^ y));
  }
  driver->writeImageToFile(noise.get(), folder.Write("whole.jpg", "").c_str());
  const std::string whole = folder.Read("whole.jpg");
  std::string corrupted = whole;
  // Only the middle third is touched, so the header stays readable and the fault shows up during
  // decoding.
  for (size_t at = whole.size() / 3; at < whole.size() * 2 / 3; at += 997) corrupted[at] = '\xFF';
  const std::pair<const char*, std::string> damaged[] = {{"truncated", whole.substr(0, whole.size() / 2)},
                                                         {"corrupted", corrupted}};
  Start();
  for (const auto& [kind, bytes] : damaged) {
    folder.Write("pics/6.jpg", bytes);
    // One failure before the measurement keeps memory that is set up only once out of the count.
    EXPECT_EQ(cache.CardPicture(6), cache.unknown_picture) << kind;
    cache.RemovePicture(6);
    const size_t held = mallinfo2().uordblks;
    for (int tries = 0; tries < 4; ++tries) {
      EXPECT_EQ(cache.CardPicture(6), cache.unknown_picture) << kind;
      EXPECT_EQ(cache.ZoomedPicture(6, 1), cache.unknown_picture) << kind;
      cache.RemovePicture(6);
    }
    // Eight failed requests may add less than 1 MiB in all, a third of one decoded picture.
    EXPECT_LT(mallinfo2().uordblks, held + kSide * kSide) << kind;
  }
  folder.Write("pics/6.jpg", whole);
  EXPECT_THAT(SizeOf(cache.ZoomedPicture(6, 1)), Pair(kSide, kSide));
}

// A grey progressive picture of 64 x 64 blocks: one scan of the first coefficients, then `repeats` of the others,
// each of them a single run of empty blocks, 15 bytes that pass over the whole picture.
std::string RepeatedScans(int repeats) {
  const auto segment = [](char marker, std::string body) {
    // A segment's length counts its own two bytes. The high byte is fixed at zero, so a body may
    // have at most 253 bytes.
    const auto size = static_cast<char>(body.size() + 2);
    return std::string{'\xFF', marker, '\0', size} + body;
  };
  using namespace std::string_literals;
  std::string bytes = "\xFF\xD8"s + segment('\xDB', '\0' + std::string(64, '\1'));
  // The s suffix keeps the zero bytes inside these literals; a plain C string would end at the
  // first one.
  bytes += segment('\xC2', "\x08\x02\x00\x02\x00\x01\x01\x11\x00"s);
  bytes += segment('\xC4', "\x00\x01"s + std::string(15, '\0') + '\0');            // '0': no change
  bytes += segment('\xC4', "\x10\x01"s + std::string(15, '\0') + '\xC0');          // '0': a run of 4096 and more
  bytes += segment('\xDA', "\x01\x01\x00\x00\x00\x00"s) + std::string(512, '\0');  // a bit for each block
  const std::string scan = segment('\xDA', "\x01\x01\x00\x01\x3F\x00"s) + "\x00\x07"s;
  for (int count = 0; count < repeats; ++count) bytes += scan;
  return bytes + "\xFF\xD9";
}

// Slips of other tools leave a JPEG whole and it shows; a file that repeats a scan without end does not.
TEST_F(Pictures, JpegsWithHarmlessSlipsShowAndEndlessScansDoNot) {
  Save("pics/7.jpg", kBlue);
  const std::string whole = folder.Read("pics/7.jpg");
  std::string later_version = whole;
  ASSERT_EQ(later_version.substr(6, 4), "JFIF");
  // The first segment's length stands at bytes 4 and 5 and counts itself, so a length of 16 puts
  // the next part at 20. The casts keep bytes above 127 from turning negative.
  const size_t after_version = 4 + (uint8_t(whole[4]) << 8 | uint8_t(whole[5]));
  // JFIF and its closing zero fill bytes 6 to 10, so byte 11 is the major version.
  later_version[11] = 2;
  const struct {
    const char* kind;
    std::string bytes;
    bool shows;
  } cases[] = {
      {"bytes between parts", whole.substr(0, after_version) + "\x12\x34" + whole.substr(after_version), true},
      {"a later version", later_version, true},
      {"a dozen scans", RepeatedScans(12), true},
      {"scans without end", RepeatedScans(300), false},
  };
  Start();
  for (const auto& [kind, bytes, shows] : cases) {
    folder.Write("pics/7.jpg", bytes);
    EXPECT_EQ(cache.ZoomedPicture(7, 1) != cache.unknown_picture, shows) << kind;
    // Without this the next case would get the remembered result and not read its own bytes.
    cache.RemovePicture(7);
  }
}

TEST_F(Pictures, WithoutScalingFilesKeepTheirSizeAndTheZoomStaysApart) {
  Save("pics/thumbnail/2.jpg", kBlue);
  Start(/*use_image_scale=*/false);
  // The zoomed picture is made first, to show that CardPicture does not take it for its own.
  cache.ZoomedPicture(1, 2);
  EXPECT_THAT(SizeOf(cache.CardPicture(1)), Pair(30, 50));
  EXPECT_EQ(AwaitThumbnail(1), cache.unknown_thumbnail);
  ITexture* thumbnail = AwaitThumbnail(2);
  // A thumbnail's own file is brought to 44 x 64 even without scaling. Card 2 has no full picture,
  // so CardPicture then gives the thumbnail.
  EXPECT_THAT(SizeOf(thumbnail), Pair(44, 64));
  EXPECT_EQ(cache.CardPicture(2), thumbnail);
}

TEST_F(Pictures, ClearingAndResizingLeaveOnlyTheStockTextures) {
  Save("pics/field/1.png", kRed);
  Save("pics/thumbnail/1.jpg", kBlue);
  for (const bool use_image_scale : {false, true}) {
    Start(use_image_scale);
    const irr::u32 stock_count = driver->getTextureCount();
    // This extra reference keeps the texture alive after ClearAll. A count of 1 at the end proves
    // that the cache and the driver gave up theirs.
    const auto shown = Grab(cache.CardPicture(1));
    cache.CardPicture(1, true);
    cache.FieldPicture(1);
    cache.ZoomedPicture(1, 2);
    cache.ZoomedPicture(1, 3);
    AwaitThumbnail(1);
    // Nobody waits for this one, so the cache is cleared while the thumbnail may still be in work.
    cache.CardThumbnail(2);
    cache.ClearAll();
    cache.ReloadSizedTextures(0.5f, 0.5f);
    EXPECT_EQ(driver->getTextureCount(), stock_count) << use_image_scale;
    EXPECT_EQ(shown->getReferenceCount(), 1);
    EXPECT_EQ(ColourOf(cache.card_backs[0]), kWhite);
    cache.DetachDevice();
  }
}

TEST_F(Pictures, TheWorkerAndTheMainThreadShareAnArchive) {
  constexpr uint32_t kFirst = 100, kEnd = 160;
  const auto colour_of = [](uint32_t code) { return code % 2 ? kGreen : kBlue; };
  for (uint32_t code = kFirst; code < kEnd; ++code) Save("pics/" + std::to_string(code) + ".jpg", colour_of(code));
  // With m, zip moves the files into the archive, so the pictures can be read only from there.
  ASSERT_EQ(std::system("zip -qrm0 pack.zip pics"), 0);
  ASSERT_TRUE(device->getFileSystem()->addFileArchive("pack.zip", true, false));
  Start();
  // The worker gets sixty orders at once and is likely still reading the archive while the next
  // loop reads it from the main thread.
  for (uint32_t code = kFirst; code < kEnd; ++code) cache.CardThumbnail(code);
  for (uint32_t code = kFirst; code < kEnd; ++code) EXPECT_NE(cache.ZoomedPicture(code, 1), cache.unknown_picture);
  for (uint32_t code = kFirst; code < kEnd; ++code) EXPECT_EQ(ColourOf(AwaitThumbnail(code)), colour_of(code)) << code;

  cache.ClearAll();
  for (uint32_t code = kFirst; code < kEnd; ++code) cache.CardThumbnail(code);  // leaving must not wait for these
}

TEST_F(Pictures, ResamplingAveragesTheCoveredArea) {
  const auto resample = [&](irr::u32 width, const std::vector<irr::u32>& pixels, irr::u32 target_width) {
    const auto source = MakeImage(width, pixels.size() / width, 0);
    for (size_t i = 0; i < pixels.size(); ++i) source->setPixel(i % width, i / width, pixels[i]);
    const auto target = MakeImage(target_width, 1, 0);
    ResampleImage(*source, *target);
    std::vector<irr::u32> row;
    for (irr::u32 x = 0; x < target_width; ++x) row.push_back(target->getPixel(x, 0).color);
    return row;
  };
  // Each target pixel covers 2 x 2 source pixels: (10 + 10 + 11 + 11) / 4 is 10.5, rounded to 11.
  // In the other one each channel, alpha included, is a quarter of its single coloured pixel.
  EXPECT_THAT(resample(4, {10, 10, 0, 0, 11, 11, 0, 0x40302010}, 2), ElementsAre(11, 0x100C0804));
  EXPECT_THAT(resample(2, {10, 30}, 3), ElementsAre(10, 20, 30));
  // A target pixel covers one and a half source pixels: (0 + 30 / 2) / 1.5 is 10, and (30 / 2 +
  // 90) / 1.5 is 70.
  EXPECT_THAT(resample(3, {0, 30, 90}, 2), ElementsAre(10, 70));
}

}  // namespace
}  // namespace vantor
