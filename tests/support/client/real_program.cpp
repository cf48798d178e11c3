#include "tests/support/client/real_program.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "client/draw/window_fade.h"

namespace vantor {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 120s;
// The frame being drawn knows nothing of an event yet, and the one after it may have read its events already.
constexpr int kFramesToReact = 3;

// The skin's colour for a button under the pointer, with whatever shows through it.
bool IsHoverColour(uint32_t pixel) {
  const int red = pixel >> 16, green = pixel >> 8 & 0xff, blue = pixel & 0xff;
  return red >= 160 && red <= 200 && green >= 180 && green <= 220 && blue >= 205 && blue - red >= 32;
}

// A clock that stands still while a thread of the process waits in line for a processor. It must be read often, because
// a thread that ends takes its figures with it.
class UncrowdedClock {
 public:
  explicit UncrowdedClock(pid_t pid) : threads_("/proc/" + std::to_string(pid) + "/task") {}

  std::chrono::steady_clock::time_point Now() {
    auto now = std::chrono::steady_clock::now();
    for (const auto& thread : std::filesystem::directory_iterator(threads_)) {
      int64_t running = 0, in_line = 0;
      if (std::ifstream(thread.path() / "schedstat") >> running >> in_line) nanoseconds_in_line_[thread] = in_line;
    }
    for (const auto& [thread, in_line] : nanoseconds_in_line_) now -= std::chrono::nanoseconds(in_line);
    return now;
  }

 private:
  std::filesystem::path threads_;
  std::map<std::filesystem::path, int64_t> nanoseconds_in_line_;
};

// Leaves the process to be collected, so that the system still has its figures.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

void WritePicture(const std::filesystem::path& path, const Pixels& screen) {
  std::ofstream file(path, std::ios::binary);
  file << "P6 " << kDesignWidth << ' ' << kDesignHeight << " 255\n";
  for (const uint32_t pixel : screen) {
    for (const int shift : {16, 8, 0}) file.put(static_cast<char>(pixel >> shift));
  }
}

// The address sanitizer would refuse to start behind a preloaded library.
std::string SanitizerOptions() {
  const char* inherited = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=verify_asan_link_order=0:") + (inherited ? inherited : "");
}

}  // namespace

// The program takes the folder that it lies in for its game folder.
RealProgram::RealProgram() { std::filesystem::copy(BuildFolder() / "vantor", folder.path()); }

void RealProgram::Start(const Command& arguments, const std::string& settings) {
  folder.Write("system.conf", "quick_animation = 1\n" + settings);
  Command command = {"env",
                     "DISPLAY=" + display_.name(),
                     "SDL_VIDEODRIVER=x11",
                     "SDL_AUDIODRIVER=dummy",
                     "LP_NUM_THREADS=0",  // on a busy machine, the software renderer's threads only wait for each other
                     "LD_PRELOAD=" + (BuildFolder() / "tests/libprogram_preload.so").string(),
                     SanitizerOptions(),
                     folder.PathOf("vantor")};
  command.insert(command.end(), arguments.begin(), arguments.end());
  process_.emplace(command, folder.PathOf("output"));
  // Setting up the window paints the screen a few times too.
  AwaitFrames(kWindowFadeFrames);
  probe_.GiveFocus();
}

void RealProgram::SendInput(Command words) {
  words.insert(words.begin(), {"env", "DISPLAY=" + display_.name(), "xdotool"});
  if (!RunCommand(words)) Fail("xdotool failed");
}

void RealProgram::MoveTo(Point point) {
  // By way of the next pixel, because a button that has appeared under a resting pointer is not hovered.
  const std::string y = std::to_string(point.Y);
  SendInput({"mousemove", std::to_string(point.X + 1), y, "mousemove", std::to_string(point.X), y});
  AwaitFrames(kFramesToReact);
}

void RealProgram::Click(Point point, MouseButton button) {
  MoveTo(point);
  SendInput({"click", "--delay", "0", std::to_string(static_cast<int>(button))});
  AwaitFrames(kFramesToReact);
}

void RealProgram::Type(const std::string& text) {
  SendInput({"type", text});
  AwaitFrames(kFramesToReact);
}

bool RealProgram::HasButton(const Rect& button) {
  MoveTo(button.getCenter());
  const Point first = button.UpperLeftCorner + Point(2, 1);  // inside the outline, above the caption
  return std::ranges::all_of(Look(Rect(first, first + Point(button.getWidth() - 4, 1))), IsHoverColour);
}

void RealProgram::AwaitButton(const Rect& button) {
  const Point centre = button.getCenter();
  Await("a button at " + std::to_string(centre.X) + ", " + std::to_string(centre.Y), [&] {
    if (!HasButton(button)) return false;
    AwaitFrames(kWindowFadeFrames);
    return HasButton(button);
  });
}

void RealProgram::Press(const Rect& button) {
  AwaitButton(button);
  Click(button.getCenter());
}

void RealProgram::Choose(const Rect& combo, int row) {
  constexpr int kRowHeight = 26;
  Click(combo.getCenter());
  Click({combo.getCenter().X, combo.LowerRightCorner.Y + row * kRowHeight + kRowHeight / 2});
}

Pixels RealProgram::Look(const Rect& area) const {
  return probe_.Read(area.UpperLeftCorner.X, area.UpperLeftCorner.Y, area.getWidth(), area.getHeight());
}

void RealProgram::Await(const std::string& what, const std::function<bool()>& condition) {
  bool met = false;
  const auto met_or_hopeless = [&] {
    const bool ended = HasEnded(process_->pid());  // asked first, for the conditions that its end meets
    met = condition();
    return met || ended;
  };
  Eventually(met_or_hopeless, kPatience);
  if (!met) Fail("waited in vain for " + what);
}

// Stops early when the program ends, as it may on a click.
void RealProgram::AwaitFrames(int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    probe_.Mark();
    Await("a frame", [this] { return !probe_.IsMarked() || HasEnded(process_->pid()); });
  }
}

void RealProgram::AwaitExit(bool may_log_errors) {
  const std::optional<int> status = process_->Wait(kPatience);
  if (!status) Fail("the program did not end");
  if (status != EXIT_SUCCESS) Fail("the program ended with status " + std::to_string(*status));
  if (!may_log_errors && !folder.Read("error.log").empty()) Fail("the program logged an error");
}

std::chrono::milliseconds RealProgram::CloseWindow(bool may_log_errors) {
  const pid_t pid = process_->pid();
  UncrowdedClock clock(pid);
  const auto asked = clock.Now();
  std::chrono::nanoseconds taken{};
  probe_.AskToClose();
  Await("the program to end", [&] {
    taken = clock.Now() - asked;
    return HasEnded(pid);
  });
  AwaitExit(may_log_errors);
  return std::chrono::duration_cast<std::chrono::milliseconds>(taken);
}

void RealProgram::Fail(const std::string& what) const {
  const std::filesystem::path picture = BuildFolder() / ("screen-" + std::to_string(process_->pid()) + ".ppm");
  WritePicture(picture, Look({0, 0, kDesignWidth, kDesignHeight}));
  throw std::runtime_error(what + "; see " + picture.string() + "\n" + folder.Read("output") +
                           folder.Read("error.log"));
}

}  // namespace vantor
