// The SVG writer's text: the parts that are rarely needed, out of line.
#include "platform/files/svg_text.h"

namespace platform::svg {

void SvgText::colour(colour_value colour) {
    static constexpr char hex[] = "0123456789abcdef";
    const std::uint32_t packed = static_cast<std::uint32_t>(colour);
    // A colour value holds red in its low byte, then green, then blue.
    const std::uint32_t bytes[3] = {packed & 0xff, packed >> 8 & 0xff, packed >> 16 & 0xff};
    char text[8] = {'#'};
    for (int i = 0; i < 3; ++i) {
        text[1 + 2 * i] = hex[bytes[i] >> 4];
        text[2 + 2 * i] = hex[bytes[i] & 0xf];
    }
    *this << std::string_view(text, 7);
}

// At least doubled, so that a long text is copied a few times only.
void SvgText::grow(std::size_t size) {
    text_.resize(std::max(2 * text_.size(), size_ + size + (std::size_t{1} << 16)));
}

} // namespace platform::svg
