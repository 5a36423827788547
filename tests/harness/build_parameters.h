// The build parameters of a dragon set as a test of the generator or of the turn rule needs them.
#pragma once

#include "app/program_state.h"

#include <cstdint>

namespace harness {

// The fold count, the turn mode and its first direction code. The other turn mode's first code
// differs, so that a build that reads the wrong one shows.
inline void set_build_parameters(std::int32_t order, bool alternating, std::int16_t first_code) {
    const auto other_code = static_cast<std::int16_t>(first_code % 4 + 1);
    fold_count = order;
    alternating_turns = alternating ? 1 : 0;
    first_dir_one_way = alternating ? other_code : first_code;
    first_dir_alternating = alternating ? first_code : other_code;
}

} // namespace harness
