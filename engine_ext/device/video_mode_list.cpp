/*
 * Reads the main display's modes from SDL once, at construction, and answers the engine's queries
 * from that copy.
 */
#include "engine_ext/device/video_mode_list.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace vantor {
namespace {

constexpr int kMainDisplay = 0;

int64_t AreaOf(const VideoModeList::Size& size) { return int64_t{size.Width} * size.Height; }

}  // namespace

VideoModeList::VideoModeList(int desktop_depth) : desktop_{{}, desktop_depth} {
  SDL_DisplayMode shown{};
  if (SDL_GetDesktopDisplayMode(kMainDisplay, &shown) != 0) return;
  desktop_.size = Size(shown.w, shown.h);
  for (int index = 0; SDL_GetDisplayMode(kMainDisplay, index, &shown) == 0; ++index) {
    // Counts the bytes that a pixel takes up, so a format with 24 colour bits stored in 4 bytes
    // gives 32.
    const Mode mode{Size(shown.w, shown.h), static_cast<int>(SDL_BYTESPERPIXEL(shown.format) * CHAR_BIT)};
    // SDL lists a size once for every refresh rate.
    if (std::ranges::find(modes_, mode) == modes_.end()) modes_.push_back(mode);
  }
}

VideoModeList::Size VideoModeList::getVideoModeResolution(const Size& smallest, const Size& largest) const {
  const auto misfit = [&](const Mode& mode) {
    const Size& size = mode.size;
    const bool fits = size.Width >= smallest.Width && size.Height >= smallest.Height && size.Width <= largest.Width &&
                      size.Height <= largest.Height;
    const int64_t area = AreaOf(size);
    // The lowest pair wins, and false sorts before true, so a fitting mode beats any other. For
    // bounds of 800x600 to 1280x1024, 1024x768 scores -786432 and beats 800x600 at -480000. If
    // only 640x480 and 1920x1080 exist, they score 172800 and 762880, and 640x480 wins.
    return std::pair(!fits, fits ? -area : std::max(AreaOf(smallest) - area, area - AreaOf(largest)));
  };
  return modes_.empty() ? Size() : std::ranges::min(modes_, {}, misfit).size;
}

}  // namespace vantor
