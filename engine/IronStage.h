// The transformer-colour stage that follows the EQ.
// Neutral stand-in: leaves samples untouched until the real stage lands.
#pragma once

class IronStage
{
public:
    void setup (double /*rate*/, float target) noexcept { amount = target; }
    void setTarget (float target) noexcept { amount = target; }
    void process (float*, float*, int) noexcept {}
    bool isRamping() const noexcept { return false; }
    double currentAmount() const noexcept { return 0.0; }

private:
    float amount = 0.0f;
};
