// The program's own collation, as a script's orderings reach it: the order of the "C" locale, charged for the bytes
// that it compares as it goes.
#include "core/script/collation_count.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vantor {
namespace {

// Charges that count how often they are asked, and allow the orderings to go on or not.
class CountedCharges final : public CollationCharges {
 public:
  explicit CountedCharges(bool allows) : allows_(allows) { ChargeCollationsTo(this); }
  ~CountedCharges() { ChargeCollationsTo(nullptr); }
  CountedCharges(const CountedCharges&) = delete;
  CountedCharges& operator=(const CountedCharges&) = delete;

  bool ChargeCollated() override {
    ++asked;
    return allows_;
  }
  int asked = 0;

 private:
  bool allows_;
};

int Sign(int order) { return (order > 0) - (order < 0); }

constexpr size_t kLong = size_t{1} << 20;

// Two pieces a mebibyte long that differ only at their ends, or where the steps of the comparison begin and end: each
// is ordered as strcmp orders it, and charged for the bytes that it compared as they passed, where only its one call
// was counted before.
TEST(Collations, AnOrderingIsChargedForTheBytesItCompares) {
  struct Case {
    std::string a;
    std::string b;
    size_t alike;  // Bytes at the start that the two have in common.
  };
  const std::string x(kLong, 'x');
  std::vector<Case> cases = {
      {x + "a", x + "b", kLong},    {x + "b", x + "a", kLong}, {x, x + "b", kLong}, {x + "b", x, kLong}, {x, x, kLong},
      {x + "\x80", x + "a", kLong},
  };
  for (const size_t at : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{191}, size_t{192},
                          kCollatedStepBytes - 1, kCollatedStepBytes, kCollatedStepBytes + 1, size_t{100'000}}) {
    cases.push_back({x.substr(0, at) + "a" + x, x.substr(0, at) + "b", at});
    cases.push_back({x.substr(0, at), x.substr(0, at) + "\x01", at});
  }
  for (const Case& pair : cases) {
    const CountedCharges charges(true);
    const Collated before = CollatedSoFar();
    const int order = strcoll(pair.a.c_str(), pair.b.c_str());
    const std::string shown = std::to_string(pair.a.size()) + " against " + std::to_string(pair.b.size()) +
                              " bytes, alike for " + std::to_string(pair.alike);
    EXPECT_EQ(Sign(order), Sign(std::strcmp(pair.a.c_str(), pair.b.c_str()))) << shown;
    const int64_t bytes = CollatedSoFar().bytes - before.bytes;
    EXPECT_GT(bytes, static_cast<int64_t>(pair.alike)) << shown;
    EXPECT_LE(bytes, static_cast<int64_t>(pair.alike + kCollatedStepBytes)) << shown;
    EXPECT_EQ(CollatedSoFar().pieces - before.pieces, 1) << shown;
    EXPECT_GE(charges.asked, static_cast<int64_t>(pair.alike) /
                                 (kCollatedBytesBetweenCharges + static_cast<int64_t>(kCollatedStepBytes)))
        << shown;
  }
}

// Once the charges refuse, an ordering of two long pieces that are alike ends within a step of the refusal, as though
// they differed, and so does every ordering after it.
TEST(Collations, AnOrderingThatIsRefusedEndsWithinAStep) {
  const std::string x(kLong, 'x');
  const CountedCharges charges(false);
  for (int ordering = 0; ordering < 3; ++ordering) {
    const Collated before = CollatedSoFar();
    EXPECT_NE(strcoll(x.c_str(), x.c_str()), 0);
    EXPECT_LE(CollatedSoFar().bytes - before.bytes,
              ordering == 0 ? kCollatedBytesBetweenCharges + static_cast<int64_t>(kCollatedStepBytes) : 0);
  }
}

}  // namespace
}  // namespace vantor
