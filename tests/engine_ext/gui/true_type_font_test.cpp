/*
 * Opens fonts from files, measures and draws text with them, and compares the measures with the
 * pixels that appear. Most checks compare two frames or two widths rather than stored pictures, so
 * they hold for the shape of any glyph. The fixture starts with the CJK font at size 16, in which
 * an ideograph is 16 pixels wide, and many expected numbers follow from that. Glyph pages are made
 * only when text is drawn, which several tests verify through the driver's texture count.
 */
#include "engine_ext/gui/true_type_font.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine_ext/gui/font_face.h"
#include "tests/support/files/temp_folder.h"
#include "tests/support/files/unread_pipe.h"
#include "tests/support/window/test_screen.h"

namespace vantor {
namespace {

using irr::core::dimension2du;
using irr::core::recti;
using testing::ElementsAre;

// Read from the system's fonts. The widths expected below hold for these files.
constexpr char kCjkFont[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
// Unlike the CJK font, this one has a kerning table and a replacement glyph.
constexpr char kLatinFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Font : public testing::Test, public TestScreen {
 protected:
  // The result is empty when the file or the size is refused.
  EngineRef<CGUITrueTypeFont> Open(const std::string& file, uint32_t size) {
    return EngineRef<CGUITrueTypeFont>(CGUITrueTypeFont::CreateFont(environment, file.c_str(), size));
  }
  Frame Draw(const std::wstring& text, int x = 20, int y = 20, irr::u32 colour = kWhite) {
    return Render([&] { font->draw(text.c_str(), recti(x, y, kSide, kSide), colour); });
  }
  // Signed, because the tests add negative kerning to widths and subtract from them.
  int Width(const wchar_t* text) { return font->getDimension(text).Width; }
  int LineHeight() { return font->getDimension(L"").Height; }

  EngineRef<CGUITrueTypeFont> font = Open(kCjkFont, 16);
};

TEST_F(Font, RefusesWhatItCannotUse) {
  TempFolder folder;
  EXPECT_FALSE(Open(folder.PathOf("missing.ttf"), 16));
  EXPECT_FALSE(Open(folder.Write("text.ttf", "no font"), 16));
  EXPECT_FALSE(Open(folder.Write("empty.ttf", ""), 16));
  EXPECT_FALSE(Open(folder.path(), 16));
  EXPECT_FALSE(Open("", 16));
  EXPECT_FALSE(Open(kCjkFont, 0));
  EXPECT_FALSE(Open(kCjkFont, 2000));  // fits no page
}

TEST_F(Font, APipeOrAFileTooLargeForAFontIsNeverRead) {
  TempFolder folder;
  // Opening a pipe to read can block until someone writes to it, so it must be turned away without
  // being opened.
  UnreadPipe pipe(folder.PathOf("pipe.ttf"));
  EXPECT_FALSE(Open(pipe.path(), 16));
  EXPECT_FALSE(pipe.HeldAReader());
  // A real font with a sparse tail, which the font library would take.
  const std::string large = folder.PathOf("large.ttf");
  std::filesystem::copy_file(kLatinFont, large);
  EXPECT_TRUE(Open(large, 16));
  // The same file was accepted just before at its real size, so only the length can be the reason
  // for the refusal.
  std::filesystem::resize_file(large, kMaxFontFileSize + 1);
  EXPECT_FALSE(Open(large, 16));
}

TEST_F(Font, SizesOfOneFileShareItsFaceUntilTheLastGoes) {
  TempFolder folder;
  const std::string file = folder.PathOf("font.ttc");
  std::filesystem::create_symlink(kCjkFont, file);
  font = Open(file, 16);
  std::filesystem::remove(file);
  // The path is gone, so this works only because the first font still holds the face that was
  // loaded under it.
  auto large = Open(file, 48);
  ASSERT_TRUE(large);
  // The face is shared but the size is not: opening at 48 leaves the first font at 16.
  EXPECT_EQ(Width(L"中"), 16);
  font.reset();
  EXPECT_EQ(large->getDimension(L"文").Width, 48u);
  large.reset();
  // With both fonts gone the face is released, and the path leads nowhere.
  EXPECT_FALSE(Open(file, 16));
  EXPECT_TRUE(Open(kCjkFont, 16));
}

TEST_F(Font, MeasuresLinesWithoutTouchingATexture) {
  const irr::u32 textures = driver->getTextureCount();
  EXPECT_EQ(Width(L""), 0);
  EXPECT_EQ(Width(L"中文字"), 48);
  EXPECT_GT(Width(L"W"), Width(L"i"));
  // Each kind of line break counts once, \r\n included, and a break at the end adds an empty line.
  // The width is that of the widest line.
  for (const wchar_t* text : {L"i\nWW", L"WW\r\ni", L"i\rWW", L"WW\n"}) {
    EXPECT_EQ(font->getDimension(text), dimension2du(Width(L"WW"), 2 * LineHeight()));
  }
  // In this order the two characters are two breaks, which makes three lines.
  EXPECT_EQ(font->getDimension(L"\n\r").Height, 3u * LineHeight());
  EXPECT_EQ(font->TopLineSize(L"i\r\nWW"), font->getDimension(L"i"));
  EXPECT_EQ(driver->getTextureCount(), textures);
}

TEST_F(Font, FindsTheCharacterUnderAPixel) {
  const wchar_t* text = L"中\U00020B9F字";  // the middle one takes two UTF-16 units
  // A pixel on a glyph's right edge still belongs to it: 16 gives the first character and 17 the
  // second. Past the end of the text at 48 the answer is -1.
  for (const auto& [x, index] : {std::pair{0, 0}, {16, 0}, {17, 1}, {33, 2}, {48, 2}, {49, -1}}) {
    EXPECT_EQ(font->getCharacterFromPos(text, x), index) << x;
  }
  EXPECT_EQ(font->getCharacterFromPos(L"", 0), -1);
}

TEST_F(Font, DrawsLatinAndCjkTextWhereItMeasuresIt) {
  for (const wchar_t* text : {L"Magpie", L"中文字体", L"Top\n日本語の行"}) {
    const dimension2du size = font->getDimension(text);
    const auto [left, top, right, bottom] = Draw(text).Ink();
    EXPECT_NEAR(left, 21, 1);
    EXPECT_NEAR(right, 19 + size.Width, 2);
    EXPECT_NEAR(top, 25, 3);
    EXPECT_NEAR(bottom, 18 + size.Height, 2);
  }
  EXPECT_TRUE(Draw(L"\r\nB") == Draw(L"B", 20, 20 + LineHeight()));
}

TEST_F(Font, CentresTheBlockAndClips) {
  const wchar_t* text = L"i\n中文";
  const recti box(10, 10, 110, 110);
  // The box's centre is 60 and the wider line is 32, so the block starts at 60 - 16 = 44. Its
  // lines stay aligned on the left within it.
  EXPECT_TRUE(Render([&] { font->draw(text, box, kWhite, true, true); }) == Draw(text, 44, 60 - LineHeight()));
  const recti clip(0, 0, 18, kSide);
  EXPECT_EQ(Render([&] { font->draw(L"中文", box, kWhite, false, false, &clip); }).Ink()[2], 18);
}

TEST_F(Font, HiddenCharactersKeepTheirRoom) {
  // 20 + 16 = 36 is where the second character stands behind the first.
  const Frame second_only = Draw(L"文", 36);
  font->setInvisibleCharacters(L"中");
  EXPECT_TRUE(Draw(L"中文") == second_only);
}

TEST_F(Font, KernsPairsAndAddsTheChosenSpacing) {
  font = Open(kLatinFont, 48);
  // Opened on the same file at another size, to show that the kerning is still measured at 48.
  const auto other_size = Open(kLatinFont, 8);
  // The later letter comes first in the arguments, so this is the pair AV.
  const int kerning = font->KerningBetween(U'V', U'A');
  EXPECT_LT(kerning, -1);
  EXPECT_EQ(Width(L"AV"), Width(L"A") + Width(L"V") + kerning);
  const int right_edge = Draw(L"AV").Ink()[2];
  font->setKerningWidth(5);
  EXPECT_EQ(font->getKerningWidth(L"V", L"A"), kerning + 5);
  EXPECT_EQ(Draw(L"AV").Ink()[2], right_edge + 5);
}

TEST_F(Font, AMissingCharacterIsTheReplacementGlyphOrElseABlank) {
  // This font has neither character and no replacement glyph. Nothing is drawn, but both keep a
  // width.
  EXPECT_EQ(Draw(L"\u0E01\uE000").Ink(), Box{});
  EXPECT_EQ(Width(L"\u0E01"), 9);
  EXPECT_EQ(Width(L"\uE000"), 19);
  EXPECT_FALSE(font->CopyGlyphImage(0xE000));

  font = Open(kLatinFont, 16);
  const Frame missing = Draw(L"中");
  EXPECT_NE(missing.Ink(), Box{});
  EXPECT_TRUE(missing == Draw(L"\uFFFD"));
}

TEST_F(Font, GlyphsSurviveNewPagesAndRebuilds) {
  const irr::u32 textures = driver->getTextureCount();
  const Frame before = Draw(L"A中");
  std::wstring many;
  // 250 different ideographs, since a repeated one would need no new room on a page.
  for (wchar_t ideograph = 0x4E30; many.size() < 250; ++ideograph) many += ideograph;
  Draw(many);
  ASSERT_TRUE(font->PageTextureAt(3));
  EXPECT_EQ(font->PageTextureAt(3)->getSize(), dimension2du(256, 256));
  EXPECT_FALSE(font->PageTextureAt(4));
  EXPECT_TRUE(Draw(L"A中") == before);

  font->EnableAlphaBlend(true);
  // Changing the blending drops the pages. They are made again when the next text is drawn.
  EXPECT_EQ(driver->getTextureCount(), textures);
  EXPECT_TRUE(Draw(L"A中") == before);
}

TEST_F(Font, AnOversizedGlyphIsCutToItsSlot) {
  // At size 16 the dash would be 48 wide, and the slot keeps 24 of it.
  EXPECT_EQ(font->CopyGlyphImage(0x2E3B)->getDimension().Width, 24u);  // a dash three ems long
  // A page of 20 x 20 cannot hold such a slot, so nothing is drawn. The next call rebuilds the
  // pages under the new limit.
  font->SetPageSizeLimit({20, 20});
  font->EnableAlphaBlend(true);
  EXPECT_EQ(Draw(L"A").Ink(), Box{});
}

TEST_F(Font, MonochromeAndOpaqueTextHasOneColour) {
  font->EnableMonochrome(true);
  font->EnableAlphaBlend(false);
  const Frame frame = Draw(L"S中", 20, 20, 0x80FF0000);
  // Half-transparent red comes out as full red, and no edge pixel has a shade in between.
  EXPECT_THAT(std::set(frame.pixels.begin(), frame.pixels.end()), ElementsAre(kBlack, kRed));
  EXPECT_EQ(font->PageTextureAt(0)->getColorFormat(), irr::video::ECF_A1R5G5B5);
  // The pages use a 16-bit format, but the driver's own setting must still be in force afterwards.
  EXPECT_TRUE(driver->getTextureCreationFlag(irr::video::ETCF_ALWAYS_32_BIT));
}

TEST_F(Font, SceneTextIsLaidOutLikeScreenText) {
  const auto nodes = font->CreateTextMeshNode(L"中中\n中", device->getSceneManager(), nullptr, kWhite, true);
  ASSERT_EQ(nodes.size(), 3u);
  const irr::core::vector3df first = nodes[0]->getPosition();
  const Box ink = Draw(L"中", 0, 0).Ink();
  // Positions are relative to the centre of the block, 32 wide and two lines high, and y points
  // up. The ink's offset within its cell is added.
  EXPECT_EQ(first, irr::core::vector3df(ink[0] - 16, LineHeight() - ink[1], 0));
  EXPECT_EQ(nodes[1]->getPosition() - first, irr::core::vector3df(16, 0, 0));
  // The second line is one character shorter, so centring moves it right by (32 - 16) / 2 = 8.
  EXPECT_EQ(nodes[2]->getPosition() - first, irr::core::vector3df(8, -LineHeight(), 0));
  EXPECT_EQ(nodes[0]->getBoundingBox().getExtent(), irr::core::vector3df(ink[2] - ink[0], ink[3] - ink[1], 0));
  EXPECT_TRUE(nodes[0]->getMaterial(0).getTexture(0));
}

}  // namespace
}  // namespace vantor
