// Finding the application's five fonts, and keeping their sizes in step with the window.
#pragma once

namespace vantor {

class ClientApp;

// Tries the configured files, the usual places of system fonts and the folder "./fonts", and leaves the files that
// worked in the settings. A configured file or text size that cannot be used gives way, and error.log names it. False
// when there is no usable font.
bool LoadFonts(ClientApp& app);

// A font that cannot be made in its new size keeps the old one.
void ResizeFonts(ClientApp& app);

// The windows' own font keeps its size in a window larger than the design, where their captions have room to spare,
// and shrinks with a smaller one, whose buttons and labels shrink too.
int SkinFontSize(int configured_size, float width_ratio, float height_ratio);

}  // namespace vantor
