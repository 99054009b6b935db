// The name and the date a database is given when a job or the dictionary
// window makes one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lexicard {

// Seconds from the start of 1904, every year 365 days and every month 30,
// for the local date; SOURCE_DATE_EPOCH stands for the current time when set.
std::uint32_t CreationStamp();
// The database name of a .wde file: its name without folder and extension.
std::string DatabaseNameOf(std::string_view fileName);

}  // namespace lexicard
