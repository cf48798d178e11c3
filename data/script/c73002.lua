-- Orrery Duskhand
Abilities {
  PendulumScale(),
  Ignition {
    from = ZONE_PENDULUM,
    once = true,
    does = CATEGORY_COIN | CATEGORY_DRAW,
    needs = CanDraw(1),
    effect = function(act)
      local called_heads = Duel.AnnounceCoin(act.player) == 0
      local heads = Duel.TossCoin(act.player, 1) == 1
      if heads == called_heads then act:Draw(1) else Duel.Damage(act.player, 500, WHY_EFFECT) end
    end,
  },
}
