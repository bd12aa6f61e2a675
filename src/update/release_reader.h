#pragma once
// Strict reader of one feed record: exact member names, unknown members skipped, duplicate
// or missing members refused, nothing but JSON white space after the record.
#include <expected>
#include <string>
#include <string_view>

#include "update/update_status.h"

namespace pralune::update {

// The record as an object (members in any order) or as an array of the six values in
// declaration order. The error text is a detail for debugging, never for the operator.
std::expected<Release, std::string> read_release(std::string_view body);

}  // namespace pralune::update
