// Cuts the duel core's output into messages. The stream has no length fields: a message's length follows from its type
// and the counts in its body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/byte_reader.h"

namespace vantor {

// The length, type byte included, of the message that `bytes` begins with; nothing when the bytes end before it does.
// A type that is not a core message counts as one byte.
std::optional<size_t> MessageLength(ByteSpan bytes);

// The whole messages of a batch, borrowed from it.
std::vector<ByteSpan> SplitBatch(ByteSpan batch);

// False for unknown types and for the messages that only rooms write.
bool IsCoreMessage(uint8_t type);

// Whether the duel waits for a reply after a message of this type. (DMSG_REPLY_REJECTED renews the last prompt.)
bool IsPrompt(uint8_t type);

// The duel player whom a prompt asks.
uint8_t PromptedPlayer(ByteSpan prompt);

}  // namespace vantor
