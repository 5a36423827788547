// Fixed-length texts: blank-padded character buffers of one UTF-16 code unit per character.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

using text_view = std::u16string_view;

// A text of exactly Length characters. Assigning cuts at the length or pads with blanks on the
// right; the padding is part of the text and is dropped only when a text is shown.
template <int Length>
struct FixedText {
    static_assert(Length > 0);
    static constexpr int length = Length;

    char16_t chars[Length];

    constexpr FixedText() { assign(text_view{}); }
    constexpr FixedText(text_view text) { assign(text); }
    constexpr FixedText& operator=(text_view text) { return assign(text); }

    // Concatenates the pieces in a temporary of this text's length first, so the text itself may
    // be one of the pieces.
    constexpr FixedText& assign(std::initializer_list<text_view> pieces) {
        FixedText joined;
        int used = 0;
        for (text_view piece : pieces) {
            for (char16_t c : piece) {
                if (used == Length)
                    break;
                joined.chars[used++] = c;
            }
        }
        *this = joined;
        return *this;
    }

    constexpr FixedText& assign(text_view text) {
        int used = 0;
        for (; used < Length && used < static_cast<int>(text.size()); ++used)
            chars[used] = text[used];
        for (; used < Length; ++used)
            chars[used] = u' ';
        return *this;
    }

    constexpr text_view view() const { return {chars, static_cast<std::size_t>(Length)}; }
    constexpr operator text_view() const { return view(); }
    constexpr bool operator==(const FixedText&) const = default;
};

template <int Width>
constexpr FixedText<Width> asterisks() {
    FixedText<Width> field;
    for (char16_t& c : field.chars)
        c = u'*';
    return field;
}

// The number right-aligned in a field of Width characters, blanks on the left; a number that does
// not fit fills the field with asterisks.
template <int Width>
constexpr FixedText<Width> right_aligned(std::int64_t number) {
    FixedText<Width> field;
    const bool negative = number < 0;
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(number) : number;
    int position = Width;
    do {
        if (position == 0)
            return asterisks<Width>();
        field.chars[--position] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        if (position == 0)
            return asterisks<Width>();
        field.chars[--position] = u'-';
    }
    return field;
}

// The text without its leading blanks: a right-aligned number as its digits alone.
constexpr text_view without_leading_blanks(text_view text) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == u' ')
        ++start;
    return text.substr(start);
}

// The text without its trailing blanks, as the platform shows it.
constexpr text_view without_trailing_blanks(text_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.substr(0, end);
}
