#include "shell/window_settings.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine_ext/device/window_device.h"
#include "shell/replaced_settings.h"

namespace vantor {
namespace {

using Size = irr::core::dimension2du;

// Stands in for the screen when the display says nothing of its size: no screen is larger, and a larger window only
// costs memory and time at every start.
const Size kLargestScreen(7680, 4320);

// Half the size that the screens are laid out for: in less, their windows and texts no longer fit.
const Size kSmallestWindow(512, 320);

// The settings that the window is made from.
class WindowSettings {
 public:
  WindowSettings(SystemConfig& config, bool headless) : config_(config), headless_(headless) {}

  irr::SIrrlichtCreationParameters Parameters() const {
    irr::SIrrlichtCreationParameters parameters;
    parameters.DriverType = headless_         ? irr::video::EDT_NULL
                            : config_.use_d3d ? irr::video::EDT_DIRECT3D9
                                              : irr::video::EDT_OPENGL;
    parameters.AntiAlias = static_cast<irr::u8>(config_.antialias);
    parameters.WindowSize.set(config_.window_width, config_.window_height);
    if (headless_) parameters.LoggingLevel = irr::ELL_ERROR;
    return parameters;
  }

  // Those that can be judged without making a window.
  void ReplaceWhatThisMachineLacks() {
    const bool has_driver = headless_ || irr::IrrlichtDevice::isDriverSupported(Parameters().DriverType);
    if (!has_driver) Replace(&SystemConfig::use_d3d, "use_d3d");
    if (config_.antialias > UINT8_MAX) Replace(&SystemConfig::antialias, "antialias");
    const Size room = headless_ ? kLargestScreen : UsableScreenSize().value_or(kLargestScreen);
    FitSide(&SystemConfig::window_width, "window_width", kSmallestWindow.Width, room.Width);
    FitSide(&SystemConfig::window_height, "window_height", kSmallestWindow.Height, room.Height);
  }

  // Whatever else kept the window from opening is given up one setting at a time, the one that shows least first.
  // False when nothing is left to give up.
  bool GiveUpOneMore() {
    if (Replace(&SystemConfig::antialias, "antialias") || Replace(&SystemConfig::use_d3d, "use_d3d")) return true;
    const bool width = Replace(&SystemConfig::window_width, "window_width");
    const bool height = Replace(&SystemConfig::window_height, "window_height");
    return width || height;
  }

  void LogReplaced() const {
    LogReplacedSettings("open the window", "opened it", replaced_);
    if (!fitted_.empty()) LogFittedSettings(fitted_);
  }

 private:
  // A side too small to use, such as the 1 that "1e9" reads as, takes its default. A side past the screen is brought
  // within it, so that the window keeps as much of the size asked for as it can.
  void FitSide(int32_t SystemConfig::*side, std::string_view key, irr::u32 smallest, irr::u32 room) {
    if (config_.*side < static_cast<int32_t>(smallest)) Replace(side, key);
    if (static_cast<irr::u32>(config_.*side) > room) {
      config_.*side = static_cast<int32_t>(std::min<irr::u32>(room, INT32_MAX));
      fitted_.push_back(key);
    }
  }

  template <typename Value>
  bool Replace(Value SystemConfig::*setting, std::string_view key) {
    if (config_.*setting == defaults_.*setting) return false;
    config_.*setting = defaults_.*setting;
    replaced_.push_back(key);
    return true;
  }

  SystemConfig& config_;
  const SystemConfig defaults_;
  bool headless_;
  std::vector<std::string_view> replaced_;
  std::vector<std::string_view> fitted_;
};

}  // namespace

EngineRef<irr::IrrlichtDevice> OpenWindow(SystemConfig& config, bool headless) {
  WindowSettings settings(config, headless);
  settings.ReplaceWhatThisMachineLacks();
  EngineRef<irr::IrrlichtDevice> device = WindowDevice::Create(settings.Parameters());
  while (!device && settings.GiveUpOneMore()) device = WindowDevice::Create(settings.Parameters());
  if (device) settings.LogReplaced();
  return device;
}

}  // namespace vantor
