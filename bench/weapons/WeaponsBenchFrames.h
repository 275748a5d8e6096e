#pragma once

#include <chrono>

// The mean time of a frame of the field in microseconds: a second of frames first (30), so that it is in its steady
// state, then the frames timed together. The field offers Frame().
template <typename Field>
double MeanFrameMicroseconds(Field& field, int frames)
{
    for (int i = 0; i < 30; ++i)
    {
        field.Frame();
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
    {
        field.Frame();
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / double(frames);
}
