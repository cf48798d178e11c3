/*
 * Sorts music files into lists by category, picks the category that suits the state of a duel, and
 * counts requested sound effects. GatherMusic fills the lists folder by folder. The effect counts
 * are separate from them and sit behind a mutex, which both the writer and the reader take.
 */
#include "shell/audio_player.h"

#include <string_view>
#include <utility>

#include "common/text.h"
#include "content/file_system.h"

namespace vantor {
namespace {

constexpr std::pair<const wchar_t*, MusicCategory> kMusicFolders[] = {
    {L"", MUSIC_DUEL},     {L"duel", MUSIC_DUEL},           {L"menu", MUSIC_MENU},
    {L"deck", MUSIC_DECK}, {L"advantage", MUSIC_ADVANTAGE}, {L"disadvantage", MUSIC_DISADVANTAGE},
    {L"win", MUSIC_WIN},   {L"lose", MUSIC_LOSE},
};

bool IsMusicFile(std::wstring_view name) {
  const size_t dot = name.rfind(L'.');
  if (dot == std::wstring_view::npos) return false;
  const std::wstring_view extension = name.substr(dot, 4);
  return EqualsIgnoringCase(extension, L".mp3") || EqualsIgnoringCase(extension, L".ogg");
}

}  // namespace

AudioPlayer audio_player;

// A decided duel comes first, and a draw gets the losing music. Otherwise one side needs at least
// double the other's points: 4000 against 8000 is a disadvantage, 8000 against 4000 an advantage,
// and 8000 against 5000 neither.
MusicCategory DuelMusicCategory(DuelOutcome outcome, int own_life_points, int opposing_life_points) {
  if (outcome != DuelOutcome::kUndecided) return outcome == DuelOutcome::kWon ? MUSIC_WIN : MUSIC_LOSE;
  if (own_life_points <= 0) return MUSIC_DUEL;
  if (own_life_points <= opposing_life_points / 2) return MUSIC_DISADVANTAGE;
  return own_life_points / 2 >= opposing_life_points ? MUSIC_ADVANTAGE : MUSIC_DUEL;
}

void AudioPlayer::GatherMusic() {
  for (const auto& [folder, category] : kMusicFolders) AddMusicFolder(folder, category);
}

void AudioPlayer::AddMusicFolder(const std::wstring& folder, MusicCategory category) {
  FileSystem::WalkDirectoryWide(L"./sound/BGM/" + folder, [&](const std::wstring& name, bool is_dir) {
    if (is_dir || !IsMusicFile(name)) return;
    const std::wstring path = folder + L"/" + name;
    // Each file goes into two lists, and nothing filters repeats, so gathering twice would list
    // every file twice.
    music_lists[MUSIC_ANY].push_back(path);
    music_lists[category].push_back(path);
  });
}

void AudioPlayer::TriggerEffect(SoundEffect effect) {
  const std::scoped_lock lock(triggered_mutex_);
  ++triggered_[effect];
}

int AudioPlayer::TimesTriggered(SoundEffect effect) const {
  const std::scoped_lock lock(triggered_mutex_);
  // Looking up with `find` leaves the map unchanged for an effect that was never triggered.
  const auto found = triggered_.find(effect);
  return found == triggered_.end() ? 0 : found->second;
}

}  // namespace vantor
