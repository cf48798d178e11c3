/*
 * Checks what the core is handed when it asks for a card or a script: card data cut down to the
 * core's own profile, and script text chosen between the stock and expansion folders. Cards come
 * from the global card_database, scripts from files in the fixture's temporary folder or from a
 * mounted archive.
 */
#include "content/core_readers.h"

#include <atomic>
#include <thread>
#include <vector>

#include "core/objects/card_profile.h"
#include "tests/content/content_test.h"

namespace vantor {
namespace {

class CoreReaders : public ContentTest {
 protected:
  // The preference outlives a test, so leaving it at true would change which script a later test
  // reads.
  void TearDown() override { SetPreferExpansionScript(false); }
};

TEST_F(CoreReaders, GivesTheCoreACardWithItsFirstEightSets) {
  // The record has nine sets and ends in two values, 3 and 9, that the profile has no room for.
  // The ninth set and both of those are absent from the profile expected below.
  card_database.StoreCard({7, 6, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0x21, 4, 0x20, 0x100, -2, 1800, 3, 5, 0x40, 3, 9}, {});
  CardProfile profile;
  ReadCardForCore(7, profile);
  EXPECT_EQ(profile, (CardProfile{7, 6, {1, 2, 3, 4, 5, 6, 7, 8}, 0x21, 4, 0x20, 0x100, -2, 1800, 3, 5, 0x40}));
  // The profile still holds card 7 here, so an unknown code has to clear it.
  ReadCardForCore(8, profile);
  EXPECT_EQ(profile, CardProfile{});
  EXPECT_TRUE(card_database.CopyCardProfile(7, nullptr));
  EXPECT_FALSE(card_database.CopyCardProfile(8, nullptr));
}

TEST_F(CoreReaders, TheSettingChoosesBetweenTwoScriptsOfOneName) {
  folder.Write("script/c1.lua", "stock");
  folder.Write("expansions/script/c1.lua", "expansion");
  folder.Write("script/c2.lua", "only stock");
  folder.Write("expansions/script/c3.lua", "only expansion");
  for (const bool prefer : {false, true}) {
    SetPreferExpansionScript(prefer);
    EXPECT_EQ(ReadScriptForCore("./script/c1.lua"), prefer ? "expansion" : "stock");
    EXPECT_EQ(ReadScriptForCore("./script/c2.lua"), "only stock");
    EXPECT_EQ(ReadScriptForCore("script/c3.lua"), "only expansion");
  }
}

TEST_F(CoreReaders, RefusesWhatIsMissingOrTooLarge) {
  folder.Write("script/fits.lua", std::string(0x20000, '-'));
  folder.Write("script/large.lua", std::string(0x20001, '-'));
  // This file exists, so it is the length of its name that gets it refused.
  folder.Write(std::string(245, 'n'), "name too long");
  EXPECT_EQ(ReadScriptForCore("./script/fits.lua").value_or("").size(), 0x20000u);
  const std::string refused[] = {"./script/large.lua", "./script/c9.lua", "./script", "", ".", std::string(245, 'n')};
  for (const std::string& name : refused) EXPECT_EQ(ReadScriptForCore(name), std::nullopt) << name;
  // Too long is the script's fault, not a failure to read it.
  EXPECT_TRUE(FindScript("./script/large.lua").too_long);
  EXPECT_FALSE(FindScript("./script/large.lua").unreadable);
  EXPECT_FALSE(FindScript("./script/fits.lua").too_long);
}

TEST_F(CoreReaders, ThreadsReadOneArchiveWithoutMixingUpItsScripts) {
  std::map<std::string, std::string> scripts;
  for (const char letter : {'a', 'b', 'c', 'd'}) scripts[std::string("script/") + letter] = std::string(9000, letter);
  MountArchive(scripts);
  std::atomic<int> wrong_reads = 0;
  std::vector<std::jthread> duels;
  for (const auto& script : scripts) {
    duels.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) wrong_reads += ReadScriptForCore("./" + script.first) != script.second;
    });
  }
  // Clearing the vector joins every thread, so the count is final before it is compared.
  duels.clear();
  EXPECT_EQ(wrong_reads, 0);
}

}  // namespace
}  // namespace vantor
