// Copy, cut and paste for the engine's edit box, whose own versions know only 8-bit text and overrun their buffers
// on anything else.
#pragma once

#include <irrlicht.h>

namespace vantor {

// Null when something else has the focus.
irr::gui::IGUIEditBox* FocusedEditBox(irr::gui::IGUIEnvironment& environment);

bool IsClipboardShortcut(const irr::SEvent& event);

// Carries out such a shortcut in the focused edit box, and reports a change of its text once.
void ApplyClipboardShortcut(irr::IrrlichtDevice& device, irr::gui::IGUIEditBox& box, irr::EKEY_CODE key);

}  // namespace vantor
