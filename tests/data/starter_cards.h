// The starter cards that tests name.
#pragma once

#include "tests/support/duel/test_card.h"

namespace vantor {

// Being inline, each constant is one object however many test files include this header. The
// initialisers belong to the program's static objects, so they cannot depend on anything that a
// fixture sets up later.
inline const TestCard kSealedWrit = Starter(70006);
// Some script tests write a card's number inside the text they pass to Eval, as in Find(70007) for
// this card. The compiler cannot link that text to the constant, so a changed number has to be
// changed there as well.
inline const TestCard kOldTollkeeper = Starter(70007);
inline const TestCard kLandslide = Starter(70008);
inline const TestCard kAshenShroud = Starter(70010);
// Found by number too: Find(71002) reads this card's attack in the link test. The same goes for
// 71016, 73007 and 73011.
inline const TestCard kKilnSentry = Starter(71002);
inline const TestCard kCinderNewt = Starter(71003);
inline const TestCard kKilnStoker = Starter(71004);
inline const TestCard kBellowsDrake = Starter(71006);
inline const TestCard kKilnColossus = Starter(71007);
inline const TestCard kPorcelainSaint = Starter(71008);
inline const TestCard kRiteOfTheKiln = Starter(71009);
inline const TestCard kKilnWelding = Starter(71010);
inline const TestCard kGlazedKilnWarden = Starter(71011);
inline const TestCard kTemperedMaul = Starter(71013);
inline const TestCard kTheGreatKiln = Starter(71014);
inline const TestCard kFlashover = Starter(71015);
inline const TestCard kClayDecoy = Starter(71016);
inline const TestCard kBrinePiper = Starter(72001);
inline const TestCard kBrinePikeman = Starter(72003);
inline const TestCard kMudflatHeron = Starter(72004);
inline const TestCard kBrineSounder = Starter(72006);
inline const TestCard kBrineCommodore = Starter(72009);
inline const TestCard kBrineDredger = Starter(72011);
inline const TestCard kPearlMatron = Starter(72012);
inline const TestCard kSirensBargain = Starter(72013);
inline const TestCard kSlackWater = Starter(72017);
inline const TestCard kOrreryDawnhand = Starter(73001);
inline const TestCard kOrreryDuskhand = Starter(73002);
inline const TestCard kOrreryMoonwheel = Starter(73003);
inline const TestCard kOrreryCometRider = Starter(73004);
inline const TestCard kOrreryTinker = Starter(73005);
inline const TestCard kAlmanacReader = Starter(73007);
inline const TestCard kPrismMoth = Starter(73008);
inline const TestCard kOrreryEscapement = Starter(73010);
inline const TestCard kOrreryMeridian = Starter(73011);
inline const TestCard kEclipseShutter = Starter(73016);

}  // namespace vantor
