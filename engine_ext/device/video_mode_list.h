// The modes of the main display.
#pragma once

#include <irrlicht.h>

#include <vector>

namespace vantor {

class VideoModeList : public irr::video::IVideoModeList {
 public:
  using Size = irr::core::dimension2du;

  // Empty, with a desktop of 0 by 0, when no display is open.
  explicit VideoModeList(int desktop_depth);

  int getVideoModeCount() const override { return static_cast<int>(modes_.size()); }
  Size getVideoModeResolution(int number) const override { return ModeAt(number).size; }
  // The largest mode within the bounds; if there is none, the one nearest to them in area.
  Size getVideoModeResolution(const Size& smallest, const Size& largest) const override;
  int getVideoModeDepth(int number) const override { return ModeAt(number).depth; }
  const Size& getDesktopResolution() const override { return desktop_.size; }
  int getDesktopDepth() const override { return desktop_.depth; }

 private:
  struct Mode {
    Size size;
    int depth = 0;
    bool operator==(const Mode&) const = default;
  };

  Mode ModeAt(int number) const { return number >= 0 && number < getVideoModeCount() ? modes_[number] : Mode{}; }

  Mode desktop_;
  std::vector<Mode> modes_;
};

}  // namespace vantor
