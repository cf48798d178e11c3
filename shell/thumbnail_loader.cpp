/*
 * Loads images on a worker thread, so that the caller does not wait for a load. Fetch queues a
 * code when first asked and returns nothing until a later call finds the image, which it hands
 * over and forgets. The queue, the map and the clear count are shared under `load_mutex`, which
 * the worker releases while loading.
 */
#include "shell/thumbnail_loader.h"

#include <utility>

namespace vantor {

ThumbnailLoader::ThumbnailLoader(LoadFn load) : load(std::move(load)), worker([this] { ThumbnailWorker(); }) {}

ThumbnailLoader::~ThumbnailLoader() {
  {
    const std::lock_guard lock(load_mutex);
    stopping = true;
  }
  wake.notify_one();
  // Waits for a load in progress to finish; requests still queued are dropped.
  worker.join();
}

std::optional<ThumbnailLoader::Image> ThumbnailLoader::Fetch(uint32_t code, irr::core::dimension2du size) {
  const std::lock_guard lock(load_mutex);
  // An entry without an image marks a code as already requested, so asking again every frame
  // queues it once.
  const auto [entry, is_new] = loaded_thumbnails.try_emplace(code);
  if (is_new) {
    pending_codes.push_back({code, size});
    wake.notify_one();
  }
  if (!entry->second) return std::nullopt;
  return std::move(loaded_thumbnails.extract(entry).mapped());
}

void ThumbnailLoader::Clear() {
  const std::lock_guard lock(load_mutex);
  pending_codes.clear();
  loaded_thumbnails.clear();
  ++clear_count;
}

void ThumbnailLoader::ThumbnailWorker() {
  std::unique_lock lock(load_mutex);
  while (true) {
    wake.wait(lock, [this] { return stopping || !pending_codes.empty(); });
    if (stopping) return;
    const Request request = pending_codes.front();
    pending_codes.pop_front();
    const uint64_t clears_before = clear_count;
    lock.unlock();
    Image image = load(request.code, request.size);
    lock.lock();
    // An image asked for before a Clear may have the size of a window that is no more.
    if (clear_count == clears_before) loaded_thumbnails[request.code] = std::move(image);
  }
}

}  // namespace vantor
