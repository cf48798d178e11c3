// While one of these lives, the working folder is a game folder of its own with the starter data loaded, which is what
// a host needs to run duels.
#pragma once

#include "tests/support/content/null_engine.h"
#include "tests/support/files/temp_folder.h"

namespace vantor {

class StarterGame : public TempFolder {
 public:
  StarterGame();
  ~StarterGame();

 private:
  NullEngine engine_;
};

}  // namespace vantor
