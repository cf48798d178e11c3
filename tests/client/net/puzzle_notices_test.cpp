// Notices that a puzzle's own script writes in a row: however many there are, the player closes them with one click,
// and the duel goes on to what comes after them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "client/net/pending_reply.h"
#include "content/card_database.h"
#include "core/constants/messages.h"
#include "shell/command_line.h"
#include "shell/system_strings.h"
#include "tests/client/net/net_fixture.h"

namespace vantor {
namespace {

using ::testing::AllOf;
using ::testing::Ge;
using ::testing::HasSubstr;
using ::testing::Le;
using ::testing::SizeIs;

// Just below the messages that one call may write.
constexpr int kFlood = 14'000;

// At the start of the first main phase one effect writes the notices, and then gives the player 1000 life points.
std::string PuzzleWithNotices(const std::string& notice) {
  return R"lua(
Debug.ReloadFieldBegin(DOPT_FIRST_TURN_BATTLE | DOPT_AUTO_ANSWER_SECOND)
Debug.SetPlayerInfo(0, 8000, 0, 0)
Debug.SetPlayerInfo(1, 8000, 0, 0)
Debug.AddCard(71003, 0, 0, ZONE_MONSTER, 1, FACE_UP_ATTACK, true)
Debug.ReloadFieldEnd()
local flood = Effect.GlobalEffect()
flood:SetType(EFT_AREA | EFT_CONTINUOUS)
flood:SetCode(EVC_PHASE_START_BASE + STEP_MAIN1)
flood:SetOperation(function()
  for i = 1, )lua" +
         std::to_string(kFlood) + " do " + notice + R"lua( end
  Duel.Recover(0, 1000, WHY_EFFECT)
end)
Duel.RegisterEffect(flood, 0)
)lua";
}

struct NoticeFlood {
  const char* name;
  const char* notice;  // the script's call, with `i` its number
  std::wstring (*first_shown)();
};

void PrintTo(const NoticeFlood& flood, std::ostream* out) { *out << flood.name; }

class PuzzleNotices : public NetTest, public ::testing::WithParamInterface<NoticeFlood> {};

TEST_P(PuzzleNotices, InARowAreClosedWithAClickOrTwo) {
  folder.Write("single/notices.lua", PuzzleWithNotices(GetParam().notice));
  ApplyCommandLine({.action = LaunchAction::kPuzzle, .open_name = L"notices.lua"}, *app);

  const std::vector<std::wstring> closed =
      CloseNoticesUntil([this] { return IsPromptOpen() && app->screen_info.message_type == DMSG_PROMPT_MAIN; }, 2);
  ASSERT_THAT(closed, SizeIs(AllOf(Ge(1u), Le(2u))));
  EXPECT_EQ(closed.front().find(GetParam().first_shown()), 0u) << "the first of them is read";
  EXPECT_THAT(closed.back(), HasSubstr(L"more; the duel log keeps the newest.")) << "the rest are counted";
  EXPECT_EQ(app->screen_info.life_points[app->ViewSideOf(0)], 9000) << "the duel went on after them";
}

INSTANTIATE_TEST_SUITE_P(
    OfOneEffect, PuzzleNotices,
    ::testing::Values(NoticeFlood{"Hints", "Debug.ShowHint('hint ' .. i)", [] { return std::wstring(L"hint 1\n"); }},
                      NoticeFlood{"NoticeTexts", "Duel.Hint(HINT_NOTICE_TEXT, 0, 1244)",
                                  [] { return std::wstring(card_database.DescriptionText(kTextFirstDuelMode)); }}),
    [](const ::testing::TestParamInfo<NoticeFlood>& info) { return info.param.name; });

}  // namespace
}  // namespace vantor
