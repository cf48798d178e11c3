// The engine's file system without a display: while one of these lives, `engine_file_system` works.
#pragma once

#include <string>

namespace irr {
class IrrlichtDevice;
}

namespace vantor {

class NullEngine {
 public:
  NullEngine();
  ~NullEngine();
  NullEngine(const NullEngine&) = delete;
  NullEngine& operator=(const NullEngine&) = delete;

  // Mounts a zip archive as the program does, with its members' paths kept.
  bool Mount(const std::string& archive_path);

 private:
  irr::IrrlichtDevice* device_;
};

}  // namespace vantor
