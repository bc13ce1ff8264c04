#pragma once

#include "frontend/core/display_text.h"

#include <array>
#include <cstdint>

// One glyph is seven dot columns, leftmost first; in each byte bit 0 is the top dot row and
// bit 7 the descender row.
using RGlyph = std::array<std::uint8_t, 7>;

// A glyph for each character from FirstGlyphCode on.
extern const std::array<RGlyph, GlyphCount> DotFont;

// Drawn for a character the font has no glyph for: a hollow box, so that such a character
// stays visible and cannot be mistaken for a blank.
extern const RGlyph MissingGlyph;
