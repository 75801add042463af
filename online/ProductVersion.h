// The product word and version that the online services send and compare: the user agent, the
// update feed's "product" member and the version an update must be newer than.
#pragma once

namespace vemo::online
{
    inline constexpr const char* kProductWord = "BRISAL";
    inline constexpr const char* kProductVersion = "1.0.2";
}
