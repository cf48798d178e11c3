// The fixture of the content tests: an empty game folder as the working folder, and the engine's file system.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "content/card_database.h"
#include "tests/support/content/null_engine.h"
#include "tests/support/content/zip_archive.h"
#include "tests/support/files/temp_folder.h"

namespace vantor {

class ContentTest : public testing::Test {
 protected:
  ContentTest() { folder.Enter(); }
  ~ContentTest() override { card_database = CardDatabase(); }

  void MountArchive(const std::map<std::string, std::string>& members) {
    ASSERT_TRUE(engine.Mount(folder.Write("expansions/package.zip", ZipArchive(members))));
  }

  static std::string Garbage(size_t size) {
    std::mt19937 random;
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
  }

  TempFolder folder;
  NullEngine engine;
};

}  // namespace vantor
