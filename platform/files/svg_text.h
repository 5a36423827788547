// The text of an SVG file as the writer puts it: words, whole numbers, the centres of pixels,
// quarters of a pixel and colours, at the end of a byte vector. Numbers are put by hand: a
// dragon's file is tens of megabytes of short numbers. Inside the SVG writer (svg_writer.h).
#pragma once

#include "platform/window_services.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::svg {

// Text put at the end of a byte vector, which it clears first.
class SvgText {
public:
    explicit SvgText(std::vector<char>& text) : text_(text) { text_.clear(); }
    // Leaves the vector holding exactly the text put.
    ~SvgText() { text_.resize(size_); }
    SvgText(const SvgText&) = delete;
    SvgText& operator=(const SvgText&) = delete;

    SvgText& operator<<(std::string_view part) {
        char* at = room(part.size());
        std::copy(part.begin(), part.end(), at);
        size_ += part.size();
        return *this;
    }

    SvgText& operator<<(std::int64_t number) {
        char* const start = room(longest_number);
        char* at = start;
        if (number < 0)
            *at++ = '-';
        const std::uint64_t size = number < 0 ? 0 - static_cast<std::uint64_t>(number)
                                              : static_cast<std::uint64_t>(number);
        // Most numbers of a dragon's file have one or two digits.
        if (size < 10) {
            *at++ = static_cast<char>('0' + size);
        } else if (size < 100) {
            *at++ = static_cast<char>('0' + size / 10);
            *at++ = static_cast<char>('0' + size % 10);
        } else {
            at = std::to_chars(at, start + longest_number, size).ptr;
        }
        size_ += static_cast<std::size_t>(at - start);
        return *this;
    }

    // The centre of pixel number: number + 0.5.
    void centre(std::int32_t number) {
        if (number >= 0)
            *this << std::int64_t{number} << ".5";
        else if (number == -1)
            *this << "-.5";
        else
            *this << "-" << -(std::int64_t{number} + 1) << ".5";
    }

    // A length in quarters of a pixel: 7 is 1.75.
    void quarters(std::int64_t count) {
        static constexpr std::string_view fractions[] = {"", ".25", ".5", ".75"};
        const std::int64_t size = count < 0 ? -count : count;
        if (count < 0)
            *this << "-";
        if (size >= 4 || size == 0)
            *this << size / 4;
        *this << fractions[size % 4];
    }

    // A line of a path from its current point by the steps across and down: along an axis as
    // "h" or "v", otherwise as "l".
    void line_by(std::int64_t across, std::int64_t down) {
        if (down == 0)
            *this << "h" << across;
        else if (across == 0)
            *this << "v" << down;
        else
            *this << "l" << across << " " << down;
    }

    // As #rrggbb.
    void colour(colour_value colour);

private:
    static constexpr std::size_t longest_number = 21;

    // Room for the size more bytes, where they go; throws std::bad_alloc.
    char* room(std::size_t size) {
        if (size_ + size > text_.size())
            grow(size);
        return text_.data() + size_;
    }

    void grow(std::size_t size);

    std::vector<char>& text_;
    std::size_t size_ = 0;
};

} // namespace platform::svg
