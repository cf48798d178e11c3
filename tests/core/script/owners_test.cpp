// Whose a reference is, and what the bounds know its function by.

#include "core/script/owners.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

constexpr ScriptRef kRef = 3;
constexpr ScriptRef kOtherRef = 5;
constexpr CreationOrder::Identity kIdentity{.kind = 1, .id = 42};

struct RefChange {
  const char* name;
  void (*change)(ScriptOwners& owners);
};

// The interpreter gives the number of a released reference to the next one it makes, which may hold another function:
// what was remembered for the number must not outlive the reference it was worked out for.
TEST(ScriptOwners, ForgetWhatAReferencesFunctionIsKnownByWhenTheReferenceChanges) {
  const RefChange changes[] = {
      {"forgotten", [](ScriptOwners& owners) { owners.ForgetRef(kRef); }},
      {"noted anew", [](ScriptOwners& owners) { owners.NoteNewRef(kRef, {}); }},
      {"a copy of another", [](ScriptOwners& owners) { owners.NoteCopiedRef(kOtherRef, kRef, {}); }},
  };
  for (const RefChange& change : changes) {
    ScriptOwners owners;
    owners.NoteNewRef(kOtherRef, {});
    owners.NoteNewRef(kRef, {});
    owners.RememberIdentityOfRef(kRef, kIdentity);
    owners.RememberIdentityOfRef(kOtherRef, kIdentity);
    ASSERT_TRUE(owners.IdentityOfRef(kRef).has_value());
    change.change(owners);
    EXPECT_FALSE(owners.IdentityOfRef(kRef).has_value()) << change.name;
    EXPECT_EQ(owners.IdentityOfRef(kOtherRef).value_or(CreationOrder::Identity{}).id, kIdentity.id) << change.name;
  }
}

// A reference that was never noted, such as a thread's, has no place to remember anything in.
TEST(ScriptOwners, RememberNothingForAReferenceNeverNoted) {
  ScriptOwners owners;
  owners.NoteNewRef(kRef, {});
  owners.RememberIdentityOfRef(kOtherRef, kIdentity);
  owners.RememberIdentityOfRef(0, kIdentity);
  EXPECT_FALSE(owners.IdentityOfRef(kOtherRef).has_value());
  EXPECT_FALSE(owners.IdentityOfRef(0).has_value());
}

}  // namespace
}  // namespace vantor
