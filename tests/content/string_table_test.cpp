#include "content/string_table.h"

#include <malloc.h>

#include "content/file_system.h"
#include "content/text_lines.h"
#include "tests/content/content_test.h"

namespace vantor {
namespace {

class Strings : public ContentTest {
 protected:
  void Load(const std::string& text) {
    ASSERT_EQ(table.LoadStringFile(folder.Write("strings.conf", text)), TextFileEnd::kWhole);
  }

  // Gives each system string from 1000 to 1099 its own id as text.
  void LoadPropertyNames() {
    for (int id = 1000; id < 1100; ++id)
      table.ParseStringLine("!system " + std::to_string(id) + " " + std::to_string(id));
  }

  StringTable table;
};

TEST_F(Strings, ReadsTheFourTables) {
  Load(
      "!system 10 Früh am Tag\r\n!victory 0x10 Won\n!counter 1f Ember\n!setname 0x8f Tide|Flut\ta remark\n!system "
      "11\tLast");
  EXPECT_STREQ(table.SystemString(10), L"Früh am Tag");
  EXPECT_STREQ(table.SystemString(11), L"Last");
  EXPECT_STREQ(table.VictoryString(0x10), L"Won");
  EXPECT_STREQ(table.CounterName(0x1f), L"Ember");
  EXPECT_STREQ(table.SetNameText(0x8f), L"Tide|Flut");
  EXPECT_EQ(table.SetCodeByName(L"Tide"), 0x8fu);
  EXPECT_EQ(table.SetCodeByName(L"Flut"), 0x8fu);
  EXPECT_EQ(table.SetCodeByName(L"tide"), 0u);
  EXPECT_EQ(table.SetNameText(0x10), nullptr);
  EXPECT_STREQ(table.VictoryString(10), L"???");
  EXPECT_STREQ(table.CounterName(10), L"???");
}

TEST_F(Strings, SkipsWhatIsNoEntry) {
  Load(
      "!system 1 Kept\n#!system 1 a\n !system 1 b\n!systems 1 c\n! system 1 d\n!system 1\n!system 1 \r\n!system x e\n"
      "!system 2048 Beyond\n" +
      Garbage(5000) + "\n!system 2 After");
  EXPECT_STREQ(table.SystemString(1), L"Kept");
  EXPECT_STREQ(table.SystemString(2), L"After");
  EXPECT_STREQ(table.SystemString(2048), L"???");
  EXPECT_EQ(table.LoadStringFile("missing.conf"), TextFileEnd::kUnreadable);
}

TEST_F(Strings, ALongLineIsCutAndItsRestIsALineOfItsOwn) {
  Load("!system 1 " + std::string(245, 'a') + "!system 2 Rest\n");
  EXPECT_EQ(table.SystemString(1), std::wstring(240, L'a'));
  EXPECT_STREQ(table.SystemString(2), L"Rest");
}

// A text file is read a piece at a time, and no further than its bound: what lies past it is never read.
TEST_F(Strings, AFileIsReadUpToItsBound) {
  const std::string early = "!system 1 Early\n";
  const std::string filler(kMaxTextFileSize - early.size() - 16, '#');
  const std::string last = "\n!system 2 Last";
  ASSERT_EQ(early.size() + filler.size() + last.size(), kMaxTextFileSize - 1);
  EXPECT_EQ(table.LoadStringFile(folder.Write("whole.conf", early + filler + last)), TextFileEnd::kWhole);
  EXPECT_STREQ(table.SystemString(2), L"Last");
  // The bound falls inside the line of 4, which might otherwise pass for another text.
  EXPECT_EQ(table.LoadStringFile(folder.Write("long.conf", early + filler + "\n!system 4 Cutting\n!system 3 Past")),
            TextFileEnd::kAtBound);
  EXPECT_STREQ(table.SystemString(1), L"Early");
  EXPECT_STREQ(table.SystemString(4), L"???");
  EXPECT_STREQ(table.SystemString(3), L"???");
}

// A file of 64 MiB may hold two million entries, each kept for the whole run.
TEST_F(Strings, ATextKeepsNoMoreThanItsCharacters) {
  constexpr int kEntries = 20000;
  const std::string name = "余烬指示物余烬指示物";  // ten characters of three bytes
  const size_t before = mallinfo2().uordblks;
  for (int id = 0; id < kEntries; ++id) table.ParseStringLine("!counter " + std::to_string(id) + " " + name);
  const size_t used = mallinfo2().uordblks - before;
  if (before == 0) GTEST_SKIP() << "this allocator keeps no count";
  ASSERT_STREQ(table.CounterName(0x19999), L"余烬指示物余烬指示物");  // the last id, read as hexadecimal
  // A character a byte, as the text was decoded, would take 120 bytes for the text alone.
  EXPECT_LT(used / kEntries, name.size() * sizeof(wchar_t));
}

TEST_F(Strings, ATableInAnArchiveOverridesEarlierTexts) {
  Load("!system 1 One\n!system 2 Two\n");
  MountArchive({{"more.conf", "!system 2 Zwei\r\n!system 3 Drei"}});
  EXPECT_TRUE(table.LoadStringStream(OpenEngineFile(L"more.conf")));
  EXPECT_FALSE(table.LoadStringStream(OpenEngineFile(L"missing.conf")));
  EXPECT_STREQ(table.SystemString(1), L"One");
  EXPECT_STREQ(table.SystemString(2), L"Zwei");
  EXPECT_STREQ(table.SystemString(3), L"Drei");
}

TEST_F(Strings, NamesLocations) {
  LoadPropertyNames();
  const std::tuple<uint32_t, uint32_t, const wchar_t*> cases[] = {
      {0x1, 9, L"1000"},  {0x4, 5, L"1002"},   {0x8, 4, L"1003"},  {0x8, 5, L"1008"}, {0x8, 6, L"1009"},
      {0x80, 0, L"1007"}, {0x100, 0, L"1008"}, {0x200, 0, L"???"}, {0xc, 0, L"???"},  {0, 0, L"???"}};
  for (const auto& [location, sequence, text] : cases) EXPECT_STREQ(table.LocationText(location, sequence), text);
}

TEST_F(Strings, JoinsTheNamesOfBitsAndSets) {
  LoadPropertyNames();
  EXPECT_EQ(table.AttributeText(0xa1), L"1010|1015");
  EXPECT_EQ(table.AttributeText(0x80), L"???");
  EXPECT_EQ(table.RaceText(0x6000001), L"1020|1045");
  EXPECT_EQ(table.TypeText(0xc000002), L"1051|1076");
  Load("!system 1010 A name of more than fifteen\n!setname 1 Tide|Flut\n!setname 3 " + std::string(40, 'x'));
  EXPECT_EQ(table.AttributeText(0x3), L"A name of more |1011");
  EXPECT_EQ(table.SetNamesText(SetCodeList{1, 2, 3, 0, 1}), L"Tide|Flut|" + std::wstring(31, L'x'));
  EXPECT_EQ(table.SetNamesText(SetCodeList{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1}), L"???");
}

TEST_F(Strings, FormatsMarkersAndNumbers) {
  EXPECT_EQ(table.LinkMarkerText(0x1ff), L"[\u2196][\u2191][\u2197][\u2190][\u2192][\u2199][\u2193][\u2198]");
  EXPECT_EQ(table.LinkMarkerText(0x1a0), L"[\u2191][\u2197][\u2192]");
  EXPECT_EQ(table.LinkMarkerText(0), L"");
  EXPECT_STREQ(table.NumberString(12, true), L"(12)");
  EXPECT_STREQ(table.NumberString(4950), L"4950");  // a pile of a puzzle that lays as many cards as a duel holds
  EXPECT_STREQ(table.NumberString(5000), L"5000");
  EXPECT_EQ(table.NumberString(5001), nullptr);
  EXPECT_EQ(table.NumberString(-1, true), nullptr);
}

}  // namespace
}  // namespace vantor
