#pragma once
#include <cstdint>
#include <string>

namespace pralune {

// Estimated network bandwidth in Mbit/s of an OMT feed of this size, frame rate and
// quality (0 Low, 1 Medium, 2 High). Shown to the operator only.
float network_bitrate_for(std::uint32_t width, std::uint32_t height, std::uint32_t fps, std::uint8_t quality);

// "Bandwidth Estimate: {} Mbps" with the estimate to one decimal.
std::string bandwidth_estimate_text(float megabits_per_second);

}  // namespace pralune
