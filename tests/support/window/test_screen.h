// A small OpenGL window on an X server of its own, and a way to look at what was drawn in it.
#pragma once

#include <GL/gl.h>
#include <irrlicht.h>

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>
#include <vector>

#include "common/engine_ref.h"
#include "tests/support/window/virtual_display.h"

namespace vantor {

inline constexpr irr::u32 kBlack = 0xFF000000;
inline constexpr irr::u32 kWhite = 0xFFFFFFFF;
inline constexpr irr::u32 kRed = 0xFFFF0000;
inline constexpr irr::u32 kGreen = 0xFF00FF00;
inline constexpr irr::u32 kBlue = 0xFF0000FF;

class TestScreen {
 public:
  static constexpr int kSide = 256;
  using Box = std::array<int, 4>;  // left, top, right, bottom

  struct Frame {
    irr::u32 At(int x, int y) const { return pixels[(kSide - 1 - y) * kSide + x]; }
    // The smallest box around all that is not black; zeros for an empty frame.
    Box Ink() const {
      Box box{kSide, kSide, 0, 0};
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
          if (At(x, y) == kBlack) continue;
          box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
        }
      }
      return box[2] > 0 ? box : Box{};
    }
    bool operator==(const Frame&) const = default;

    std::vector<irr::u32> pixels;  // the bottom row first
  };

  // Draws one frame on black.
  Frame Render(const std::function<void()>& draw) {
    driver->beginScene(true, true, kBlack);
    draw();
    Frame frame{std::vector<irr::u32>(kSide * kSide)};
    glReadPixels(0, 0, kSide, kSide, GL_BGRA, GL_UNSIGNED_BYTE, frame.pixels.data());
    driver->endScene();
    for (irr::u32& pixel : frame.pixels) pixel |= kBlack;
    return frame;
  }

  EngineRef<irr::video::IImage> MakeImage(irr::u32 width, irr::u32 height, irr::u32 colour) {
    EngineRef<irr::video::IImage> image(driver->createImage(irr::video::ECF_A8R8G8B8, {width, height}));
    image->fill(colour);
    return image;
  }

  VirtualDisplay display{kSide, kSide};
  EngineRef<irr::IrrlichtDevice> device{OpenDevice()};
  irr::video::IVideoDriver* driver = device->getVideoDriver();
  irr::gui::IGUIEnvironment* environment = device->getGUIEnvironment();

 private:
  static irr::IrrlichtDevice* OpenDevice() {
    irr::SIrrlichtCreationParameters parameters;
    parameters.DriverType = irr::video::EDT_OPENGL;
    parameters.WindowSize.set(kSide, kSide);
    parameters.Bits = 32;
    parameters.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* opened = irr::createDeviceEx(parameters);
    if (!opened) throw std::runtime_error("cannot open an OpenGL window");
    return opened;
  }
};

}  // namespace vantor
