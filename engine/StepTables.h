// The console steps and filter corners shared by the engine, the panel and the skin renderer that
// prints them on the faceplate. Plain constants: the renderer uses them without the rest of the engine.
#pragma once

#include <array>

namespace brisal
{
/** Filter corner frequencies by choice index; index 0 is "Off" and never used as a frequency. */
inline constexpr std::array<float, 6> hpfFrequencies { 0.0f, 20.0f, 30.0f, 45.0f, 70.0f, 100.0f };
inline constexpr std::array<float, 5> lpfFrequencies { 0.0f, 30000.0f, 20000.0f, 14000.0f, 10000.0f };

/** Console steps of the stepped ("Orig") controls. */
inline constexpr std::array<float, 6> lowFreqSteps { 30.0f, 40.0f, 60.0f, 100.0f, 150.0f, 220.0f };
inline constexpr std::array<float, 11> midFreqSteps { 175.0f, 250.0f, 350.0f, 500.0f, 700.0f, 1000.0f,
                                                       1400.0f, 2000.0f, 2800.0f, 4000.0f, 5600.0f };
inline constexpr std::array<float, 6> highFreqSteps { 5000.0f, 7000.0f, 10000.0f, 14000.0f, 20000.0f, 28000.0f };
inline constexpr std::array<float, 3> qSteps { 0.5f, 1.0f, 2.0f };
} // namespace brisal
