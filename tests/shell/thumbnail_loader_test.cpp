/*
 * Holds each load open between two semaphores, so that Clear is sure to fall in the middle of one.
 */
#include "shell/thumbnail_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <semaphore>
#include <vector>

namespace vantor {
namespace {

TEST(ThumbnailLoader, LoadsACardOnceAndDisownsWorkFromBeforeAClear) {
  std::counting_semaphore started(0);
  std::counting_semaphore may_finish(0);
  std::vector<uint32_t> loaded;
  {
    ThumbnailLoader loader([&](uint32_t code, irr::core::dimension2du) {
      loaded.push_back(code);
      started.release();
      may_finish.acquire();
      return nullptr;
    });
    loader.Fetch(1, {});
    loader.Fetch(2, {});
    started.acquire();
    // Card 1 is now held mid-load and card 2 still queued, so 2 must never reach the callback.
    loader.Clear();
    loader.Fetch(1, {});
    loader.Fetch(1, {});
    loader.Fetch(3, {});

    may_finish.release();
    started.acquire();
    EXPECT_FALSE(loader.Fetch(1, {}));  // only the first, disowned load has finished
    may_finish.release();
    // Card 3 starting means the second load of 1 is over; its null result still counts as loaded.
    started.acquire();
    EXPECT_TRUE(loader.Fetch(1, {}));
    may_finish.release();
  }
  EXPECT_THAT(loaded, testing::ElementsAre(1, 1, 3));
}

}  // namespace
}  // namespace vantor
