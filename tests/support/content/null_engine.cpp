/*
 * Creates an Irrlicht device with the null driver, which needs no display, and lends its file
 * system to the program through engine_file_system for as long as the object lives.
 */
#include "tests/support/content/null_engine.h"

#include <irrlicht.h>

#include <stdexcept>

#include "content/file_system.h"
#include "content/package_archive.h"

namespace vantor {

NullEngine::NullEngine() {
  irr::SIrrlichtCreationParameters parameters;
  parameters.DriverType = irr::video::EDT_NULL;
  parameters.LoggingLevel = irr::ELL_NONE;
  device_ = irr::createDeviceEx(parameters);
  if (!device_) throw std::runtime_error("cannot create the engine's null device");
  engine_file_system = device_->getFileSystem();
}

NullEngine::~NullEngine() {
  // Cleared before the drop, which may destroy the file system that it points to.
  engine_file_system = nullptr;
  device_->drop();
}

bool NullEngine::Mount(const std::string& archive_path) {
  const auto lock = LockEngineFiles();
  return MountPackage(archive_path).problem == PackageProblem::kNone;
}

}  // namespace vantor
