// A field model without a screen, seen by player 0 under the newest rule.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/field/field_model.h"
#include "core/constants/cards.h"
#include "shell/duel_screen_info.h"

namespace vantor {

class FieldModelTest : public testing::Test {
 protected:
  // On top of a pile, at the right of a hand, or into `slot`.
  CardView& Put(int side, uint32_t location, int slot = 1, uint32_t position = FACE_UP_ATTACK) {
    CardView& card = *field.NewCard();
    card.owner = side;
    card.position = position;
    EXPECT_TRUE(field.InsertCard(card, side, location, slot));
    field.PlaceCard(card);
    return card;
  }

  CardView& PutUnder(CardView& host) {
    CardView& card = *field.NewCard();
    card.owner = card.controller = host.controller;
    field.AttachMaterial(host, card);
    field.PlaceCard(card);
    return card;
  }

  DuelScreenInfo screen{.local_is_player0 = true, .rule = 5};
  FieldModel field{screen};
};

}  // namespace vantor
