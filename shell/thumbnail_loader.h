// Decodes and resizes card thumbnails on a thread of its own, so that a long list of cards does not stall a frame.
// It makes images only: textures are the main thread's business.
#pragma once

#include <irrlicht.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "common/engine_ref.h"

namespace vantor {

class ThumbnailLoader {
 public:
  using Image = EngineRef<irr::video::IImage>;
  // Runs on the worker. Returns null when the card has no picture.
  using LoadFn = std::function<Image(uint32_t code, irr::core::dimension2du size)>;

  explicit ThumbnailLoader(LoadFn load);
  // Waits for the picture being decoded, and forgets the rest.
  ~ThumbnailLoader();

  // Hands over the card's finished image. While there is none, sees to it that the card is queued, once.
  std::optional<Image> Fetch(uint32_t code, irr::core::dimension2du size);
  // Forgets every request and result, also the one being decoded.
  void Clear();

 private:
  struct Request {
    uint32_t code;
    irr::core::dimension2du size;
  };

  void ThumbnailWorker();

  const LoadFn load;
  std::mutex load_mutex;  // guards all below but `worker`; never held while decoding
  std::condition_variable wake;
  std::deque<Request> pending_codes;
  // Every card asked for and not handed over yet; without a value until the worker is done with it.
  std::unordered_map<uint32_t, std::optional<Image>> loaded_thumbnails;
  uint64_t clear_count = 0;
  bool stopping = false;
  std::thread worker;
};

}  // namespace vantor
