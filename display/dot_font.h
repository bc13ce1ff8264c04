#pragma once

#include <array>
#include <cstdint>

// One glyph is seven dot columns, leftmost first; in each byte bit 0 is the top dot row and
// bit 7 the descender row.
using RGlyph = std::array<std::uint8_t, 7>;

// First character code with a glyph and the number of glyphs (0x20 to 0x7E).
inline constexpr int FirstGlyphCode = 0x20;
inline constexpr int GlyphCount = 95;

extern const std::array<RGlyph, GlyphCount> DotFont;

// Drawn for a character the font has no glyph for: a hollow box, so that such a character
// stays visible and cannot be mistaken for a blank.
extern const RGlyph MissingGlyph;
