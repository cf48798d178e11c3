// What the tests of the connection and of duel messages share: the running application, and its field put into words.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "client/field/field_view.h"
#include "common/byte_writer.h"
#include "host/protocol.h"
#include "tests/support/client/screen_test.h"

namespace vantor {

// A duel message under construction: `Message(DMSG_DAMAGE).U8(player).U32(amount)`.
class Message {
 public:
  explicit Message(uint8_t type) : bytes_{type} {}

  Message& U8(std::initializer_list<uint8_t> values) {
    bytes_.insert(bytes_.end(), values);
    return *this;
  }
  Message& U8(uint8_t value) { return U8({value}); }
  Message& U16(std::initializer_list<uint16_t> values) {
    for (const uint16_t value : values) ByteWriter(bytes_).U16(value);
    return *this;
  }
  Message& U32(uint32_t value) {
    ByteWriter(bytes_).U32(value);
    return *this;
  }
  operator ByteBuffer() const { return bytes_; }

 private:
  ByteBuffer bytes_;
};

// Each player has ten cards in every pile and hand, a monster with two materials in slots 0 to 2, and set cards in the
// spell slots 0 to 2.
ByteBuffer BusyField();

class NetTest : public ScreenTest {
 protected:
  NetTest() { Start(); }

  FieldView& field() { return *app->field_view; }
  // From now on messages are played at once, on the calling thread, and replies go to `replies`.
  void PlayWithoutWaiting();
  // Polls until `done` holds, which is asked without `gui_mutex`. False when that takes absurdly long.
  [[nodiscard]] static bool Eventually(const std::function<bool()>& done);
  // The same while frames are drawn, and asked with the lock.
  [[nodiscard]] bool DrawUntil(const std::function<bool()>& done);

  // Closes each notice as soon as it stands whole, until `done` holds or more than `most` have been closed, and gives
  // their texts.
  [[nodiscard]] std::vector<std::wstring> CloseNoticesUntil(const std::function<bool()>& done, size_t most);

  CardViewList AllCards();
  // One line for each card and chain link, and one for each side: all that lasts beyond an animation.
  std::vector<std::string> DescribeField();

  std::vector<ByteBuffer> replies;

 private:
  void TearDown() override;
};

}  // namespace vantor
