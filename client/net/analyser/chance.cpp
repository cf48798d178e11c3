// Coins, dice, and the hand game that a card starts.
#include "client/net/analyser/duel_message.h"

namespace vantor {
namespace {

void AnnounceResults(DuelMessage& m, uint32_t heading, SoundEffect sound, std::wstring (*name_of)(uint8_t result)) {
  m.SkipPlayer();
  // The inner read takes the count byte, and the outer one then takes that many result bytes.
  const ByteSpan results = m.ReadBytes(m.ReadU8());
  if (!m.ok() || m.FastForward()) return;
  std::wstring line = SystemText(heading);
  // Dice of 3 and 5 add "[3][5]" to the heading.
  for (const uint8_t result : results) line += L"[" + name_of(result) + L"]";
  m.Sound(sound);
  m.Announce(line);
}

void OnCoinResult(DuelMessage& m) {
  AnnounceResults(m, kTextCoinResult, SFX_COIN,
                  [](uint8_t heads) { return SystemText(heads ? kTextHeads : kTextTails); });
}

void OnDiceResult(DuelMessage& m) {
  AnnounceResults(m, kTextDiceResult, SFX_DICE, [](uint8_t pips) { return std::to_wstring(pips); });
}

void OnHandGamePrompt(DuelMessage& m) {
  m.SkipPlayer();
  if (!m.ok()) return;
  m.app.PopupWithFade(m.app.prompts.hand_game_window);
  m.AwaitReply();
}

void OnHandGameResult(DuelMessage& m) {
  constexpr int kSignBits = 2;
  const uint8_t both = m.ReadU8();
  if (!m.ok()) return;
  const auto sign_on = [&](int side) {
    // Each player's sign takes two bits. If the byte is 9, player 0 has 9 & 3 = 1 and player 1 has
    // 9 >> 2 & 3 = 2. ViewSideOf is used here from side to player, the reverse of what SideOf
    // does, which works because exchanging two sides is its own inverse.
    return static_cast<uint8_t>(both >> kSignBits * m.app.ViewSideOf(side) & ((1 << kSignBits) - 1));
  };
  m.ShowHandSigns(sign_on(kLocalSide), sign_on(kOpponentSide));
}

constexpr MessageHandler kHandlers[] = {
    {DMSG_COIN_RESULT, OnCoinResult},
    {DMSG_DICE_RESULT, OnDiceResult},
    {DMSG_HAND_GAME_PROMPT, OnHandGamePrompt},
    {DMSG_HAND_GAME_RESULT, OnHandGameResult},
};

}  // namespace

MessageHandlers ChanceHandlers() { return kHandlers; }

}  // namespace vantor
