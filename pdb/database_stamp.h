// The name and the date a database is given when a job or the dictionary
// window makes one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lexicard {

// The current time as Palm OS counts it: seconds since 1904-01-01 00:00 UTC,
// modulo 2^32. SOURCE_DATE_EPOCH stands for the current time when set.
std::uint32_t CreationStamp();
// The same count for a time given in seconds since 1970-01-01 00:00 UTC.
std::uint32_t PalmStampOf(std::int64_t unixSeconds);
// The database name of a .wde file: its name without folder and extension.
std::string DatabaseNameOf(std::string_view fileName);

// Why a name typed in UTF-8 cannot be stored as it stands in a header's
// 31 bytes of Windows-1252, ready to follow `Database name "NAME" `; empty
// when it can. An empty name is the caller's to judge. Bytes that are not
// UTF-8 are stored as they are, as they always were.
std::string DatabaseNameProblem(std::string_view nameUtf8);

}  // namespace lexicard
