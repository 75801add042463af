// The product's names and version, in one place for every format and every text that prints them.
#pragma once

namespace brisal
{
inline constexpr const char* productName = "BRISAL EQ";
inline constexpr const char* productWord = "BRISAL";
inline constexpr const char* vendorName = "Vemo DSP";
inline constexpr const char* productVersion = "1.0.2";
inline constexpr const char* productDescription = "Three Band Broadcast EQ";
} // namespace brisal
