// Text as the windows show it: UTF-8 made a QString, and a dictionary's
// Windows-1252 turned into it.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "pdb/name_encoding.h"

namespace lexicard::gui {

inline QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString Shown(std::string_view windows1252) {
    return Utf8(FromWindows1252(windows1252));
}

}  // namespace lexicard::gui
