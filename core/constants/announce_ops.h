// The opcodes of the filter program that says which cards a player may declare. The program runs on a stack of signed
// 32-bit values; a word that is no opcode is pushed.
#pragma once

#include <cstdint>

namespace vantor {

// Two operands, the second on top.
inline constexpr uint32_t AOP_ADD = 0x40000000;
inline constexpr uint32_t AOP_SUB = 0x40000001;
inline constexpr uint32_t AOP_MUL = 0x40000002;
inline constexpr uint32_t AOP_DIV = 0x40000003;
inline constexpr uint32_t AOP_AND = 0x40000004;  // logical
inline constexpr uint32_t AOP_OR = 0x40000005;   // logical

// One operand.
inline constexpr uint32_t AOP_NEG = 0x40000006;
inline constexpr uint32_t AOP_NOT = 0x40000007;

// One operand, tested against the card.
inline constexpr uint32_t AOP_CODE_EQ = 0x40000100;
inline constexpr uint32_t AOP_HAS_SET = 0x40000101;
inline constexpr uint32_t AOP_HAS_TYPE = 0x40000102;
inline constexpr uint32_t AOP_HAS_RACE = 0x40000103;
inline constexpr uint32_t AOP_HAS_ATTRIBUTE = 0x40000104;

}  // namespace vantor
