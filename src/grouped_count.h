// A count as the tools' messages write it, with its thousands separated: "32,768". Shared by the
// dump check's sentences and the splitter's lines, which the page shows beside the console's.

#ifndef CONTROL_ROM_COMBINER_GROUPED_COUNT_H
#define CONTROL_ROM_COMBINER_GROUPED_COUNT_H

#include <cstddef>
#include <cstdint>
#include <string>

// Written digit by digit: g++ 12 with the release build's _FORTIFY_SOURCE=3 warns of an overlap in
// std::string::insert.
inline std::string grouped_count(std::uint64_t number) {
    constexpr std::size_t group_digits = 3;
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        if (at > 0 && (digits.size() - at) % group_digits == 0) {
            grouped += ',';
        }
        grouped += digits[at];
    }
    return grouped;
}

#endif
