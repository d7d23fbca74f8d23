// The window's text mode font: a Linux console font (PSF 1 or 2, gzip-compressed or not) of
// the system's console-setup package, its glyphs put in code page 437 order.
#pragma once
#include <string>

#include "platform/text_screen.h"

namespace host {

inline constexpr const char* kConsoleFontPath = "/usr/share/consolefonts/Uni2-VGA16.psf.gz";

// False with the reason in error when the file cannot be read or is no console font of eight
// dots' width.
bool load_console_font(const std::string& path, platform::TextFont& font, std::string& error);

}  // namespace host
