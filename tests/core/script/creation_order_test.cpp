// The numbers that order the tables and functions an interpreter makes.

#include "core/script/creation_order.h"

#include <gtest/gtest.h>

#include <lua.hpp>
#include <vector>

namespace vantor {
namespace {

// Addresses as an allocator hands them out, sixteen bytes apart, many of them sharing a slot's home.
const void* BlockAt(size_t index) { return reinterpret_cast<const void*>(uintptr_t{0x10000} + index * 16); }

TEST(CreationOrder, NumbersTablesAndFunctionsAsTheyAreMadeAndForgetsThemWhenFreed) {
  CreationOrder order;
  constexpr size_t kBlocks = 5000;  // Enough to grow the table several times.
  for (size_t index = 0; index < kBlocks; ++index) {
    order.Made(BlockAt(index), index % 2 == 0 ? LUA_TTABLE : LUA_TFUNCTION, false);
  }
  order.Made(BlockAt(kBlocks), LUA_TSTRING, false);
  EXPECT_EQ(order.NumberOf(BlockAt(kBlocks)), CreationOrder::kUnnumbered);
  for (size_t index = 0; index < kBlocks; index += 3) order.Freed(BlockAt(index));
  for (size_t index = 0; index < kBlocks; ++index) {
    const uint64_t expected = index % 3 == 0 ? CreationOrder::kUnnumbered : index + 1;
    ASSERT_EQ(order.NumberOf(BlockAt(index)), expected) << "block " << index;
  }
  // A table made again at a freed address comes after every earlier one.
  order.Made(BlockAt(0), LUA_TTABLE, false);
  EXPECT_EQ(order.NumberOf(BlockAt(0)), kBlocks + 1);
}

TEST(CreationOrder, WhatTheHostMakesLeavesTheNumbersOfTheDuelsOwnAlike) {
  CreationOrder room;
  CreationOrder replay;
  room.Made(BlockAt(1), LUA_TTABLE, false);
  replay.Made(BlockAt(1), LUA_TTABLE, false);
  room.Made(BlockAt(2), LUA_TTABLE, true);
  room.Made(BlockAt(3), LUA_TFUNCTION, false);
  replay.Made(BlockAt(3), LUA_TFUNCTION, false);
  EXPECT_EQ(room.NumberOf(BlockAt(3)), replay.NumberOf(BlockAt(3)));
  EXPECT_GT(room.NumberOf(BlockAt(2)), room.NumberOf(BlockAt(3)));
}

// What a function is known by is remembered only while its block lives: a function made later where it lay is its own.
TEST(CreationOrder, ForgetsWhatAFunctionIsKnownByWhenItsBlockIsFreed) {
  CreationOrder order;
  order.Made(BlockAt(1), LUA_TFUNCTION, false);
  order.Made(BlockAt(2), LUA_TFUNCTION, false);
  order.RememberIdentity(BlockAt(1), {.kind = 1, .id = 7});
  order.RememberIdentity(BlockAt(2), {.kind = 1, .id = 8});
  order.Freed(BlockAt(1));
  EXPECT_FALSE(order.RecallIdentity(BlockAt(1)));
  ASSERT_TRUE(order.RecallIdentity(BlockAt(2)));
  EXPECT_EQ(order.RecallIdentity(BlockAt(2))->id, 8u);
}

}  // namespace
}  // namespace vantor
