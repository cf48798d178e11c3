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

}  // namespace vantor
